#pragma once

#include <QList>
#include <QString>

#include "core/records/record.h"

namespace quendrel {

// This device's local IPv4 addresses, the preferred one first.
struct NetworkState {
    QList<QString> localIps;
    bool initialized = false;

    static constexpr const char* recordName = "NetworkState";
    static const auto& fields() {
        static const auto f = std::tuple{
            field("localIps", &NetworkState::localIps),
            field("initialized", &NetworkState::initialized),
        };
        return f;
    }
};

}  // namespace quendrel
