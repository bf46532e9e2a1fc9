/*
 * Gives QML the fixed title and optional text of a yes/no question and turns the user's choice
 * into the request's result through accept().
 */
#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "ui/dialogs/view_request.h"

namespace quendrel {

// A yes/no question (confirm, overwrite files): its title and an optional text under it.
class QuestionRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool hasText READ hasText CONSTANT)

public:
    QuestionRequest(Kind kind, QString title, std::optional<QString> text, QObject* parent)
        : ViewRequest(kind, parent), m_title(std::move(title)), m_text(std::move(text)) {}

    QString title() const { return m_title; }
    QString text() const { return m_text.value_or(QString()); }
    // text() gives an empty string both for an absent text and for an empty one; only this tells
    // them apart.
    bool hasText() const { return m_text.has_value(); }

    // A no is an answer as well: it goes through accept(false), not through dismiss().
    Q_INVOKABLE void answer(bool yes) { accept(yes); }

private:
    QString m_title;
    std::optional<QString> m_text;
};

}  // namespace quendrel
