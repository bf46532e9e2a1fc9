/*
 * Operates the paired-device editor with mouse and key events and checks what its task gives back.
 * The table-driven test opens the editor on a sample device, edits the name, flips the permission
 * controls and closes it as the row says, then compares the result with the starting device
 * changed only in the expected fields. A second test checks the labels and how the controls start
 * out. The order matters in both: the task is started, the opened view is fetched and operated,
 * and the result is read after the closing gesture, because the task stays pending while the
 * editor is open.
 */
#include <optional>

#include <gtest/gtest.h>

#include "dialog_test_support.h"
#include "i18n/locale_settings.h"
#include "translations.h"

namespace quendrel {
namespace {

// Upload is allowed while the other two permissions are off, so a control bound to the wrong one
// of these fields is noticed when upload is involved.
FavoriteDevice laptop(std::optional<QString> editedAlias) {
    return FavoriteDevice{
        .id = QStringLiteral("5b1e0c10e5a611eebd5a0242ac120002"),
        .fingerprint = QStringLiteral("fp-laptop"),
        .ip = QStringLiteral("192.168.1.40"),
        .port = 53318,
        .alias = QStringLiteral("ThinkPad"),
        .deviceType = DeviceType::linux,
        .deviceModel = QStringLiteral("X1"),
        .pairId = QStringLiteral("their-pair-id"),
        .allowUpload = true,
        .allowOverwrite = false,
        .hideDevice = false,
        .editedAlias = std::move(editedAlias),
    };
}

// How the name field is left before the dialog closes.
enum class NameEnd { doneButton, enter, stillOpen };
enum class Close { ok, cancel, escape };

// nameEnd counts only when typed has a value; rows that leave the name alone carry doneButton as a
// filler.
struct EditCase {
    const char* name;
    std::optional<QString> startAlias;  // the device's editedAlias when the editor opens
    std::optional<QString> typed;       // replaces the field's text; none: the name is not edited
    NameEnd nameEnd;
    bool togglePermissions;
    Close close;
    // The two layers mean different things: an empty outer optional expects no device at all,
    // while a set outer one with an empty inner one expects a device whose editedAlias is cleared.
    std::optional<std::optional<QString>> expectedAlias;  // none: the editor gives no device
    // Compared only when a name was typed and its field was closed again; the other rows leave it
    // empty.
    QString nameShownAfterwards;                          // after the field closed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase; failures then show the row's name instead of its raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class PairedDeviceEditorTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(PairedDeviceEditorTest, givesTheEditedCopyOnlyOnOk) {
    const EditCase& c = GetParam();
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    const FavoriteDevice start = laptop(c.startAlias);
    auto task = w.service().editPairedDevice(start);
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "nameLabel"), start.displayName());

    // This asks whether there is a value, not whether the text is empty: the row clearedNameIsNone
    // passes QString(), so its field is opened and emptied with nothing typed after that.
    if (c.typed) {
        pressItem(w.window(), child(view, "editNameButton"));
        QObject* field = child(view, "nameField");
        // Keys go to the window's focused item, so typing before the field has the focus would
        // miss it.
        ASSERT_TRUE(DialogWindow::waitFor([&] { return field->property("activeFocus").toBool(); }));
        EXPECT_EQ(field->property("text").toString(), start.displayName());
        QTest::keyClick(w.window(), Qt::Key_A, Qt::ControlModifier);
        // Typing over the selection would do for most names, but an empty one sends no key that
        // could replace it.
        QTest::keyClick(w.window(), Qt::Key_Backspace);
        // typeText turns each character into Latin-1, so names in the table must stay within that
        // set.
        typeText(w.window(), *c.typed);
        switch (c.nameEnd) {
            case NameEnd::doneButton:
                pressItem(w.window(), child(view, "doneButton"));
                break;
            case NameEnd::enter:
                QTest::keyClick(w.window(), Qt::Key_Return);
                break;
            // The field keeps its uncommitted text, and the closing step below has to deal with
            // it.
            case NameEnd::stillOpen:
                break;
        }
        if (c.nameEnd != NameEnd::stillOpen) {
            EXPECT_FALSE(field->property("visible").toBool());
            EXPECT_EQ(textOf(view, "nameLabel"), c.nameShownAfterwards);
            // A blank name puts the device's own name back into the field.
            EXPECT_EQ(field->property("text").toString(), c.nameShownAfterwards);
        }
    }
    if (c.togglePermissions) {
        for (const char* name : {"allowUploadBox", "allowOverwriteBox", "hideDeviceSwitch"}) {
            pressItem(w.window(), child(view, name));
        }
    }
    switch (c.close) {
        case Close::ok:
            pressItem(w.window(), child(view, "okButton"));
            break;
        case Close::cancel:
            pressItem(w.window(), child(view, "cancelButton"));
            break;
        case Close::escape:
            QTest::keyClick(w.window(), Qt::Key_Escape);
            break;
    }

    // On a timeout this is an empty optional, the same value a cancelled editor gives, but
    // resultOf has then already recorded a failure.
    const std::optional<FavoriteDevice> result = resultOf(std::move(task));
    if (!c.expectedAlias) {
        EXPECT_EQ(result, std::nullopt);
        return;
    }
    // Comparing the whole device also catches a field that the editor changed without being asked
    // to.
    FavoriteDevice expected = start;
    expected.editedAlias = *c.expectedAlias;
    if (c.togglePermissions) {
        expected.allowUpload = !start.allowUpload;
        expected.allowOverwrite = !start.allowOverwrite;
        expected.hideDevice = !start.hideDevice;
    }
    EXPECT_EQ(result, expected);
}

// Two blanks on each side of real text must survive, whereas a name of blanks alone ends as no
// name.
const QString typedName = QStringLiteral("  Den PC  ");

// In the alias column std::optional<QString>() expects a device without an edited name;
// std::nullopt there would expect no device. Each row's name becomes part of a test name, so it
// must be unique and made of ASCII letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairedDeviceEditorTest,
    ::testing::Values(
        EditCase{"untouchedOkKeepsEverything",
                 QStringLiteral("Kept"),
                 std::nullopt,
                 NameEnd::doneButton,
                 false,
                 Close::ok,
                 std::optional<QString>("Kept"),
                 {}},
        EditCase{"blanksAroundAreKept", std::nullopt, typedName, NameEnd::doneButton, false,
                 Close::ok, std::optional<QString>(typedName), typedName},
        EditCase{"enterEndsTheName", std::nullopt, QStringLiteral("Desk"), NameEnd::enter, false,
                 Close::ok, std::optional<QString>("Desk"), QStringLiteral("Desk")},
        EditCase{"clearedNameIsNone", QStringLiteral("Old name"), QString(), NameEnd::doneButton,
                 false, Close::ok, std::optional<QString>(), QStringLiteral("ThinkPad")},
        EditCase{"blankNameIsNone", QStringLiteral("Old name"), QStringLiteral("   "),
                 NameEnd::enter, false, Close::ok, std::optional<QString>(),
                 QStringLiteral("ThinkPad")},
        EditCase{"okWhileTypingTakesTheTypedName",
                 std::nullopt,
                 QStringLiteral("Typed"),
                 NameEnd::stillOpen,
                 false,
                 Close::ok,
                 std::optional<QString>("Typed"),
                 {}},
        EditCase{"okWhileTypingABlankNameIsNone",
                 QStringLiteral("Old name"),
                 QStringLiteral("  "),
                 NameEnd::stillOpen,
                 false,
                 Close::ok,
                 std::optional<QString>(),
                 {}},
        EditCase{"permissionsFollowTheBoxes",
                 std::nullopt,
                 std::nullopt,
                 NameEnd::doneButton,
                 true,
                 Close::ok,
                 std::optional<QString>(),
                 {}},
        EditCase{"cancelAfterChangesGivesNothing", std::nullopt, QStringLiteral("New"),
                 NameEnd::doneButton, true, Close::cancel, std::nullopt, QStringLiteral("New")},
        EditCase{"escapeGivesNothing",
                 std::nullopt,
                 std::nullopt,
                 NameEnd::doneButton,
                 true,
                 Close::escape,
                 std::nullopt,
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PairedDeviceEditor, showsItsTextsInTheLocaleAndTheDevicesPermissions) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    // The expected labels come from the active translations, so the test holds in whichever locale
    // it runs.
    const auto& t = currentTranslations();
    auto task = w.service().editPairedDevice(laptop(std::nullopt));
    QObject* view = w.openedView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textOf(view, "permissionsLabel"), t.devices().permissions());
    EXPECT_EQ(textOf(view, "allowUploadBox"), t.devices().uploadFilesLabel());
    EXPECT_EQ(textOf(view, "allowOverwriteBox"), t.uploadResults().overwriteFilesLabel());
    EXPECT_EQ(textOf(view, "hideDeviceSwitch"), t.devices().hideFromList());
    EXPECT_EQ(textOf(view, "cancelButton"), t.answers().cancel());
    EXPECT_EQ(textOf(view, "okButton"), t.answers().ok());
    EXPECT_TRUE(child(view, "allowUploadBox")->property("checked").toBool());
    EXPECT_FALSE(child(view, "allowOverwriteBox")->property("checked").toBool());
    EXPECT_FALSE(child(view, "hideDeviceSwitch")->property("checked").toBool());
    // The name starts as a plain label; its field shows only after the edit button is pressed.
    EXPECT_FALSE(child(view, "nameField")->property("visible").toBool());
    // Closing the editor lets the task finish while the window still exists.
    pressItem(w.window(), child(view, "cancelButton"));
    EXPECT_EQ(resultOf(std::move(task)), std::nullopt);
}

}  // namespace
}  // namespace quendrel
