// Opens the language dialog in a 620 x 860 window and saves it as
// <out>/settings-language-dialog-light.png (the app following the system) and
// <out>/settings-language-dialog-dark.png (German chosen).

#include <memory>
#include <optional>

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
#include "dialog_window.h"
#include "support/screenshot_tool.h"
#include "support/store_fixture.h"
#include "ui/settings/language_dialog_view_model.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

namespace {

bool shoot(bool dark, std::optional<quendrel::AppLocale> setting, const QString& path) {
    using namespace quendrel;
    testing::StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    SettingsNotifier settings{*persistence};
    blockingWait(settings.set(setting::locale, setting));
    DialogWindow w(620, 860, dark);
    if (!w.ok()) return false;
    // The coroutine is left waiting: the window, and with it the dialog, is thrown away.
    auto dialog = w.service().languageDialog(settings);
    if (!w.openedView()) return false;
    // Let the opening transition finish before the picture is taken.
    testing::spin(400);
    if (!quendrel::testing::saveWindowPicture(w.window(), path)) return false;
    w.service().closeAll();
    testing::spin(300);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    quendrel::testing::prepareScreenshots();
    QApplication app(argc, argv);
    const QDir out = quendrel::testing::screenshotFolder(argc, argv);
    quendrel::overridePlatform(quendrel::Platform::linux);
    bool ok = shoot(false, std::nullopt, out.filePath("settings-language-dialog-light.png"));
    ok = shoot(true, quendrel::AppLocale::de, out.filePath("settings-language-dialog-dark.png")) &&
         ok;
    return ok ? 0 : 1;
}
