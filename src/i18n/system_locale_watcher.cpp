/*
 * Turns the application's locale-change event into a new device tag for the locale state, while
 * that state follows the device.
 */
#include "i18n/system_locale_watcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

namespace quendrel {

SystemLocaleWatcher::SystemLocaleWatcher(LocaleState& state, QObject* parent)
    : QObject(parent), m_state(state) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

void SystemLocaleWatcher::onSystemLocalesChanged(const QStringList& tags) {
    if (!m_state.followsDeviceLocale()) return;
    QString first = tags.value(0);
    // System tags may come with underscores: "pt_BR" becomes "pt-BR" before it is parsed.
    first.replace(QLatin1Char('_'), QLatin1Char('-'));
    // An empty list gives an empty tag, which parses to the base locale.
    m_state.followDeviceLocaleTag(first);
}

bool SystemLocaleWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
        onSystemLocalesChanged(QLocale::system().uiLanguages());
    }
    // The event is passed on rather than consumed, so the application still handles it.
    return QObject::eventFilter(watched, event);
}

}  // namespace quendrel
