#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/device.h"
#include "core/records/enums.h"

namespace quendrel {

// The PIN a receiver is locked with, as the person is asked for it.
struct PinQuestion {
    // The receiver as paired.
    QString name;
    // The PIN typed before was refused.
    bool again = false;
    // The receiver said it takes digits only.
    bool digitsOnly = false;
};

// Why an offer came to nothing: the receiver's refusal by its status, a
// receiver that does not answer, or a request that failed otherwise.
struct OfferRefused {
    enum class Reason { unpaired, noPermission, busy, offline, failed };
    Reason reason = Reason::failed;
    // The receiver as paired.
    QString name;
    // For `failed`: what went wrong, as the request said it.
    QString described;
};

// How the uploads of a session ended.
struct UploadsEnded {
    QString alias;
    int sent = 0;
    int failed = 0;
    // What went over, the part of a failed file included.
    qint64 bytesMoved = 0;
    qint64 elapsedMs = 0;
    // Why the first failed file failed, when that is known.
    std::optional<SendFailure> firstFailure;
};

// Why a session failed: in its uploads, or else at its offer.
struct SendSessionFailure {
    std::optional<UploadsEnded> uploads;
    OfferRefused offer;
};

// What became of a pairing request this device sent.
struct PairingNews {
    enum class Kind {
        sent,
        paired,
        declined,
        busy,
        // The receiver's user has not answered yet: news, not a failure.
        awaitingApproval,
        // An answer with another status than these.
        refusedWithStatus,
        invalidAnswer,
        // No answer: `described` says why.
        failed,
    };
    Kind kind = Kind::failed;
    QString name;
    int status = 0;
    QString described;
};

// How the sending side reaches the person: the network reports what
// happened and asks what it needs to know, the interface chooses the words
// and whether they are a question, a sheet or a toast. Set at composition;
// where there is none, nothing is shown and no question is answered.
class SendPresentation {
public:
    virtual ~SendPresentation() = default;

    // Questions: false or none when they are not answered, or when there is
    // no one to ask.
    // Whether to give up the session running to a device tapped again.
    virtual QCoro::Task<bool> confirmCancel() = 0;
    virtual QCoro::Task<std::optional<QString>> askForPin(PinQuestion question) = 0;
    // true overwrite, false keep the existing files, none give up.
    virtual QCoro::Task<std::optional<bool>> askToOverwrite(std::optional<QString> names) = 0;
    // Whether to send `device` a pairing request; true when no one can be asked.
    virtual QCoro::Task<bool> askToPair(Device device) = 0;

    // Reports.
    // A paired device was tapped with no file selected.
    virtual void noFilesSelected() = 0;
    virtual void offerRefused(OfferRefused refused) = 0;
    // The person gave the session up at one of the offer's questions.
    virtual void cancelledAtQuestion() = 0;
    virtual void uploadsEnded(UploadsEnded ended) = 0;
    virtual void pairing(PairingNews news) = 0;
};

}  // namespace quendrel
