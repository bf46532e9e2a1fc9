#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

#include "core/util/one_shot.h"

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
    // Resumed from the event loop even when the request (or the view that owns it) is gone by
    // then; gives the accepted value, or none when dismissed.
    using Awaiter = OneShot<std::optional<QVariant>>::Awaiter;

    explicit DialogRequest(QObject* parent = nullptr);
    ~DialogRequest() override;

    bool finished() const { return m_finished; }
    std::optional<QVariant> answer() const { return m_answer; }

    // Awaitable once.
    Awaiter result() const { return m_answered.awaiter(); }

    Q_INVOKABLE void accept(const QVariant& value);
    Q_INVOKABLE void dismiss();

signals:
    void finishedChanged();
    void accepted(const QVariant& value);
    void dismissed();

private:
    void finish(std::optional<QVariant> answer);

    bool m_finished = false;
    std::optional<QVariant> m_answer;
    OneShot<std::optional<QVariant>> m_answered;
};

}  // namespace quendrel
