/*
 * Keeps one colour scheme in step with the settings, the system accent colour and the system
 * brightness. Settings changes, palette changes and setSystemDark all lead to update, which picks
 * brightness and seed, rebuilds the scheme and emits changed for the QML bindings.
 */
#include "ui/theme/theme_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include "core/state/settings_notifier.h"
#include "ui/common/engine_singleton.h"

namespace quendrel {

ThemeController::ThemeController(SettingsNotifier& settings,
                                 std::optional<DynamicColors> dynamicColors, QObject* parent)
    : QObject(parent), m_settings(settings), m_dynamicColors(std::move(dynamicColors)) {
    connect(&m_settings, &HolderBase::changed, this, &ThemeController::update);
    if (qApp) qApp->installEventFilter(this);
    // Fills the scheme before anyone can read a colour from it.
    update();
}

ThemeController* ThemeController::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<ThemeController>::create(engine, scriptEngine);
}

QColor ThemeController::scrim() const {
    // Material's scrim: the scheme's (black) scrim role at 32 %, in both brightnesses.
    QColor color = m_scheme.scrim;
    color.setAlphaF(0.32f);
    return color;
}

QColor ThemeController::selectSeed(std::optional<QColor> accent,
                                   const std::optional<DynamicColors>& system, bool dark) {
    // The user's accent serves both brightnesses alike; only the system colours differ by dark.
    if (accent) return *accent;
    if (system) return dark ? system->dark : system->light;
    return QColor::fromRgba(defaultSeed);
}

bool ThemeController::isDark(ThemeMode mode, bool systemIsDark) {
    // A mode other than dark or system means light, whatever the system says.
    return mode == ThemeMode::dark || (mode == ThemeMode::system && systemIsDark);
}

void ThemeController::setSystemDark(std::optional<bool> dark) {
    m_forcedSystemDark = dark;
    update();
}

bool ThemeController::systemIsDark() const {
    if (m_forcedSystemDark) return *m_forcedSystemDark;
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool ThemeController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) update();
    // The palette event is only observed, not consumed, so it still reaches the application.
    return QObject::eventFilter(watched, event);
}

void ThemeController::update() {
    const SettingsState& s = m_settings.value();
    const bool dark = isDark(s.themeMode, systemIsDark());
    const QColor seed = selectSeed(s.primaryColor, m_dynamicColors, dark);
    // Settings changes that touch neither brightness nor seed stop here without a signal. Until
    // the first run m_seed is invalid, so that run goes through.
    if (dark == m_dark && seed == m_seed && m_seed.isValid()) return;
    m_dark = dark;
    m_seed = seed;
    m_scheme = schemeFromSeed(seed, dark);
    // Emitted last, so that bindings re-read the finished scheme.
    emit changed();
}

}  // namespace quendrel
