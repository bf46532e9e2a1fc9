#include "core/platform/qprocess_runner.h"

#include <memory>

#include <QProcess>

#include "core/util/one_shot.h"

namespace quendrel {

namespace {

// Answers once the process has stopped running; the waiter goes on from a later turn of the
// event loop, so that the process may be deleted then. A slot that takes only the state: the
// signal's private tag is never bound, as a generic forwarding slot would bind it to nothing.
class ProcessEnd {
public:
    explicit ProcessEnd(QProcess* process) {
        if (process->state() == QProcess::NotRunning) {
            m_ended.settle();
            return;
        }
        m_watch = QObject::connect(process, &QProcess::stateChanged, process,
                                   [this](QProcess::ProcessState state) {
                                       if (state == QProcess::NotRunning) m_ended.settle();
                                   });
    }
    ProcessEnd(const ProcessEnd&) = delete;
    ProcessEnd& operator=(const ProcessEnd&) = delete;
    ~ProcessEnd() { QObject::disconnect(m_watch); }

    OneShot<>::Awaiter awaiter() const { return m_ended.awaiter(); }

private:
    OneShot<> m_ended;
    QMetaObject::Connection m_watch;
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
    const ProcessEnd end(process.get());
    auto ended = end.awaiter();
    co_await ended;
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
