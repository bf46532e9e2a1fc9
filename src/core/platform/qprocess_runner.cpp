#include "platform/qprocess_runner.h"

#include <memory>

#include <QProcess>

#include <qcoro/qcorosignal.h>

namespace quendrel {

QCoro::Task<> QProcessRunner::run(QString program, QStringList arguments) {
    auto process = std::make_unique<QProcess>();
    // Its output is not used; unread, it would only fill the pipe.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadOnly);
    // A program that cannot start ends in NotRunning without ever running, so the end is
    // watched through the state rather than through the started or finished signals.
    while (process->state() != QProcess::NotRunning) {
        auto changing = qCoro(process.get(), &QProcess::stateChanged);
        co_await std::move(changing);
    }
    if (process->error() == QProcess::FailedToStart) {
        throw ProcessError(QStringLiteral("%1 could not be started: %2")
                               .arg(program, process->errorString())
                               .toStdString());
    }
    if (process->exitStatus() != QProcess::NormalExit) {
        throw ProcessError(QStringLiteral("%1 ended abnormally: %2")
                               .arg(program, process->errorString())
                               .toStdString());
    }
}

}  // namespace quendrel
