#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

#include "core/records/device_info.h"
#include "core/records/enums.h"
#include "ui/theme/color_scheme.h"

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class SettingsNotifier;

// The colours the screens use, derived from the user's accent colour, else
// the system's, else the default blue, for the brightness the theme mode
// asks for. QML binds to the properties; the seed logic lives here.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
    // A band a step above the page, such as the Send tab's files area.
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    // Dialogs: raised above the page in both themes.
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    // What cards are drawn in: it stands out from the page and from the low band alike.
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY changed)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)
    // Laid translucent over the window behind modal drawers, dialogs and sheets.
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)

public:
    static constexpr QRgb defaultSeed = 0xFF2196F3;

    ThemeController(SettingsNotifier& settings, std::optional<DynamicColors> dynamicColors,
                    QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static ThemeController* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The seed of one brightness: the accent colour wins over the system's.
    static QColor selectSeed(std::optional<QColor> accent,
                             const std::optional<DynamicColors>& system, bool dark);
    static bool isDark(ThemeMode mode, bool systemIsDark);

    const ColorScheme& scheme() const { return m_scheme; }
    bool dark() const { return m_dark; }
    QColor primary() const { return m_scheme.primary; }
    QColor onPrimary() const { return m_scheme.onPrimary; }
    QColor primaryContainer() const { return m_scheme.primaryContainer; }
    QColor onPrimaryContainer() const { return m_scheme.onPrimaryContainer; }
    QColor secondaryContainer() const { return m_scheme.secondaryContainer; }
    QColor onSecondaryContainer() const { return m_scheme.onSecondaryContainer; }
    QColor surface() const { return m_scheme.surface; }
    QColor onSurface() const { return m_scheme.onSurface; }
    QColor surfaceVariant() const { return m_scheme.surfaceVariant; }
    QColor surfaceContainerLow() const { return m_scheme.surfaceContainerLow; }
    QColor surfaceContainerHigh() const { return m_scheme.surfaceContainerHigh; }
    QColor cardColor() const { return m_scheme.surfaceContainerHighest; }
    QColor onSurfaceVariant() const { return m_scheme.onSurfaceVariant; }
    QColor background() const { return m_scheme.background; }
    QColor error() const { return m_scheme.error; }
    QColor onError() const { return m_scheme.onError; }
    QColor errorContainer() const { return m_scheme.errorContainer; }
    QColor onErrorContainer() const { return m_scheme.onErrorContainer; }
    QColor outline() const { return m_scheme.outline; }
    QColor inverseSurface() const { return m_scheme.inverseSurface; }
    QColor inverseOnSurface() const { return m_scheme.inverseOnSurface; }
    QColor inversePrimary() const { return m_scheme.inversePrimary; }
    QColor scrim() const;

    // Lets screenshots and tests force a brightness whatever the system says.
    void setSystemDark(std::optional<bool> dark);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    bool systemIsDark() const;

    SettingsNotifier& m_settings;
    std::optional<DynamicColors> m_dynamicColors;
    std::optional<bool> m_forcedSystemDark;
    ColorScheme m_scheme;
    bool m_dark = false;
    QColor m_seed;
};

}  // namespace quendrel
