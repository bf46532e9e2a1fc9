/*
 * Switches a home window from English to German and back, and looks for words that stayed behind.
 * The words to look for come from the two translation files: each is flattened to dotted keys, and
 * the English texts whose German differs under the same key are kept. The words on screen come
 * from a walk through the window's items. The locale is shared by the whole process, so each case
 * sets English first and TearDown sets it again, even after a failed assertion.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include "i18n/locale_settings.h"
#include "support/event_loop.h"
#include "support/home_harness.h"

namespace quendrel {
namespace {

// Every text of a translation file, by its dotted key.
void flatten(const QJsonValue& value, const QString& key, QHash<QString, QString>& out) {
    if (value.isString()) {
        out.insert(key, value.toString());
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A key that starts with '@' is skipped together with everything below it, so nothing
            // in it counts as a text.
            if (it.key().startsWith(QLatin1Char('@'))) continue;
            // The root is passed in with an empty key, so every key begins with a dot: {"a": {"b":
            // "x"}} is stored as ".a.b". Both files get the same prefix, and their keys still
            // match.
            flatten(it.value(), key + QLatin1Char('.') + it.key(), out);
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            flatten(array.at(i), key + QLatin1Char('.') + QString::number(i), out);
        }
    }
}

QHash<QString, QString> catalogue(const char* file) {
    QFile f(QStringLiteral(QUENDREL_I18N_ASSETS "/") + QLatin1String(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    QHash<QString, QString> texts;
    flatten(QJsonDocument::fromJson(f.readAll()).object(), QString(), texts);
    return texts;
}

// The English texts that German words differently: shown after a switch to German, one of
// them means a screen kept its old words.
QSet<QString> englishOnlyTexts() {
    const QHash<QString, QString> en = catalogue("strings.i18n.json");
    const QHash<QString, QString> de = catalogue("strings_de.i18n.json");
    QSet<QString> texts;
    for (auto it = en.begin(); it != en.end(); ++it) {
        // A key that German lacks gives a null string here, which differs from any English text
        // that isn't empty, so that text counts as one that must change.
        if (de.value(it.key()) != it.value()) texts.insert(it.value());
    }
    return texts;
}

// The text of every item the window shows, popups included.
QSet<QString> shownTexts(QQuickWindow* window) {
    QSet<QString> texts;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // A hidden item ends the walk for its whole branch, so texts on pages that aren't showing
        // are left out.
        if (!item->isVisible()) return;
        const QVariant text = item->property("text");
        if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
            texts.insert(text.toString());
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window->contentItem());
    return texts;
}

struct ScreenCase {
    const char* name;
    QSize size;
    int tab;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class LocaleSwitch : public ::testing::TestWithParam<ScreenCase> {
protected:
    void TearDown() override { LocaleSettings::instance().applyLocale(AppLocale::en); }
};

TEST_P(LocaleSwitch, leavesNoTextOfTheOldLanguageOnScreen) {
    LocaleSettings::instance().applyLocale(AppLocale::en);
    testing::HomeHarness h(GetParam().size);
    ASSERT_NE(h.window, nullptr);
    h.home.changeTab(GetParam().tab);
    testing::spin(50);
    const QSet<QString> english = shownTexts(h.window);
    const QSet<QString> changing = englishOnlyTexts();
    // The screen shows catalogue texts at all, or the check below would prove nothing.
    ASSERT_TRUE(english.intersects(changing))
        << QStringList(english.values()).join(" | ").toStdString();

    LocaleSettings::instance().applyLocale(AppLocale::de);
    testing::spin(50);
    QSet<QString> stale = shownTexts(h.window);
    // A text is stale only if it was on screen before the switch, is still there, and has a
    // different German wording. Words that both languages share drop out through the last set.
    stale.intersect(english).intersect(changing);
    EXPECT_TRUE(stale.isEmpty()) << QStringList(stale.values()).join(" | ").toStdString();

    // And back: the same screen as before the switch.
    LocaleSettings::instance().applyLocale(AppLocale::en);
    testing::spin(50);
    // Compares sets, so a lost English text and a leftover German one both fail, but the order and
    // number of items showing the same text don't matter.
    EXPECT_EQ(shownTexts(h.window), english);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleSwitch,
                         ::testing::Values(ScreenCase{"inboxWide", QSize(1000, 700), 0},
                                           ScreenCase{"sendWide", QSize(1000, 700), 1},
                                           ScreenCase{"devicesWide", QSize(1000, 700), 2},
                                           ScreenCase{"inboxNarrow", QSize(400, 700), 0},
                                           ScreenCase{"sendNarrow", QSize(400, 700), 1},
                                           ScreenCase{"devicesNarrow", QSize(400, 700), 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendrel
