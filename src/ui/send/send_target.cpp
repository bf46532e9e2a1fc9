/*
 * Builds the row a device tile shows from the device, the favorites list and the send sessions.
 * The favorite is looked up by fingerprint and decides both the name and the paired mark, while
 * the session is matched by IP address. The overload that takes sessions only works out the
 * progress and passes it to the overload that takes a ready value, so both build the row the same
 * way.
 */
#include "ui/send/send_target.h"

#include <cmath>

#include "core/state/progress_notifier.h"
#include "ui/common/formatting.h"

namespace quendrel {

std::optional<double> sendTargetProgress(const OrderedMap<SendSessionState>& sessions,
                                         const QString& ip, const ProgressNotifier& progress) {
    for (const auto& [id, session] : sessions) {
        if (session.target.ip != ip) continue;
        qint64 sent = 0;
        qint64 total = 0;
        for (const auto& [fileId, file] : session.files) {
            // A skipped file counts in neither sum: 100 bytes at 0.5 beside 300 bytes without a
            // token give 50 / 100 = 0.5.
            if (!file.token) continue;  // refused, or not answered yet
            const double p = progress.progress(session.sessionId, file.file.id);
            sent += std::llround(p * static_cast<double>(file.file.size));
            total += file.file.size;
        }
        // The total is also 0 when the accepted files are all empty; the check avoids dividing by
        // zero.
        return total == 0 ? 0.0 : static_cast<double>(sent) / static_cast<double>(total);
    }
    return std::nullopt;
}

QString sendTargetName(const Device& device, const FavoriteDevice* favorite) {
    if (!favorite) return device.alias;
    return favorite->editedAlias.value_or(favorite->alias);
}

bool sendTargetPaired(const FavoriteDevice* favorite) {
    return favorite && favorite->pairId.has_value();
}

const FavoriteDevice* pairedEntryOf(const Device& device, const QList<FavoriteDevice>& favorites) {
    for (const FavoriteDevice& f : favorites) {
        // Points into the caller's list, so the result holds only while that list lives unchanged.
        if (f.fingerprint == device.fingerprint) return &f;
    }
    return nullptr;
}

SendTargetRow sendTargetRow(const Device& device, const QList<FavoriteDevice>& favorites,
                            const OrderedMap<SendSessionState>& sessions,
                            const ProgressNotifier& progress) {
    return sendTargetRow(device, favorites, sendTargetProgress(sessions, device.ip, progress));
}

SendTargetRow sendTargetRow(const Device& device, const QList<FavoriteDevice>& favorites,
                            std::optional<double> progress) {
    const FavoriteDevice* favorite = pairedEntryOf(device, favorites);
    // A missing model and an empty one both fall back to the type name, so the dereference is
    // reached only with a value.
    SendTargetRow row{
        .ip = device.ip,
        .name = sendTargetName(device, favorite),
        .paired = sendTargetPaired(favorite),
        .modelText = device.deviceModel.value_or(QString()).isEmpty()
                         ? deviceTypeName(device.deviceType)
                         : *device.deviceModel,
        .iconName = deviceTypeIcon(device.deviceType),
        .progress = progress,
    };
    row.title = row.paired ? row.name : row.name + QStringLiteral(" *");
    return row;
}

}  // namespace quendrel
