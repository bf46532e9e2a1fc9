#pragma once

#include <memory>

#include <QString>

#include "core/platform/auto_start.h"
#include "core/platform/run_key.h"

namespace quendrel {

// Start with the system on Windows: a value named after the application under the user's Run
// key, holding the quoted executable path and "/startup". A present value that holds anything
// else is rewritten.
class RunKeyAutoStart : public AutoStart {
public:
    RunKeyAutoStart(std::unique_ptr<RunKeyRegistry> registry, QString appName,
                    QString executablePath);

    QCoro::Task<bool> applyAutoStart(bool enable) override;

private:
    std::unique_ptr<RunKeyRegistry> m_registry;
    QString m_appName;
    QString m_executablePath;
};

}  // namespace quendrel
