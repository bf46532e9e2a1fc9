#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <qcoro/qcorotask.h>

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class NearbyDevicesNotifier;
class TransferHooks;

// What the scan button does wherever it stands: it shows whether a scan runs, and a press
// empties the list of nearby devices and scans the network again.
class ScanController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NearbyScan)
    QML_SINGLETON
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)

public:
    ScanController(NearbyDevicesNotifier& nearby, TransferHooks& transfer,
                   QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static ScanController* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool scanning() const { return m_scanning; }

    Q_INVOKABLE void rescan();
    // Ends when the full scan has ended; scans never fail.
    QCoro::Task<> clearAndScan();

signals:
    void scanningChanged();

private:
    NearbyDevicesNotifier& m_nearby;
    TransferHooks& m_transfer;
    bool m_scanning = false;
};

}  // namespace quendrel
