/*
 * Checks the text functions behind the log page, and the guard that decides whether a reset may
 * delete a receive folder. The text tests mostly feed fixed values and compare whole strings, so
 * order, separators and the lack of a trailing newline are all part of what is fixed here. The
 * guard is tried on real folders and a real link in temporary directories, because its answer
 * depends on where a path leads on disk.
 */
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ui/settings/log/log_fakes.h"
#include "ui/settings/log_texts.h"
#include "ui/settings/receive_folder_guard.h"

namespace quendrel {

namespace {

// The date is arbitrary, as the prefix shows just the time. Local time keeps the hour as given in
// whatever zone the test runs: 9, 5, 7 becomes "[09:05:07] ".
QDateTime localTime(int h, int m, int s) {
    return QDateTime(QDate(2026, 3, 14), QTime(h, m, s), Qt::LocalTime);
}

}  // namespace

TEST(LogTexts, EnglishPrefixHasTwoDigitFieldsAndATrailingBlank) {
    EXPECT_EQ(logLinePrefix(localTime(9, 5, 7)), "[09:05:07] ");
    EXPECT_EQ(logLinePrefix(localTime(21, 40, 0)), "[21:40:00] ");
}

TEST(LogTexts, CopiedLogIsOneLinePerEntryWithoutTrailingNewline) {
    const QList<LogEntry> entries{{localTime(9, 5, 7), "Discovery started"},
                                  {localTime(9, 5, 8), "Server listening on 53317"}};
    EXPECT_EQ(logText(entries),
              "[09:05:07] Discovery started\n[09:05:08] Server listening on 53317");
    // An empty log gives an empty text, not a lone newline.
    EXPECT_EQ(logText({}), "");
}

TEST(LogTexts, SettingsTextIsTheRecordAsAMapWithoutThePinHash) {
    SettingsState settings;
    settings.deviceName = "Desk";
    settings.port = 53317;
    // Set so that its absence below means something; both the value and the field's name are
    // searched for.
    settings.passwordHash = "9f5ba20053f3e4cffb35eb4710a66388";
    const QString text = settingsText(settings);
    EXPECT_TRUE(text.startsWith("{deviceName: Desk, port: 53317, ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("}")) << text.toStdString();
    EXPECT_FALSE(text.contains("SettingsState"));
    EXPECT_FALSE(text.endsWith(")}"));
    EXPECT_FALSE(text.contains("9f5ba20053f3e4cffb35eb4710a66388"));
    EXPECT_FALSE(text.contains("passwordHash"));
}

TEST(LogTexts, DeviceInformationIsAMapOrADash) {
    // A missing answer and an empty one differ: the first is a dash, the second an empty map.
    EXPECT_EQ(deviceInformationText(std::nullopt), "-");
    EXPECT_EQ(deviceInformationText(DeviceInformationFields{}), "{}");
    EXPECT_EQ(deviceInformationText(
                  DeviceInformationFields{{"kernelType", "linux"}, {"productVersion", "12"}}),
              "{kernelType: linux, productVersion: 12}");
}

TEST(LogTexts, SystemInformationLeavesOutTheMachinesUniqueIds) {
    // Reads the machine the test runs on, so the fields are not compared with fixed values, only
    // searched for the two ids.
    const DeviceInformationFields fields = SystemDeviceInformation::currentFields();
    const QString machineId = QString::fromLatin1(QSysInfo::machineUniqueId());
    const QString bootId = QString::fromLatin1(QSysInfo::bootUniqueId());
    ASSERT_FALSE(fields.isEmpty());
    for (const auto& [name, value] : fields) {
        // Each string contains the empty string, so on a system without this id the check would
        // fail for no reason.
        if (!machineId.isEmpty()) {
            EXPECT_FALSE(value.contains(machineId)) << name.toStdString();
        }
        if (!bootId.isEmpty()) {
            EXPECT_FALSE(value.contains(bootId)) << name.toStdString();
        }
    }
}

TEST(LogTexts, DisplaysOneMapPerLine) {
    EXPECT_EQ(displayText(testing::sampleDisplay()),
              "{id: 0, name: HDMI-1, size: {width: 1920, height: 1080}, visiblePosition: {x: 0, "
              "y: 32}, visibleSize: {width: 1920, height: 1048}, scaleFactor: 1.5}");
    // Unlike ipText, an empty list gives an empty text here and not a dash.
    EXPECT_EQ(displaysText({}), "");
    const QString two = displaysText({testing::sampleDisplay(0), testing::sampleDisplay(1)});
    // Two displays make two lines and so one newline. The sample with index 1 has id 1 and the
    // name HDMI-2.
    EXPECT_EQ(two.count('\n'), 1);
    EXPECT_TRUE(two.section('\n', 1).startsWith("{id: 1, name: HDMI-2,"));
}

TEST(LogTexts, RowValues) {
    struct Case {
        QString got;
        QString expected;
    };
    const Case cases[] = {
        {ipText({}), "-"},
        {ipText({"192.168.1.5", "10.0.0.2"}), "192.168.1.5\n10.0.0.2"},
        {commandLineText("/usr/bin/quendrel", {}), "/usr/bin/quendrel"},
        {commandLineText("/usr/bin/quendrel", {"-startup", "--x"}),
         "/usr/bin/quendrel -startup --x"},
        {osText("Linux", "Debian 12", "de_DE"), "Linux\nDebian 12\nde_DE"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(LogTexts, InfoTextSeparatesBlocksByOneEmptyLineAndEndsWithTheLastValue) {
    EXPECT_EQ(infoText({{"Device name", "Desk"}, {"IP", "-"}, {"Settings", "{port: 1}"}}),
              "Device name\nDesk\n\nIP\n-\n\nSettings\n{port: 1}");
    // A value of several lines is kept as it is; only an empty line separates blocks.
    EXPECT_EQ(infoText({{"OS", "Linux\nDebian"}}), "OS\nLinux\nDebian");
}

// --- the reset's guard ---------------------------------------------------------------------

TEST(ReceiveFolderGuard, DeletesOnlyTheDefaultFolderOrWhatLiesInside) {
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(data.isValid() && elsewhere.isValid());
    const QString inbox = data.filePath("Inbox");
    ASSERT_TRUE(QDir().mkpath(inbox + "/from-phone"));
    // Its path begins with the text of the Inbox's path, so a guard that compared plain beginnings
    // would take it for a folder inside.
    ASSERT_TRUE(QDir().mkpath(data.filePath("Inbox2")));
    // A link inside the Inbox that leads out of it.
    ASSERT_TRUE(QFile::link(elsewhere.path(), inbox + "/outside"));

    struct Case {
        const char* what;
        QString folder;
        QString defaultFolder;
        bool deletes;
    };
    // The folder must be the default or lie below it once "..", slashes and links are resolved:
    // "Inbox/../Inbox2" begins like the Inbox but ends up beside it. A path that does not exist
    // yet still counts as inside. An empty, root or home default refuses everything, even a folder
    // below it such as "/tmp" under "/".
    const Case cases[] = {
        {"the default folder", inbox, inbox, true},
        {"the default with a trailing slash", inbox + "/", inbox, true},
        {"a folder inside it", inbox + "/from-phone", inbox, true},
        {"inside it through ..", inbox + "/from-phone/../from-phone", inbox, true},
        {"a folder inside it not made yet", inbox + "/later", inbox, true},
        {"native separators", QDir::toNativeSeparators(inbox), inbox, true},
        {"a sibling sharing the name's start", data.filePath("Inbox2"), inbox, false},
        {"the folder holding the default", data.path(), inbox, false},
        {"climbing out with ..", inbox + "/../Inbox2", inbox, false},
        {"a link inside that leads out", inbox + "/outside", inbox, false},
        {"a folder elsewhere", elsewhere.path(), inbox, false},
        {"the home folder", QDir::homePath(), inbox, false},
        {"the root", "/", inbox, false},
        {"an empty path", "", inbox, false},
        {"a blank path", "  ", inbox, false},
        {"no default folder", inbox, "", false},
        {"a default that is the root", "/tmp", "/", false},
        {"a default that is the home folder", QDir::homePath() + "/Music", QDir::homePath(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mayDeleteReceiveFolder(c.folder, c.defaultFolder), c.deletes) << c.what;
    }
}

}  // namespace quendrel
