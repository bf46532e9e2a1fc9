#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include "net/http/http_request.h"

namespace quendrel {

// Routes a request by its method and exact path. A route registered for
// GET also answers HEAD.
class Router {
public:
    void add(QByteArray method, QString path, RouteHandler handler) {
        m_routes.insert({std::move(method), std::move(path)}, std::move(handler));
    }

    // Null when no route matches.
    const RouteHandler* find(const QByteArray& method, const QString& path) const {
        const QByteArray& lookup = method == "HEAD" ? QByteArrayLiteral("GET") : method;
        const auto it = m_routes.constFind({lookup, path});
        return it == m_routes.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QPair<QByteArray, QString>, RouteHandler> m_routes;
};

}  // namespace quendrel
