#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>

#include "ui/dialogs/view_request.h"
#include "ui/inbox/delete_saved_switch.h"

namespace quendrel {

// A bottom sheet with one way on (a message, the upload summary, the save-to choice); what a
// kind does not show stays empty.
class SheetRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(bool warning READ warning CONSTANT)
    Q_PROPERTY(QString sentLine READ sentLine CONSTANT)
    Q_PROPERTY(QString failedLine READ failedLine CONSTANT)
    Q_PROPERTY(QString stats READ stats CONSTANT)
    // The save-to sheet's switch.
    Q_PROPERTY(quendrel::DeleteSavedSwitch* deleteSaved READ deleteSaved CONSTANT)

public:
    struct Content {
        QString title;
        QString text;
        QString buttonLabel;
        bool warning = false;
        QString sentLine;
        QString failedLine;
        QString stats;
        QPointer<DeleteSavedSwitch> deleteSaved;
    };

    SheetRequest(Kind kind, Content content, QObject* parent)
        : ViewRequest(kind, parent), m_content(std::move(content)) {}

    QString title() const { return m_content.title; }
    QString text() const { return m_content.text; }
    QString buttonLabel() const { return m_content.buttonLabel; }
    bool warning() const { return m_content.warning; }
    QString sentLine() const { return m_content.sentLine; }
    QString failedLine() const { return m_content.failedLine; }
    QString stats() const { return m_content.stats; }
    DeleteSavedSwitch* deleteSaved() const { return m_content.deleteSaved; }

    // The sheet's way on was taken (its button, the gallery tile).
    Q_INVOKABLE void press() { accept(true); }

private:
    Content m_content;
};

}  // namespace quendrel
