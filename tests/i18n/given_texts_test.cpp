/*
 * Checks the wordings given for a locale against what that locale really shows. The test at the
 * end walks a folder of JSON files, turns each file name into a locale and hands the file's
 * entries to one GivenTextsFile. Plain and parameterised texts, single plural wordings and list
 * items go through checkText, which reads a root with a recording resolver; chosen plurals go
 * through checkPlural, which reads the registry's root. Both end in compare, whose count shows at
 * the end whether the file checked anything.
 */
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "create_translations.h"
#include "i18n/plural_rules.h"
#include "test_support.h"
#include "text_lookup.h"

// The texts that each locale must show word for word, and the plural wordings it must choose
// for given counts, one file per locale in tests/i18n/given_texts/<tag>.json:
//   {"texts": {"section.key": "text as the translation file holds it",
//              "section.pluralKey.few": "...", "deviceTypeNames.6": "..."},
//    "plurals": [{"key": "section.pluralKey", "n": 3, "args": {"name": "X"},
//                 "expect": "the resolved text"}]}
// Each text is read through the locale's own root; the plurals through the roots as start-up
// leaves them, each on its language's plural rule.

namespace quendrel {
namespace {

std::string str(const QString& s) {
    return s.toStdString();
}

// Stand-ins passed for the parameters, so that a built text can be written back in the file's
// notation: every stand-in becomes "{name}" again.
struct StandIns {
    TextArgs args;
    std::vector<std::pair<QString, QString>> marks;  // stand-in, "{name}"
};

// Gives each parameter a value that can be found again in the built text. A text parameter `name`
// becomes its own name between the private-use characters U+E000 and U+E001, which ordinary
// wording does not contain, so replacing that value cannot hit other words.
StandIns standInsFor(const TextEntry& entry) {
    StandIns s;
    // Nine digits each, so that no stand-in number is part of another.
    qint64 number = 739146281;
    for (const TextParam& param : entry.params) {
        const QString mark = '{' + param.name + '}';
        if (param.type == ParamType::integer) {
            s.args.integers[param.name] = number;
            s.marks.emplace_back(QString::number(number), mark);
            // Two integer parameters must differ, or both would be written back under the first
            // one's name: they get 739146281 and 739146282.
            ++number;
        } else {
            const QString value = QChar(0xE000) + param.name + QChar(0xE001);
            s.args.texts[param.name] = value;
            s.marks.emplace_back(value, mark);
        }
    }
    return s;
}

// A built text as a translation file writes it: literal braces doubled, parameters by name.
QString asWritten(QString text, const StandIns& s) {
    // Braces are doubled before the marks go in. The other way round, an inserted "{name}" would
    // itself turn into "{{name}}" and never match the file.
    text.replace('{', QStringLiteral("{{")).replace('}', QStringLiteral("}}"));
    for (const auto& [value, mark] : s.marks) text.replace(value, mark);
    return text;
}

// Empty when the locale gives no wording for the category. Any unknown category falls through to
// `other`, so callers test the word with isPluralCategory first.
std::optional<QString> formOf(const PluralForms& forms, const QString& category) {
    if (category == u"zero") return forms.zero;
    if (category == u"one") return forms.one;
    if (category == u"two") return forms.two;
    if (category == u"few") return forms.few;
    if (category == u"many") return forms.many;
    return forms.other;
}

bool isPluralCategory(const QString& s) {
    return s == u"zero" || s == u"one" || s == u"two" || s == u"few" || s == u"many" ||
           s == u"other";
}

// A root of the locale whose resolver keeps the wordings it was handed, so that each wording of
// a plural text can be read on its own.
struct WordingsRoot {
    // The resolver captures a copy of this pointer, so it writes to the same forms that are read
    // here later. It must stay declared before `root`, whose initialiser captures it.
    std::shared_ptr<PluralForms> handed = std::make_shared<PluralForms>();
    std::unique_ptr<Translations> root;

    explicit WordingsRoot(AppLocale locale)
        : root(createTranslations(
              locale, {.cardinalResolver = [handed = handed](qint64, const PluralForms& forms) {
                  *handed = forms;
                  // This value matters little, as the wordings are read from `handed`; a text
                  // without an `other` form still needs some string to return.
                  return forms.other.value_or(QString());
              }})) {}
};

// Holds two sources for one locale: `m_wordings` exposes the separate wordings of a plural, while
// `m_fixture` chooses among them by the language's rule.
class GivenTextsFile {
public:
    GivenTextsFile(QString file, AppLocale locale)
        : m_file(std::move(file)), m_locale(locale), m_wordings(locale) {}

    // Counts comparisons made, whether they matched or not; entries refused before a comparison
    // are left out.
    int checked() const { return m_checked; }

    // Looks the whole path up first and splits off the last part only when that fails, so a dotted
    // key that is itself a text is never taken for a wording or an index. For "deviceTypeNames.6"
    // the second lookup uses "deviceTypeNames", and "6" picks the item.
    void checkText(const QString& path, const QString& given) {
        const auto& table = textEntries();
        if (const auto it = table.find(path); it != table.end()) {
            const TextEntry& entry = it->second;
            // Such a text has several wordings or items, and the bare key does not say which one
            // is meant.
            if (entry.kind == TextKind::plural || entry.kind == TextKind::list) {
                fail(path, QStringLiteral("names a plural or list text; add a wording or index"));
                return;
            }
            const StandIns s = standInsFor(entry);
            compare(path, given, asWritten(entry.read(*m_wordings.root, s.args).front(), s));
            return;
        }
        const qsizetype dot = path.lastIndexOf('.');
        const auto it = table.find(path.left(dot));
        // With no dot, lastIndexOf gives -1 and left(-1) returns the whole path, so `dot` is
        // tested as well as the lookup.
        if (dot < 0 || it == table.end()) {
            fail(path, QStringLiteral("no text of the tree has this key"));
            return;
        }
        const TextEntry& entry = it->second;
        const QString last = path.mid(dot + 1);
        if (entry.kind == TextKind::plural && isPluralCategory(last)) {
            const StandIns s = standInsFor(entry);
            *m_wordings.handed = {};
            entry.read(*m_wordings.root, s.args);
            const std::optional<QString> wording = formOf(*m_wordings.handed, last);
            if (!wording) {
                fail(path, QStringLiteral("the locale gives no such wording"));
                return;
            }
            compare(path, given, asWritten(*wording, s));
            return;
        }
        bool isIndex = false;
        // toInt gives 0 for a word that is no number, so without the flag a mistyped suffix would
        // read the first item.
        const int index = last.toInt(&isIndex);
        if (entry.kind == TextKind::list && isIndex) {
            const QStringList items = entry.read(*m_wordings.root, {});
            if (index < 0 || index >= items.size()) {
                fail(path, QStringLiteral("the list has no such item"));
                return;
            }
            compare(path, given, items[index]);
            return;
        }
        fail(path, QStringLiteral("no text of the tree has this key"));
    }

    // Checks which wording a count selects. The count comes from the item's own "n", and the other
    // parameters from "args".
    void checkPlural(const QJsonObject& item) {
        const QString key = item.value(u"key").toString();
        const auto it = textEntries().find(key);
        if (it == textEntries().end() || it->second.kind != TextKind::plural) {
            fail(key, QStringLiteral("no plural text of the tree has this key"));
            return;
        }
        const QJsonObject given = item.value(u"args").toObject();
        TextArgs args;
        args.integers[QStringLiteral("n")] = item.value(u"n").toInteger();
        for (const TextParam& param : it->second.params) {
            if (param.name == u"n") continue;
            // TextArgs would quietly read a missing name as empty or 0, so a gap in the file is
            // reported here instead.
            if (!given.contains(param.name)) {
                fail(key, "the args lack the parameter " + param.name);
                return;
            }
            if (param.type == ParamType::integer) {
                args.integers[param.name] = given.value(param.name).toInteger();
            } else {
                args.texts[param.name] = given.value(param.name).toString();
            }
        }
        // The recording root cannot serve here, because its resolver returns `other` whatever the
        // count is.
        const Translations& registered = m_fixture.settings.translations(m_locale);
        const QString label = key + " with n = " + QString::number(args.integer("n"));
        compare(label, item.value(u"expect").toString(), it->second.read(registered, args).front());
    }

private:
    void compare(const QString& what, const QString& given, const QString& shown) {
        // Counted before the comparison, so a file with nothing but mismatches does not also
        // report that it checks nothing.
        ++m_checked;
        if (given == shown) return;
        ADD_FAILURE() << str(m_file) << ": " << str(what) << "\n  given:  " << str(given)
                      << "\n  locale: " << str(shown);
    }

    // Reports an entry that could not be compared and leaves the count alone. The failure is not
    // fatal, so the remaining entries still run.
    void fail(const QString& what, const QString& why) {
        ADD_FAILURE() << str(m_file) << ": " << str(what) << ": " << str(why);
    }

    QString m_file;
    AppLocale m_locale;
    LocaleFixture m_fixture;
    WordingsRoot m_wordings;
    int m_checked = 0;
};

TEST(GivenTexts, EveryLocaleShowsTheTextsAndPluralsGivenForIt) {
    // QStringLiteral needs a string literal, so the build has to define this macro as a quoted
    // path.
    const QDir folder(QStringLiteral(QUENDREL_GIVEN_TEXTS));
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    // A wrong or empty folder would otherwise let the test pass without looking at anything.
    ASSERT_FALSE(files.isEmpty()) << "no files in " << QUENDREL_GIVEN_TEXTS;
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        // The base name without ".json" must be a tag, so "zh-Hant.json" is looked up as
        // "zh-Hant".
        const std::optional<AppLocale> locale = localeFromTag(info.completeBaseName());
        if (!locale) {
            ADD_FAILURE() << str(name) << ": the file name is no locale's tag";
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << str(name) << ": cannot be read";
            continue;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // Catches text that does not parse as well as valid JSON whose top level is an array; the
        // parser reports no error for the latter.
        if (!doc.isObject()) {
            ADD_FAILURE() << str(name) << ": not a JSON object (" << str(error.errorString())
                          << ")";
            continue;
        }
        GivenTextsFile check(name, *locale);
        // A missing "texts" or "plurals" reads as empty, so a file may carry just one of the two.
        const QJsonObject texts = doc.object().value(u"texts").toObject();
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            check.checkText(it.key(), it.value().toString());
        }
        for (const QJsonValue& item : doc.object().value(u"plurals").toArray()) {
            check.checkPlural(item.toObject());
        }
        EXPECT_GT(check.checked(), 0) << str(name) << ": checks nothing";
    }
}

}  // namespace
}  // namespace quendrel
