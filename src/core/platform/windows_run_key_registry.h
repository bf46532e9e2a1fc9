#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "core/platform/run_key.h"

namespace quendrel {

// The real registry, through the Win32 API.
class WindowsRunKeyRegistry : public RunKeyRegistry {
public:
    std::unique_ptr<RunKey> openRunKey() override;
};

}  // namespace quendrel

#endif
