#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>

#include "dialogs/view_request.h"
#include "pairing/pairing_request_vm.h"
#include "settings/log_page_vm.h"
#include "settings/settings_page_vm.h"

namespace quendrel {

// A full page over the window, left by its back button: the kind follows from what it is made
// with, and only that property is set.
class PageRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(quendrel::PairingRequestVm* pairing READ pairing CONSTANT)
    Q_PROPERTY(quendrel::LogPageVm* log READ log CONSTANT)
    Q_PROPERTY(quendrel::SettingsPageVm* settings READ settings CONSTANT)
    // The help page's link.
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)

public:
    // The about page, which reads the About singleton.
    explicit PageRequest(QObject* parent) : ViewRequest(Kind::AboutPage, parent) {}
    PageRequest(QString websiteUrl, QObject* parent)
        : ViewRequest(Kind::HelpPage, parent), m_websiteUrl(std::move(websiteUrl)) {}
    PageRequest(PairingRequestVm* vm, QObject* parent)
        : ViewRequest(Kind::PairingRequest, parent), m_pairing(vm) {}
    PageRequest(LogPageVm* vm, QObject* parent) : ViewRequest(Kind::LogPage, parent), m_log(vm) {}
    PageRequest(SettingsPageVm* vm, QObject* parent)
        : ViewRequest(Kind::SettingsPage, parent), m_settings(vm) {}

    PairingRequestVm* pairing() const { return m_pairing; }
    LogPageVm* log() const { return m_log; }
    SettingsPageVm* settings() const { return m_settings; }
    QString websiteUrl() const { return m_websiteUrl; }

private:
    QPointer<PairingRequestVm> m_pairing;
    QPointer<LogPageVm> m_log;
    QPointer<SettingsPageVm> m_settings;
    QString m_websiteUrl;
};

}  // namespace quendrel
