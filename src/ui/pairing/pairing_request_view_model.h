#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/records/favorite_device.h"
#include "ui/pairing/pairing_actions.h"

namespace quendrel {

class QmlDialogService;

// The pairing request page's state: the device that asks, as the person has adjusted it so far,
// and the page's three answers. Everything shown and stored comes from device(), which the
// editor replaces; the page itself only lays it out.
class PairingRequestViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString displayName READ displayName NOTIFY deviceChanged)
    Q_PROPERTY(QString ip READ ip NOTIFY deviceChanged)
    Q_PROPERTY(QString deviceIcon READ deviceIcon NOTIFY deviceChanged)

public:
    PairingRequestViewModel(FavoriteDevice candidate, PairingActions actions,
                            QmlDialogService& dialogs, QObject* parent = nullptr);

    const FavoriteDevice& device() const { return m_device; }
    QString displayName() const { return m_device.displayName(); }
    QString ip() const { return m_device.ip; }
    QString deviceIcon() const;
    // Until the page is gone, by whichever way it went.
    bool shown() const { return m_shown; }
    void markClosed() { m_shown = false; }

    // Stores the device, then answers yes and closes the page with a toast naming it.
    Q_INVOKABLE void approve();
    // Answers no and closes the page.
    Q_INVOKABLE void decline();
    // Opens the paired-device editor on the device; its result becomes the device.
    Q_INVOKABLE void edit();

signals:
    void deviceChanged();
    // The page closes itself on this.
    void closeRequested();

private:
    QCoro::Task<> approvePairing();
    QCoro::Task<> editPendingPairing();

    FavoriteDevice m_device;
    PairingActions m_actions;
    QmlDialogService& m_dialogs;
    bool m_shown = true;
    bool m_storing = false;
};

}  // namespace quendrel
