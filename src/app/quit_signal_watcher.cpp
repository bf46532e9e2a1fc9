/*
 * Carries SIGTERM, SIGINT and SIGHUP from an asynchronous handler to the Qt event loop: the
 * handler writes the signal number as one byte, and a notifier on the other end wakes
 * readSignal(), which emits quitRequested. A plain signal handler has no object to reach, so the
 * socket pair is file-wide. The constructor opens it before it installs the handlers, and the
 * destructor restores the defaults before it closes it.
 */
#include "app/quit_signal_watcher.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

#include "core/log/logger.h"

namespace quendrel {

namespace {

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

// The socket pair's ends: the handler writes to [0], the event loop reads [1].
int signalPipe[2] = {-1, -1};

void onQuitSignal(int signalNumber) {
    // write() may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a quit that is on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignalWatcher::QuitSignalWatcher(QObject* parent) : QObject(parent) {
    const Logger log(QStringLiteral("Init"));
    // Non-blocking ends keep the handler from hanging on a full pair and let readSignal() stop
    // once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        log.warning(QStringLiteral("Cannot watch for the signals that end the program"),
                    QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalWatcher::readSignal);
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : quitSignals) ::sigaction(signalNumber, &action, nullptr);
}

QuitSignalWatcher::~QuitSignalWatcher() {
    if (!m_notifier) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : quitSignals) ::sigaction(signalNumber, &action, nullptr);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QuitSignalWatcher::readSignal() {
    unsigned char byte = 0;
    // Waiting bytes collapse into one emission with the newest number: SIGINT (2) then SIGTERM
    // (15) emits 15.
    int last = 0;
    while (::read(signalPipe[1], &byte, 1) == 1) last = byte;
    if (last != 0) emit quitRequested(last);
}

}  // namespace quendrel
