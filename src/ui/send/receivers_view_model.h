#pragma once

#include <functional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/send_tab_vm.h"
#include "core/state/view_holder.h"
#include "ui/common/once_per_frame.h"
#include "ui/send/device_list_model.h"
#include "ui/send/device_type_filter_model.h"
#include "ui/send/send_progress_tally.h"

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class NearbyDevicesNotifier;
class ProgressNotifier;
class SendNotifier;
class SettingsNotifier;
class TransferHooks;
class TranslationProvider;

// What the Send tab's receivers area shows and does: the visible and the hidden device tiles
// with their names and progress, the scanning placeholder, the type filter, sending to a tapped
// device, the pull to refresh and the help page.
class ReceiversViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Receivers)
    QML_SINGLETON
    Q_PROPERTY(quendrel::DeviceListModel* visibleDevices READ visibleDevices CONSTANT)
    Q_PROPERTY(quendrel::DeviceListModel* hiddenDevices READ hiddenDevices CONSTANT)
    Q_PROPERTY(quendrel::DeviceTypeFilterModel* deviceTypes READ deviceTypes CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool showPlaceholder READ showPlaceholder NOTIFY changed)
    Q_PROPERTY(bool touchScrolling READ touchScrolling CONSTANT)

public:
    using OpenHelpPage = std::function<QCoro::Task<>()>;

    // Without `openHelpPage` the help link does nothing; without `translations` the names keep
    // the locale they were first built in.
    struct Services {
        ViewHolder<SendTabVm>& sendTabVm;
        SendNotifier& sendSessions;
        ProgressNotifier& progress;
        NearbyDevicesNotifier& nearby;
        SettingsNotifier& settings;
        TransferHooks& transfer;
    };

    explicit ReceiversViewModel(Services services, OpenHelpPage openHelpPage = {},
                                TranslationProvider* translations = nullptr,
                                QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static ReceiversViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    DeviceListModel* visibleDevices() { return &m_visible; }
    DeviceListModel* hiddenDevices() { return &m_hidden; }
    DeviceTypeFilterModel* deviceTypes() { return &m_types; }
    bool scanning() const { return m_scanning; }
    // During every scan, and whenever no device is shown.
    bool showPlaceholder() const { return m_scanning || m_visible.count() == 0; }
    bool touchScrolling() const;
    // Whether the sessions' changes wait for the frame that shows them on the tiles.
    bool changesPending() const { return m_tilesShown.pending(); }

    // Sends the selection to the listed device at `ip` (or asks to pair first).
    Q_INVOKABLE void send(const QString& ip);
    // Empties the list and starts a full scan without waiting for it.
    Q_INVOKABLE void refreshDevices();
    Q_INVOKABLE void openHelp();

signals:
    void changed();

private:
    void rebuild();
    void storeHiddenTypes(QList<DeviceType> hidden);

    const Services m_services;
    OpenHelpPage m_openHelpPage;
    DeviceListModel m_visible;
    DeviceListModel m_hidden;
    DeviceTypeFilterModel m_types;
    SendProgressTally m_progress;
    QList<DeviceType> m_storedHiddenTypes;
    bool m_scanning = false;
    OncePerFrame m_tilesShown{this, [this] { rebuild(); }};
};

}  // namespace quendrel
