#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/records/enums.h"
#include "core/records/favorite_device.h"
#include "core/records/history_entry.h"

namespace quendrel {

// One sender of received files: a chip of the Inbox header.
struct SenderGroup {
    std::optional<QString> fingerprint;  // none: this device's own files
    QString alias;
    std::optional<DeviceType> deviceType;  // none when the sender is not paired
    int unreadCount = 0;
    bool operator==(const SenderGroup&) const = default;
};

// The senders of the history in chip order: paired devices first, in the order of the paired
// list and under the name the user gave them; then the other senders, the one with the newest
// file first; then this device's own files, when there are any. An unpaired sender without an
// alias is "Unknown". Linear in the history: an arriving file goes through addNewestEntry.
QList<SenderGroup> buildSenderGroups(const HistoryList& history,
                                     const QList<FavoriteDevice>& favorites,
                                     DeviceType thisDeviceType);
// The groups of a history after `entry` was put in front of it: what buildSenderGroups gives for
// the longer history, made from the groups it gave before at the cost of the number of groups,
// for the paired list they were built with.
QList<SenderGroup> addNewestEntry(QList<SenderGroup> groups, const HistoryEntry& entry,
                                  const QList<FavoriteDevice>& favorites,
                                  DeviceType thisDeviceType);

// The chosen sender, kept for the whole run so that it survives rebuilds of the tab. Only the
// sign of `index` counts: the group is found again by its fingerprint.
struct RememberedGroup {
    int index = -1;
    std::optional<QString> fingerprint;
    bool operator==(const RememberedGroup&) const = default;
};

struct GroupChoice {
    int selectedGroupIndex = -1;  // -1: all groups
    RememberedGroup remembered;
    bool operator==(const GroupChoice&) const = default;
};

// The group shown for these groups: the remembered sender where it still has files, the one
// group when there is only one, else all; the remembered choice is forgotten when it no longer
// applies.
GroupChoice chooseShownGroup(const QList<SenderGroup>& groups, const RememberedGroup& remembered);
// What to remember after the user chose `selectedGroupIndex` (-1: all).
RememberedGroup rememberChoice(const QList<SenderGroup>& groups, int selectedGroupIndex);
// Whether the entry belongs to the group (entries without fingerprint: the own group).
bool entryInGroup(const HistoryEntry& entry, const SenderGroup& group);
// The entries shown, in history order: all of them unless two or more groups exist and one is
// chosen.
HistoryList shownEntries(const HistoryList& history, const QList<SenderGroup>& groups,
                         int selectedGroupIndex);
// The unread count in view: the sum over all groups when -1, else the chosen group's.
int unreadInView(const QList<SenderGroup>& groups, int selectedGroupIndex);

}  // namespace quendrel
