/*
 * Parses into 64 bits before checking the range, so "70000" is rejected rather than cut down to
 * fit.
 */
#include "core/util/port_text.h"

namespace quendrel {

std::optional<int> portNumberOf(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > 65535) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace quendrel
