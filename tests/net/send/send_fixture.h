#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/state/receive_history_notifier.h"
#include "core/state/send_notifier.h"
#include "i18n/locale_settings.h"
#include "net/discovery/discovery_node.h"
#include "support/event_loop.h"
#include "support/fake_dialog_service.h"

namespace quendrel::testing {

// The texts the person sees, in the locale the tests run in.
inline const Translations& texts() {
    return currentTranslations();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of `size` bytes in `dir`, made at once whatever its size: the blocks are holes until
// written.
inline CrossFile largeFileIn(const QTemporaryDir& dir, const QString& name, qint64 size) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.resize(size);
    file.close();
    return CrossFile{.name = name, .fileType = FileType::other, .size = size, .path = path};
}

// How a sender sees `node`, the receiver, as discovery found it.
inline Device loopbackReceiver(DiscoveryNode& node) {
    return Device{.ip = QStringLiteral("127.0.0.1"),
                  .port = node.port(),
                  .fingerprint = node.fingerprint(),
                  .alias = QStringLiteral("Receiver"),
                  .deviceModel = QStringLiteral("Desktop"),
                  .deviceType = DeviceType::linux};
}

// Two whole devices on 127.0.0.1, each with its own dialogs, that know each
// other as paired (unless a test says otherwise): files go from `sender`
// to `receiver`.
struct SendFixture {
    FakeDialogService senderDialogs;
    FakeDialogService receiverDialogs;
    DiscoveryNode sender{
        0, QStringLiteral("Sender"), QStringLiteral("127.0.0.1"), 0, std::nullopt, &senderDialogs};
    DiscoveryNode receiver{1,
                           QStringLiteral("Receiver"),
                           QStringLiteral("127.0.0.1"),
                           0,
                           std::nullopt,
                           &receiverDialogs};
    QTemporaryDir sources;
    QString inbox = receiver.container->settingsProvider().value().uploadPath;

    SendFixture() { QDir().mkpath(inbox); }

    // How the sender sees the receiver, as discovery found it.
    Device receiverDevice() { return loopbackReceiver(receiver); }
    // The sender's record of the receiver; paired with the receiver's
    // record of the sender by the crossed ids.
    FavoriteDevice receiverAsPaired() {
        return FavoriteDevice{.id = QStringLiteral("sender-side-id"),
                              .fingerprint = receiver.fingerprint(),
                              .ip = QStringLiteral("127.0.0.1"),
                              .port = receiver.port(),
                              .alias = QStringLiteral("Receiver"),
                              .pairId = QStringLiteral("receiver-side-id"),
                              .editedAlias = QStringLiteral("Desk")};
    }
    FavoriteDevice senderAsPaired() {
        return FavoriteDevice{.id = QStringLiteral("receiver-side-id"),
                              .fingerprint = sender.fingerprint(),
                              .ip = QStringLiteral("127.0.0.1"),
                              .port = sender.port(),
                              .alias = QStringLiteral("Sender"),
                              .pairId = QStringLiteral("sender-side-id")};
    }
    void pairBoth(FavoriteDevice onReceiver) {
        blockingWait(
            sender.container->favoritesProvider().dispatch(AddFavoriteAction{receiverAsPaired()}));
        blockingWait(
            receiver.container->favoritesProvider().dispatch(AddFavoriteAction{onReceiver}));
    }
    void pairBoth() { pairBoth(senderAsPaired()); }

    CrossFile fileOnDisk(const QString& name, const QByteArray& bytes) {
        const QString path = sources.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return CrossFile{
            .name = name, .fileType = fileTypeFromName(name), .size = bytes.size(), .path = path};
    }
    CrossFile largeFileOnDisk(const QString& name, qint64 size) {
        return largeFileIn(sources, name, size);
    }
    static CrossFile fileInMemory(const QString& name, const QByteArray& bytes) {
        return CrossFile{
            .name = name, .fileType = fileTypeFromName(name), .size = bytes.size(), .bytes = bytes};
    }

    SendNotifier& sessions() { return sender.container->sendSessionsProvider(); }
    // Starts the send as a tap on the receiver's tile does; the task ends
    // with the session.
    QCoro::Task<> tap(QList<CrossFile> files, std::optional<FavoriteDevice> paired) {
        return sessions().startSendSession(std::move(paired), std::move(files), receiverDevice());
    }
    void send(QList<CrossFile> files) { blockingWait(tap(std::move(files), receiverAsPaired())); }

    QStringList inboxNames() {
        return QDir(inbox).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Waits until the receiver has no session open and nothing, not even a partial file, in its
    // Inbox; false when that takes over 10 s.
    bool receiverLeftNothing() {
        return waitUntil(
            [&] {
                return !receiver.container->serverProvider().value()->session &&
                       inboxNames().isEmpty();
            },
            10000);
    }
    QStringList historyNames() {
        QStringList names;
        for (const auto& entry : receiver.container->receiveHistoryProvider().value())
            names << entry->fileName;
        return names;
    }
    std::vector<FakeDialogService::Call> senderToasts() {
        std::vector<FakeDialogService::Call> shown;
        for (const auto& call : senderDialogs.calls()) {
            if (call.kind == FakeDialogService::Kind::infoSnackBar ||
                call.kind == FakeDialogService::Kind::errorSnackBar)
                shown.push_back(call);
        }
        return shown;
    }
    bool receiverGot(const QString& route) {
        return receiver.logs().filter(QStringLiteral("[TCP] Received /") + route).size() > 0;
    }
};

}  // namespace quendrel::testing
