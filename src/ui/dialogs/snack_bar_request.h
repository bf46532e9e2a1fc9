#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "ui/dialogs/view_request.h"

namespace quendrel {

// A toast: its message, whether it tells of an error, and its action or its close button.
class SnackBarRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool error READ error CONSTANT)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
    // Shown when there is no action.
    Q_PROPERTY(bool showCloseIcon READ showCloseIcon CONSTANT)

public:
    SnackBarRequest(QString text, bool error, std::optional<QString> actionLabel, QObject* parent)
        : ViewRequest(Kind::SnackBar, parent),
          m_text(std::move(text)),
          m_error(error),
          m_actionLabel(std::move(actionLabel)) {}

    QString text() const { return m_text; }
    bool error() const { return m_error; }
    QString actionLabel() const { return m_actionLabel.value_or(QString()); }
    bool showCloseIcon() const { return !m_actionLabel.has_value(); }

    // The action was pressed.
    Q_INVOKABLE void press() { accept(true); }

private:
    QString m_text;
    bool m_error;
    std::optional<QString> m_actionLabel;
};

}  // namespace quendrel
