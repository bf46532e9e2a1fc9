/*
 * Opens the real QML dialogs in a window through the dialog service and checks the answer each way
 * of closing them gives. A test asks a question, which returns a pending task, takes the view the
 * host opened, works it with clicks or keys and then moves the task into resultOf. An empty answer
 * means there was no decision and is kept apart from false and from an empty text. The last tests
 * cover the service's tie to its host: none attached, one destroyed and one replaced.
 */
#include <optional>

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "dialog_test_support.h"
#include "i18n/locale_settings.h"
#include "translations.h"

namespace quendrel {
namespace {

// One way of closing a dialog and the answer it must give. The button is the object name to click
// and is null for gestures that need none; an empty expected value stands for a dismissal.
struct YesNoCase {
    const char* name;
    Gesture gesture;
    const char* button;
    std::optional<bool> expected;
};

// GoogleTest finds this by the argument's type and uses it in failure messages, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const YesNoCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfirmDialogTest : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(ConfirmDialogTest, closesWithTheValueOfHowItWasClosed) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    auto task = w.service().confirm(QStringLiteral("Delete <b>Phone</b>?"),
                                    QStringLiteral("This cannot be undone."));
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    // The question has to stay pending while its dialog is open; the answer comes only with the
    // gesture below.
    EXPECT_FALSE(task.isReady());
    perform(w, view, GetParam().gesture, GetParam().button);
    EXPECT_EQ(resultOf(std::move(task)), GetParam().expected);
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits and underscores. Cancel is a decision and gives false, while Escape and a press outside
// give none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmDialogTest,
    ::testing::Values(YesNoCase{"ok", Gesture::button, "okButton", true},
                      YesNoCase{"cancel", Gesture::button, "cancelButton", false},
                      YesNoCase{"escape", Gesture::escape, nullptr, std::nullopt},
                      YesNoCase{"pressOutside", Gesture::pressOutside, nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmDialog, showsTheQuestionAsPlainTextAndTheButtonsOfTheLocale) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    const auto& t = currentTranslations();
    auto task = w.service().confirm(QStringLiteral("Delete <b>Phone</b>?"), std::nullopt);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogTitle"), QStringLiteral("Delete <b>Phone</b>?"));
    // The title can contain a device's name, so tags in it must appear as typed and not as
    // formatting.
    EXPECT_EQ(child(view, "dialogTitle")->property("textFormat").toInt(), Qt::PlainText);
    // A question without a body hides the label, so it leaves no empty line.
    EXPECT_FALSE(child(view, "dialogText")->property("visible").toBool());
    EXPECT_EQ(textOf(view, "cancelButton"), t.answers().cancel());
    EXPECT_EQ(textOf(view, "okButton"), t.answers().ok());
    EXPECT_TRUE(child(view, "okButton")->property("highlighted").toBool());
    EXPECT_TRUE(child(view, "cancelButton")->property("flat").toBool());
    click(child(view, "okButton"));
    EXPECT_EQ(resultOf(std::move(task)), true);
}

class OverwriteFilesDialogTest : public ::testing::TestWithParam<YesNoCase> {};

// Here No is the answer false and Cancel gives none, unlike in the confirm dialog, where Cancel
// itself gives false. Callers have to tell the two apart: one goes on without overwriting, the
// other gives up.
TEST_P(OverwriteFilesDialogTest, yesOverwritesNoKeepsCancelGivesUp) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    auto task = w.service().overwriteFiles(QStringLiteral("a.txt\nb.txt"));
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogText"), QStringLiteral("a.txt\nb.txt"));
    perform(w, view, GetParam().gesture, GetParam().button);
    EXPECT_EQ(resultOf(std::move(task)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteFilesDialogTest,
    ::testing::Values(YesNoCase{"yes", Gesture::button, "yesButton", true},
                      YesNoCase{"no", Gesture::button, "noButton", false},
                      YesNoCase{"cancel", Gesture::button, "cancelButton", std::nullopt},
                      YesNoCase{"escape", Gesture::escape, nullptr, std::nullopt},
                      YesNoCase{"pressOutside", Gesture::pressOutside, nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverwriteFilesDialog, titleAndButtonsComeFromTheLocaleAndCancelIsTheFilledOne) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    const auto& t = currentTranslations();
    // Asked without file names, so the label for them has to be hidden.
    auto task = w.service().overwriteFiles(std::nullopt);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogTitle"), t.uploadNotices().overwriteFilesQuestion());
    EXPECT_FALSE(child(view, "dialogText")->property("visible").toBool());
    EXPECT_EQ(textOf(view, "yesButton"), t.answers().yesLabel());
    EXPECT_EQ(textOf(view, "noButton"), t.answers().no());
    EXPECT_EQ(textOf(view, "cancelButton"), t.answers().cancel());
    // The button that gives up is the emphasised one, so overwriting is not what the dialog
    // suggests.
    EXPECT_TRUE(child(view, "cancelButton")->property("highlighted").toBool());
    EXPECT_FALSE(child(view, "yesButton")->property("highlighted").toBool());
    click(child(view, "cancelButton"));
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

TEST(AppDialog, aLongBodyScrollsWithTheTitleWhileTheButtonsStayInTheWindow) {
    // Forty lines cannot fit into a height of 300, so the body has to scroll.
    DialogWindow w(620, 300);
    ASSERT_TRUE(w.ok());
    QStringList names;
    for (int i = 0; i < 40; ++i) names << QStringLiteral("file-%1.jpg").arg(i);
    auto task = w.service().overwriteFiles(names.join(u'\n'));
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(child(view, "dialogScroller")->property("interactive").toBool());
    auto* cancel = qobject_cast<QQuickItem*>(child(view, "cancelButton"));
    ASSERT_NE(cancel, nullptr);
    // The lower edge of the button in window coordinates: all of it must be inside the 300, not
    // just its top.
    const QPointF bottom = cancel->mapToScene(QPointF(0, cancel->height()));
    EXPECT_LE(bottom.y(), 300.0);
    // The window is 620 wide, but the dialog may take no more than 412 + 2 * 24 = 460 of it,
    // however long its text.
    EXPECT_LE(view->property("width").toReal(), 412.0 + 2 * 24.0);
    click(cancel);
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

// What is typed over the suggested text, whether Enter or the OK button submits it, and the text
// that must come back.
struct TextCase {
    const char* name;
    QString typed;
    bool pressEnter;
    QString expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextInputDialogTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextInputDialogTest, submitsTheTextTrimmed) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    auto task = w.service().textInput(QStringLiteral("Device name"), QStringLiteral("Laptop"));
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    QObject* field = child(view, "textField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Laptop"));
    // The typed keys go to whatever has the focus, so the field must have it first.
    EXPECT_TRUE(DialogWindow::waitFor([&] { return field->property("activeFocus").toBool(); }));
    // With everything selected, the typing replaces "Laptop" instead of adding to it.
    QMetaObject::invokeMethod(field, "selectAll");
    typeText(w.window(), GetParam().typed);
    // The blanks stay in the field while typing; they are removed only from the submitted answer.
    EXPECT_EQ(field->property("text").toString(), GetParam().typed);
    if (GetParam().pressEnter) {
        QTest::keyClick(w.window(), Qt::Key_Return);
    } else {
        click(child(view, "okButton"));
    }
    EXPECT_EQ(resultOf(std::move(task)), GetParam().expected);
}

// Blanks alone are submitted as an empty text. That is still an answer, so a caller must not take
// it for a dismissal.
INSTANTIATE_TEST_SUITE_P(Cases, TextInputDialogTest,
                         ::testing::Values(TextCase{"blanksAround", "  My PC  ", false, "My PC"},
                                           TextCase{"onlyBlanks", "   ", false, ""},
                                           TextCase{"enterSubmits", " Desk top ", true,
                                                    "Desk top"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text has no counterpart to the false of a confirm dialog, so the cancel button gives the same
// empty answer as Escape or a press outside. Each gesture gets a fresh window.
TEST(TextInputDialog, cancelAndDismissalGiveNone) {
    for (const Gesture gesture : {Gesture::button, Gesture::escape, Gesture::pressOutside}) {
        DialogWindow w;
        ASSERT_TRUE(w.ok());
        auto task = w.service().textInput(QStringLiteral("Name"), QStringLiteral("x"));
        QObject* view = w.openedView();
        ASSERT_NE(view, nullptr);
        perform(w, view, gesture, "cancelButton");
        EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
    }
}

TEST(TextInputDialog, aSubmitAfterEscapeDoesNothing) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    auto task = w.service().textInput(QStringLiteral("Name"), QStringLiteral("kept?"));
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(w.window(), Qt::Key_Escape);
    // Called directly on the view Escape has just dismissed. The first outcome stands, so the
    // answer is none and not the text in the field.
    QMetaObject::invokeMethod(view, "submit");
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

// Blanks can be part of a password, so unlike the text dialog this one must not trim them.
TEST(PinDialog, returnsTheTextExactlyAsTyped) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    const auto& t = currentTranslations();
    auto task = w.service().pin(QStringLiteral("Leave blank"), false, false);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "dialogTitle"), t.password().passwordShort());
    QObject* field = child(view, "pinField");
    ASSERT_NE(field, nullptr);
    // Focused on open: the keys go straight into the field.
    EXPECT_TRUE(DialogWindow::waitFor([&] { return field->property("activeFocus").toBool(); }));
    typeText(w.window(), QStringLiteral(" se cret "));
    QTest::keyClick(w.window(), Qt::Key_Return);
    EXPECT_EQ(resultOf(std::move(task)), QStringLiteral(" se cret "));
}

TEST(PinDialog, digitsOnlyDropsEveryOtherCharacterTypedInsertedOrPasted) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    auto task = w.service().pin(QStringLiteral("PIN"), false, true);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    QObject* field = child(view, "pinField");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(DialogWindow::waitFor([&] { return field->property("activeFocus").toBool(); }));
    // The letter is dropped as it is typed, and the digit after it still goes in.
    typeText(w.window(), QStringLiteral("12a3"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("123"));
    // Puts several characters in at once behind the three already there. The digits among them
    // have to be kept and the rest dropped, so "4 x-5" adds 45; refusing the whole insertion would
    // be wrong.
    QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 3),
                              Q_ARG(QString, QStringLiteral("4 x-5")));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("12345"));
    QGuiApplication::clipboard()->setText(QStringLiteral("6.7e8"));
    // Makes sure that the clipboard really holds the text, so that a failure further down is about
    // the field and not about the platform.
    ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("6.7e8"));
    // Pastes behind the inserted digits: "6.7e8" adds 678.
    QMetaObject::invokeMethod(field, "paste");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("12345678"));
    click(child(view, "okButton"));
    EXPECT_EQ(resultOf(std::move(task)), QStringLiteral("12345678"));
}

TEST(PinDialog, withoutDigitsOnlyAnyTextIsKept) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    auto task = w.service().pin(QStringLiteral("Password"), false, false);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    QObject* field = child(view, "pinField");
    EXPECT_TRUE(DialogWindow::waitFor([&] { return field->property("activeFocus").toBool(); }));
    // The same keys as in the digits test, where the letter is lost.
    typeText(w.window(), QStringLiteral("12a3"));
    click(child(view, "okButton"));
    EXPECT_EQ(resultOf(std::move(task)), QStringLiteral("12a3"));
}

TEST(PinDialog, theEyeButtonShowsAndHidesTheTextAndItsTooltipFollows) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    const auto& t = currentTranslations();
    auto task = w.service().pin(QStringLiteral("Hint"), false, false);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    QObject* field = child(view, "pinField");
    QObject* eye = child(view, "eyeButton");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(eye, nullptr);
    // Set directly, since this test is about how the text is displayed and not about typing.
    field->setProperty("text", QStringLiteral("abc"));
    struct Step {
        int echoMode;
        QString tip;
    };
    // Each step is the state before its click: hidden at first, shown after one click and hidden
    // again after two. The tooltip names what the next click will do, so it says show while the
    // text is hidden.
    const Step steps[] = {
        {2, t.deviceList().show()}, {0, t.deviceList().hide()}, {2, t.deviceList().show()}};
    for (const auto& step : steps) {
        EXPECT_EQ(field->property("echoMode").toInt(), step.echoMode);  // 2 password, 0 normal
        EXPECT_EQ(eye->property("tip").toString(), step.tip);
        click(eye);
    }
    // Switching the display must leave the text itself alone.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("abc"));
    QTest::keyClick(w.window(), Qt::Key_Escape);
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

TEST(PinDialog, theHintIsDrawnInTheErrorColourOnlyWhenAskedTo) {
    for (const bool hintIsError : {false, true}) {
        DialogWindow w;
        ASSERT_TRUE(w.ok());
        auto task =
            w.service().pin(QStringLiteral("Incorrect <i>password</i>"), hintIsError, false);
        QObject* view = w.openedView();
        ASSERT_NE(view, nullptr);
        QObject* hint = child(view, "hintLabel");
        ASSERT_NE(hint, nullptr);
        // A hint with tags in it is shown as it stands, whether or not it is an error.
        EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Incorrect <i>password</i>"));
        const QColor error = w.theme().error();
        // Compared with the flag, so it fails both when an error lacks the colour and when a plain
        // hint has it.
        EXPECT_EQ(hint->property("color").value<QColor>() == error, hintIsError);
        click(child(view, "cancelButton"));
        EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
    }
}

TEST(DialogService, aLocaleSwitchShowsInTheNextDialog) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    // Read before the loop switches the locale; the text for one file is the one both summaries
    // below will show.
    const QString english = currentTranslations().uploadResults().filesUploadedSuccessfully(1);
    QString shown[2];
    const AppLocale locales[] = {AppLocale::en, AppLocale::fr};
    for (int i = 0; i < 2; ++i) {
        // Switched before the question is asked, while no dialog is open; the same service and
        // window are used for both languages.
        applyLocale(locales[i]);
        auto task = w.service().uploadSummary(QStringLiteral("Phone"), 1, 0, 10, 10);
        QObject* view = w.openedView();
        ASSERT_NE(view, nullptr);
        shown[i] = textOf(view, "sentLine");
        click(child(view, "sheetButton"));
        EXPECT_EQ(resultOf(std::move(task)), true);
    }
    // Has to be read before the locale is set back on the next line, which also leaves English for
    // the tests that follow.
    const QString french = currentTranslations().uploadResults().filesUploadedSuccessfully(1);
    applyLocale(AppLocale::en);
    EXPECT_EQ(shown[0], english);
    EXPECT_EQ(shown[1], french);
    // If both languages had the same text, the two checks above would pass without any switch.
    EXPECT_NE(english, french);
}

TEST(DialogService, withoutAHostEveryQuestionIsAnsweredWithNone) {
    // Never attached to a host, so there is nothing to open a view in. The tasks have to finish by
    // themselves, or the waits below would hang.
    QmlDialogService service;
    EXPECT_FALSE(service.navigatorMounted());
    EXPECT_EQ(blockingWait(service.confirm(QStringLiteral("?"), std::nullopt)), std::nullopt);
    EXPECT_EQ(blockingWait(service.pin(QString(), false, true)), std::nullopt);
    EXPECT_EQ(blockingWait(service.textInput(QString(), QString())), std::nullopt);
    // A snack bar has no answer to check; the call just has to return.
    service.showErrorSnackBar(QStringLiteral("nowhere to show"));
}

TEST(DialogService, aHostThatGoesAwayAnswersItsOpenDialogWithNone) {
    auto w = std::make_unique<DialogWindow>();
    ASSERT_TRUE(w->ok());
    // A service of its own, apart from the window's, so that it outlives the host it is attached
    // to.
    QmlDialogService service;
    service.attach(w->host());
    EXPECT_TRUE(service.navigatorMounted());
    auto task = service.confirm(QStringLiteral("Still there?"), std::nullopt);
    ASSERT_NE(w->openedView(), nullptr);
    // Destroys the window with the question still open. The service must notice that its host is
    // gone, and the waiting task must be resumed with none.
    w.reset();
    EXPECT_FALSE(service.navigatorMounted());
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

TEST(DialogService, aNewerHostReplacesTheOlderOne) {
    DialogWindow first;
    DialogWindow second;
    ASSERT_TRUE(first.ok() && second.ok());
    QmlDialogService service;
    service.attach(first.host());
    // Attached without a detach in between: the newer host takes over at once. Detaching then
    // leaves no host at all and does not bring the first one back.
    service.attach(second.host());
    EXPECT_EQ(service.host(), second.host());
    service.detach();
    EXPECT_FALSE(service.navigatorMounted());
}

}  // namespace
}  // namespace quendrel
