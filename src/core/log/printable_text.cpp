/*
 * Makes foreign text fit for a single log line and shortens long text. Escaping first scans for
 * characters that need it and rebuilds the string only if one is found. Both functions work on
 * UTF-16 units, not whole characters.
 */
#include "core/log/printable_text.h"

#include <algorithm>

namespace quendrel {

namespace {

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The marks that change how the characters around them are ordered on the
// screen (embeddings, overrides, isolates and the invisible direction marks).
bool isDirectionMark(char16_t c) {
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString printableText(const QString& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return isControl(c.unicode()) || isDirectionMark(c.unicode());
    });
    if (plain) return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (isControl(u) || isDirectionMark(u)) {
            out += QStringLiteral("\\u{%1}").arg(uint(u), 0, 16);
        } else {
            out += c;
        }
    }
    return out;
}

QString cutText(const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength) return text;
    if (maxLength <= 0) return {};
    qsizetype keep = maxLength - 1;
    // One unit is reserved for the ellipsis. With maxLength 5, keep is 4; if unit 3 is a high
    // surrogate, keep drops to 3 and the result has 4 units.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
    return text.left(keep) + QChar(0x2026);
}

}  // namespace quendrel
