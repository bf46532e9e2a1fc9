#pragma once

#include <functional>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "ui/common/text_rows_model.h"

class QJSEngine;
class QQmlEngine;

namespace quendrel {

class TranslationProvider;

// The parts of the program and their licences, as the licences page lists them.
struct ComponentLicense {
    QString name;
    QString license;
    QString copyright;
};
const QList<ComponentLicense>& shippedComponents();

// True on iOS and macOS.
bool isApplePlatform();

// What the about page and its licences page show and open. The version is read once, at the
// first opening, and kept for the life of the process.
class AboutPageViewModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(About)
    QML_SINGLETON
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY textsChanged)
    // Empty until the version is known (and for good when it cannot be read).
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY versionChanged)
    Q_PROPERTY(QString makerLine READ makerLine NOTIFY textsChanged)
    Q_PROPERTY(QString makerSiteLabel READ makerSiteLabel CONSTANT)
    Q_PROPERTY(QString description READ description NOTIFY textsChanged)
    Q_PROPERTY(QString platformNote READ platformNote NOTIFY textsChanged)
    Q_PROPERTY(QString licensesLabel READ licensesLabel NOTIFY textsChanged)
    Q_PROPERTY(QString termsOfUseLabel READ termsOfUseLabel NOTIFY textsChanged)
    Q_PROPERTY(QString privacyPolicyLabel READ privacyPolicyLabel NOTIFY textsChanged)
    // Rows of name, license and copyright.
    Q_PROPERTY(quendrel::TextRowsModel* components READ components CONSTANT)

public:
    using VersionSource = std::function<QCoro::Task<std::optional<QString>>()>;
    using UrlOpener = std::function<void(const QUrl&)>;

    static constexpr const char* makerName = "Korvit";

    // Without an opener, addresses go to the system's browser (QDesktopServices).
    AboutPageViewModel(VersionSource versionSource, TranslationProvider* translations = nullptr,
                       UrlOpener openUrl = {}, QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static AboutPageViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString title() const;
    QString appName() const;
    QString versionLine() const;
    QString makerLine() const;
    QString makerSiteLabel() const;
    QString description() const;
    QString platformNote() const;
    QString licensesLabel() const;
    QString termsOfUseLabel() const;
    QString privacyPolicyLabel() const;
    TextRowsModel* components() { return &m_components; }

    // Starts reading the version, once.
    Q_INVOKABLE void loadVersion();
    Q_INVOKABLE void openMakerSite() const;
    Q_INVOKABLE void openTermsOfUse() const;
    Q_INVOKABLE void openPrivacyPolicy() const;
    // Parses `address` and hands it to the opener; a failure is not reported.
    void openUrl(const QString& address) const;

    QCoro::Task<> readVersion();

signals:
    void textsChanged();
    void versionChanged();

private:
    VersionSource m_versionSource;
    UrlOpener m_openUrl;
    std::optional<QString> m_version;
    bool m_versionRequested = false;
    TextRowsModel m_components{{"name", "license", "copyright"}};
};

}  // namespace quendrel
