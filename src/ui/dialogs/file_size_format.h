#pragma once

#include <QString>
#include <QtGlobal>

namespace quendrel {

// The size text of files and transfers: "1023 B", "2 KB", "1.0 MB", "1.5 GB". Rounds half away
// from zero, no thousands separators, always "." as the decimal point.
QString formatFileSize(qint64 bytes);

}  // namespace quendrel
