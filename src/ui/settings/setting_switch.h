#pragma once

#include <functional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/store/setting.h"

namespace quendrel {

class SettingsNotifier;

// One on/off setting as a row of the settings page shows it: its title, the held value and
// how another value is asked for. What shows is always the held value, so a change that was
// not stored springs back.
class SettingSwitch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool value READ value NOTIFY changed)

public:
    using Title = std::function<QString()>;
    using Store = std::function<QCoro::Task<>(bool)>;

    // `store`, when given, replaces the holder's plain write of the setting.
    SettingSwitch(const Setting<bool>& setting, SettingsNotifier& settings, Title title,
                  Store store = {}, QObject* parent = nullptr);

    QString title() const { return m_title(); }
    bool value() const;

    // Stores `value`; not waited for.
    Q_INVOKABLE void request(bool value);
    // What request() starts; awaitable for tests.
    QCoro::Task<> store(bool value);

signals:
    // The title or the value may be another.
    void changed();

private:
    Setting<bool> m_setting;
    SettingsNotifier& m_settings;
    Title m_title;
    Store m_store;
};

}  // namespace quendrel
