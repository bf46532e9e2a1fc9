/*
 * Opens bottom sheets, a confirm dialog and tooltips in a QML window, acts on them as a user would
 * and checks both what is shown and what the waiting caller gets. The modal tests follow one path:
 * a service call returns a task while the view is open, openedView() gives that view, a click or
 * key ends it, and resultOf() consumes the task. The answer is an optional bool in which empty
 * means dismissed. Loops over themes or warnings build a new DialogWindow in each round, so no
 * view is left over from the round before.
 */
#include <optional>
#include <string>

#include <QQmlComponent>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "dialog_test_support.h"
#include "i18n/locale_settings.h"
#include "support/overlay_probe.h"
#include "translations.h"

namespace quendrel {
namespace {

// One way to end the sheet and the answer it must give: false for the sheet's own button, empty
// for a dismissal. The two stay distinct because an empty optional does not compare equal to
// false.
struct SheetCase {
    const char* name;
    Gesture gesture;
    std::optional<bool> expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// SheetCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.name;
}

// Named apart from the SingleActionSheet suite below, since GoogleTest does not let TEST and
// TEST_P share one suite name.
class SingleActionSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SingleActionSheetTest, itsButtonGivesFalseAndDismissalNone) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    // The task is still pending when the call returns, which lets the test act on the open view
    // before it reads the answer.
    auto task = w.service().singleActionSheet(QStringLiteral("Server Failure"),
                                              QStringLiteral("Restart it?"),
                                              QStringLiteral("Restart"), true);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    perform(w, view, GetParam().gesture, "sheetButton");
    // Moving the task hands it over, so it must not be used after this line.
    EXPECT_EQ(resultOf(std::move(task)), GetParam().expected);
}

// The last argument turns each case into part of a test name, so the names must be unique in this
// list and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SingleActionSheetTest,
                         ::testing::Values(SheetCase{"button", Gesture::button, false},
                                           SheetCase{"escape", Gesture::escape, std::nullopt},
                                           SheetCase{"pressAbove", Gesture::pressOutside,
                                                     std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SingleActionSheet, aPressBesideTheCardDismissesItAndAPressOnItDoesNot) {
    DialogWindow w(1000, 700);
    ASSERT_TRUE(w.ok());
    auto task = w.service().singleActionSheet(QStringLiteral("Pair?"), QStringLiteral("Hint"),
                                              QStringLiteral("Send"), false);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    auto* card = qobject_cast<QQuickItem*>(child(view, "sheetCard"));
    ASSERT_NE(card, nullptr);
    // A point inside the card, halfway across and 8 below its top edge, turned into window
    // coordinates for the mouse event.
    const QPointF onCard = card->mapToScene(QPointF(card->width() / 2, 8));
    QTest::mouseClick(w.window(), Qt::LeftButton, {}, onCard.toPoint());
    // A dismissal could arrive through the event loop after the click, so the loop gets some time
    // before the checks that nothing has happened.
    testing::spin(50);
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(view->property("visible").toBool());
    // In the card's own coordinates x = -20 lies 20 to the left of it. In a window 1000 wide the
    // card starts at 300, so the press lands at 280, level with the card's middle and not above
    // it.
    const QPointF beside = card->mapToScene(QPointF(-20, card->height() / 2));
    QTest::mouseClick(w.window(), Qt::LeftButton, {}, beside.toPoint());
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

TEST(SingleActionSheet, warningUsesTheErrorContainerColours) {
    for (const bool warning : {false, true}) {
        DialogWindow w;
        ASSERT_TRUE(w.ok());
        auto task = w.service().singleActionSheet(QStringLiteral("<b>T</b>"), QStringLiteral("S"),
                                                  QStringLiteral("B"), warning);
        QObject* view = w.openedView();
        ASSERT_NE(view, nullptr);
        // The tags must still be in the title, character for character.
        EXPECT_EQ(textOf(view, "sheetTitle"), QStringLiteral("<b>T</b>"));
        EXPECT_EQ(textOf(view, "sheetSubtitle"), QStringLiteral("S"));
        EXPECT_EQ(textOf(view, "sheetButton"), QStringLiteral("B"));
        const QColor container = w.theme().errorContainer();
        // One comparison serves both rounds: with a warning the background must equal the error
        // container colour, and without one it must differ from it.
        EXPECT_EQ(child(view, "sheetCard")->property("background").value<QColor>() == container,
                  warning);
        click(child(view, "sheetButton"));
        EXPECT_EQ(resultOf(std::move(task)), false);
    }
}

// The expected width is the smaller of 400 and the window's width, and cardX is half of the space
// left over. A window of 620 gives 400 and (620 - 400) / 2 = 110; a window of 320 is filled by the
// card, which then starts at 0.
struct CardCase {
    int windowWidth;
    qreal cardWidth;
    qreal cardX;
};

void PrintTo(const CardCase& c, std::ostream* os) {
    *os << "window " << c.windowWidth;
}

class SheetCardWidthTest : public ::testing::TestWithParam<CardCase> {};

TEST_P(SheetCardWidthTest, isAtMost400WideAndCentred) {
    DialogWindow w(GetParam().windowWidth, 700);
    ASSERT_TRUE(w.ok());
    auto task = w.service().singleActionSheet(QStringLiteral("T"), QStringLiteral("S"),
                                              QStringLiteral("B"), false);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    auto* card = qobject_cast<QQuickItem*>(child(view, "sheetCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_DOUBLE_EQ(card->width(), GetParam().cardWidth);
    // Mapping the card's own origin to the scene gives its place in the window, however deeply the
    // card is nested.
    EXPECT_DOUBLE_EQ(card->mapToScene(QPointF(0, 0)).x(), GetParam().cardX);
    // It stands on the bottom edge of the window.
    EXPECT_NEAR(card->mapToScene(QPointF(0, card->height())).y(), 700.0, 0.5);
    QTest::keyClick(w.window(), Qt::Key_Escape);
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

// 400 is the boundary, where the card exactly fills the window; 320 lies below it and the other
// two widths above.
INSTANTIATE_TEST_SUITE_P(Widths, SheetCardWidthTest,
                         ::testing::Values(CardCase{1000, 400, 300}, CardCase{320, 320, 0},
                                           CardCase{400, 400, 0}, CardCase{620, 400, 110}),
                         [](const auto& info) {
                             return "window" + std::to_string(info.param.windowWidth);
                         });

// The two flags spell out the expected visibility, so the test does not work it out from the
// counts by the rule it is checking.
struct SummaryCase {
    const char* name;
    int sent;
    int failed;
    bool sentShown;
    bool failedShown;
};

void PrintTo(const SummaryCase& c, std::ostream* os) {
    *os << c.name;
}

class UploadSummarySheetTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(UploadSummarySheetTest, showsALineOnlyForCountsAboveZero) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    const auto& t = currentTranslations();
    // 10485760 is the size in bytes and 4000 the time in milliseconds; the statistics text checked
    // below follows from these two.
    auto task = w.service().uploadSummary(QStringLiteral("<i>Pixel</i>"), GetParam().sent,
                                          GetParam().failed, 10485760, 4000);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "sheetTitle"), QStringLiteral("<i>Pixel</i>"));
    // Both lines are children of the view even when their count is zero, so the test reads their
    // visible property and does not look for a missing child.
    EXPECT_EQ(child(view, "sentLine")->property("visible").toBool(), GetParam().sentShown);
    EXPECT_EQ(child(view, "failedLine")->property("visible").toBool(), GetParam().failedShown);
    if (GetParam().sentShown) {
        // The wording can depend on the count, so the expected text comes from the translations
        // with the same number: 1 for oneSent, 3 for someFailed.
        EXPECT_EQ(textOf(view, "sentLine"),
                  t.uploadResults().filesUploadedSuccessfully(GetParam().sent));
    }
    if (GetParam().failedShown) {
        EXPECT_EQ(child(view, "failedLine")->property("color").value<QColor>(), w.theme().error());
    }
    // 10485760 / (1024 * 1024) = 10.0 MB, 4000 ms = 4 s, and 10.0 MB / 4 s = 2.5 MB/s.
    EXPECT_EQ(textOf(view, "statsText"),
              QStringLiteral("Size: 10.0 MB\nTime: 4s\nSpeed: 2.5 MB/s"));
    EXPECT_EQ(textOf(view, "sheetButton"), t.inbox().clearUploadedFiles());
    click(child(view, "sheetButton"));
    // The button of this sheet answers true, unlike the one of singleActionSheet, which answers
    // false.
    EXPECT_EQ(resultOf(std::move(task)), true);
}

INSTANTIATE_TEST_SUITE_P(Counts, UploadSummarySheetTest,
                         ::testing::Values(SummaryCase{"oneSent", 1, 0, true, false},
                                           SummaryCase{"someFailed", 3, 2, true, true},
                                           SummaryCase{"none", 0, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UploadSummarySheet, dismissedGivesNone) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    auto task = w.service().uploadSummary(QStringLiteral("Pixel"), 1, 0, 1, 1);
    ASSERT_NE(w.openedView(), nullptr);
    // A press near the window's top left corner counts as outside the sheet.
    QTest::mouseClick(w.window(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

TEST(InfoTooltip, wrapsALongTextAt300) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    QQmlComponent component(&w.engine());
    // The component is compiled from memory, so the URL serves as its base address and as the file
    // name in error messages.
    component.setData(
        QByteArrayLiteral("import QtQuick\nimport Quendrel\nInfoTooltip { x: 100; y: 100 }"),
        QUrl(QStringLiteral("qrc:/quendrel-tests/Tip.qml")));
    struct Case {
        QString text;
        bool wraps;
    };
    const Case cases[] = {
        {QStringLiteral("Short <b>hint</b>"), false},
        {QStringLiteral("A long explanation of what this field does, long enough to need more "
                        "than one line in a tooltip that is only three hundred pixels wide."),
         true},
    };
    for (const auto& c : cases) {
        // create() gives the object no parent, so the test owns it. Setting the parent item below
        // affects drawing and layout but not ownership, and the tip is destroyed at the end of
        // each round, before the window.
        std::unique_ptr<QObject> object(component.create());
        ASSERT_NE(object, nullptr) << component.errorString().toStdString();
        auto* tip = qobject_cast<QQuickItem*>(object.get());
        tip->setParentItem(w.window()->contentItem());
        tip->setProperty("text", c.text);
        // Shows the tip through its property, so the test needs no hover or long press.
        tip->setProperty("pressShown", true);
        QObject* label = child(tip, "infoToolTipText");
        ASSERT_NE(label, nullptr);
        // The label can have no width until it has been laid out, and a width of 0 would pass the
        // upper limit below without proving anything.
        ASSERT_TRUE(DialogWindow::waitFor([&] { return label->property("width").toReal() > 0; }));
        EXPECT_LE(label->property("width").toReal(), 300.0);
        EXPECT_EQ(label->property("lineCount").toInt() > 1, c.wraps);
        EXPECT_EQ(label->property("textFormat").toInt(), Qt::PlainText);
        // A wrapped text must use the full 300, while the short one may be narrower.
        if (c.wraps) {
            EXPECT_DOUBLE_EQ(label->property("width").toReal(), 300.0);
        }
    }
}

TEST(ModalViews, theDimBehindDialogsAndSheetsDarkensInBothThemes) {
    for (const bool dark : {false, true}) {
        for (const bool sheet : {false, true}) {
            DialogWindow w(620, 860, dark);
            ASSERT_TRUE(w.ok());
            auto task =
                sheet ? w.service().singleActionSheet(QStringLiteral("T"), QStringLiteral("S"),
                                                      QStringLiteral("B"), false)
                      : w.service().confirm(QStringLiteral("T"), std::nullopt);
            ASSERT_NE(w.openedView(), nullptr);
            QQuickItem* dim = nullptr;
            // The lambda assigns and tests in one step: the wait ends at the first non-null item,
            // which stays in dim for the checks below.
            ASSERT_TRUE(
                DialogWindow::waitFor([&] { return (dim = testing::shownDim(w.window())); }));
            const QColor color = dim->property("color").value<QColor>();
            const QColor behind = w.theme().background();
            // Lightness runs from 0 for black to 1 for white, so this rules out a pale dim.
            EXPECT_LT(color.lightnessF(), 0.25) << "dark " << dark << " sheet " << sheet;
            // A dark colour alone proves little in the dark theme, where the background is dark
            // too. The dim is therefore blended over the background at its own opacity, and the
            // result must have a lower tone than the background had.
            EXPECT_LT(testing::toneOf(testing::over(color, dim->opacity(), behind)),
                      testing::toneOf(behind))
                << "dark " << dark << " sheet " << sheet;
            QTest::keyClick(w.window(), Qt::Key_Escape);
            (void)resultOf(std::move(task));
        }
    }
}

TEST(ModalViews, filledButtonLabelsReadOnTheirFillInBothThemes) {
    for (const bool dark : {false, true}) {
        for (const bool warning : {false, true}) {
            DialogWindow w(620, 860, dark);
            ASSERT_TRUE(w.ok());
            auto task = w.service().singleActionSheet(QStringLiteral("T"), QStringLiteral("S"),
                                                      QStringLiteral("Restart"), warning);
            QObject* view = w.openedView();
            ASSERT_NE(view, nullptr);
            QObject* button = child(view, "sheetButton");
            ASSERT_NE(button, nullptr);
            // The label and the fill are separate items of the button, so each colour is read from
            // the item that draws it.
            auto* label = button->property("contentItem").value<QQuickItem*>();
            auto* fill = button->property("background").value<QQuickItem*>();
            ASSERT_TRUE(label && fill);
            const QColor fillColor = fill->property("color").value<QColor>();
            EXPECT_EQ(fillColor, warning ? w.theme().error() : w.theme().primary());
            // The contrast is measured against the button's own fill, because the fill changes
            // with both the theme and the warning flag.
            EXPECT_GE(testing::contrastOf(label->property("color").value<QColor>(), fillColor), 4.5)
                << "dark " << dark << " warning " << warning;
            click(button);
            EXPECT_EQ(resultOf(std::move(task)), false);
        }
    }
}

TEST(InfoTooltip, readsLightOnDarkGreyInBothThemes) {
    for (const bool dark : {false, true}) {
        DialogWindow w(620, 860, dark);
        ASSERT_TRUE(w.ok());
        QQmlComponent component(&w.engine());
        component.setData(QByteArrayLiteral("import QtQuick\nimport Quendrel\n"
                                            "InfoTooltip { x: 100; y: 100; text: \"Hint\" }"),
                          QUrl(QStringLiteral("qrc:/quendrel-tests/Tip.qml")));
        std::unique_ptr<QObject> object(component.create());
        ASSERT_NE(object, nullptr) << component.errorString().toStdString();
        auto* tip = qobject_cast<QQuickItem*>(object.get());
        tip->setParentItem(w.window()->contentItem());
        tip->setProperty("pressShown", true);
        auto* toolTip = tip->property("tooltip").value<QObject*>();
        ASSERT_NE(toolTip, nullptr);
        // opened turns true once the popup has finished its opening transition, so the colours and
        // the opacity read below are the final ones.
        ASSERT_TRUE(DialogWindow::waitFor([&] { return toolTip->property("opened").toBool(); }));
        auto* text = toolTip->property("contentItem").value<QQuickItem*>();
        auto* background = toolTip->property("background").value<QQuickItem*>();
        ASSERT_TRUE(text && background);
        const QColor textColor = text->property("color").value<QColor>();
        // The tooltip's background may let the page through, so the text is judged against the
        // blend a user sees and not against the bare background colour.
        const QColor shown = testing::over(background->property("color").value<QColor>(),
                                           background->opacity(), w.theme().background());
        // This check fixes the direction, light text on a darker ground; the next one makes sure
        // the two are far enough apart.
        EXPECT_GT(testing::toneOf(textColor), testing::toneOf(shown)) << "dark " << dark;
        EXPECT_GE(testing::contrastOf(textColor, shown), 4.5) << "dark " << dark;
    }
}

}  // namespace
}  // namespace quendrel
