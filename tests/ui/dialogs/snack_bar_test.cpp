/*
 * Shows snack bars through the dialog service and checks their look, their replacement and the
 * ways they close. Each test asks the service for a bar, finds it through the window and acts on
 * its named children. A QPointer follows a bar wherever its destruction matters, since it turns
 * null when the object is deleted.
 */
#include <QPointer>

#include <gtest/gtest.h>

#include "dialog_test_support.h"

namespace quendrel {
namespace {

// Waits until the current bar has fully opened and returns it. It looks the bar up again on each
// try, because the bar may not exist yet at the first. If the wait runs out, the last one seen is
// returned, or null if there was none.
QObject* shownSnackBar(DialogWindow& w) {
    QObject* bar = nullptr;
    DialogWindow::waitFor([&] {
        bar = w.snackBar();
        return bar && bar->property("opened").toBool();
    });
    return bar;
}

TEST(SnackBar, infoAndErrorDifferInIconColoursAndCloseButton) {
    struct Case {
        bool error;
        const char* icon;
        // A pointer to a member function, so the colour is read from the theme of the window that
        // the round creates.
        QColor (ThemeController::*background)() const;  // the theme's colour it must use
        bool closeShown;
    };
    const Case cases[] = {{false, "info", &ThemeController::inverseSurface, true},
                          {true, "error", &ThemeController::error, true}};
    for (const auto& c : cases) {
        DialogWindow w;
        ASSERT_TRUE(w.ok());
        if (c.error) {
            w.service().showErrorSnackBar(QStringLiteral("Failed <b>badly</b>"));
        } else {
            w.service().showInfoSnackBar(QStringLiteral("Failed <b>badly</b>"));
        }
        QObject* bar = shownSnackBar(w);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(textOf(bar, "snackBarText"), QStringLiteral("Failed <b>badly</b>"));
        EXPECT_EQ(child(bar, "snackBarText")->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_EQ(child(bar, "snackBarIcon")->property("name").toString(),
                  QString::fromLatin1(c.icon));
        // The parentheses are needed: a call binds more tightly than the .* operator.
        EXPECT_EQ(bar->property("backgroundColor").value<QColor>(), (w.theme().*c.background)());
        EXPECT_EQ(child(bar, "snackBarClose")->property("visible").toBool(), c.closeShown);
        // No action was passed, so its button must stay hidden.
        EXPECT_FALSE(child(bar, "snackBarAction")->property("visible").toBool());
        EXPECT_EQ(bar->property("duration").toInt(), 4000);
    }
}

TEST(SnackBar, aNewOneReplacesTheOneShownAtOnce) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    w.service().showInfoSnackBar(QStringLiteral("first"));
    QPointer<QObject> first = shownSnackBar(w);
    ASSERT_NE(first, nullptr);
    w.service().showErrorSnackBar(QStringLiteral("second"));
    // Read without a wait, because the new bar must be in place as soon as the service call
    // returns.
    QObject* second = w.snackBar();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(textOf(second, "snackBarText"), QStringLiteral("second"));
    // The old bar may be deleted a little later than it is replaced, so this part does wait.
    EXPECT_TRUE(DialogWindow::waitFor([&] { return first.isNull(); }));
}

TEST(SnackBar, itsActionRunsTheHandlerOnceAndReplacesTheCloseButton) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    int pressed = 0;
    w.service().showInfoSnackBar(
        QStringLiteral("Sent"),
        DialogService::SnackBarAction{QStringLiteral("Add files"), [&pressed] { ++pressed; }});
    QPointer<QObject> bar = shownSnackBar(w);
    ASSERT_NE(bar, nullptr);
    QObject* action = child(bar, "snackBarAction");
    EXPECT_TRUE(action->property("visible").toBool());
    EXPECT_EQ(action->property("text").toString(), QStringLiteral("Add files"));
    EXPECT_FALSE(child(bar, "snackBarClose")->property("visible").toBool());
    click(action);
    // The second press must not run the handler again, even though the first has only just begun
    // to close the bar.
    click(action);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(DialogWindow::waitFor([&] { return bar.isNull(); }));
}

TEST(SnackBar, theCloseButtonClosesIt) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    w.service().showErrorSnackBar(QStringLiteral("oops"));
    QPointer<QObject> bar = shownSnackBar(w);
    ASSERT_NE(bar, nullptr);
    click(child(bar, "snackBarClose"));
    EXPECT_TRUE(DialogWindow::waitFor([&] { return bar.isNull(); }));
}

}  // namespace
}  // namespace quendrel
