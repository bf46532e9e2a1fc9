/*
 * Builds request URLs in layers: the route gives the path, scheme, address and port go in front of
 * it, and the query pairs follow.
 */
#include "net/client/api_route.h"

#include <QStringList>

namespace quendrel {

QString routePath(ApiRoute route) {
    switch (route) {
        case ApiRoute::info:
            return QStringLiteral("/korvit/quendrel/info");
        case ApiRoute::hello:
            return QStringLiteral("/korvit/quendrel/hello");
        case ApiRoute::pair:
            return QStringLiteral("/korvit/quendrel/pair");
        case ApiRoute::preUpload:
            return QStringLiteral("/korvit/quendrel/pre-upload");
        case ApiRoute::upload:
            return QStringLiteral("/korvit/quendrel/upload");
        case ApiRoute::cancel:
            return QStringLiteral("/korvit/quendrel/cancel");
        case ApiRoute::show:
            return QStringLiteral("/korvit/quendrel/show");
    }
    // Reached only with a value outside the enumeration: the path is then empty and the URL ends
    // at the port.
    return {};
}

QString buildUrlFor(ApiRoute route, const QString& ip, int port) {
    return QStringLiteral("https://") + ip + u':' + QString::number(port) + routePath(route);
}

QString buildUrl(const Device& device, ApiRoute route,
                 const std::optional<OrderedMap<QString>>& query) {
    QString url = buildUrlFor(route, device.ip, device.port);
    // An absent query and an empty one both give the bare URL, without a trailing question mark.
    if (!query || query->isEmpty()) return url;
    QStringList items;
    items.reserve(query->size());
    // The pairs a=1 and b=2 end up as "?a=1&b=2".
    for (const auto& [name, value] : *query) items.append(name + u'=' + value);
    return url + u'?' + items.join(u'&');
}

}  // namespace quendrel
