/*
 * Takes a list of row labels and the index of the current row to a QML view, and brings back the
 * index the person picks as the request's answer.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QStringList>

#include "ui/dialogs/view_request.h"

namespace quendrel {

// One of a few rows to pick (the theme).
class ChoiceRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex CONSTANT)

public:
    ChoiceRequest(Kind kind, QStringList labels, int currentIndex, QObject* parent)
        : ViewRequest(kind, parent), m_labels(std::move(labels)), m_currentIndex(currentIndex) {}

    QStringList labels() const { return m_labels; }
    int currentIndex() const { return m_currentIndex; }

    // The index goes out as given; the code awaiting the answer tests its range.
    Q_INVOKABLE void choose(int index) { accept(index); }

private:
    QStringList m_labels;
    int m_currentIndex;
};

}  // namespace quendrel
