#pragma once

#include <QtGlobal>

namespace quendrel::testing {

struct FileSizeCase {
    qint64 bytes;
    const char* text;
};

// What a file size reads as at the edges of each unit, rounded half away from zero.
inline constexpr FileSizeCase fileSizeCases[] = {
    {0, "0 B"},
    {1023, "1023 B"},
    {1024, "1 KB"},
    {1536, "2 KB"},
    {1048575, "1024 KB"},
    {1048576, "1.0 MB"},
    {2621440, "2.5 MB"},
    {10485760, "10.0 MB"},
    {1073741823, "1024.0 MB"},
    {1073741824, "1.0 GB"},
    {5368709120, "5.0 GB"},
};

}  // namespace quendrel::testing
