/*
 * Runs a language choice from the tapped tile to the stored setting, the applied locale, the tray
 * menu and the closing of the dialog. Tiles are addressed by their position in choices(), and the
 * selected position is a cached copy that follows the settings holder's change signal instead of
 * being set by the tap. Storing and exporting are coroutines started detached, so they can outlast
 * the dialog and reach it afterwards only through a guarded pointer.
 */
#include "ui/settings/language_dialog_view_model.h"

#include <QPointer>

#include "core/log/logger.h"
#include "core/platform/dialog_service.h"
#include "core/platform/platform.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"
#include "translations.h"
#include "ui/settings/settings_labels.h"
#include "ui/settings/translation_export.h"

namespace quendrel {

namespace {

const QString loggerName = QStringLiteral("LanguageDialog");

// None gives 0 and an enumerator of value 2 gives 3. This agrees with choices() only while
// allLocales() lists the locales in the order of their values, starting at 0 without gaps.
int indexOf(std::optional<AppLocale> value) {
    return value ? static_cast<int>(*value) + 1 : 0;
}

}  // namespace

LanguageDialogViewModel::LanguageDialogViewModel(SettingsNotifier& settings, DialogService& dialogs,
                                                 LanguageDialogHooks hooks, LocaleSettings& locales,
                                                 QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_dialogs(dialogs),
      m_hooks(std::move(hooks)),
      m_locales(locales),
      m_canExport(isDesktop()),
      m_selectedIndex(indexOf(settings.value().locale)) {
    // The signal is not tied to the locale setting, so the index is compared first and the view is
    // notified only when the selection really moved.
    connect(&settings, &HolderBase::changed, this, [this] {
        const int next = indexOf(m_settings.value().locale);
        if (next == m_selectedIndex) return;
        m_selectedIndex = next;
        emit selectedIndexChanged();
    });
    connect(&locales.state(), &LocaleState::changed, this, &LanguageDialogViewModel::textsChanged);
}

QList<std::optional<AppLocale>> LanguageDialogViewModel::choices() {
    QList<std::optional<AppLocale>> values{std::nullopt};
    for (AppLocale locale : allLocales()) values << locale;
    return values;
}

QString LanguageDialogViewModel::title() const {
    return m_locales.currentTranslations().settings().language();
}

QString LanguageDialogViewModel::exportTooltip() const {
    return m_locales.currentTranslations().translation().editTranslation();
}

QString LanguageDialogViewModel::cancelLabel() const {
    return m_locales.currentTranslations().answers().cancel();
}

QStringList LanguageDialogViewModel::choiceLabels() const {
    QStringList labels;
    for (const std::optional<AppLocale>& value : choices()) {
        // A locale's name comes from its own translations and stays the same, but the system entry
        // is in the current language, so the list has to be read again on textsChanged.
        labels
            << (value
                    ? m_locales.translations(*value).languageName()
                    : m_locales.currentTranslations().settings().languageChoice().systemDefault());
    }
    return labels;
}

int LanguageDialogViewModel::selectedIndex() const {
    return m_selectedIndex;
}

std::optional<AppLocale> LanguageDialogViewModel::selected() const {
    return m_settings.value().locale;
}

void LanguageDialogViewModel::choose(int index) {
    const QList<std::optional<AppLocale>> values = choices();
    // The range check must come before at(), which requires a valid index. With three locales
    // there are four values, so 0 to 3 pass.
    if (index < 0 || index >= values.size() || index == m_selectedIndex) return;
    startDetached(this, onLanguageChosen(values.at(index)), loggerName,
                  QStringLiteral("Choosing a language"));
}

void LanguageDialogViewModel::exportTranslation() {
    if (!m_canExport) return;
    startDetached(this, exportTranslationFile(), loggerName,
                  QStringLiteral("Exporting the translation file"));
}

QCoro::Task<> LanguageDialogViewModel::onLanguageChosen(std::optional<AppLocale> value) {
    // Becomes null when the view model is destroyed, so it has to be checked after the wait before
    // any member is used.
    const QPointer<LanguageDialogViewModel> self(this);
    // Taken now: the dialog may be gone when the store is done, and the rest goes on regardless.
    LocaleSettings& locales = m_locales;
    // A copy, because m_hooks goes away with the view model while the tray still has to be
    // refreshed.
    const std::function<void()> refreshTray = m_hooks.refreshTray;
    try {
        auto storing = m_settings.set(setting::locale, value);
        co_await std::move(storing);
    } catch (const std::exception& e) {
        Logger(loggerName)
            .warning(QStringLiteral("Could not store the language"), QString::fromUtf8(e.what()));
        // Leaving here keeps the running language equal to the stored one.
        co_return;
    }
    if (value) {
        locales.applyLocale(*value);
    } else {
        locales.useDeviceLocale();
    }
    if (refreshTray) {
        // The language is stored and applied by now, so a failing tray refresh is only logged and
        // the dialog can still close.
        try {
            refreshTray();
        } catch (const std::exception& e) {
            Logger(loggerName)
                .warning(QStringLiteral("Could not refresh the tray menu"),
                         QString::fromUtf8(e.what()));
        }
    }
    // The pointer is tested before m_shown, since the view model may be gone; if it still exists,
    // the dialog may already have been closed another way.
    if (self && self->m_shown) emit self->closeRequested();
}

QCoro::Task<> LanguageDialogViewModel::exportTranslationFile() {
    const QPointer<LanguageDialogViewModel> self(this);
    TranslationExport request;
    // Read before the wait, so a language chosen during the export does not change the request.
    request.setting = selected();
    request.dialogs = &m_dialogs;
    // Captures the guarded pointer and not `this`, so it answers false once the view model is
    // destroyed.
    request.dialogShown = [self] { return self && self->m_shown; };
    request.pickSaveLocation = m_hooks.pickSaveLocation;
    // The qualifier is needed: inside the class the plain name finds the member function, not the
    // free one.
    auto exporting = quendrel::exportTranslationFile(std::move(request));
    co_await std::move(exporting);
}

}  // namespace quendrel
