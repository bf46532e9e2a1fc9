#pragma once

#include "core/platform/process_runner.h"

namespace quendrel {

// Runs programs through QProcess, without a time limit: a program that waits for the person
// (an elevation prompt) is waited for.
class QProcessRunner : public ProcessRunner {
public:
    QCoro::Task<> run(QString program, QStringList arguments) override;
};

}  // namespace quendrel
