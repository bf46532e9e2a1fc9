#pragma once

#include <memory>

#include "core/platform/auto_start.h"
#include "core/platform/platform.h"

namespace quendrel {

// The start-with-the-system backend of `platform` for this executable under the application's
// name. Systems without one get a backend that always answers false.
std::unique_ptr<AutoStart> makeAutoStart(Platform platform = checkPlatform());

// For the systems that have no such entry.
class NoAutoStart : public AutoStart {
public:
    QCoro::Task<bool> applyAutoStart(bool) override { co_return false; }
};

}  // namespace quendrel
