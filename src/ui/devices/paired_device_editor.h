#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "core/records/favorite_device.h"

namespace quendrel {

// What the paired-device editor holds while it is open: the name the user gives the device and
// its three permissions. Nothing is stored here; the opener takes edited() and decides.
class PairedDeviceEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool allowUpload READ allowUpload WRITE setAllowUpload NOTIFY changed)
    Q_PROPERTY(bool allowOverwrite READ allowOverwrite WRITE setAllowOverwrite NOTIFY changed)
    Q_PROPERTY(bool hideDevice READ hideDevice WRITE setHideDevice NOTIFY changed)

public:
    explicit PairedDeviceEditor(FavoriteDevice device, QObject* parent = nullptr);

    QString name() const { return m_name; }
    bool editing() const { return m_editing; }
    bool hasEditedAlias() const { return m_hasEditedAlias; }
    bool allowUpload() const { return m_allowUpload; }
    bool allowOverwrite() const { return m_allowOverwrite; }
    bool hideDevice() const { return m_hideDevice; }
    void setAllowUpload(bool allow);
    void setAllowOverwrite(bool allow);
    void setHideDevice(bool hide);

    Q_INVOKABLE void startEditing();
    // Takes the name field's text; gives the text the field holds afterwards (the device's own
    // alias when the typed name was blank).
    Q_INVOKABLE QString finishNameEditing(const QString& typed);
    // OK: a name still being typed counts as confirmed.
    Q_INVOKABLE void confirm(const QString& typed);

    // The device with the editor's name and permissions; every other field as it came.
    FavoriteDevice edited() const;

signals:
    void changed();

private:
    void takeName(const QString& typed);

    FavoriteDevice m_device;
    bool m_allowUpload;
    bool m_allowOverwrite;
    bool m_hideDevice;
    bool m_hasEditedAlias;
    QString m_name;
    bool m_editing = false;
};

}  // namespace quendrel
