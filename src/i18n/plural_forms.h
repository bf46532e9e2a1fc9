#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QtGlobal>

namespace quendrel {

// The wordings a plural text hands its resolver, by CLDR category. Each is a finished text;
// the resolver only chooses.
struct PluralForms {
    std::optional<QString> zero;
    std::optional<QString> one;
    std::optional<QString> two;
    std::optional<QString> few;
    std::optional<QString> many;
    std::optional<QString> other;
};

// Picks the wording for count `n`. An empty function means "none set".
using PluralResolver = std::function<QString(qint64 n, const PluralForms& forms)>;

}  // namespace quendrel
