/*
 * Keeps what a receive session reports so that a test can compare it afterwards, and builds the
 * failed outcome such a comparison expects.
 */
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "net/receive/receive_reports.h"

namespace quendrel::testing {

// What the receiving side reported, in order.
struct RecordedReports : ReceiveReports {
    QStringList opened;
    std::vector<ReceiveOutcome> ended;

    void sessionOpened(const QString& senderName) override { opened << senderName; }
    void sessionEnded(const ReceiveOutcome& outcome) override { ended.push_back(outcome); }
};

// A field not named here keeps its default, and received stays 0 unless the caller passes a count.
inline ReceiveOutcome failedWith(const char* sender, int count, ReceiveFailure cause,
                                 int received = 0) {
    return ReceiveOutcome{.kind = ReceiveOutcome::Kind::failed,
                          .senderName = QString::fromUtf8(sender),
                          .received = received,
                          .failures = {.count = count, .cause = cause}};
}

}  // namespace quendrel::testing
