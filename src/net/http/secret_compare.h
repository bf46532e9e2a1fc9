#pragma once

#include <QString>

namespace quendrel {

// Secrets that a peer sends (tokens, password hashes) are compared without
// revealing through the time taken how much of them was right.
bool constantTimeEquals(const QString& a, const QString& b);

}  // namespace quendrel
