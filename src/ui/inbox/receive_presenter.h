#pragma once

#include <QString>

#include "net/receive/receive_failure.h"
#include "net/receive/receive_reports.h"

namespace quendrel {

class DialogService;
class WindowControl;

// The reason as the current locale says it.
QString describeReceiveFailure(ReceiveFailure failure);

// "‹name›: ‹n› files failed (‹reason›)", as the current locale says it.
QString describeSessionFailures(const QString& senderName, const SessionFailures& failures);

// Tells the person, in the current locale, what the receiving side reports: a toast when a
// session opens or its sender cancels it; at the end of a session, the window brought
// forward on a desktop and a toast of the files received, or an error toast of the failures.
class ReceivePresenter : public ReceiveReports {
public:
    ReceivePresenter(DialogService& dialogs, WindowControl& window);

    void sessionOpened(const QString& senderName) override;
    void sessionEnded(const ReceiveOutcome& outcome) override;

private:
    void showToast(const QString& text) const;
    void showError(const QString& text) const;

    DialogService& m_dialogs;
    WindowControl& m_window;
};

}  // namespace quendrel
