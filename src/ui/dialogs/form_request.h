/*
 * Carries a C++ model to the dialog view that shows it. The constructor chosen fixes both the
 * kind, which tells the host what to open, and the one pointer the view can read. The view works
 * on that model directly, and the confirm methods here answer with just a yes or a port number, so
 * any other result has to be read from the model afterwards. The request does not own the model:
 * whoever makes the request keeps the model alive until the dialog has closed.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>

#include "ui/devices/add_by_address_view_model.h"
#include "ui/devices/add_device_view_model.h"
#include "ui/devices/paired_device_editor.h"
#include "ui/dialogs/view_request.h"
#include "ui/settings/accent_color_dialog_view_model.h"
#include "ui/settings/language_dialog_view_model.h"
#include "ui/settings/network_settings_form.h"

namespace quendrel {

// A dialog over a model kept in C++ hands: the kind follows from the model it is made with,
// and the one property of that kind is set, the others null.
class FormRequest : public ViewRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(quendrel::PairedDeviceEditor* editor READ editor CONSTANT)
    Q_PROPERTY(quendrel::AddDeviceViewModel* addDevice READ addDevice CONSTANT)
    Q_PROPERTY(quendrel::AddByAddressViewModel* addByAddress READ addByAddress CONSTANT)
    Q_PROPERTY(quendrel::NetworkSettingsForm* network READ network CONSTANT)
    Q_PROPERTY(quendrel::LanguageDialogViewModel* language READ language CONSTANT)
    Q_PROPERTY(quendrel::AccentColorDialogViewModel* accentColor READ accentColor CONSTANT)

public:
    // The static type of the first argument picks the overload, so a bare nullptr is ambiguous and
    // does not compile. A new kind of form needs its own model type, constructor, property and
    // pointer.
    FormRequest(PairedDeviceEditor* editor, QObject* parent)
        : ViewRequest(Kind::EditPairedDevice, parent), m_editor(editor) {}
    FormRequest(AddDeviceViewModel* vm, QObject* parent)
        : ViewRequest(Kind::AddDevice, parent), m_addDevice(vm) {}
    FormRequest(AddByAddressViewModel* vm, QObject* parent)
        : ViewRequest(Kind::AddByAddress, parent), m_addByAddress(vm) {}
    FormRequest(NetworkSettingsForm* form, QObject* parent)
        : ViewRequest(Kind::NetworkSettings, parent), m_network(form) {}
    FormRequest(LanguageDialogViewModel* vm, QObject* parent)
        : ViewRequest(Kind::Language, parent), m_language(vm) {}
    FormRequest(AccentColorDialogViewModel* vm, QObject* parent)
        : ViewRequest(Kind::AccentColor, parent), m_accentColor(vm) {}

    PairedDeviceEditor* editor() const { return m_editor; }
    AddDeviceViewModel* addDevice() const { return m_addDevice; }
    AddByAddressViewModel* addByAddress() const { return m_addByAddress; }
    NetworkSettingsForm* network() const { return m_network; }
    LanguageDialogViewModel* language() const { return m_language; }
    AccentColorDialogViewModel* accentColor() const { return m_accentColor; }

    // The person confirmed what the dialog shows (OK, a device picked).
    Q_INVOKABLE void confirm() { accept(true); }
    // The network settings were stored with `port`.
    Q_INVOKABLE void confirmPort(int port) { accept(port); }

private:
    // Guarded pointers, because a model can be destroyed before its request: the getter then gives
    // null instead of a dangling pointer. The properties are CONSTANT, so no signal tells QML of
    // that.
    QPointer<PairedDeviceEditor> m_editor;
    QPointer<AddDeviceViewModel> m_addDevice;
    QPointer<AddByAddressViewModel> m_addByAddress;
    QPointer<NetworkSettingsForm> m_network;
    QPointer<LanguageDialogViewModel> m_language;
    QPointer<AccentColorDialogViewModel> m_accentColor;
};

}  // namespace quendrel
