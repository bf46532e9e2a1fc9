/*
 * Checks how the shell's overlays and buttons look and where they sit. Each test builds a
 * HomeHarness, spins the event loop so the scene settles, opens the element in question and reads
 * its QML properties. Opening takes several turns of the loop, so the tests wait for a shown or
 * opened state before they measure. The tooltip and dim colours are first laid over the theme
 * colour behind them, so a translucent face is judged as it is seen.
 */
#include <functional>

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include "support/event_loop.h"
#include "support/home_harness.h"
#include "support/overlay_probe.h"
#include "ui/dialogs/qml_dialog_service.h"

namespace quendrel {
namespace {

using testing::contrastOf;
using testing::HomeHarness;
using testing::over;
using testing::toneOf;

TEST(ShellLooks, TooltipsReadLightOnDarkGreyInBothThemes) {
    // As on a desktop with a mouse; the offscreen platform leaves hovering off.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    for (const bool dark : {false, true}) {
        HomeHarness h(QSize(620, 860), dark);
        ASSERT_TRUE(h.activate());
        testing::spin(50);
        QTest::mouseMove(h.window, testing::centreOf(h.item("menuButton")));
        QQuickItem* tip = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] {
            // The lookup is repeated on every poll, so no pointer from an earlier turn is kept.
            // Waiting for nearly full opacity keeps the fade-in out of the colours read below.
            const QList<QQuickItem*> shown = testing::shownPopups(h.window);
            tip = shown.isEmpty() ? nullptr : shown.last();
            return tip && tip->opacity() > 0.99;
        })) << "dark "
            << dark;
        auto* text = tip->property("contentItem").value<QQuickItem*>();
        auto* background = tip->property("background").value<QQuickItem*>();
        ASSERT_TRUE(text && background);
        EXPECT_EQ(text->property("text").toString(), h.texts.menu());
        const QColor textColor = text->property("color").value<QColor>();
        // The background's own colour is not enough when it is translucent: its opacity is applied
        // over the page's surface first, and the text is compared with the result.
        const QColor shown = over(background->property("color").value<QColor>(),
                                  background->opacity(), h.theme.surface());
        EXPECT_GT(toneOf(textColor), toneOf(shown)) << "dark " << dark;  // light on dark
        EXPECT_GE(contrastOf(textColor, shown), 4.5) << "dark " << dark;
    }
}

TEST(ShellLooks, TheDimBehindTheDrawerDarkensInBothThemes) {
    for (const bool dark : {false, true}) {
        HomeHarness h(QSize(620, 860), dark);
        testing::spin(50);
        QObject* drawer = h.object("drawer");
        ASSERT_NE(drawer, nullptr);
        h.click(h.item("menuButton"));
        ASSERT_TRUE(testing::waitUntil([&] { return drawer->property("opened").toBool(); }));
        QQuickItem* dim = nullptr;
        // The assignment inside the condition is intended: it ends the wait on the first non-null
        // dim and keeps it for the checks below.
        ASSERT_TRUE(testing::waitUntil([&] { return (dim = testing::shownDim(h.window)); }));
        const QColor color = dim->property("color").value<QColor>();
        const QColor behind = h.theme.background();
        EXPECT_LT(color.lightnessF(), 0.25) << "dark " << dark;
        // A dark colour alone would not prove the effect, so the dim is also laid over the page
        // background, whose tone must drop in the dark theme too.
        EXPECT_LT(toneOf(over(color, dim->opacity(), behind)), toneOf(behind)) << "dark " << dark;
    }
}

TEST(ShellLooks, TheSnackBarStandsAboveTheBottomBar) {
    for (const QSize size : {QSize(620, 860), QSize(1000, 700)}) {
        HomeHarness h(size);
        testing::spin(50);
        QmlDialogService dialogs;
        dialogs.attach(QmlDialogService::findHost(h.window));
        dialogs.showInfoSnackBar(QStringLiteral("Saved"));
        QObject* bar = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] {
            bar = dialogs.host()->property("currentSnackBar").value<QObject*>();
            return bar && bar->property("opened").toBool();
        }));
        const qreal bottom = bar->property("y").toReal() + bar->property("height").toReal();
        QQuickItem* bottomBar = h.item("bottomBar");
        ASSERT_NE(bottomBar, nullptr);
        // Whether the bottom bar shows depends on the layout for the size. With it, the snack bar
        // must end exactly at the bar's top edge; without it, at the window's lower edge, for
        // example y + height = 700 at 1000 x 700.
        if (bottomBar->isVisible()) {
            EXPECT_DOUBLE_EQ(bottom, bottomBar->mapToScene(QPointF(0, 0)).y()) << size.width();
        } else {
            EXPECT_DOUBLE_EQ(bottom, size.height()) << size.width();
        }
    }
}

TEST(ShellLooks, DialogsStandOutFromThePage) {
    for (const bool dark : {false, true}) {
        HomeHarness h(QSize(620, 860), dark);
        testing::spin(50);
        // The task is held but not awaited, since nothing here answers the question; the dialog
        // stays open to be measured.
        auto task = h.tabDialogs.confirm(QStringLiteral("Delete?"), std::nullopt);
        QObject* dialog = h.openedView("");
        ASSERT_NE(dialog, nullptr);
        auto* background = dialog->property("background").value<QQuickItem*>();
        ASSERT_NE(background, nullptr);
        const QColor color = background->property("color").value<QColor>();
        // The absolute difference accepts a dialog that is lighter or darker than the page, as
        // long as the two are at least 5 tones apart.
        EXPECT_GE(std::abs(toneOf(color) - toneOf(h.theme.background())), 5) << "dark " << dark;
    }
}

// The labelled buttons shown anywhere in the window, their popups included.
QList<QQuickItem*> shownButtons(QQuickWindow* window) {
    QList<QQuickItem*> found;
    // A std::function, because the lambda calls itself by name and therefore has to capture itself
    // by reference.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // An item's visibility in Qt Quick includes that of its parents, so nothing below a hidden
        // item can be shown and the whole branch is skipped.
        if (!item->isVisible()) return;
        if (item->inherits("QQuickAbstractButton") && !item->property("text").toString().isEmpty())
            found << item;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    // The overlay that carries popups is a child of the content item, so this one walk reaches
    // dialog buttons as well.
    walk(window->contentItem());
    return found;
}

// The style would write flat buttons, tabs and dialog answers in capitals.
TEST(ShellLooks, ButtonsShowTheirTextsAsWritten) {
    HomeHarness h(QSize(620, 860));
    testing::spin(50);
    auto task = h.tabDialogs.confirm(QStringLiteral("Delete?"), std::nullopt);
    ASSERT_NE(h.openedView(""), nullptr);
    const QList<QQuickItem*> buttons = shownButtons(h.window);
    QStringList texts;
    for (QQuickItem* button : buttons) {
        const QString text = button->property("text").toString();
        texts << text;
        // Capitalization is applied when the font is drawn and leaves the text property unchanged,
        // so only the font reveals whether the label appears in capitals.
        EXPECT_EQ(button->property("font").value<QFont>().capitalization(), QFont::MixedCase)
            << text.toStdString();
    }
    // The dialog's flat and filled answers both.
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancel"))) << texts.join(',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("OK"))) << texts.join(',').toStdString();
}

}  // namespace
}  // namespace quendrel
