#pragma once

namespace quendrel {

// A hold on the device's sleep and shutdown: while it is taken they wait (a
// few seconds at most) for this program.
class PowerInhibitor {
public:
    virtual ~PowerInhibitor() = default;

    // Takes the hold unless it is taken; never throws.
    virtual void take() = 0;
    // Lets a waiting sleep or shutdown go on.
    virtual void release() = 0;
};

}  // namespace quendrel
