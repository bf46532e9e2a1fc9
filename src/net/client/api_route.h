#pragma once

#include <array>
#include <optional>

#include <QString>

#include "core/records/device.h"
#include "core/records/ordered_map.h"
#include "core/util/enum_info.h"

namespace quendrel {

// The routes of the protocol as the sending side names them.
enum class ApiRoute { info, hello, pair, preUpload, upload, cancel, show };

template <>
struct EnumInfo<ApiRoute> {
    static constexpr const char* typeName = "ApiRoute";
    static constexpr std::array names{"info",   "hello",  "pair", "preUpload",
                                      "upload", "cancel", "show"};
};

// "/korvit/quendrel/info", …
QString routePath(ApiRoute route);

// "https://<ip>:<port><path>", no query.
QString buildUrlFor(ApiRoute route, const QString& ip, int port);

// buildUrlFor with the device's address, then "?name=value&…" in the map's
// order. Names and values go in as they are: every value the system passes
// is a dashless UUID, which needs no escaping. An empty map adds nothing.
QString buildUrl(const Device& device, ApiRoute route,
                 const std::optional<OrderedMap<QString>>& query = std::nullopt);

}  // namespace quendrel
