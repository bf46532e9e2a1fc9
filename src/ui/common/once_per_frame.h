#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

namespace quendrel {

// Runs its work at most once per frame however often it is asked: what changes with every file
// of a session (a count, a list's rows) reaches the window once for all that came meanwhile.
class OncePerFrame {
public:
    static constexpr int frameMs = 16;

    OncePerFrame(QObject* context, std::function<void()> work) : m_work(std::move(work)) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(frameMs);
        QObject::connect(&m_timer, &QTimer::timeout, context, [this] { m_work(); });
    }

    // The work runs within a frame from the first request on.
    void request() {
        if (!m_timer.isActive()) m_timer.start();
    }
    bool pending() const { return m_timer.isActive(); }
    // Runs it now when asked for: before a change that must start from what is shown.
    void runNow() {
        if (!m_timer.isActive()) return;
        m_timer.stop();
        m_work();
    }

private:
    std::function<void()> m_work;
    QTimer m_timer;
};

}  // namespace quendrel
