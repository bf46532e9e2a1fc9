// Opens the settings page and its theme and accent colour dialogs and saves a picture of each
// as <out>/settings-<name>.png in the light theme and <out>/settings-<name>-dark.png in the dark
// one; then the page in Arabic, Japanese, Russian and German.

#include <functional>

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>

#include "core/platform/platform.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "settings_window.h"
#include "support/screenshot_tool.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

using quendrel::testing::SettingsWindow;

namespace {

struct Shot {
    const char* name;
    QSize size;
    // Fills in settings before the page opens.
    std::function<void(SettingsWindow&)> prepare;
    // Opens what the picture shows over the page, if anything.
    std::function<void(SettingsWindow&)> open;
};

bool save(SettingsWindow& w, const QDir& out, const QString& file) {
    // Let the opening transitions and the grid's fade finish before the picture is taken.
    quendrel::testing::spin(900);
    const QString path = out.filePath(file + QStringLiteral(".png"));
    if (!quendrel::testing::saveWindowPicture(w.window(), path)) return false;
    return true;
}

void someSettings(SettingsWindow& w) {
    auto& s = w.fixture().settings();
    quendrel::blockingWait(s.set(quendrel::setting::alias, QStringLiteral("Workstation")));
    quendrel::blockingWait(s.setPassword(QStringLiteral("2468")));
    quendrel::blockingWait(s.set(quendrel::setting::primaryColor, QColor::fromRgba(0xFF3F51B5)));
    quendrel::blockingWait(s.set(quendrel::setting::locale, quendrel::AppLocale::en));
}

}  // namespace

int main(int argc, char** argv) {
    quendrel::testing::prepareScreenshots();
    QApplication app(argc, argv);
    const QDir out = quendrel::testing::screenshotFolder(argc, argv);
    quendrel::LocaleSettings::instance().applyLocale(quendrel::AppLocale::en);
    // The picture shows the desktop page, whatever builds it.
    quendrel::overridePlatform(quendrel::Platform::linux);

    const auto clickEntry = [](const char* name) {
        return [name](SettingsWindow& w) {
            w.click(w.item(name));
            w.openedView();
        };
    };
    const Shot shots[] = {
        {"page-narrow", QSize(420, 1400), someSettings, {}},
        {"page-wide", QSize(1100, 1400), someSettings, {}},
        {"theme-dialog", QSize(620, 860), {}, clickEntry("themeEntry")},
        {"accent-dialog", QSize(620, 860), someSettings, clickEntry("primaryColorEntry")},
        {"accent-dialog-landscape", QSize(1000, 700), someSettings,
         clickEntry("primaryColorEntry")},
    };
    int failures = 0;
    for (const Shot& shot : shots) {
        for (const bool dark : {false, true}) {
            SettingsWindow w(shot.size.width(), shot.size.height(), dark);
            if (!w.ok()) {
                ++failures;
                continue;
            }
            if (shot.prepare) shot.prepare(w);
            if (!w.openPage()) {
                ++failures;
                continue;
            }
            if (shot.open) shot.open(w);
            const QString file =
                QStringLiteral("settings-%1%2")
                    .arg(QLatin1String(shot.name), dark ? QStringLiteral("-dark") : QString());
            if (!save(w, out, file)) ++failures;
        }
    }
    // The page in four scripts and lengths of words, as <out>/locale-<tag>-settings.png, without
    // the prompt that a new store's first start offers.
    for (const quendrel::AppLocale locale : {quendrel::AppLocale::ar, quendrel::AppLocale::ja,
                                             quendrel::AppLocale::ru, quendrel::AppLocale::de}) {
        quendrel::LocaleSettings::instance().applyLocale(locale);
        SettingsWindow w(420, 1400, false);
        if (!w.ok()) {
            ++failures;
            continue;
        }
        someSettings(w);
        quendrel::blockingWait(w.fixture().settings().set(quendrel::setting::locale, locale));
        quendrel::PersistenceService::setFirstStart(false);
        if (!w.openPage() ||
            !save(w, out,
                  QStringLiteral("locale-%1-settings").arg(quendrel::languageTag(locale)))) {
            ++failures;
        }
    }
    quendrel::LocaleSettings::instance().applyLocale(quendrel::AppLocale::en);
    return failures == 0 ? 0 : 1;
}
