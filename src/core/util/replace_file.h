#pragma once

#include <QByteArray>
#include <QString>

namespace quendrel {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so an existing
// file is replaced whole or not at all. Throws std::runtime_error with the system's reason.
void writeFileReplacing(const QString& path, const QByteArray& bytes);

}  // namespace quendrel
