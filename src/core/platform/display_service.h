#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quendrel {

// One display attached to a desktop system, in logical pixels.
struct DisplayInfo {
    int id = 0;
    QString name;
    QSizeF size;
    QPointF visiblePosition;  // the part not taken by panels and docks
    QSizeF visibleSize;
    double scaleFactor = 1;
};

// The displays of a desktop system.
class DisplayService {
public:
    virtual ~DisplayService() = default;
    // None when the list cannot be read.
    virtual QCoro::Task<std::optional<QList<DisplayInfo>>> readDisplays() = 0;
};

// The screens the GUI application knows.
class ScreenDisplayService : public DisplayService {
public:
    QCoro::Task<std::optional<QList<DisplayInfo>>> readDisplays() override;
};

}  // namespace quendrel
