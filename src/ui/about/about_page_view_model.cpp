/*
 * Backs the QML about page with translated texts, the version, the component licences and links to
 * open. The translated getters read the current translations at each call, so a language change
 * needs only the change signals to refresh the page. The version arrives separately: loadVersion
 * starts one asynchronous read, readVersion stores the result and signals it, and versionLine
 * stays empty until then. Links pass through openUrl to the opener chosen at construction.
 */
#include "ui/about/about_page_view_model.h"

#include <QDate>
#include <QDesktopServices>
#include <QPointer>

#include "core/platform/platform.h"
#include "core/util/detached.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "ui/common/engine_singleton.h"
#include "ui/common/web_pages.h"

namespace quendrel {

const QList<ComponentLicense>& shippedComponents() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid. The order here is also the row order of the model.
    static const QList<ComponentLicense> components{
        {QStringLiteral("Qt 6"), QStringLiteral("GNU Lesser General Public License v3"),
         QStringLiteral("The Qt Company Ltd. and other contributors")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT License"),
         QStringLiteral("Daniel Vrátil and the QCoro contributors")},
        {QStringLiteral("OpenSSL 3"), QStringLiteral("Apache License 2.0"),
         QStringLiteral("The OpenSSL Project Authors")},
        {QStringLiteral("Boost (Beast, Asio)"), QStringLiteral("Boost Software License 1.0"),
         QStringLiteral("The Boost authors")},
        {QStringLiteral("JSON for Modern C++ (nlohmann-json)"), QStringLiteral("MIT License"),
         QStringLiteral("Niels Lohmann")},
        {QStringLiteral("SQLite"), QStringLiteral("Public domain"),
         QStringLiteral("The SQLite authors")},
        {QStringLiteral("ICU"), QStringLiteral("Unicode License"),
         QStringLiteral("Unicode, Inc. and others")},
        {QStringLiteral("Material Icons font"), QStringLiteral("Apache License 2.0"),
         QStringLiteral("Google LLC")},
        {QStringLiteral("Material Color Utilities (colour-scheme algorithm)"),
         QStringLiteral("Apache License 2.0"), QStringLiteral("Google LLC")},
    };
    return components;
}

bool isApplePlatform() {
    const Platform platform = checkPlatform();
    return platform == Platform::ios || platform == Platform::macos;
}

// `translations` may be null: the texts can still be read, but a language change then signals
// nothing.
AboutPageViewModel::AboutPageViewModel(VersionSource versionSource,
                                       TranslationProvider* translations, UrlOpener openUrl,
                                       QObject* parent)
    : QObject(parent), m_versionSource(std::move(versionSource)), m_openUrl(std::move(openUrl)) {
    if (!m_openUrl) m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    QList<QStringList> rows;
    for (const ComponentLicense& c : shippedComponents())
        rows << QStringList{c.name, c.license, c.copyright};
    m_components.setRows(std::move(rows));
    if (translations) {
        // Both signals are needed: versionLine notifies through versionChanged, yet its label is
        // translated too.
        connect(translations, &TranslationProvider::changed, this, [this] {
            emit textsChanged();
            emit versionChanged();
        });
    }
}

AboutPageViewModel* AboutPageViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    return EngineSingleton<AboutPageViewModel>::create(engine, scriptEngine);
}

QString AboutPageViewModel::title() const {
    return currentTranslations().about().about();
}
QString AboutPageViewModel::appName() const {
    return currentTranslations().appName();
}
QString AboutPageViewModel::versionLine() const {
    if (!m_version) return QString();
    return currentTranslations().about().versionLabel(*m_version);
}
// In 2030 this reads "© 2030 Korvit": the first arg fills %1 with the year, the second fills %2
// with the name.
QString AboutPageViewModel::makerLine() const {
    // The year as of each opening.
    return QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(QLatin1String(makerName));
}
QString AboutPageViewModel::makerSiteLabel() const {
    // Leaves the bare host of the address, without scheme or path.
    return QUrl(makerSiteUrl()).host();
}
QString AboutPageViewModel::description() const {
    return currentTranslations().about().appDescription();
}
QString AboutPageViewModel::platformNote() const {
    const auto& about = currentTranslations().about();
    return isApplePlatform() ? about.appStoreNotice() : about.supportedPlatforms();
}
QString AboutPageViewModel::licensesLabel() const {
    return currentTranslations().about().licenses();
}
QString AboutPageViewModel::termsOfUseLabel() const {
    return currentTranslations().about().termsOfUse();
}
QString AboutPageViewModel::privacyPolicyLabel() const {
    return currentTranslations().about().privacyPolicy();
}

void AboutPageViewModel::loadVersion() {
    if (m_versionRequested || !m_versionSource) return;
    // Set before the read starts and never cleared, so a second opening during the read starts no
    // other, and a failed read is not retried. Without a version source the method returns above
    // and leaves it unset.
    m_versionRequested = true;
    startDetached(this, readVersion(), QStringLiteral("Init"),
                  QStringLiteral("Reading the version"));
}

QCoro::Task<> AboutPageViewModel::readVersion() {
    // This object may be destroyed during the wait, so `self` is tested before any member is
    // touched again.
    const QPointer<AboutPageViewModel> self(this);
    auto reading = m_versionSource();
    std::optional<QString> version = co_await std::move(reading);
    // A missing or empty version leaves m_version unset and signals nothing.
    if (!self || !version || version->isEmpty()) co_return;
    m_version = std::move(version);
    emit versionChanged();
}

void AboutPageViewModel::openMakerSite() const {
    openUrl(makerSiteUrl());
}
void AboutPageViewModel::openTermsOfUse() const {
    openUrl(termsOfUseUrl());
}
void AboutPageViewModel::openPrivacyPolicy() const {
    openUrl(privacyPolicyUrl());
}

void AboutPageViewModel::openUrl(const QString& address) const {
    const QUrl url(address);
    // An empty or unparsable address gives an invalid QUrl and is dropped without a signal.
    if (url.isValid() && m_openUrl) m_openUrl(url);
}

}  // namespace quendrel
