#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>

#include "devices/add_by_address_vm.h"
#include "devices/add_device_vm.h"
#include "devices/paired_device_editor.h"
#include "dialogs/view_request.h"
#include "settings/accent_color_dialog_vm.h"
#include "settings/language_dialog_vm.h"
#include "settings/network_settings_form.h"

namespace quendrel {

// A dialog over a model kept in C++ hands: the kind follows from the model it is made with,
// and the one property of that kind is set, the others null.
class FormRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(quendrel::PairedDeviceEditor* editor READ editor CONSTANT)
    Q_PROPERTY(quendrel::AddDeviceVm* addDevice READ addDevice CONSTANT)
    Q_PROPERTY(quendrel::AddByAddressVm* addByAddress READ addByAddress CONSTANT)
    Q_PROPERTY(quendrel::NetworkSettingsForm* network READ network CONSTANT)
    Q_PROPERTY(quendrel::LanguageDialogVm* language READ language CONSTANT)
    Q_PROPERTY(quendrel::AccentColorDialogVm* accentColor READ accentColor CONSTANT)

public:
    FormRequest(PairedDeviceEditor* editor, QObject* parent)
        : ViewRequest(Kind::EditPairedDevice, parent), m_editor(editor) {}
    FormRequest(AddDeviceVm* vm, QObject* parent)
        : ViewRequest(Kind::AddDevice, parent), m_addDevice(vm) {}
    FormRequest(AddByAddressVm* vm, QObject* parent)
        : ViewRequest(Kind::AddByAddress, parent), m_addByAddress(vm) {}
    FormRequest(NetworkSettingsForm* form, QObject* parent)
        : ViewRequest(Kind::NetworkSettings, parent), m_network(form) {}
    FormRequest(LanguageDialogVm* vm, QObject* parent)
        : ViewRequest(Kind::Language, parent), m_language(vm) {}
    FormRequest(AccentColorDialogVm* vm, QObject* parent)
        : ViewRequest(Kind::AccentColor, parent), m_accentColor(vm) {}

    PairedDeviceEditor* editor() const { return m_editor; }
    AddDeviceVm* addDevice() const { return m_addDevice; }
    AddByAddressVm* addByAddress() const { return m_addByAddress; }
    NetworkSettingsForm* network() const { return m_network; }
    LanguageDialogVm* language() const { return m_language; }
    AccentColorDialogVm* accentColor() const { return m_accentColor; }

    // The person confirmed what the dialog shows (OK, a device picked).
    Q_INVOKABLE void confirm() { accept(true); }
    // The network settings were stored with `port`.
    Q_INVOKABLE void confirmPort(int port) { accept(port); }

private:
    QPointer<PairedDeviceEditor> m_editor;
    QPointer<AddDeviceVm> m_addDevice;
    QPointer<AddByAddressVm> m_addByAddress;
    QPointer<NetworkSettingsForm> m_network;
    QPointer<LanguageDialogVm> m_language;
    QPointer<AccentColorDialogVm> m_accentColor;
};

}  // namespace quendrel
