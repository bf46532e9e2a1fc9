/*
 * Checks the accent colour dialog at two levels: its view model alone, run against a settings
 * fixture, and the dialog opened from the settings page in a window and driven by clicks. Both
 * judge the outcome by the stored primary colour, where no value stands for the dynamic colour. A
 * change reaches the store as it is made, so cancelling has to write the initial colour back,
 * while confirming or clicking outside keeps what is stored. The window tests expect the same
 * column counts for the same window sizes as the layout rules do.
 */
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include <QSet>

#include <QTest>

#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "i18n/locale_settings.h"
#include "settings_window.h"
#include "support/event_loop.h"
#include "ui/settings/accent_color_dialog_view_model.h"

namespace quendrel {
namespace {

using testing::SettingsFixture;
using testing::SettingsWindow;
using testing::waitUntil;

// Full ARGB words, alpha included, because the comparisons below are on the whole word. Red is the
// first swatch of the palette, which is why the window tests pick it through colorCell0.
constexpr QRgb red = 0xFFF44336;
constexpr QRgb blue = 0xFF2196F3;
constexpr QRgb purple = 0xFF9C27B0;

// Reads the setting afresh at each call, so it can be polled inside waitUntil. Comparing plain
// numbers avoids QColor's own equality, which also takes the colour spec into account.
std::optional<QRgb> storedColor(SettingsFixture& f) {
    const auto& color = f.value().primaryColor;
    if (!color) return std::nullopt;
    return color->rgba();
}

// Goes the other way from storedColor. fromRgba keeps the alpha byte, which QColor's constructor
// from a QRgb ignores.
std::optional<QColor> colorOf(std::optional<QRgb> rgb) {
    if (!rgb) return std::nullopt;
    return QColor::fromRgba(*rgb);
}

// --- the dialog's rules, without a window ---

TEST(AccentColorRules, PaletteStartsWithTheListedSwatches) {
    // Needs paletteColors() to hand out the same list at each call, with at least eight entries:
    // the two iterators must belong to one list.
    const QList<QRgb> first(AccentColorDialogViewModel::paletteColors().begin(),
                            AccentColorDialogViewModel::paletteColors().begin() + 8);
    EXPECT_EQ(first, (QList<QRgb>{0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5,
                                  0xFF2196F3, 0xFF03A9F4, 0xFF00BCD4}));
    // No swatch twice, and the grid's boxes hold them all.
    const auto& all = AccentColorDialogViewModel::paletteColors();
    EXPECT_EQ(QSet<QRgb>(all.begin(), all.end()).size(), all.size());
    for (const QSizeF window : {QSizeF(800, 600), QSizeF(600, 800)}) {
        const auto layout = AccentColorDialogViewModel::accentColorGridLayout(window);
        // Cells count as square, as wide as a column: 350 / 5 = 70 in the wide layout and 280 / 4
        // = 70 in the tall one.
        const qreal cell = layout.width / layout.columns;
        // Rounds up so that a partly filled last row counts. A height of 282 takes four rows of 70
        // and one of 352 takes five, so both shapes have room for 20 swatches and a longer palette
        // fails here.
        const int rows = (all.size() + layout.columns - 1) / layout.columns;
        EXPECT_LE(rows * cell, layout.height) << window.width();
    }
}

struct GridCase {
    QSizeF window;
    AccentColorDialogViewModel::GridLayout layout;
};

class AccentGridLayoutTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(AccentGridLayoutTest, FollowsTheWindowsShape) {
    EXPECT_EQ(AccentColorDialogViewModel::accentColorGridLayout(GetParam().window),
              GetParam().layout);
}

// The 601 by 600 window already gets five columns and the 700 square gets four, so the width must
// exceed the height for the wide layout.
INSTANTIATE_TEST_SUITE_P(Shapes, AccentGridLayoutTest,
                         ::testing::Values(GridCase{QSizeF(800, 600), {5, 350, 282}},
                                           GridCase{QSizeF(601, 600), {5, 350, 282}},
                                           GridCase{QSizeF(600, 800), {4, 280, 352}},
                                           GridCase{QSizeF(700, 700), {4, 280, 352}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores. Rounding
                             // to int keeps out the decimal point that to_string would write for a
                             // qreal.
                             const QSizeF& window = info.param.window;
                             return "window" + std::to_string(qRound(window.width())) + "x" +
                                    std::to_string(qRound(window.height()));
                         });

// One run of the view model. steps and storedAfterEach are read with the same index, so they must
// have the same length.
struct RuleCase {
    const char* name;
    std::optional<QRgb> initial;
    // Applied in order: a swatch picked, or the switch (true: on).
    QList<std::variant<QRgb, bool>> steps;
    // What each step stores at once.
    QList<std::optional<QRgb>> storedAfterEach;
    enum class End { ok, cancel, outside } end;
    std::optional<QRgb> storedAtEnd;
};

class AccentRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AccentRulesTest, StoresEachChangeAtOnceAndCancelRestores) {
    const RuleCase& c = GetParam();
    SettingsFixture f;
    // The store and the view model start from the same colour, which is the one that cancel has to
    // bring back.
    blockingWait(f.settings().set(setting::primaryColor, colorOf(c.initial)));
    AccentColorDialogViewModel vm(f.settings(), colorOf(c.initial));
    EXPECT_EQ(vm.dynamic(), !c.initial.has_value());

    for (int i = 0; i < c.steps.size(); ++i) {
        // get_if gives null when the step holds the switch's bool, so std::get in the other branch
        // cannot throw.
        if (const QRgb* picked = std::get_if<QRgb>(&c.steps[i])) {
            vm.onAccentColorPicked(QColor::fromRgba(*picked));
        } else {
            vm.onAccentDynamicToggled(std::get<bool>(c.steps[i]));
        }
        // Polled, so the write need not have finished when the handler returns. A miss ends the
        // test, since the later steps build on this one.
        ASSERT_TRUE(waitUntil([&] { return storedColor(f) == c.storedAfterEach[i]; })) << i;
        EXPECT_EQ(vm.dynamic(), !c.storedAfterEach[i].has_value());
    }
    switch (c.end) {
        case RuleCase::End::ok:
            vm.confirm();
            break;
        case RuleCase::End::cancel:
            vm.cancel();
            break;
        // Leaving by a click outside calls neither confirm() nor cancel(), so the last stored step
        // has to stand.
        case RuleCase::End::outside:
            break;
    }
    EXPECT_TRUE(waitUntil([&] { return storedColor(f) == c.storedAtEnd; }));
}

using End = RuleCase::End;
// In redThenCancelRestoresNone the switch stores blue and the pick stores red, yet cancel goes
// back past both to no colour, not to the blue before the last step.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccentRulesTest,
    ::testing::Values(
        RuleCase{"switchOffGivesBlue", std::nullopt, {false}, {blue}, End::ok, blue},
        RuleCase{"redThenCancelRestoresNone",
                 std::nullopt,
                 {false, red},
                 {blue, red},
                 End::cancel,
                 std::nullopt},
        RuleCase{"redThenCancelRestoresPurple", purple, {red}, {red}, End::cancel, purple},
        RuleCase{"redThenOutsideKeepsRed", purple, {red}, {red}, End::outside, red},
        RuleCase{
            "switchOnThenOkStoresNone", purple, {true}, {std::nullopt}, End::ok, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the dialog in a window ---

class AccentDialogWindowTest : public ::testing::Test {
protected:
    // The locale settings are a single shared instance, so the language is set before each test
    // and not inherited from an earlier one.
    void SetUp() override { LocaleSettings::instance().applyLocale(AppLocale::en); }

    // Opens the dialog from the page's primary-colour entry.
    QObject* openDialog(SettingsWindow& w) {
        if (!w.openPage()) return nullptr;
        w.click(w.item("primaryColorEntry"));
        return w.openedView();
    }
};

TEST_F(AccentDialogWindowTest, SwitchOffShowsTheGridWithBlueMarked) {
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    // A QPointer turns null when the dialog is deleted, so it can still be tested after closing.
    QPointer<QObject> dialog = openDialog(w);
    ASSERT_TRUE(dialog);
    QQuickItem* toggle = w.item("dynamicSwitch");
    QQuickItem* grid = w.item("colorGrid");
    ASSERT_TRUE(toggle && grid);
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_FALSE(grid->isVisible());

    w.click(toggle);
    ASSERT_TRUE(waitUntil([&] { return storedColor(w.fixture()) == std::optional<QRgb>(blue); }));
    EXPECT_FALSE(toggle->property("checked").toBool());
    ASSERT_TRUE(waitUntil([&] { return grid->opacity() == 1.0; }));
    // Blue is the sixth swatch, so this is 5, and only colorCell5 may be marked as current.
    const int blueIndex = AccentColorDialogViewModel::paletteColors().indexOf(blue);
    for (int i = 0; i < AccentColorDialogViewModel::paletteColors().size(); ++i) {
        // The temporary byte array lives to the end of the full expression, which keeps the
        // pointer valid for the call.
        QQuickItem* cell = w.item(QStringLiteral("colorCell%1").arg(i).toUtf8().constData());
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->property("current").toBool(), i == blueIndex) << i;
    }
}

TEST_F(AccentDialogWindowTest, PickThenCancelRestoresAndPickThenOutsideKeeps) {
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    blockingWait(w.fixture().settings().set(setting::primaryColor, QColor::fromRgba(purple)));
    QPointer<QObject> dialog = openDialog(w);
    ASSERT_TRUE(dialog);
    // Taken before the pick, since the theme's primary need not equal the stored swatch itself.
    const QColor purpleScheme = w.theme().primary();

    w.click(w.item("colorCell0"));
    ASSERT_TRUE(waitUntil([&] { return storedColor(w.fixture()) == std::optional<QRgb>(red); }));
    EXPECT_NE(w.theme().primary(), purpleScheme);
    EXPECT_TRUE(w.item("colorCell0")->property("current").toBool());
    w.click(w.item("cancelButton"));
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return storedColor(w.fixture()) == std::optional<QRgb>(purple); }));
    EXPECT_EQ(w.theme().primary(), purpleScheme);

    // Again, and this time a tap beside the dialog closes it.
    ASSERT_TRUE(waitUntil([&] { return w.item("colorCell0") == nullptr; }));
    // With the old cells gone, colorCell0 can only be found in the dialog opened now.
    w.click(w.item("primaryColorEntry"));
    dialog = w.openedView();
    ASSERT_TRUE(dialog);
    w.click(w.item("colorCell0"));
    ASSERT_TRUE(waitUntil([&] { return storedColor(w.fixture()) == std::optional<QRgb>(red); }));
    QTest::mouseClick(w.window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
    // Red is stored already, so waiting for it would succeed at once. Spinning first gives a late
    // restore the time to show.
    testing::spin(100);
    EXPECT_EQ(storedColor(w.fixture()), std::optional<QRgb>(red));
}

struct WindowShapeCase {
    int width;
    int height;
    int columns;
};

// The window fixture is a plain Test, so the parameter comes in through the separate interface.
class AccentDialogShapeTest : public AccentDialogWindowTest,
                              public ::testing::WithParamInterface<WindowShapeCase> {};

TEST_P(AccentDialogShapeTest, GridColumnsFollowTheWindow) {
    const WindowShapeCase& c = GetParam();
    SettingsWindow w(c.width, c.height);
    ASSERT_TRUE(w.ok());
    // A stored colour turns the dynamic switch off, and without that the grid would be hidden.
    blockingWait(w.fixture().settings().set(setting::primaryColor, QColor::fromRgba(red)));
    ASSERT_TRUE(openDialog(w));
    QQuickItem* grid = w.item("colorGrid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->property("columns").toInt(), c.columns);
    // The first row holds that many cells side by side.
    QQuickItem* last =
        w.item(QStringLiteral("colorCell%1").arg(c.columns - 1).toUtf8().constData());
    // With five columns colorCell4 must share its y with colorCell0, and colorCell5 must start the
    // second row.
    QQuickItem* next = w.item(QStringLiteral("colorCell%1").arg(c.columns).toUtf8().constData());
    ASSERT_TRUE(last && next);
    EXPECT_DOUBLE_EQ(last->y(), w.item("colorCell0")->y());
    EXPECT_GT(next->y(), last->y());
}

INSTANTIATE_TEST_SUITE_P(Shapes, AccentDialogShapeTest,
                         ::testing::Values(WindowShapeCase{800, 600, 5},
                                           WindowShapeCase{600, 800, 4},
                                           WindowShapeCase{700, 700, 4}),
                         [](const auto& info) {
                             return "window" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace quendrel
