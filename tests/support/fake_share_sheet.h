#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QRectF>
#include <QStringList>

#include "ui/inbox/share_sheet.h"

namespace quendrel::testing {

// A share sheet that records what it is handed and answers as scripted: with `outcome`, or by
// throwing `error` when one is set.
struct FakeShareSheet : ShareSheet {
    struct Share {
        QStringList paths;
        QRectF anchor;
    };
    std::vector<Share> shares;
    ShareOutcome outcome;
    std::optional<std::string> error;

    QCoro::Task<ShareOutcome> shareFiles(QStringList paths, QRectF anchor) override {
        shares.push_back({paths, anchor});
        if (error) throw std::runtime_error(*error);
        co_return outcome;
    }
};

}  // namespace quendrel::testing
