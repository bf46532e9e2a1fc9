#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/device_info.h"
#include "core/records/favorite_device.h"
#include "core/state/holder.h"
#include "ui/devices/device_rows_model.h"

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class FavoritesNotifier;
class NearbyDevicesNotifier;
class QmlDialogService;
class SendNotifier;
class SettingsNotifier;
class TransferHooks;

// The Devices tab: the paired devices in the user's order, and what a drag, a tap, the delete
// button and the add button do. The rows are the tab's own copy of the stored list, so a dropped
// row stays where it was dropped until the stored list comes back in the same order.
class DevicesTabViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Devices)
    QML_SINGLETON
    Q_PROPERTY(QAbstractItemModel* pairedDevices READ pairedDevices CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY textsChanged)
    // Desktop rows move by their drag handle; elsewhere by a long press anywhere on them.
    Q_PROPERTY(bool dragByHandle READ dragByHandle CONSTANT)
    // The list is never wider than this, centred in the tab.
    Q_PROPERTY(double maxWidth MEMBER m_maxWidth CONSTANT)

public:
    static constexpr double maxWidth = 540;

    // Besides its own, the holders of the dialogs it opens (adding nearby or by address).
    struct Services {
        FavoritesNotifier& favorites;
        ValueHolder<HomeTab>& homeTab;
        SendNotifier& sendSessions;
        NearbyDevicesNotifier& nearby;
        SettingsNotifier& settings;
        TransferHooks& transfer;
    };

    DevicesTabViewModel(Services services, QmlDialogService& dialogs, QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static DevicesTabViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QAbstractItemModel* pairedDevices() { return &m_rows; }
    const DeviceRowsModel& rows() const { return m_rows; }
    bool empty() const { return m_rows.count() == 0; }
    QString emptyText() const;
    QString deleteLabel() const;
    bool dragByHandle() const;

    // Rows are rounded cards in a window wider than the list's own width.
    Q_INVOKABLE bool isWide(double windowWidth) const;
    Q_INVOKABLE double sideMargin(double windowWidth) const;
    Q_INVOKABLE double verticalMargin(double windowWidth) const;

    // A row dragged from `oldIndex` and dropped at `gap` (counted with the row still in place).
    Q_INVOKABLE void drop(int oldIndex, int gap);
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void addDevice();

    QCoro::Task<> editPairedDevice(FavoriteDevice device);
    QCoro::Task<> deletePairedDevice(FavoriteDevice device);
    QCoro::Task<> runAddDevice();
    QCoro::Task<> runAddByAddress();

signals:
    void emptyChanged();
    void textsChanged();

private:
    void follow();
    std::optional<FavoriteDevice> deviceAt(int row) const;
    bool tabShown() const;

    const Services m_services;
    QmlDialogService& m_dialogs;
    DeviceRowsModel m_rows;
    double m_maxWidth = maxWidth;
};

}  // namespace quendrel
