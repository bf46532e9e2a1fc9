#pragma once

#include <optional>

#include <QString>

namespace quendrel {

// A port as the person typed it: the text without surrounding blanks, read as a whole number
// from 0 to 65535. None for anything else.
std::optional<int> portNumberOf(const QString& text);

}  // namespace quendrel
