// The settings page in the whole program: every change takes effect at once, a new name or port
// restarts the server on it, and all of it is there again when the program starts anew.

#include <QtQml/qqmlextensionplugin.h>
#include <QHostAddress>
#include <QQmlEngine>
#include <QTcpSocket>

#include "core/records/settings_state.h"
#include "e2e/program_window.h"
#include "ui/theme/theme_controller.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

namespace quendrel {
namespace {

class SettingsWindow : public ProgramWindow {
protected:
    void openSettings() {
        waitForToasts();
        clickWhenShown("settingsButton");
        ASSERT_NE(waitFor("settingsTitle"), nullptr);
        settle();
    }
    // Scrolls the page until the entry is in sight, as a person does with the wheel, then taps it.
    void tapEntry(const char* name) {
        QQuickItem* entry = waitFor(name);
        ASSERT_NE(entry, nullptr) << name;
        auto* scroller = qobject_cast<QQuickItem*>(shown("settingsScroller"));
        ASSERT_NE(scroller, nullptr);
        QQuickItem* content = scroller->property("contentItem").value<QQuickItem*>();
        const QPointF inContent = entry->mapToItem(content, QPointF(0, 0));
        const double maxY =
            std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
        scroller->setProperty("contentY",
                              std::clamp(inContent.y() - scroller->height() / 3, 0.0, maxY));
        settle();
        click(entry);
    }
    // Types into the text field shown in a dialog, replacing what it held, and confirms.
    void answerTextDialog(const char* field, const QString& text) {
        QQuickItem* input = waitFor(field);
        ASSERT_NE(input, nullptr) << field;
        settle();
        click(input);
        selectAllText();
        type(text);
    }
    const SettingsState& settings() { return container().settingsProvider().value(); }
    std::optional<ServerState> server() { return container().serverProvider().value(); }
};

TEST_F(SettingsWindow, ChangesTakeEffectAtOnceAndAreThereAfterARestart) {
    startProgram();
    openSettings();

    // A switch stores its setting at once.
    ASSERT_TRUE(settings().gridView);
    tapEntry("gridViewTile");
    ASSERT_TRUE(waitUntil([&] { return !settings().gridView; }, hangGuardMs));

    // A new name restarts the server under it.
    tapEntry("deviceNameEntry");
    answerTextDialog("textField", QStringLiteral("Renamed"));
    clickWhenShown("okButton");
    ASSERT_TRUE(waitUntil([&] { return server() && server()->alias == QStringLiteral("Renamed"); },
                          hangGuardMs));
    EXPECT_EQ(settings().deviceName, QStringLiteral("Renamed"));

    // A new port as well: the server listens there once the dialog is confirmed.
    tapEntry("portEntry");
    answerTextDialog("portField", QStringLiteral("49290"));
    clickWhenShown("okButton");
    ASSERT_TRUE(waitUntil([&] { return server() && server()->port == 49290; }, hangGuardMs));
    EXPECT_EQ(settings().port, 49290);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, 49290);
    EXPECT_TRUE(probe.waitForConnected(hangGuardMs));
    probe.abort();

    // The dark theme, live.
    const int themeType = qmlTypeId("Quendrel", 1, 0, "Theme");
    auto* theme =
        qmlEngine(window()->contentItem())->singletonInstance<ThemeController*>(themeType);
    ASSERT_NE(theme, nullptr);
    ASSERT_FALSE(theme->dark());
    tapEntry("themeEntry");
    clickWhenShown("themeMode2");
    ASSERT_TRUE(waitUntil([&] { return theme->dark(); }, hangGuardMs));
    EXPECT_EQ(settings().themeMode, ThemeMode::dark);

    // German, and the page says so at once.
    tapEntry("languageEntry");
    QQuickItem* german = waitFor("languageTile4");
    ASSERT_NE(german, nullptr);
    settle();
    click(german);
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem* title = shown("settingsTitle");
            return title && title->property("text").toString() == QStringLiteral("Einstellungen");
        },
        hangGuardMs));
    EXPECT_EQ(settings().locale, std::optional<AppLocale>(AppLocale::de));

    // The log page opens from the last entry and goes with its back button.
    waitForToasts();
    tapEntry("logEntry");
    ASSERT_NE(waitFor("logPageTitle"), nullptr);
    settle();
    click(shownItems("backButton").last());
    ASSERT_TRUE(waitUntil([&] { return !shown("logPageTitle"); }, hangGuardMs));

    stopProgram();
    startProgram();
    EXPECT_FALSE(settings().gridView);
    EXPECT_EQ(settings().deviceName, QStringLiteral("Renamed"));
    EXPECT_EQ(settings().themeMode, ThemeMode::dark);
    EXPECT_EQ(settings().locale, std::optional<AppLocale>(AppLocale::de));
    ASSERT_TRUE(server().has_value());
    EXPECT_EQ(server()->port, 49290);
    EXPECT_EQ(server()->alias, QStringLiteral("Renamed"));
}

}  // namespace
}  // namespace quendrel

int main(int argc, char** argv) {
    return quendrel::runProgramWindowTests(argc, argv);
}
