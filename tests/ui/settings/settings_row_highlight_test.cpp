// A settings row that opened a dialog shows as a plain row again once the dialog has closed and
// the pointer is elsewhere: neither the hover of the click nor the focus of it stays behind.

#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>

#include <gtest/gtest.h>

#include "i18n/locale_settings.h"
#include "settings_window.h"

namespace quendrel {
namespace {

using testing::SettingsWindow;
using testing::waitUntil;

TEST(SettingsRowHighlight, ARowIsPlainAgainOnceItsDialogClosed) {
    LocaleSettings::instance().applyLocale(AppLocale::en);
    // As on a desktop with a mouse; the offscreen platform leaves hovering off.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    SettingsWindow w;
    ASSERT_TRUE(w.ok());
    ASSERT_TRUE(w.openPage());
    QQuickItem* row = w.item("themeEntry");
    ASSERT_NE(row, nullptr);
    QTest::mouseMove(w.window(), testing::centreOf(row));
    ASSERT_TRUE(waitUntil([&] { return row->property("hovered").toBool(); }));

    w.click(row);
    QPointer<QObject> dialog = w.openedView();
    ASSERT_TRUE(dialog);
    // The pointer goes to the dialog's choice and presses it there, away from the row.
    QQuickItem* choice = w.item("themeMode1");
    ASSERT_NE(choice, nullptr);
    QTest::mouseMove(w.window(), testing::centreOf(choice));
    w.click(choice);
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); }));
    testing::spin(100);

    const QPointF pointer = testing::centreOf(choice);
    ASSERT_FALSE(row->contains(row->mapFromScene(pointer)));
    EXPECT_FALSE(row->property("hovered").toBool());
    EXPECT_FALSE(row->property("visualFocus").toBool());
    EXPECT_FALSE(row->property("down").toBool());
}

}  // namespace
}  // namespace quendrel
