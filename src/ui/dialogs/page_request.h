#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>

#include "ui/dialogs/view_request.h"
#include "ui/pairing/pairing_request_view_model.h"
#include "ui/settings/log_page_view_model.h"
#include "ui/settings/settings_page_view_model.h"

namespace quendrel {

// A full page over the window, left by its back button: the kind follows from what it is made
// with, and only that property is set.
class PageRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(quendrel::PairingRequestViewModel* pairing READ pairing CONSTANT)
    Q_PROPERTY(quendrel::LogPageViewModel* log READ log CONSTANT)
    Q_PROPERTY(quendrel::SettingsPageViewModel* settings READ settings CONSTANT)
    // The help page's link.
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)

public:
    // The about page, which reads the About singleton.
    explicit PageRequest(QObject* parent) : ViewRequest(Kind::AboutPage, parent) {}
    PageRequest(QString websiteUrl, QObject* parent)
        : ViewRequest(Kind::HelpPage, parent), m_websiteUrl(std::move(websiteUrl)) {}
    PageRequest(PairingRequestViewModel* vm, QObject* parent)
        : ViewRequest(Kind::PairingRequest, parent), m_pairing(vm) {}
    PageRequest(LogPageViewModel* vm, QObject* parent)
        : ViewRequest(Kind::LogPage, parent), m_log(vm) {}
    PageRequest(SettingsPageViewModel* vm, QObject* parent)
        : ViewRequest(Kind::SettingsPage, parent), m_settings(vm) {}

    PairingRequestViewModel* pairing() const { return m_pairing; }
    LogPageViewModel* log() const { return m_log; }
    SettingsPageViewModel* settings() const { return m_settings; }
    QString websiteUrl() const { return m_websiteUrl; }

private:
    QPointer<PairingRequestViewModel> m_pairing;
    QPointer<LogPageViewModel> m_log;
    QPointer<SettingsPageViewModel> m_settings;
    QString m_websiteUrl;
};

}  // namespace quendrel
