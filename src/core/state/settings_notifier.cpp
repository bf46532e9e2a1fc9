#include "core/state/settings_notifier.h"

#include <QRegularExpression>

#include "core/security/security_context.h"
#include "core/store/persistence_service.h"

namespace quendrel {

SettingsNotifier::SettingsNotifier(PersistenceService& persistence, QObject* parent)
    : Holder<SettingsState>(loadSettings(persistence), parent), m_persistence(persistence) {}

namespace {

template <class S>
void load(const PersistenceService& persistence, const S& setting, SettingsState& state) {
    state.*setting.field = persistence.get(setting);
}

}  // namespace

SettingsState SettingsNotifier::loadSettings(const PersistenceService& p) {
    SettingsState state;
    std::apply([&](const auto&... settings) { (load(p, settings, state), ...); }, setting::held);
    state.uploadPath = p.getUploadPath();
    return state;
}

// The held value is read only after the write, so setters started one after
// the other each keep the other's fields.
QCoro::Task<> SettingsNotifier::change(SettingsChange changes) {
    auto writing = m_persistence.store(changes);
    co_await std::move(writing);
    SettingsState next = value();
    changes.applyTo(next);
    replace(std::move(next));
}

// The hash and whether the PIN is digits only belong together: both are
// written in one commit.
QCoro::Task<> SettingsNotifier::setPassword(std::optional<QString> text) {
    std::optional<QString> hash;
    if (text && !text->isEmpty()) hash = hashPassword(*text);
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    const bool digits = hash.has_value() && digitsOnly.match(*text).hasMatch();
    return change(
        SettingsChange().set(setting::passwordHash, hash).set(setting::passwordNum, digits));
}

QCoro::Task<> SettingsNotifier::setHideDeviceTypes(QList<DeviceType> types) {
    return set(setting::hideDeviceTypes, deviceTypeBits(types));
}

int deviceTypeBits(const QList<DeviceType>& types) {
    int bits = 0;
    for (DeviceType type : types) bits |= 1 << static_cast<int>(type);
    return bits;
}

QList<DeviceType> deviceTypesOfBits(int bits) {
    QList<DeviceType> out;
    for (std::size_t i = 0; i < enumCount<DeviceType>(); ++i) {
        if (bits & (1 << i)) out << static_cast<DeviceType>(i);
    }
    return out;
}

}  // namespace quendrel
