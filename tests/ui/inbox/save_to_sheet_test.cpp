/*
 * Opens the save-to sheet through the dialog service, works it with presses and dismissing
 * gestures, and follows the delete-saved setting through the switch, the notifier and the store.
 * The switch takes effect while the sheet is open, whereas the sheet's task is answered when it
 * closes: with gallery from the tile, with nothing on a dismissal. The notifier changes some time
 * after a press, so the tests wait for its value before they look at the store.
 */
#include <optional>

#include <gtest/gtest.h>

#include "core/records/enums.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "dialog_test_support.h"
#include "support/store_fixture.h"

namespace quendrel {
namespace {

// The sheet over settings of its own, opened through the dialog service in an offscreen window.
class SaveToSheetTest : public ::testing::Test {
protected:
    // Loads through a newly opened service instead of asking `settings`, so the answer comes from
    // what was stored and not from the notifier's memory.
    bool storedDeleteSaved() { return SettingsNotifier::loadSettings(*store.open()).deleteSaved; }

    DialogWindow w{400, 700};
    // Declaration order matters: the store opens the persistence, and the notifier refers to it.
    // Destruction runs the other way, so the notifier goes first.
    testing::StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    SettingsNotifier settings{*persistence};
};

TEST_F(SaveToSheetTest, theSwitchStoresAtOnceAndTheGalleryTileAnswersGallery) {
    ASSERT_TRUE(w.ok());
    auto task = w.service().saveToSheet(settings);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "sheetTitle"), "Save To");
    EXPECT_EQ(textOf(view, "galleryTitle"), "Gallery");
    EXPECT_EQ(textOf(view, "gallerySubtitle"), "Only images and videos");
    EXPECT_EQ(textOf(view, "deleteSavedLabel"), "Delete saved files");

    QObject* toggle = child(view, "deleteSavedSwitch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->property("checked").toBool());
    pressItem(w.window(), toggle);
    ASSERT_TRUE(DialogWindow::waitFor([&] { return settings.value().deleteSaved; }));
    EXPECT_TRUE(storedDeleteSaved());
    EXPECT_TRUE(toggle->property("checked").toBool());
    // A toggle answers nothing: the sheet stays open.
    EXPECT_FALSE(task.isReady());

    pressItem(w.window(), child(view, "galleryTile"));
    ASSERT_TRUE(waitClosed(view));
    EXPECT_EQ(resultOf(std::move(task)), SaveToResult::gallery);
}

TEST_F(SaveToSheetTest, dismissedAnswersNoneAndKeepsTheToggledSetting) {
    ASSERT_TRUE(w.ok());
    // Starting from true makes the two passes cover both directions: escape follows a switch from
    // on to off, the outside press one from off to on.
    blockingWait(settings.set(setting::deleteSaved, true));
    for (const Gesture gesture : {Gesture::escape, Gesture::pressOutside}) {
        auto task = w.service().saveToSheet(settings);
        QObject* view = w.openedView();
        ASSERT_NE(view, nullptr);
        QObject* toggle = child(view, "deleteSavedSwitch");
        const bool wasOn = settings.value().deleteSaved;
        EXPECT_EQ(toggle->property("checked").toBool(), wasOn);
        pressItem(w.window(), toggle);
        ASSERT_TRUE(DialogWindow::waitFor([&] { return settings.value().deleteSaved != wasOn; }));
        perform(w, view, gesture, nullptr);
        ASSERT_TRUE(waitClosed(view));
        EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
        EXPECT_EQ(storedDeleteSaved(), !wasOn);
    }
}

}  // namespace
}  // namespace quendrel
