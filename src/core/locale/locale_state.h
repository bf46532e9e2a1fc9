#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "core/locale/app_locale.h"

namespace quendrel {

// The locale in force for the whole process and whether it follows the
// device's. The translation runtime watches `changed`.
class LocaleState : public QObject {
    Q_OBJECT
public:
    // The process-wide state; tests may make their own.
    static LocaleState& instance();
    LocaleState();

    AppLocale currentLocale() const { return m_current; }
    bool followsDeviceLocale() const { return m_followsDevice; }

    void applyLocale(AppLocale locale);
    // A tag of another form, or a language no value has, gives English.
    void applyLocaleTag(const QString& tag);
    void useDeviceLocale();
    // The system reported a new preferred locale while the device is followed.
    void followDeviceLocaleTag(const QString& tag);

    // The device's primary locale as a tag ("de-DE"); replaceable in tests.
    void setDeviceLocaleSource(std::function<QString()> source);
    QString deviceLocaleTag() const;

    static AppLocale localeForTag(const QString& tag);

signals:
    // Also emitted when the locale did not change, so dependents rebuild.
    void changed();

private:
    void setCurrentLocale(AppLocale locale, bool followsDevice);

    AppLocale m_current = baseLocale;
    bool m_followsDevice = false;
    std::function<QString()> m_deviceSource;
};

}  // namespace quendrel
