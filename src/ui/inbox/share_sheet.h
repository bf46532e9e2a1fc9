#pragma once

#include <QRectF>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quendrel {

struct ShareOutcome {
    // False also when the platform cannot tell.
    bool shared = false;
};

// The platform's share sheet for files.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // `anchor`: the on-screen rectangle (window coordinates) the sheet points at. Throws when
    // the files cannot be offered.
    virtual QCoro::Task<ShareOutcome> shareFiles(QStringList paths, QRectF anchor) = 0;
};

}  // namespace quendrel
