#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ui/devices/device_rules.h"

namespace quendrel {

class SendNotifier;
class SettingsNotifier;
class TransferHooks;

// The address dialog: looks up the typed address and, when a device answers, asks it to pair.
// A lookup outlives the dialog: closed meanwhile, a device found is still asked.
class AddByAddressViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Devices tab")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString portHint READ portHint NOTIFY textsChanged)
    Q_PROPERTY(QString addressHint READ addressHint NOTIFY textsChanged)
    Q_PROPERTY(QString failedText READ failedText NOTIFY textsChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY textsChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY textsChanged)

public:
    struct Services {
        SettingsNotifier& settings;
        TransferHooks& transfer;
        SendNotifier& sendSessions;
    };

    explicit AddByAddressViewModel(Services services, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    QString title() const;
    QString portHint() const;
    QString addressHint() const;
    QString failedText() const;
    QString cancelLabel() const;
    QString submitLabel() const;
    bool shown() const { return m_shown; }
    void markClosed() { m_shown = false; }

    // The field's text as it stands (not trimmed); an empty one does nothing.
    Q_INVOKABLE void submit(const QString& text);

signals:
    // The locale changed while the dialog is open.
    void textsChanged();
    void changed();
    // The dialog closes itself on this.
    void closeRequested();

private:
    QCoro::Task<> lookUp(TypedAddress address);

    const Services m_services;
    int m_portSetting;
    bool m_busy = false;
    bool m_failed = false;
    bool m_shown = true;
};

}  // namespace quendrel
