#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/records/device.h"
#include "core/records/favorite_device.h"
#include "core/records/ordered_map.h"
#include "core/records/session_records.h"

namespace quendrel {

class ProgressNotifier;

// One device tile of the Send tab as it is shown.
struct SendTargetRow {
    QString ip;
    QString name;
    // The name, marked with " *" while the device is not paired.
    QString title;
    bool paired = false;
    // The device's model, or the translated name of its kind when the model is unknown.
    QString modelText;
    QString iconName;
    // The share of the accepted bytes sent so far; none while no session goes to the device.
    std::optional<double> progress;

    bool operator==(const SendTargetRow&) const = default;
};

// How far the first session to `ip` has come, by bytes of the files the receiver accepted:
// 0 while none is accepted; none when no session goes there.
std::optional<double> sendTargetProgress(const OrderedMap<SendSessionState>& sessions,
                                         const QString& ip, const ProgressNotifier& progress);

// The user's name for the paired entry, else the entry's alias, else the device's own.
QString sendTargetName(const Device& device, const FavoriteDevice* favorite);
// Paired only with an entry that holds a pair id.
bool sendTargetPaired(const FavoriteDevice* favorite);
// The paired entry with the device's fingerprint, or null.
const FavoriteDevice* pairedEntryOf(const Device& device, const QList<FavoriteDevice>& favorites);

SendTargetRow sendTargetRow(const Device& device, const QList<FavoriteDevice>& favorites,
                            const OrderedMap<SendSessionState>& sessions,
                            const ProgressNotifier& progress);
// The row with the progress counted already.
SendTargetRow sendTargetRow(const Device& device, const QList<FavoriteDevice>& favorites,
                            std::optional<double> progress);

}  // namespace quendrel
