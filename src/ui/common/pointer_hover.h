#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>

namespace quendrel {

// A modal popup takes the pointer's hover from the items under it without sending them the
// pointer's leave, so a row that opened a dialog kept its hover look after the dialog closed.
class PointerHover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Tells `item` the pointer left it, unless the pointer is over it now. "Now" is where the
    // item's window last saw the pointer, the place it hands its hover out from on each frame:
    // decided by any other position, a row still under the pointer would be told it left and
    // then be hovered again a frame later, its ripple restarting.
    Q_INVOKABLE void dropIfAway(QQuickItem* item) const;
};

}  // namespace quendrel
