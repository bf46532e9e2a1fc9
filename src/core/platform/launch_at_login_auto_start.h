#pragma once

#include <memory>

#include "core/platform/auto_start.h"
#include "core/platform/native_channel.h"

namespace quendrel {

// Start with the system on macOS, asked of the native shell ("launchAtLoginIsEnabled",
// "launchAtLoginEnable").
class LaunchAtLoginAutoStart : public AutoStart {
public:
    explicit LaunchAtLoginAutoStart(std::unique_ptr<NativeChannel> channel);

    QCoro::Task<bool> applyAutoStart(bool enable) override;

private:
    std::unique_ptr<NativeChannel> m_channel;
};

}  // namespace quendrel
