/*
 * Collects pairs of setting and value as two lists of closures, one writing to a PreferencesStore,
 * the other assigning members of a SettingsState. Constructors and set() both end in add(), which
 * hides the value's type, so one batch can mix types. writeTo and applyTo each replay their own
 * list in the order the pairs were added, and leave it in place.
 */
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/records/settings_state.h"
#include "core/store/preferences_store.h"
#include "core/store/setting.h"

namespace quendrel {

// Settings to be given new values at once: written to the store in one
// commit, then applied to the held SettingsState in one replacement.
class SettingsChange {
public:
    SettingsChange() = default;
    // type_identity_t keeps the value out of deduction: T comes from the setting alone, so a
    // Setting<double> accepts the literal 1.
    template <class T>
    SettingsChange(const Setting<T>& setting, const std::type_identity_t<T>& value) {
        set(setting, value);
    }
    template <class T>
    SettingsChange(const OptionalSetting<T>& setting,
                   const std::optional<std::type_identity_t<T>>& value) {
        set(setting, value);
    }

    template <class T>
    SettingsChange& set(const Setting<T>& setting, const std::type_identity_t<T>& value) {
        add(setting, value);
        return *this;
    }
    template <class T>
    SettingsChange& set(const OptionalSetting<T>& setting,
                        const std::optional<std::type_identity_t<T>>& value) {
        add(setting, value);
        return *this;
    }

    // Within one PreferencesStore::writeTogether.
    void writeTo(PreferencesStore& store) const {
        for (const auto& write : m_writes) write(store);
    }
    void applyTo(SettingsState& state) const {
        // Setting one field twice keeps both entries; the later runs last and wins.
        for (const auto& apply : m_applies) apply(state);
    }

private:
    template <class S>
    void add(const S& setting, typename S::Value value) {
        // Copies the value, so it must come before the move below.
        m_writes.push_back(
            [setting, value](PreferencesStore& store) { writeSetting(store, setting, value); });
        // A setting with a null field is only stored, so m_applies can be shorter than m_writes.
        if (const auto field = setting.field) {
            m_applies.push_back(
                [field, value = std::move(value)](SettingsState& state) { state.*field = value; });
        }
    }

    std::vector<std::function<void(PreferencesStore&)>> m_writes;
    std::vector<std::function<void(SettingsState&)>> m_applies;
};

}  // namespace quendrel
