/*
 * Runs exportTranslationFile() with a scripted save picker and checks what lands on disk and what
 * the window says. The picker comes from the fixture's hooks, which record the suggested name and
 * then fail or answer with pickedPath. They read both settings when the picker is called, so a
 * test must set them before it runs the request. A snack bar is expected only when a write fails
 * while the dialog is shown.
 */
#include <QDir>
#include <QFile>

#include "core/util/replace_file.h"
#include "language_fixture.h"
#include "ui/settings/translation_export.h"

namespace quendrel {
namespace {

struct ExportCase {
    const char* name;
    // No value means following the system. That case expects the English file, although the
    // fixture reports a French device, because the fixture has applied English.
    std::optional<AppLocale> setting;
    const char* asset;
    const char* suggested;
};

void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.name;
}

const ExportCase exportCases[] = {
    {"followingTheSystem", std::nullopt, "strings.i18n.json", "Quendrel (en).json"},
    {"english", AppLocale::en, "strings.i18n.json", "Quendrel (en).json"},
    {"german", AppLocale::de, "strings_de.i18n.json", "Quendrel (de).json"},
    {"simplifiedChinese", AppLocale::zhHans, "strings_zh-Hans.i18n.json",
     "Quendrel (zh-Hans).json"},
    {"traditionalChinese", AppLocale::zhHant, "strings_zh-Hant.i18n.json",
     "Quendrel (zh-Hant).json"},
};

class TranslationExportCases : public LanguageFixture,
                               public ::testing::WithParamInterface<ExportCase> {};

TEST_P(TranslationExportCases, namesTheResourceAndTheSuggestedFile) {
    EXPECT_EQ(translationResourceName(GetParam().setting),
              QStringLiteral(":/assets/i18n/") + GetParam().asset);
    // The suggested name is the app name followed by the language tag in brackets, so zhHans gives
    // "Quendrel (zh-Hans).json".
    EXPECT_EQ(suggestedTranslationFileName(QStringLiteral("Quendrel"), GetParam().setting),
              GetParam().suggested);
}

TEST_P(TranslationExportCases, copiesTheInstalledFileByteForByteToThePickedPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    pickedPath = dir.filePath(QStringLiteral("out.json"));
    TranslationExport request;
    request.setting = GetParam().setting;
    request.dialogs = &w.service();
    request.pickSaveLocation = hooks().pickSaveLocation;
    blockingWait(exportTranslationFile(std::move(request)));
    EXPECT_EQ(suggestedNames, QStringList{GetParam().suggested});
    const QByteArray expected = assetBytes(QString::fromLatin1(GetParam().asset));
    // An empty asset would match an empty output, so the comparison below needs a file with
    // content.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(fileBytes(*pickedPath), expected);
    // Nothing else is left beside it, and nothing is said.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.json"});
    EXPECT_EQ(w.snackBar(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslationExportCases, ::testing::ValuesIn(exportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks all locales rather than a fixed list, so a locale added without its resource fails here,
// and the trace names its tag.
TEST(TranslationExportNames, everyLocaleHasItsInstalledFile) {
    for (AppLocale locale : allLocales()) {
        SCOPED_TRACE(languageTag(locale).toStdString());
        QFile file(translationResourceName(locale));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_GT(file.size(), 0);
    }
}

using TranslationExportTest = LanguageFixture;

TEST_F(TranslationExportTest, replacesTheContentOfAnExistingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    pickedPath = dir.filePath(QStringLiteral("Quendrel (de).json"));
    {
        // The inner block closes the file before the export starts, so all 4194304 bytes are
        // written out and no open handle stands in the way of the replacement.
        QFile old(*pickedPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Longer than the resource, so a write that only overwrote would leave a tail.
        old.write(QByteArray(4 * 1024 * 1024, 'x'));
    }
    TranslationExport request;
    request.setting = AppLocale::de;
    request.dialogs = &w.service();
    request.pickSaveLocation = hooks().pickSaveLocation;
    blockingWait(exportTranslationFile(std::move(request)));
    EXPECT_EQ(fileBytes(*pickedPath), assetBytes(QStringLiteral("strings_de.i18n.json")));
    EXPECT_EQ(w.snackBar(), nullptr);
}

struct FailedWriteCase {
    const char* name;
    bool dialogShown;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslationExportFailedWrite : public LanguageFixture,
                                     public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(TranslationExportFailedWrite, isToldInTheErrorsWordsOnlyWhileTheDialogIsShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder that cannot hold the file: it is a file itself (works as root too, unlike a
    // folder without write permission).
    const QString notAFolder = dir.filePath(QStringLiteral("notes"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    // The parent of this path is the regular file written above, so the system can't create
    // anything there.
    pickedPath = notAFolder + QStringLiteral("/Quendrel (en).json");
    const bool shown = GetParam().dialogShown;
    TranslationExport request;
    request.dialogs = &w.service();
    request.dialogShown = [shown] { return shown; };
    request.pickSaveLocation = hooks().pickSaveLocation;
    blockingWait(exportTranslationFile(std::move(request)));

    // The file standing in the way must keep its content after the failed write.
    EXPECT_EQ(fileBytes(notAFolder), "kept");
    QObject* bar = w.snackBar();
    // With the dialog gone the failure stays silent, so there is no bar whose text could be
    // checked.
    if (!shown) {
        EXPECT_EQ(bar, nullptr);
        return;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->property("error").toBool());
    // The system's own reason, as the write reports it.
    QString reason;
    // Makes the same write fail directly to learn the system's wording, which may differ between
    // platforms. If it didn't throw, reason would stay empty and the check below would fail.
    try {
        writeFileReplacing(*pickedPath, QByteArrayLiteral("{}"));
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(bar->property("text").toString(), reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslationExportFailedWrite,
                         ::testing::Values(FailedWriteCase{"dialogShown", true},
                                           FailedWriteCase{"dialogClosed", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoPathCase {
    const char* name;
    // False leaves the picker answering with no path, as when the user cancels; true makes the
    // picker's task throw instead of answering.
    bool pickerFails;
};

void PrintTo(const NoPathCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslationExportWithoutPath : public LanguageFixture,
                                     public ::testing::WithParamInterface<NoPathCase> {};

TEST_P(TranslationExportWithoutPath, writesNothingAndSaysNothing) {
    pickedPath.reset();
    pickerFails = GetParam().pickerFails;
    TranslationExport request;
    request.dialogs = &w.service();
    request.pickSaveLocation = hooks().pickSaveLocation;
    blockingWait(exportTranslationFile(std::move(request)));
    // The hook records the name before it answers or fails, so one entry shows that the picker was
    // asked exactly once and the silence isn't that of an export that never began.
    EXPECT_EQ(suggestedNames.size(), 1);
    // A write attempted anyway (to no path) would fail and show an error.
    EXPECT_EQ(w.snackBar(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslationExportWithoutPath,
                         ::testing::Values(NoPathCase{"cancelled", false},
                                           NoPathCase{"pickerFailed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
