#pragma once

#include <optional>

#include <QString>

#include "core/records/enums.h"
#include "core/records/record.h"

namespace quendrel {

// A paired device, one entry of the stored list "devices".
struct FavoriteDevice {
    QString id;  // time-based UUID: the other device's pair id for us
    QString fingerprint;
    QString ip;
    int port = 0;
    QString alias;
    DeviceType deviceType = DeviceType::unknown;
    std::optional<QString> deviceModel;
    std::optional<QString> pairId;  // none: not paired (yet)
    bool allowUpload = true;
    bool allowOverwrite = true;
    bool hideDevice = false;
    std::optional<QString> editedAlias;

    // The name to show: the user's own name for it, else its alias.
    QString displayName() const { return editedAlias.value_or(alias); }

    static constexpr const char* recordName = "FavoriteDevice";
    static const auto& fields() {
        using F = FavoriteDevice;
        static const auto f = std::tuple{
            field("id", &F::id),
            field("fingerprint", &F::fingerprint),
            field("ip", &F::ip),
            field("port", &F::port),
            field("alias", &F::alias),
            field("deviceType", &F::deviceType),
            field("deviceModel", &F::deviceModel),
            field("pairId", &F::pairId),
            field("allowUpload", &F::allowUpload).withDefault(true),
            field("allowOverwrite", &F::allowOverwrite).withDefault(true),
            field("hideDevice", &F::hideDevice).withDefault(false),
            field("editedAlias", &F::editedAlias),
        };
        return f;
    }
};

}  // namespace quendrel
