#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace quendrel {

// The pull-down gesture at the top of a list: how far it has been pulled, whether letting go
// now refreshes, and the refresh itself, asked for once per pull.
class PullToRefresh : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY changed)
    Q_PROPERTY(double threshold READ threshold WRITE setThreshold NOTIFY changed)
    // 0 to 1: how much of the threshold the pull covers.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool armed READ armed NOTIFY changed)

public:
    using QObject::QObject;

    double distance() const { return m_distance; }
    double threshold() const { return m_threshold; }
    double progress() const;
    bool armed() const;
    // A pull upwards or a rebound counts as no pull.
    void setDistance(double distance);
    void setThreshold(double threshold);

    // The finger or the mouse let go: refreshes when the pull went far enough.
    Q_INVOKABLE void release();

signals:
    void changed();
    void refreshRequested();

private:
    double m_distance = 0;
    double m_threshold = 80;
    bool m_released = false;
};

}  // namespace quendrel
