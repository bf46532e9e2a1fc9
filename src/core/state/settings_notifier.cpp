#include "state/settings_notifier.h"

#include <QRegularExpression>

#include "security/security_context.h"
#include "store/persistence_service.h"

namespace quendrel {

SettingsNotifier::SettingsNotifier(PersistenceService& persistence, QObject* parent)
    : Holder<SettingsState>(loadSettings(persistence), parent), m_persistence(persistence) {}

SettingsState SettingsNotifier::loadSettings(const PersistenceService& p) {
    return SettingsState{
        .deviceName = p.getAlias(),
        .port = p.getPort(),
        .multicastScan = p.getMulticastScan(),
        .multicastGroup = p.getMulticastGroup(),
        .multicastPort = p.getMulticastPort(),
        .fullNetScan = p.getFullNetScan(),
        .scanIpRange = p.getScanIpRange(),
        .themeMode = p.getThemeMode(),
        .primaryColor = p.getPrimaryColor(),
        .locale = p.getLocale(),
        .uploadPath = p.getUploadPath(),
        .autostart = p.getAutostart(),
        .closeToTray = p.getCloseToTray(),
        .passwordHash = p.getPasswordHash(),
        .passwordNum = p.getPasswordNum(),
        .filePreviews = p.getFilePreviews(),
        .gridView = p.getGridView(),
        .deleteSaved = p.getDeleteSaved(),
        .overwriteExisting = p.getOverwriteExisting(),
        .uploadInfo = p.getUploadInfo(),
        .blockUnpaired = p.getBlockUnpaired(),
        .hideUnpaired = p.getHideUnpaired(),
        .hideDeviceTypes = p.getHideDeviceTypes(),
    };
}

// The held value is read only after the write, so setters started one after
// the other each keep the other's field.
template <class V>
QCoro::Task<> SettingsNotifier::afterWrite(QCoro::Task<> write, V SettingsState::*member, V value) {
    co_await std::move(write);
    replace(with(this->value(), member, std::move(value)));
}

QCoro::Task<> SettingsNotifier::setAlias(QString v) {
    return afterWrite(m_persistence.storeAlias(v), &SettingsState::deviceName, v);
}
QCoro::Task<> SettingsNotifier::setPort(int v) {
    return afterWrite(m_persistence.storePort(v), &SettingsState::port, v);
}
QCoro::Task<> SettingsNotifier::setMulticastScan(bool v) {
    return afterWrite(m_persistence.storeMulticastScan(v), &SettingsState::multicastScan, v);
}
QCoro::Task<> SettingsNotifier::setMulticastGroup(QString v) {
    return afterWrite(m_persistence.storeMulticastGroup(v), &SettingsState::multicastGroup, v);
}
QCoro::Task<> SettingsNotifier::setMulticastPort(std::optional<int> v) {
    return afterWrite(m_persistence.storeMulticastPort(v), &SettingsState::multicastPort, v);
}
QCoro::Task<> SettingsNotifier::setFullNetScan(bool v) {
    return afterWrite(m_persistence.storeFullNetScan(v), &SettingsState::fullNetScan, v);
}
QCoro::Task<> SettingsNotifier::setScanIpRange(std::optional<QString> v) {
    return afterWrite(m_persistence.storeScanIpRange(v), &SettingsState::scanIpRange, v);
}
QCoro::Task<> SettingsNotifier::setThemeMode(ThemeMode v) {
    return afterWrite(m_persistence.storeThemeMode(v), &SettingsState::themeMode, v);
}
QCoro::Task<> SettingsNotifier::setPrimaryColor(std::optional<QColor> v) {
    return afterWrite(m_persistence.storePrimaryColor(v), &SettingsState::primaryColor, v);
}
QCoro::Task<> SettingsNotifier::setLocale(std::optional<AppLocale> v) {
    return afterWrite(m_persistence.storeLocale(v), &SettingsState::locale, v);
}
QCoro::Task<> SettingsNotifier::setAutostart(bool v) {
    return afterWrite(m_persistence.storeAutostart(v), &SettingsState::autostart, v);
}
QCoro::Task<> SettingsNotifier::setCloseToTray(bool v) {
    return afterWrite(m_persistence.storeCloseToTray(v), &SettingsState::closeToTray, v);
}

QCoro::Task<> SettingsNotifier::setPassword(std::optional<QString> text) {
    std::optional<QString> hash;
    if (text && !text->isEmpty()) hash = hashPassword(*text);
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    const bool digits = hash.has_value() && digitsOnly.match(*text).hasMatch();
    co_await m_persistence.storePasswordHash(hash);
    co_await m_persistence.storePasswordNum(digits);
    SettingsState next = value();
    next.passwordHash = hash;
    next.passwordNum = digits;
    replace(std::move(next));
}

QCoro::Task<> SettingsNotifier::setFilePreviews(bool v) {
    return afterWrite(m_persistence.storeFilePreviews(v), &SettingsState::filePreviews, v);
}
QCoro::Task<> SettingsNotifier::setGridView(bool v) {
    return afterWrite(m_persistence.storeGridView(v), &SettingsState::gridView, v);
}
QCoro::Task<> SettingsNotifier::setDeleteSaved(bool v) {
    return afterWrite(m_persistence.storeDeleteSaved(v), &SettingsState::deleteSaved, v);
}
QCoro::Task<> SettingsNotifier::setOverwriteExisting(bool v) {
    return afterWrite(m_persistence.storeOverwriteExisting(v), &SettingsState::overwriteExisting,
                      v);
}
QCoro::Task<> SettingsNotifier::setUploadInfo(bool v) {
    return afterWrite(m_persistence.storeUploadInfo(v), &SettingsState::uploadInfo, v);
}
QCoro::Task<> SettingsNotifier::setBlockUnpaired(bool v) {
    return afterWrite(m_persistence.storeBlockUnpaired(v), &SettingsState::blockUnpaired, v);
}
QCoro::Task<> SettingsNotifier::setHideUnpaired(bool v) {
    return afterWrite(m_persistence.storeHideUnpaired(v), &SettingsState::hideUnpaired, v);
}
QCoro::Task<> SettingsNotifier::setHideDeviceTypes(QList<DeviceType> types) {
    const int bits = deviceTypeBits(types);
    return afterWrite(m_persistence.storeHideDeviceTypes(bits), &SettingsState::hideDeviceTypes,
                      bits);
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
