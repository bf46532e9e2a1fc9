/*
 * Walks through the setting::held tuple and checks that each declaration has a key and a field of
 * its own. Each gets a value unlike its current one, and the whole state is then compared, in
 * memory and read afresh from the store, so a value landing in another's field is noticed. Earlier
 * changes stay in place while later settings are checked.
 */
#include <set>

#include <gtest/gtest.h>

#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/blocking_wait.h"
#include "support/store_fixture.h"

namespace quendrel {
namespace {

using testing::StoreFixture;

// A value that is not what the setting reads as when nothing is stored.
bool changed(bool fallback) {
    return !fallback;
}
int changed(int fallback) {
    return fallback + 7;
}
QString changed(const QString& fallback) {
    return fallback + QStringLiteral(" 2");
}
// Ignores the fallback, so it works only as long as that is not dark; the ASSERT_NE in the test
// guards this.
ThemeMode changed(ThemeMode) {
    return ThemeMode::dark;
}
// Optional settings have no fallback to derive from, so each type needs a specialisation with a
// fixed value. A new optional type without one fails to link.
template <class T>
std::optional<T> someValue();
template <>
std::optional<int> someValue() {
    return 5003;
}
template <>
std::optional<QString> someValue() {
    return QStringLiteral("10.0.0.1-9");
}
template <>
std::optional<QColor> someValue() {
    return QColor::fromRgba(0xff112233);
}
template <>
std::optional<AppLocale> someValue() {
    return AppLocale::de;
}

template <class T>
std::optional<T> changedValue(const OptionalSetting<T>&) {
    return someValue<T>();
}
template <class T>
T changedValue(const Setting<T>& setting) {
    return changed(setting.fallback);
}

// A declaration with another's key or field would read one setting into the wrong place.
TEST(SettingDeclarations, EachHeldSettingIsStoredUnderItsOwnKeyAndReadBackIntoItsOwnField) {
    StoreFixture fx;
    auto persistence = fx.open();
    SettingsNotifier settings(*persistence);
    std::set<QString> keys;
    const auto check = [&](const auto& declaration) {
        const QString key = keyOf(declaration);
        SCOPED_TRACE(key.toStdString());
        // insert() reports false for a key that an earlier declaration has used.
        EXPECT_TRUE(keys.insert(key).second);
        SettingsState expected = settings.value();
        const auto value = changedValue(declaration);
        expected.*declaration.field = value;
        ASSERT_NE(settings.value().*declaration.field, value);

        blockingWait(settings.set(declaration, value));
        EXPECT_EQ(settings.value(), expected);
        EXPECT_TRUE(persistence->store().contains(key));
        // Opens the store a second time, so the values come from what was written and not from the
        // notifier.
        EXPECT_EQ(SettingsNotifier::loadSettings(*fx.open()), expected);
    };
    std::apply([&](const auto&... declarations) { (check(declarations), ...); }, setting::held);
    EXPECT_EQ(keys.size(), std::tuple_size_v<std::decay_t<decltype(setting::held)>>);
}

}  // namespace
}  // namespace quendrel
