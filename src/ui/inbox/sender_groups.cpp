#include "ui/inbox/sender_groups.h"

#include <QHash>

#include "ui/common/formatting.h"

namespace quendrel {

namespace {

bool isChosen(const QList<SenderGroup>& groups, int index) {
    return index >= 0 && index < groups.size();
}

int indexOfSender(const QList<SenderGroup>& groups, const std::optional<QString>& fingerprint) {
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].fingerprint == fingerprint) return i;
    }
    return -1;
}

// This device's own files, listed last.
SenderGroup ownFilesGroup(DeviceType thisDeviceType, int unread) {
    return SenderGroup{.fingerprint = std::nullopt,
                       .alias = deviceTypeName(DeviceType::thisDevice),
                       .deviceType = thisDeviceType,
                       .unreadCount = unread};
}

// A paired sender goes by the name the user gave it; another by the alias of its newest file.
void nameSender(SenderGroup& group, const FavoriteDevice* paired, const HistoryEntry& newest) {
    if (paired) {
        group.alias = paired->displayName();
        group.deviceType = paired->deviceType;
    } else {
        group.alias = newest.alias.value_or(QStringLiteral("Unknown"));
    }
}

}  // namespace

QList<SenderGroup> buildSenderGroups(const HistoryList& history,
                                     const QList<FavoriteDevice>& favorites,
                                     DeviceType thisDeviceType) {
    // The first paired device of a fingerprint names it.
    QHash<QString, const FavoriteDevice*> pairedByFingerprint;
    pairedByFingerprint.reserve(favorites.size());
    for (const FavoriteDevice& device : favorites) {
        if (!pairedByFingerprint.contains(device.fingerprint)) {
            pairedByFingerprint.insert(device.fingerprint, &device);
        }
    }

    QList<SenderGroup> bySender;  // in the order of each sender's newest file
    QHash<QString, qsizetype> groupOf;
    bool ownFiles = false;
    int ownUnread = 0;
    for (const Shared<HistoryEntry>& shared : history) {
        const HistoryEntry& entry = *shared;
        if (!entry.fingerprint) {
            ownFiles = true;
            if (entry.unread) ++ownUnread;
            continue;
        }
        qsizetype at = groupOf.value(*entry.fingerprint, -1);
        if (at < 0) {
            const FavoriteDevice* paired = pairedByFingerprint.value(*entry.fingerprint, nullptr);
            SenderGroup group{.fingerprint = entry.fingerprint};
            nameSender(group, paired, entry);
            at = bySender.size();
            groupOf.insert(*entry.fingerprint, at);
            bySender.append(std::move(group));
        }
        if (entry.unread) ++bySender[at].unreadCount;
    }

    // Paired senders move to the front in the order of the paired list; a fingerprint listed
    // twice there keeps its first place.
    QList<SenderGroup> groups;
    groups.reserve(bySender.size() + 1);
    QList<bool> placed(bySender.size(), false);
    for (const FavoriteDevice& device : favorites) {
        const qsizetype at = groupOf.value(device.fingerprint, -1);
        if (at < 0 || placed[at]) continue;
        placed[at] = true;
        groups.append(bySender[at]);
    }
    for (qsizetype i = 0; i < bySender.size(); ++i) {
        if (!placed[i]) groups.append(std::move(bySender[i]));
    }

    if (ownFiles) groups.append(ownFilesGroup(thisDeviceType, ownUnread));
    return groups;
}

QList<SenderGroup> addNewestEntry(QList<SenderGroup> groups, const HistoryEntry& entry,
                                  const QList<FavoriteDevice>& favorites,
                                  DeviceType thisDeviceType) {
    const int unread = entry.unread ? 1 : 0;
    if (!entry.fingerprint) {
        if (!groups.isEmpty() && !groups.last().fingerprint) {
            groups.last().unreadCount += unread;
        } else {
            groups.append(ownFilesGroup(thisDeviceType, unread));
        }
        return groups;
    }
    // A sender's place among the paired ones: its first place in the paired list, -1 unpaired.
    const auto pairedRank = [&favorites](const std::optional<QString>& fingerprint) {
        if (!fingerprint) return qsizetype(-1);
        for (qsizetype i = 0; i < favorites.size(); ++i) {
            if (favorites[i].fingerprint == *fingerprint) return i;
        }
        return qsizetype(-1);
    };
    const qsizetype rank = pairedRank(entry.fingerprint);
    const int at = indexOfSender(groups, entry.fingerprint);
    if (rank >= 0 && at >= 0) {
        groups[at].unreadCount += unread;
        return groups;
    }
    SenderGroup group = at >= 0 ? groups.takeAt(at) : SenderGroup{.fingerprint = entry.fingerprint};
    group.unreadCount += unread;
    // The newest file names an unpaired sender and puts it first after the paired ones.
    nameSender(group, rank >= 0 ? &favorites[rank] : nullptr, entry);
    qsizetype place = 0;
    while (place < groups.size()) {
        const qsizetype other = pairedRank(groups[place].fingerprint);
        if (other < 0 || (rank >= 0 && other > rank)) break;
        ++place;
    }
    groups.insert(place, std::move(group));
    return groups;
}

GroupChoice chooseShownGroup(const QList<SenderGroup>& groups, const RememberedGroup& remembered) {
    int index = remembered.index;
    if (index >= 0) index = indexOfSender(groups, remembered.fingerprint);
    // A single sender is always the one shown; nothing was chosen among others.
    if (groups.size() == 1 && index == -1) return GroupChoice{.selectedGroupIndex = 0};
    // Nothing chosen, or the chosen sender has no files any more: all of them.
    if (!isChosen(groups, index)) return GroupChoice{.selectedGroupIndex = -1};
    return GroupChoice{.selectedGroupIndex = index, .remembered = remembered};
}

RememberedGroup rememberChoice(const QList<SenderGroup>& groups, int selectedGroupIndex) {
    if (groups.size() < 2 || !isChosen(groups, selectedGroupIndex)) return RememberedGroup{};
    return RememberedGroup{.index = selectedGroupIndex,
                           .fingerprint = groups[selectedGroupIndex].fingerprint};
}

bool entryInGroup(const HistoryEntry& entry, const SenderGroup& group) {
    return entry.fingerprint == group.fingerprint;
}

HistoryList shownEntries(const HistoryList& history, const QList<SenderGroup>& groups,
                         int selectedGroupIndex) {
    if (groups.size() < 2 || !isChosen(groups, selectedGroupIndex)) return history;
    const SenderGroup& group = groups[selectedGroupIndex];
    HistoryList shown;
    for (const Shared<HistoryEntry>& entry : history) {
        if (entryInGroup(*entry, group)) shown.append(entry);
    }
    return shown;
}

int unreadInView(const QList<SenderGroup>& groups, int selectedGroupIndex) {
    if (isChosen(groups, selectedGroupIndex)) return groups[selectedGroupIndex].unreadCount;
    int sum = 0;
    for (const SenderGroup& group : groups) sum += group.unreadCount;
    return sum;
}

}  // namespace quendrel
