#pragma once

#include <optional>

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace quendrel {

// The request target of a request line, split into its path and its query.
struct RequestTarget {
    QString path;
    // In the order sent, percent-decoded, "+" read as a blank.
    QList<QPair<QString, QString>> query;
};

// None unless the target is a path beginning with "/" (a target in another
// form never names one of this server's routes).
std::optional<RequestTarget> parseRequestTarget(QByteArrayView target);

}  // namespace quendrel
