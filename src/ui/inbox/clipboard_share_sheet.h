#pragma once

#include <QRectF>
#include <QStringList>

#include "ui/inbox/share_sheet.h"

namespace quendrel {

class DialogService;

// This system has no share sheet: the files go to the clipboard instead, as file URLs (for
// file managers) and as their paths one per line (for text fields), and a snack bar says so.
class ClipboardShareSheet : public ShareSheet {
public:
    explicit ClipboardShareSheet(DialogService& dialogs);

    // Throws when a path is empty or names no existing file; the clipboard is left alone then.
    QCoro::Task<ShareOutcome> shareFiles(QStringList paths, QRectF anchor) override;

private:
    DialogService& m_dialogs;
};

}  // namespace quendrel
