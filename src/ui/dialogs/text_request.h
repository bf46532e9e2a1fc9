#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "ui/dialogs/view_request.h"

namespace quendrel {

// A line of text to type (a name, a password or PIN).
class TextRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString initialValue READ initialValue CONSTANT)
    // The line under a password field, shown in the error colour when hintIsError.
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(bool hintIsError READ hintIsError CONSTANT)
    Q_PROPERTY(bool digitsOnly READ digitsOnly CONSTANT)

public:
    struct Content {
        QString title;
        QString initialValue;
        QString hint;
        bool hintIsError = false;
        bool digitsOnly = false;
    };

    TextRequest(Kind kind, Content content, QObject* parent)
        : ViewRequest(kind, parent), m_content(std::move(content)) {}

    QString title() const { return m_content.title; }
    QString initialValue() const { return m_content.initialValue; }
    QString hint() const { return m_content.hint; }
    bool hintIsError() const { return m_content.hintIsError; }
    bool digitsOnly() const { return m_content.digitsOnly; }

    Q_INVOKABLE void answer(const QString& text) { accept(text); }

private:
    Content m_content;
};

}  // namespace quendrel
