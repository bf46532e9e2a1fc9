#pragma once

#include <optional>
#include <type_traits>

#include <QColor>
#include <QString>

#include "core/locale/app_locale.h"
#include "core/records/enums.h"
#include "core/records/settings_state.h"
#include "core/store/preferences_store.h"

namespace quendrel {

// How a value of type T is kept in the preferences store. An entry of
// another kind, or one that does not decode, reads as nothing.
template <class T>
struct StoredAs;

template <>
struct StoredAs<bool> {
    static std::optional<bool> read(const PreferencesStore& s, const QString& key) {
        return s.getBool(key);
    }
    static void write(PreferencesStore& s, const QString& key, bool value) {
        s.setBool(key, value);
    }
};

template <>
struct StoredAs<int> {
    static std::optional<int> read(const PreferencesStore& s, const QString& key) {
        if (const auto value = s.getInt(key)) return static_cast<int>(*value);
        return std::nullopt;
    }
    static void write(PreferencesStore& s, const QString& key, int value) { s.setInt(key, value); }
};

// Whole numbers stored by hand read as doubles too.
template <>
struct StoredAs<double> {
    static std::optional<double> read(const PreferencesStore& s, const QString& key) {
        return s.getDouble(key);
    }
    static void write(PreferencesStore& s, const QString& key, double value) {
        s.setDouble(key, value);
    }
};

template <>
struct StoredAs<QString> {
    static std::optional<QString> read(const PreferencesStore& s, const QString& key) {
        return s.getString(key);
    }
    static void write(PreferencesStore& s, const QString& key, const QString& value) {
        s.setString(key, value);
    }
};

// By its name.
template <>
struct StoredAs<ThemeMode> {
    static std::optional<ThemeMode> read(const PreferencesStore& s, const QString& key) {
        if (const auto name = s.getString(key)) return enumFromName<ThemeMode>(name->toStdString());
        return std::nullopt;
    }
    static void write(PreferencesStore& s, const QString& key, ThemeMode value) {
        s.setString(key, QLatin1String(enumName(value)));
    }
};

// As its 32-bit ARGB value.
template <>
struct StoredAs<QColor> {
    static std::optional<QColor> read(const PreferencesStore& s, const QString& key) {
        if (const auto argb = s.getInt(key)) {
            return QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(*argb)));
        }
        return std::nullopt;
    }
    static void write(PreferencesStore& s, const QString& key, const QColor& value) {
        s.setInt(key, static_cast<qint64>(value.rgba()));
    }
};

// By its language tag.
template <>
struct StoredAs<AppLocale> {
    static std::optional<AppLocale> read(const PreferencesStore& s, const QString& key) {
        if (const auto tag = s.getString(key)) return localeFromTag(*tag);
        return std::nullopt;
    }
    static void write(PreferencesStore& s, const QString& key, AppLocale value) {
        s.setString(key, languageTag(value));
    }
};

// A setting that always has a value: what is stored, else `fallback`.
// `field` is where the settings holder keeps it; a key that only the store
// reads has none.
template <class T>
struct Setting {
    using Value = T;
    const char* key;
    T fallback;
    T SettingsState::*field = nullptr;
};

// A setting that may be unset: storing none removes its entry.
template <class T>
struct OptionalSetting {
    using Value = std::optional<T>;
    const char* key;
    std::optional<T> SettingsState::*field = nullptr;
};

template <class S>
QString keyOf(const S& setting) {
    return QString::fromLatin1(setting.key);
}

template <class T>
T readSetting(const PreferencesStore& store, const Setting<T>& setting) {
    return StoredAs<T>::read(store, keyOf(setting)).value_or(setting.fallback);
}

template <class T>
std::optional<T> readSetting(const PreferencesStore& store, const OptionalSetting<T>& setting) {
    return StoredAs<T>::read(store, keyOf(setting));
}

// Whether the store holds a value of the setting's kind.
template <template <class> class S, class T>
bool holdsSetting(const PreferencesStore& store, const S<T>& setting) {
    return StoredAs<T>::read(store, keyOf(setting)).has_value();
}

template <class T>
void writeSetting(PreferencesStore& store, const Setting<T>& setting,
                  const std::type_identity_t<T>& value) {
    StoredAs<T>::write(store, keyOf(setting), value);
}

template <class T>
void writeSetting(PreferencesStore& store, const OptionalSetting<T>& setting,
                  const std::optional<std::type_identity_t<T>>& value) {
    if (value) {
        StoredAs<T>::write(store, keyOf(setting), *value);
    } else {
        store.remove(keyOf(setting));
    }
}

}  // namespace quendrel
