#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/session_records.h"
#include "net/http/http_request.h"
#include "net/receive/offer_checks.h"
#include "net/receive/receive_failure.h"
#include "net/receive/stall_limit.h"
#include "net/receive/stall_watch.h"

namespace quendrel {

class DialogService;
class FavoritesNotifier;
class LogsNotifier;
class ProgressNotifier;
class ReceiveHistoryNotifier;
class ServerNotifier;
class SettingsNotifier;
class WindowControl;

// The one receive session a server may have open: it checks offers, hands
// out a token per file, writes the uploads, publishes their progress, and
// ends the session when its last file is done, when the sender or this
// device cancels, or when the sender falls silent. The session itself is
// kept in the server holder's value, which changes only through here and
// the holder. A handler suspended in an await finds out through a guard
// whether this object still lives before it touches anything of it again.
class ReceiveSession : public QObject {
    Q_OBJECT
public:
    // An offer takes about 300 bytes a file: room for a gallery's "select
    // all" of well over 100,000 files, from a paired device only.
    static constexpr qint64 maxOfferBodyBytes = 64 * 1024 * 1024;
    // With the cap above, this bounds what reading one offer takes: every
    // file costs its record beside its text (about 200 MiB at the most).
    static constexpr qsizetype maxOfferedFiles = 200'000;

    // Tells the sender of the open session that this device ended it; nobody
    // waits for the answer.
    using CancelNotice = std::function<void(const Device& sender, const QString& sessionId)>;

    struct Services {
        // Holds the open session and the running server it belongs to.
        ServerNotifier& server;
        SettingsNotifier& settings;
        FavoritesNotifier& favorites;
        ProgressNotifier& progress;
        ReceiveHistoryNotifier& history;
        LogsNotifier& logs;
        WindowControl& window;
        // Null: nobody to tell how the session went.
        DialogService* dialogs = nullptr;
    };

    ReceiveSession(Services services, CancelNotice notifyCancel,
                   std::chrono::milliseconds stallLimit = receiveStallLimit,
                   QObject* parent = nullptr);

    QCoro::Task<HttpAnswer> handlePreUpload(std::shared_ptr<HttpRequest> request);
    QCoro::Task<HttpAnswer> handleUpload(std::shared_ptr<HttpRequest> request);
    // The sender's "cancel" of the open session; none when no session is open.
    std::optional<HttpAnswer> cancelBySender(const HttpRequest& request);

    // Ends the open receive session at once and forgets its progress.
    void closeReceiveSession();
    // The receiver stops the upload: the sender is told, the session closed.
    void cancelReceiveSession();

    // The wrong PINs and passwords each sender gave.
    PinAttempts& pinAttempts() { return m_checks.pinAttempts(); }

private:
    // One upload that passed its checks, with what it needs of its session.
    struct Upload {
        QString sessionId;
        QString fileId;
        FileDto offered;
        QString desiredName;
        bool overwrite = false;
        QString folder;
        QString senderAlias;
        QString senderFingerprint;
    };
    // How the writing of one upload went.
    struct WrittenFile {
        QString destination;
        // The sub-folders made for the file; they go again when it fails.
        QStringList createdFolders;
        std::optional<QString> failure;
        ReceiveFailure cause = ReceiveFailure::notSaved;
    };

    // Logs an offer's arrival: each one from a paired device, and those of
    // other devices, which are refused, as the first in a minute and then a
    // count a minute, so that a stranger's flood of offers does not flood the log.
    void logOfferArrival(const HttpRequest& request);
    void logUnpairedOffers();
    // Opens the session of an offer that passed its checks, unless its sender left, the
    // server stopped or another session opened while the session was built.
    QCoro::Task<HttpAnswer> openSession(PreUploadRequestDto offer, FavoriteDevice paired,
                                        std::shared_ptr<HttpRequest> request,
                                        std::shared_ptr<const bool> callerGone);
    std::variant<HttpAnswer, Upload> checkUpload(const HttpRequest& request) const;
    void markStarted(const Upload& upload, const std::shared_ptr<HttpRequest>& request);
    // None when this object went while the destination was chosen.
    QCoro::Task<std::optional<WrittenFile>> writeUpload(std::shared_ptr<HttpRequest> request,
                                                        Upload upload);
    void forgetRunning(const QString& fileId, const std::shared_ptr<HttpRequest>& request);
    // The answer to an upload whose session was cancelled or closed while its body came.
    QCoro::Task<HttpAnswer> dropCancelled(std::shared_ptr<HttpRequest> request, Upload upload,
                                          WrittenFile written);
    void recordOutcome(const Upload& upload, const WrittenFile& written);
    // Lists the received file once its answer has gone out, and ends the session after its
    // last one.
    QCoro::Task<> listAndEnd(Upload upload, WrittenFile written);
    HttpAnswer uploadAnswer(const Upload& upload) const;
    // The next piece of an upload's body, while its session still takes it.
    QCoro::Task<std::optional<QByteArray>> readUploadChunk(std::shared_ptr<HttpRequest> request,
                                                           QString sessionId);

    // The session with this id is open and receiving files.
    bool stillSending(const QString& sessionId) const;
    // The open session, read in place: it is valid until the next change of the server's
    // state other than an in-place one (updateSession).
    const ReceiveSessionState* heldSession() const;
    // Changes the open session in place, only while it is the one with this id.
    void updateSession(const QString& sessionId,
                       const std::function<void(ReceiveSessionState&)>& change);
    void publishProgress(const QString& sessionId, const QString& fileId, double fraction);
    void closeSession(const QString& sessionId);
    // Closes the ended session after the answer and tells the person how it went.
    void finishSessionLater(const ReceiveSessionState& ended);
    // Whether every file of the session is done.
    bool allDone(const ReceiveSessionState& session);
    void checkStall();
    void endStalledSession(const ReceiveSessionState& session);
    void addLog(const QString& text) const;
    void showToast(const QString& text) const;
    void showError(const QString& text) const;

    Services m_services;
    CancelNotice m_notifyCancel;
    OfferChecks m_checks;
    StallWatch m_stall;
    // Of the open session: the uploads whose bodies are being read, by file id.
    QHash<QString, std::weak_ptr<HttpRequest>> m_runningUploads;
    // Of the open session: the paths its files are written to or were, which none of its later
    // files overwrites.
    QSet<QString> m_sessionDestinations;
    // How many files of the session, from its first, allDone found done.
    struct DoneScan {
        QString sessionId;
        qsizetype files = 0;
    };
    DoneScan m_doneScan;
    // Offers from devices not paired since the last line about them, and the
    // minute in which no other such line is written.
    int m_unpairedOffers = 0;
    QTimer m_unpairedMinute;
};

}  // namespace quendrel
