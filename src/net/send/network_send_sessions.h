#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "state/send_notifier.h"

namespace quendrel {

class StateContainer;

// The send sessions as the network runs them: the offer of the files to
// the receiver (with the PIN and overwrite questions it may raise), the
// upload of what it accepted, and the cancel request when this side gives
// up.
class NetworkSendSessions : public SendNotifier {
    Q_OBJECT
public:
    explicit NetworkSendSessions(StateContainer& container, QObject* parent = nullptr);

    // A tap on a device with a session asks whether to cancel that one; a
    // device that is not paired is asked to pair.
    QCoro::Task<> startSendSession(std::optional<FavoriteDevice> favorite, QList<CrossFile> files,
                                   Device target) override;
    void cancelSendSession(const QString& sessionId) override;
    QCoro::Task<> cancelAllSessions() override;

private:
    // Offers the files and hands what was accepted to the upload.
    QCoro::Task<> offerAndUpload(FavoriteDevice favorite, QList<CrossFile> files, Device target);

    StateContainer& m_container;
};

}  // namespace quendrel
