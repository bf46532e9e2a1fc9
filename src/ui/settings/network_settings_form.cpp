/*
 * Holds what is typed in the network settings dialog, checks it and stores it as one change. The
 * setters keep raw text, and parsing waits until saving, so half-typed input is not rejected.
 * Saving copies the fields, refuses an unusable port or address range with an error beside the
 * field, and otherwise waits for the write. Success ends in the saved signal, while a failed write
 * leaves the form open for another try. Because the form may be destroyed during the write, a
 * QPointer is checked before its members are used again.
 */
#include "ui/settings/network_settings_form.h"

#include <QPointer>

#include "core/platform/dialog_service.h"
#include "core/platform/firewall_service.h"
#include "core/state/settings_notifier.h"
#include "core/store/persistence_service.h"
#include "core/util/detached.h"
#include "core/util/port_text.h"
#include "i18n/locale_settings.h"
#include "net/discovery/ip_range.h"
#include "translations.h"

namespace quendrel {

namespace {

// Used when the port field is left empty.
constexpr int defaultPort = 49284;

}  // namespace

// A field with nothing but blanks is a valid answer and means the default port. An empty result
// means the text is unusable and makes saveNetworkSettings refuse it.
std::optional<int> parsePortText(const QString& text) {
    if (text.trimmed().isEmpty()) return defaultPort;
    return portNumberOf(text);
}

// "group:5000" gives the group and port 5000, and "group" alone gives no port. Parts after a
// second colon are ignored. Splitting an empty text still yields one empty part, so constFirst has
// something to return.
MulticastText parseMulticastText(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    MulticastText parsed{parts.constFirst(), std::nullopt};
    if (parts.size() >= 2) parsed.port = portNumberOf(parts.at(1));
    return parsed;
}

// An empty range is valid and means that none is set; other text has to pass parseIpRange.
RangeText parseRangeText(const QString& text) {
    RangeText parsed{text.trimmed(), true};
    if (!parsed.range.isEmpty()) parsed.valid = parseIpRange(parsed.range).has_value();
    return parsed;
}

// The counterpart of parseMulticastText: "group" with 5000 becomes "group:5000", which parses back
// into the same two values.
QString multicastTextOf(const QString& group, std::optional<int> port) {
    return port ? group + QLatin1Char(':') + QString::number(*port) : group;
}

NetworkSettingsForm::NetworkSettingsForm(const NetworkSettingsArgs& args,
                                         SettingsNotifier& settings, DialogService& dialogs,
                                         FirewallService& firewall, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_dialogs(dialogs),
      m_firewall(firewall),
      m_portText(QString::number(args.port)),
      m_groupText(args.multicastGroup),
      m_rangeText(args.scanIpRange.value_or(QString())),
      m_multicastScan(args.multicastScan),
      m_fullNetScan(args.fullNetScan) {}

// Returning early on equal text stops a field bound in both directions from signalling itself
// endlessly, and keeps an error visible until the text really changes. The error is cleared on an
// edit because it described the old text.
void NetworkSettingsForm::setPortText(const QString& text) {
    if (text == m_portText) return;
    m_portText = text;
    m_portError.clear();
    emit changed();
}

void NetworkSettingsForm::setGroupText(const QString& text) {
    if (text == m_groupText) return;
    m_groupText = text;
    emit changed();
}

void NetworkSettingsForm::setRangeText(const QString& text) {
    if (text == m_rangeText) return;
    m_rangeText = text;
    m_rangeError.clear();
    emit changed();
}

void NetworkSettingsForm::setMulticastScan(bool on) {
    if (on == m_multicastScan) return;
    m_multicastScan = on;
    emit changed();
}

void NetworkSettingsForm::setFullNetScan(bool on) {
    if (on == m_fullNetScan) return;
    m_fullNetScan = on;
    emit changed();
}

QString NetworkSettingsForm::title() const {
    return currentTranslations().networkSettings().portAndDiscovery();
}
QString NetworkSettingsForm::firewallLabel() const {
    return currentTranslations().settings().updateFirewallRulesLabel();
}
QString NetworkSettingsForm::portExample() const {
    return currentTranslations().networkSettings().portExample();
}
QString NetworkSettingsForm::portHint() const {
    return currentTranslations().networkSettings().portHint();
}
QString NetworkSettingsForm::multicastLabel() const {
    return currentTranslations().networkSettings().multicastDiscovery();
}
QString NetworkSettingsForm::groupExample() const {
    return currentTranslations().networkSettings().multicastGroupExample();
}
QString NetworkSettingsForm::groupHint() const {
    return currentTranslations().networkSettings().multicastGroupHint();
}
QString NetworkSettingsForm::scanLabel() const {
    return currentTranslations().networkSettings().networkScan();
}
QString NetworkSettingsForm::rangeExample() const {
    return currentTranslations().networkSettings().ipRangeExample();
}
QString NetworkSettingsForm::rangeHint() const {
    return currentTranslations().networkSettings().ipRangeHint();
}
QString NetworkSettingsForm::cancelLabel() const {
    return currentTranslations().answers().cancel();
}
QString NetworkSettingsForm::okLabel() const {
    return currentTranslations().answers().ok();
}

// Passes the texts as they stand in the fields, unparsed and possibly not yet saved.
void NetworkSettingsForm::updateFirewallRules() {
    startDetached(this, m_firewall.updateFirewallRules(m_portText, m_groupText),
                  QStringLiteral("CmdHelper"), QStringLiteral("Updating the firewall rules"));
}

void NetworkSettingsForm::save() {
    // A second press during a running write is ignored. The flag is set inside saveNetworkSettings
    // after the checks, so refused input does not block the next attempt.
    if (m_saving) return;
    startDetached(this, saveNetworkSettings(), QStringLiteral("Settings"),
                  QStringLiteral("Saving the network settings"));
}

QCoro::Task<> NetworkSettingsForm::saveNetworkSettings() {
    const QPointer<NetworkSettingsForm> self(this);
    // The holders outlive the dialog; the form may not.
    SettingsNotifier& settings = m_settings;
    DialogService& dialogs = m_dialogs;
    // Everything is copied out of the form before the wait, so edits made during the write do not
    // mix into what is being stored.
    const std::optional<int> parsedPort = parsePortText(m_portText);
    const MulticastText multicast = parseMulticastText(m_groupText);
    const RangeText range = parseRangeText(m_rangeText);
    const bool multicastScan = m_multicastScan;
    const bool fullNetScan = m_fullNetScan;
    // The QPointer is tested first, since m_shown can be read only while the form exists.
    const auto mounted = [&self] { return self && self->m_shown; };

    if (!parsedPort || !range.valid) {
        // What was typed stays for the person to mend; nothing is stored until both are usable.
        const Translations& t = currentTranslations();
        // Both messages are set together, so a field that has become usable loses its old error
        // even when the other one is still refused.
        m_portError = parsedPort ? QString() : t.networkSettings().invalidPort();
        m_rangeError = range.valid ? QString() : t.networkSettings().invalidIpRange();
        emit changed();
        co_return;
    }
    const int port = *parsedPort;
    m_saving = true;
    emit changed();
    try {
        // Slots of the signal just emitted may have closed or destroyed the form, in which case
        // nothing is written.
        if (!mounted()) co_return;
        // A cleared field is stored as no range at all instead of an empty text.
        std::optional<QString> storedRange;
        if (!range.range.isEmpty()) storedRange = range.range;
        // The six belong together: a failed write leaves every one as it was.
        SettingsChange change;
        change.set(setting::port, port)
            .set(setting::multicastGroup, multicast.group)
            .set(setting::multicastPort, multicast.port)
            .set(setting::multicastScan, multicastScan)
            .set(setting::fullNetScan, fullNetScan)
            .set(setting::scanIpRange, storedRange);
        auto writing = settings.change(std::move(change));
        co_await std::move(writing);
    } catch (const std::exception& e) {
        // The store refused a write: the dialog stays open with what was typed.
        if (self) {
            // Lifting the flag lets the person press save again after the failure.
            self->m_saving = false;
            emit self->changed();
            if (self->m_shown) dialogs.showErrorSnackBar(QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // The write has succeeded by now and stays in force; a form that is gone or closed just no
    // longer reports it.
    if (!mounted()) co_return;
    m_saving = false;
    emit changed();
    // Carries the port that was stored, so an empty field reports 49284. It comes last because a
    // receiver may close the form in response, and no member is used afterwards.
    emit saved(port);
}

}  // namespace quendrel
