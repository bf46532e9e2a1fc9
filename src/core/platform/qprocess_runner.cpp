#include "platform/qprocess_runner.h"

#include <coroutine>
#include <memory>

#include <QProcess>

namespace quendrel {

namespace {

// Resumes the waiting coroutine once the process has stopped running, on a later turn of the
// event loop so that the process may be deleted then. A slot that takes only the state: the
// signal's private tag is never bound, as a generic forwarding slot would bind it to nothing.
struct ProcessEnd {
    QProcess* process;
    QMetaObject::Connection connection;

    bool await_ready() const { return process->state() == QProcess::NotRunning; }
    void await_suspend(std::coroutine_handle<> waiting) {
        connection = QObject::connect(
            process, &QProcess::stateChanged, process,
            [this, waiting](QProcess::ProcessState state) {
                if (state != QProcess::NotRunning) return;
                QObject::disconnect(connection);
                waiting.resume();
            },
            Qt::QueuedConnection);
    }
    void await_resume() const {}
};

}  // namespace

QCoro::Task<> QProcessRunner::run(QString program, QStringList arguments) {
    auto process = std::make_unique<QProcess>();
    // Its output is not used; unread, it would only fill the pipe.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadOnly);
    // A program that cannot start ends in NotRunning without ever running, so the end is
    // watched through the state rather than through the started or finished signals.
    co_await ProcessEnd{process.get(), {}};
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
