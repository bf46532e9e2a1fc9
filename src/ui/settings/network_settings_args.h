#pragma once

#include <optional>

#include <QString>

namespace quendrel {

// What the network settings dialog starts from, taken from the settings by the page that opens it.
struct NetworkSettingsArgs {
    int port = 0;
    // The group, followed by ":" and the multicast port when one is set.
    QString multicastGroup;
    bool multicastScan = true;
    std::optional<QString> scanIpRange;
    bool fullNetScan = true;
};

}  // namespace quendrel
