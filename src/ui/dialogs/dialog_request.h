#pragma once

#include <coroutine>
#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

namespace quendrel {

// One open dialog's way back to the code that opened it. The QML view calls accept() with the
// value it closes with or dismiss() when it goes without one; only the first call counts, so a
// late submit after dismissal changes nothing.
class DialogRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)

public:
    // Kept apart from the QObject so that a waiting coroutine is resumed even when the request
    // (or the view that owns it) is gone by then.
    struct State {
        bool finished = false;
        std::optional<QVariant> answer;
        std::coroutine_handle<> waiter;
    };

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept { return m_state->finished; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
        std::optional<QVariant> await_resume() const { return m_state->answer; }

    private:
        std::shared_ptr<State> m_state;
    };

    explicit DialogRequest(QObject* parent = nullptr);
    ~DialogRequest() override;

    bool finished() const { return m_state->finished; }
    std::optional<QVariant> answer() const { return m_state->answer; }

    // Awaitable once; gives the accepted value, or none when dismissed.
    Awaiter result() const { return Awaiter{m_state}; }

    Q_INVOKABLE void accept(const QVariant& value);
    Q_INVOKABLE void dismiss();

signals:
    void finishedChanged();
    void accepted(const QVariant& value);
    void dismissed();

private:
    void finish(std::optional<QVariant> answer);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace quendrel
