#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ui/settings/network_settings_args.h"

namespace quendrel {

class DialogService;
class FirewallService;
class SettingsNotifier;

// The port text as stored: 49284 when it is blank (0 stays 0); none when it is no port.
std::optional<int> parsePortText(const QString& text);

// The group text split at its first ":": the group as typed (it may be empty) and the multicast
// port when a valid one follows; what follows a second ":" is ignored.
struct MulticastText {
    QString group;
    std::optional<int> port;
    bool operator==(const MulticastText&) const = default;
};
MulticastText parseMulticastText(const QString& text);

// The range text trimmed; `valid` when it is empty (no range) or a range of a start and an end.
struct RangeText {
    QString range;
    bool valid = true;
    bool operator==(const RangeText&) const = default;
};
RangeText parseRangeText(const QString& text);

// The group text the dialog starts with: the group, and ":" with the port when one is set.
QString multicastTextOf(const QString& group, std::optional<int> port);

// One open network settings dialog: the texts and switches as the person left them, stored
// only by save(). A port or a range that cannot be used stores nothing and keeps the dialog
// open with the field's error set, until that field is edited. Once the dialog is closed, a
// save under way stops before its next step.
class NetworkSettingsForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString groupText READ groupText WRITE setGroupText NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText WRITE setRangeText NOTIFY changed)
    Q_PROPERTY(bool multicastScan READ multicastScan WRITE setMulticastScan NOTIFY changed)
    Q_PROPERTY(bool fullNetScan READ fullNetScan WRITE setFullNetScan NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // Why the field's text was refused by the last save; empty when it was not.
    Q_PROPERTY(QString portError READ portError NOTIFY changed)
    Q_PROPERTY(QString rangeError READ rangeError NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString firewallLabel READ firewallLabel CONSTANT)
    Q_PROPERTY(QString portExample READ portExample CONSTANT)
    Q_PROPERTY(QString portHint READ portHint CONSTANT)
    Q_PROPERTY(QString multicastLabel READ multicastLabel CONSTANT)
    Q_PROPERTY(QString groupExample READ groupExample CONSTANT)
    Q_PROPERTY(QString groupHint READ groupHint CONSTANT)
    Q_PROPERTY(QString scanLabel READ scanLabel CONSTANT)
    Q_PROPERTY(QString rangeExample READ rangeExample CONSTANT)
    Q_PROPERTY(QString rangeHint READ rangeHint CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString okLabel READ okLabel CONSTANT)

public:
    // The settings, the dialogs and the firewall outlive the form.
    NetworkSettingsForm(const NetworkSettingsArgs& args, SettingsNotifier& settings,
                        DialogService& dialogs, FirewallService& firewall,
                        QObject* parent = nullptr);

    QString portText() const { return m_portText; }
    QString groupText() const { return m_groupText; }
    QString rangeText() const { return m_rangeText; }
    bool multicastScan() const { return m_multicastScan; }
    bool fullNetScan() const { return m_fullNetScan; }
    bool saving() const { return m_saving; }
    QString portError() const { return m_portError; }
    QString rangeError() const { return m_rangeError; }
    void setPortText(const QString& text);
    void setGroupText(const QString& text);
    void setRangeText(const QString& text);
    void setMulticastScan(bool on);
    void setFullNetScan(bool on);

    QString title() const;
    QString firewallLabel() const;
    QString portExample() const;
    QString portHint() const;
    QString multicastLabel() const;
    QString groupExample() const;
    QString groupHint() const;
    QString scanLabel() const;
    QString rangeExample() const;
    QString rangeHint() const;
    QString cancelLabel() const;
    QString okLabel() const;

    bool shown() const { return m_shown; }
    void markClosed() { m_shown = false; }

    // The firewall rules for the texts as they stand now, saved or not; not waited for.
    Q_INVOKABLE void updateFirewallRules();
    // Starts saveNetworkSettings unless a save is under way.
    Q_INVOKABLE void save();
    // Stores every value, then asks the dialog to close with the port; stores nothing when the
    // port or the range is refused.
    QCoro::Task<> saveNetworkSettings();

signals:
    void changed();
    // The values are stored: the dialog closes with `port`.
    void saved(int port);

private:
    SettingsNotifier& m_settings;
    DialogService& m_dialogs;
    FirewallService& m_firewall;
    QString m_portText;
    QString m_groupText;
    QString m_rangeText;
    QString m_portError;
    QString m_rangeError;
    bool m_multicastScan;
    bool m_fullNetScan;
    bool m_saving = false;
    bool m_shown = true;
};

}  // namespace quendrel
