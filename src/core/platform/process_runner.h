#pragma once

#include <stdexcept>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quendrel {

// A program that could not be run to its end: it was not found, could not start or crashed.
class ProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs other programs. Each argument reaches the program as it stands: no shell reads them.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Completes once the program has exited; its exit code and output are not looked at.
    // Throws ProcessError when it could not be started or did not end normally.
    virtual QCoro::Task<> run(QString program, QStringList arguments) = 0;
};

}  // namespace quendrel
