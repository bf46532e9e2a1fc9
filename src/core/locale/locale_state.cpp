/*
 * Holds the current locale and whether it came from the device. Each way of setting it resolves to
 * an AppLocale first and ends in setCurrentLocale(), the one place that stores both values and
 * emits changed().
 */
#include "core/locale/locale_state.h"

#include <QLocale>

namespace quendrel {

LocaleState& LocaleState::instance() {
    // Never deleted, so it stays valid for code that runs during static destruction at exit.
    static LocaleState* state = new LocaleState();
    return *state;
}

LocaleState::LocaleState() {
    m_deviceSource = [] {
        const QLocale system = QLocale::system();
        // An empty language list falls back to the name, such as "de_DE"; parseLocaleTag() accepts
        // its underscore.
        return system.uiLanguages().value(0, system.name());
    };
}

void LocaleState::applyLocale(AppLocale locale) {
    setCurrentLocale(locale, false);
}

void LocaleState::applyLocaleTag(const QString& tag) {
    setCurrentLocale(localeForTag(tag), false);
}

void LocaleState::useDeviceLocale() {
    setCurrentLocale(localeForTag(deviceLocaleTag()), true);
}

void LocaleState::followDeviceLocaleTag(const QString& tag) {
    setCurrentLocale(localeForTag(tag), true);
}

void LocaleState::setDeviceLocaleSource(std::function<QString()> source) {
    m_deviceSource = std::move(source);
}

QString LocaleState::deviceLocaleTag() const {
    // With no source set, the empty tag fails to parse and localeForTag() gives the base locale.
    return m_deviceSource ? m_deviceSource() : QString();
}

AppLocale LocaleState::localeForTag(const QString& tag) {
    const auto parsed = parseLocaleTag(tag);
    if (!parsed) return baseLocale;
    return matchLocale(parsed->language, parsed->script, parsed->region);
}

void LocaleState::setCurrentLocale(AppLocale locale, bool followsDevice) {
    m_current = locale;
    m_followsDevice = followsDevice;
    // Emitted after both fields are stored, so directly connected slots read the new state.
    emit changed();
}

}  // namespace quendrel
