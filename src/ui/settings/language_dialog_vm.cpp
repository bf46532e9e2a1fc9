/*
 * Connects the language tiles to the locale setting in both directions. A tap stores the new
 * value, and the change signal of the settings holder then moves the selected index, so the index
 * follows the setting and not the tap. After a successful store the locale is applied, the tray
 * menu refreshed and closing requested, in that order. The work runs in detached coroutines that
 * may finish after the view model is gone, which is why they copy what they need before waiting.
 */
#include "settings/language_dialog_vm.h"

#include <QPointer>

#include "log/logger.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "settings/settings_labels.h"
#include "settings/translation_export.h"
#include "state/settings_notifier.h"
#include "translations.h"
#include "util/detached.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("LanguageDialog");

// Position 0 is kept for none, so locales are shifted by one: value 0 becomes 1. The enumerator
// values must therefore match the order of allLocales().
int indexOf(std::optional<AppLocale> value) {
    return value ? static_cast<int>(*value) + 1 : 0;
}

}  // namespace

LanguageDialogVm::LanguageDialogVm(SettingsNotifier& settings, DialogService& dialogs,
                                   LanguageDialogHooks hooks, LocaleSettings& locales,
                                   QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_dialogs(dialogs),
      m_hooks(std::move(hooks)),
      m_locales(locales),
      m_canExport(isDesktop()),
      m_selectedIndex(indexOf(settings.value().locale)) {
    // Changes that leave the locale as it was end at the comparison, which spares the view a
    // needless update.
    connect(&settings, &HolderBase::changed, this, [this] {
        const int next = indexOf(m_settings.value().locale);
        if (next == m_selectedIndex) return;
        m_selectedIndex = next;
        emit selectedIndexChanged();
    });
    // Passes the locale change on, so that the title, tooltip and labels are fetched again in the
    // new language.
    connect(&locales.state(), &LocaleState::changed, this, &LanguageDialogVm::textsChanged);
}

QList<std::optional<AppLocale>> LanguageDialogVm::choices() {
    // The empty value must stay first, because indexOf() maps it to 0.
    QList<std::optional<AppLocale>> values{std::nullopt};
    for (AppLocale locale : allLocales()) values << locale;
    return values;
}

QString LanguageDialogVm::title() const {
    return m_locales.currentTranslations().settings().language();
}

QString LanguageDialogVm::exportTooltip() const {
    return m_locales.currentTranslations().translation().editTranslation();
}

QString LanguageDialogVm::cancelLabel() const {
    return m_locales.currentTranslations().answers().cancel();
}

QStringList LanguageDialogVm::choiceLabels() const {
    QStringList labels;
    for (const std::optional<AppLocale>& value : choices()) {
        // Walks choices() so that a label has the same position as the value choose() looks up.
        labels
            << (value
                    ? m_locales.translations(*value).languageName()
                    : m_locales.currentTranslations().settings().languageChoice().systemDefault());
    }
    return labels;
}

int LanguageDialogVm::selectedIndex() const {
    return m_selectedIndex;
}

std::optional<AppLocale> LanguageDialogVm::selected() const {
    return m_settings.value().locale;
}

void LanguageDialogVm::choose(int index) {
    const QList<std::optional<AppLocale>> values = choices();
    // Returning on the selected tile means that tapping it neither stores anything nor closes the
    // dialog.
    if (index < 0 || index >= values.size() || index == m_selectedIndex) return;
    startDetached(this, onLanguageChosen(values.at(index)), loggerName,
                  QStringLiteral("Choosing a language"));
}

void LanguageDialogVm::exportTranslation() {
    // Checked here too, so a call from the view has no effect where the export is not offered.
    if (!m_canExport) return;
    startDetached(this, exportTranslationFile(), loggerName,
                  QStringLiteral("Exporting the translation file"));
}

QCoro::Task<> LanguageDialogVm::onLanguageChosen(std::optional<AppLocale> value) {
    // Tracks whether the view model still exists once the coroutine resumes; using `this` directly
    // after the wait could touch a destroyed object.
    const QPointer<LanguageDialogVm> self(this);
    // Taken now: the dialog may be gone when the store is done, and the rest goes on regardless.
    LocaleSettings& locales = m_locales;
    // Copied out of m_hooks before the wait for the same reason. An unset hook stays an empty
    // function, which the test further down skips.
    const std::function<void()> refreshTray = m_hooks.refreshTray;
    try {
        auto storing = m_settings.setLocale(value);
        co_await std::move(storing);
    } catch (const std::exception& e) {
        Logger(loggerName)
            .warning(QStringLiteral("Could not store the language"), QString::fromUtf8(e.what()));
        // Ends before the locale is applied, so a language that could not be stored never comes
        // into force.
        co_return;
    }
    // Comes after the store and before the tray refresh, which needs the new language in force to
    // rebuild the menu texts.
    if (value) {
        locales.applyLocale(*value);
    } else {
        locales.useDeviceLocale();
    }
    if (refreshTray) {
        // Without this catch an exception from the hook would skip the close request below.
        try {
            refreshTray();
        } catch (const std::exception& e) {
            Logger(loggerName)
                .warning(QStringLiteral("Could not refresh the tray menu"),
                         QString::fromUtf8(e.what()));
        }
    }
    // Needs both checks: the object can be destroyed, or still exist after markClosed() was
    // called.
    if (self && self->m_shown) emit self->closeRequested();
}

QCoro::Task<> LanguageDialogVm::exportTranslationFile() {
    const QPointer<LanguageDialogVm> self(this);
    TranslationExport request;
    // Takes the setting as it is when the export starts, which need not be a locale: none is
    // passed on as it is.
    request.setting = selected();
    request.dialogs = &m_dialogs;
    // Can be called at any time during the export, even after destruction, because the guarded
    // pointer is tested first.
    request.dialogShown = [self] { return self && self->m_shown; };
    request.pickSaveLocation = m_hooks.pickSaveLocation;
    // Without the namespace the call would resolve to this member function, which takes no
    // argument.
    auto exporting = quendrel::exportTranslationFile(std::move(request));
    co_await std::move(exporting);
}

}  // namespace quendrel
