#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/cross_file.h"
#include "core/records/device.h"
#include "core/records/favorite_device.h"
#include "core/records/ordered_map.h"
#include "core/records/session_records.h"
#include "core/state/holder.h"

namespace quendrel {

class ProgressNotifier;

// What a change makes of one session: none leaves the map as it was.
using SessionChange =
    std::function<std::optional<SendSessionState>(const std::optional<SendSessionState>&)>;

// The map with the session of that id replaced by what `change` makes of
// it; a change that gives none (a session that is gone) changes nothing.
OrderedMap<SendSessionState> updateSession(const OrderedMap<SendSessionState>& sessions,
                                           const QString& sessionId, const SessionChange& change);

// One selected file as it is offered: a fresh id, and its text as the
// preview when it is the only file and a text held in memory.
SendingFile newSendingFile(const CrossFile& file, bool onlyFile);

// The sessions this device sends, by session id. Every change builds a new
// map and replaces the value, so a change that comes after its session was
// removed (a sender's cancel while an answer was awaited) does nothing. The
// network layer derives the real notifier; this base's start and pairing
// request send nothing, so the core and the interface run without a network.
class SendNotifier : public Holder<OrderedMap<SendSessionState>> {
    Q_OBJECT
public:
    explicit SendNotifier(ProgressNotifier& progress, QObject* parent = nullptr);

    std::optional<SendSessionState> session(const QString& sessionId) const;
    // Adds the session under its id, or replaces the one of that id.
    void putSession(SendSessionState session);
    void update(const QString& sessionId, const SessionChange& change);
    // The same for a change made in place: the session is copied once, not
    // once to be given and again to be changed. Nothing for a session that
    // is gone.
    void changeSession(const QString& sessionId,
                       const std::function<void(SendSessionState&)>& change);
    // One file's step: the file changed, and the session's cancel token replaced when one is
    // given. Only that file is copied, so a step costs the same in a session of ten thousand
    // files as in one of ten. Nothing for a session or file that is gone, and no one is told of
    // a step that changes nothing.
    void changeFile(const QString& sessionId, const QString& fileId,
                    const std::function<void(SendingFile&)>& change,
                    std::shared_ptr<CancelToken> cancelToken = {});
    // Removes the session and its progress.
    void closeSession(const QString& sessionId);
    // The receiver ended the session: its running request is cancelled, and
    // it stays, marked, until its upload loop sees that and closes it.
    virtual void cancelSessionByReceiver(const QString& sessionId);

    // Returns when the session has ended.
    virtual QCoro::Task<> startSendSession(std::optional<FavoriteDevice> favorite,
                                           QList<CrossFile> files, Device target);
    // The sender gives up the session: its request is cancelled and it goes.
    virtual void cancelSendSession(const QString& sessionId);
    // Every session is given up, as when the program quits; returns once
    // each receiver has been told (or could not be reached).
    virtual QCoro::Task<> cancelAllSessions();
    // Asks `device` to pair with this device (with `askFirst`, the person is
    // asked before anything is sent); returns when the request has ended.
    virtual QCoro::Task<> sendPairRequest(Device device, bool askFirst);

protected:
    ProgressNotifier& progress() { return m_progress; }

private:
    ProgressNotifier& m_progress;
};

}  // namespace quendrel
