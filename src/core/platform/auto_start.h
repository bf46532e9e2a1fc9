#pragma once

#include <qcoro/qcorotask.h>

namespace quendrel {

// Makes the system start the program when the user logs in, or stops it doing so.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    // True when the system's entry now matches the wish (or already did); false when it could
    // not be changed or the system has no such entry.
    virtual QCoro::Task<bool> applyAutoStart(bool enable) = 0;
};

}  // namespace quendrel
