#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

namespace quendrel {

class SettingsNotifier;

// The save-to sheet's switch for the setting deleteSaved: shows the setting and stores each
// toggle at once, whether or not a save follows.
class DeleteSavedSwitch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(bool checked READ checked NOTIFY checkedChanged)

public:
    explicit DeleteSavedSwitch(SettingsNotifier& settings, QObject* parent = nullptr);

    bool checked() const;
    Q_INVOKABLE void store(bool value);

signals:
    void checkedChanged();

private:
    QPointer<SettingsNotifier> m_settings;
};

}  // namespace quendrel
