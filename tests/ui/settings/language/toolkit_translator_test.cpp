/*
 * Applies app locales to Qt's own texts and reads the result back from Qt: the translated word for
 * "Cancel" and the layout direction. Each case goes from Russian to its own locale and then to
 * English, so a translator that stayed installed would show up in the word.
 */
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "ui/app/toolkit_translator.h"

namespace quendrel {
namespace {

struct ToolkitCase {
    const char* name;
    AppLocale locale;
    // What apply() must return for the locale. It is false for English and Greek, the two cases
    // that expect the plain "Cancel".
    bool catalogue;
    const char* cancel;
    Qt::LayoutDirection direction;
};

void PrintTo(const ToolkitCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolkitTranslatorTest : public ::testing::TestWithParam<ToolkitCase> {};

// Qt's standard buttons, as its file dialogs show them.
QString qtCancel() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST_P(ToolkitTranslatorTest, givesQtsOwnTextsTheAppsLocaleAndDropsThePreviousOne) {
    ToolkitTranslator translator;
    // Whatever was in force before must not linger.
    ASSERT_TRUE(translator.apply(AppLocale::ru));
    // Proves that Russian really took effect; otherwise the English and Greek cases would pass
    // even if apply() changed nothing.
    ASSERT_NE(qtCancel(), "Cancel");

    EXPECT_EQ(translator.apply(GetParam().locale), GetParam().catalogue);
    EXPECT_EQ(qtCancel(), QString::fromUtf8(GetParam().cancel));
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::layoutDirection(), GetParam().direction);

    translator.apply(AppLocale::en);
    // The direction is read only after queued events are handled. For the Arabic case this step
    // must also bring it back from right-to-left.
    QCoreApplication::processEvents();
    EXPECT_EQ(qtCancel(), "Cancel");
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolkitTranslatorTest,
    ::testing::Values(
        ToolkitCase{"english", AppLocale::en, false, "Cancel", Qt::LeftToRight},
        ToolkitCase{"german", AppLocale::de, true, "Abbrechen", Qt::LeftToRight},
        ToolkitCase{"french", AppLocale::fr, true, "Annuler", Qt::LeftToRight},
        ToolkitCase{"arabic", AppLocale::ar, true, "\u0623\u0644\u063A\u0650", Qt::RightToLeft},
        ToolkitCase{"simplifiedChinese", AppLocale::zhHans, true, "取消", Qt::LeftToRight},
        ToolkitCase{"traditionalChinese", AppLocale::zhHant, true, "取消", Qt::LeftToRight},
        // Qt has no Greek catalogue: its English, not the Russian of before.
        ToolkitCase{"greek", AppLocale::el, false, "Cancel", Qt::LeftToRight}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
