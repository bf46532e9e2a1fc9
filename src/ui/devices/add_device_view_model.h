#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QString>

#include "core/records/device.h"
#include "ui/devices/device_rows_model.h"

namespace quendrel {

class FavoritesNotifier;
class NearbyDevicesNotifier;
class TransferHooks;

// The add-device dialog: the devices found nearby that may be paired, the scan, and what the
// person picked. The opener reads picked() or lookUpChosen() once the dialog has closed.
class AddDeviceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Devices tab")
    Q_PROPERTY(QAbstractItemModel* devices READ devices CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    Q_PROPERTY(QString lookUpText READ lookUpText NOTIFY textsChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY textsChanged)

public:
    struct Services {
        NearbyDevicesNotifier& nearby;
        FavoritesNotifier& favorites;
        TransferHooks& transfer;
    };

    AddDeviceViewModel(Services services, bool desktop, QObject* parent = nullptr);

    QAbstractItemModel* devices() { return &m_rows; }
    const DeviceRowsModel& rows() const { return m_rows; }
    bool empty() const { return m_rows.count() == 0; }
    bool scanning() const;
    QString title() const;
    QString emptyText() const;
    QString lookUpText() const;
    QString cancelLabel() const;

    // After the dialog's first frame: a full scan that keeps the devices known already.
    Q_INVOKABLE void scanOnDialogOpen();
    // The scan button: the list starts afresh.
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void pick(int row);
    Q_INVOKABLE void chooseLookUp();

    std::optional<Device> picked() const { return m_picked; }
    bool lookUpChosen() const { return m_lookUp; }

signals:
    // The locale changed while the dialog is open.
    void textsChanged();
    void changed();

private:
    void follow();

    const Services m_services;
    bool m_desktop;
    DeviceRowsModel m_rows;
    QList<Device> m_shown;
    std::optional<Device> m_picked;
    bool m_lookUp = false;
};

}  // namespace quendrel
