#pragma once

#include <QString>

#include "net/receive/receive_failure.h"

namespace quendrel {

// How a receive session that ended on the sender's side went: its last file was done, its
// sender cancelled it or fell silent.
struct ReceiveOutcome {
    enum class Kind {
        // Every file arrived.
        received,
        // At least one file failed; `failures` says how many and why the first did.
        failed,
        canceledBySender,
    };
    Kind kind = Kind::received;
    // The device as the person calls it.
    QString senderName;
    // The files that arrived.
    int received = 0;
    SessionFailures failures;
    bool operator==(const ReceiveOutcome&) const = default;
};

// What the receiving side tells the person about, as facts: the interface chooses the words,
// the toast and whether the window comes forward. Each call comes from the event loop, after
// the answer to the request that caused it went out.
class ReceiveReports {
public:
    virtual ~ReceiveReports() = default;
    // An offer was accepted and its session opened.
    virtual void sessionOpened(const QString& senderName) = 0;
    // A session ended without the person ending it, and is closed.
    virtual void sessionEnded(const ReceiveOutcome& outcome) = 0;
};

}  // namespace quendrel
