// Another program holds the program's port (another user's program does the same): the program
// runs without a server, says why in the person's language, and logs the reason at WARNING.

#include <algorithm>

#include <QtQml/qqmlextensionplugin.h>
#include <QHostAddress>
#include <QTcpServer>

#include "core/log/logger.h"
#include "e2e/program_window.h"
#include "i18n/locale_settings.h"

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

namespace quendrel {
namespace {

class ServerFailureWindow : public ProgramWindow {
protected:
    QTcpServer holder;
    std::vector<LogRecord> records;
    LogListener previous;

    void SetUp() override {
        ProgramWindow::SetUp();
        ASSERT_TRUE(holder.listen(QHostAddress(QHostAddress::LocalHost), programPort));
        previous = setLogListener([this](const LogRecord& r) { records.push_back(r); });
    }
    void TearDown() override {
        ProgramWindow::TearDown();
        setLogListener(previous);
        applyLocale(AppLocale::en);
    }

    void startIn(AppLocale locale) {
        startProgram(
            [locale](PersistenceService& store) {
                blockingWait(store.store(setting::locale, std::optional<AppLocale>(locale)));
                // Stored after the store applied what it held: applied here as a start would.
                applyLocale(locale);
            },
            false);
    }
    QString textOf(QQuickItem* item) const {
        return item ? item->property("text").toString() : QString();
    }
};

TEST_F(ServerFailureWindow, ThePortTakenIsLoggedAndSaidInWords) {
    struct Case {
        AppLocale locale;
        QString toast;
        QString sheetStart;
    };
    const QString port = QString::number(programPort);
    const Case cases[] = {
        {AppLocale::en,
         "The server could not start: Port " + port + " is already in use by another program",
         "The server could not start: Port " + port + " is already in use by another program"},
        {AppLocale::ar,
         QStringLiteral("\u200F") + QString::fromUtf8("تعذّر تشغيل الخادم: المنفذ ") + port +
             QString::fromUtf8(" مستخدم بالفعل من قِبل برنامج آخر"),
         QString::fromUtf8("تعذّر تشغيل الخادم: المنفذ ") + port},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.locale));
        records.clear();
        startIn(c.locale);
        // The toast of the failed start, in the interface's language.
        QQuickItem* toast = waitFor("snackBarText");
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(textOf(toast), c.toast);
        EXPECT_FALSE(container().serverProvider().value().has_value());

        const auto warning = std::find_if(records.begin(), records.end(), [](const LogRecord& r) {
            return r.loggerName == "Server" && r.level == LogLevel::warning;
        });
        ASSERT_NE(warning, records.end());
        EXPECT_EQ(warning->message, "The server could not start");
        EXPECT_EQ(warning->error.value_or(QString()), "Port " + port + " is already in use");

        // The red mark opens the failure sheet, which names the cause before what to do.
        waitForToasts();
        clickWhenShown("errorButton");
        QQuickItem* subtitle = waitFor("sheetSubtitle");
        ASSERT_NE(subtitle, nullptr);
        EXPECT_TRUE(textOf(subtitle).startsWith(c.sheetStart)) << textOf(subtitle).toStdString();
        pressKey(Qt::Key_Escape);
        settle();
        stopProgram();
    }
}

}  // namespace
}  // namespace quendrel

int main(int argc, char** argv) {
    return quendrel::runProgramWindowTests(argc, argv);
}
