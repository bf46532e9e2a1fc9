#pragma once

#include <QString>

namespace quendrel {

// The text as one harmless line: control characters (line breaks, tabs,
// terminal escapes, the C1 range) and the marks that reorder text direction
// are written as "\n", "\t" or "\u{…}", so that text a peer chose can
// neither start a line of its own nor steer a terminal or how the line
// reads. Applying it twice changes nothing more.
QString printableText(const QString& text);

// At most `maxLength` characters of the text, ending in "…" when it was cut;
// a surrogate pair is never split.
QString cutText(const QString& text, qsizetype maxLength);

}  // namespace quendrel
