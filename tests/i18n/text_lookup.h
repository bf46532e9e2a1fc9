#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QString>
#include <QStringList>

namespace quendrel {

class Translations;

enum class TextKind { plain, parameterised, plural, list };
enum class ParamType { text, integer };

struct TextParam {
    QString name;
    ParamType type;
};

// The arguments of one call, by parameter name; a name not given reads as empty or 0.
struct TextArgs {
    std::map<QString, QString> texts;
    std::map<QString, qint64> integers;

    QString text(const QString& name) const {
        const auto it = texts.find(name);
        return it == texts.end() ? QString() : it->second;
    }
    qint64 integer(const QString& name) const {
        const auto it = integers.find(name);
        return it == integers.end() ? 0 : it->second;
    }
};

// One text of the tree: its kind, its parameters in the order the accessor takes them, and a
// call of its accessor on a root (one item, or the whole list for a list text).
struct TextEntry {
    TextKind kind;
    std::vector<TextParam> params;
    std::function<QStringList(const Translations&, const TextArgs&)> read;
};

// Every text of the tree by its path in the translation files: "appName", "inbox.all",
// "settings.cards.network". Generated from the English file.
const std::map<QString, TextEntry>& textEntries();

}  // namespace quendrel
