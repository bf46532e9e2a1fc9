#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

#include "ui/dialogs/view_request.h"

namespace quendrel {

// The C++ side of the window's DialogHost: the dialog service hands it requests, and the QML
// host opens the view of each request's kind and reports it on the request.
class DialogHostItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DialogHostItem(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    // Opens the view for `request` at once; afterwards its view is set, or null when none opened.
    void open(ViewRequest* request) { emit viewRequested(request); }
    // Takes the snack bar on screen away at once, if one shows.
    void hideSnackBar() { emit snackBarHideRequested(); }
    // Dismisses every dialog and sheet that is open.
    void closeAll() { emit closeAllRequested(); }

signals:
    void viewRequested(quendrel::ViewRequest* request);
    void snackBarHideRequested();
    void closeAllRequested();
};

}  // namespace quendrel
