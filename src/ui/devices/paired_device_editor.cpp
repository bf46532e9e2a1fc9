/*
 * Keeps the edits to a paired device apart from the device itself until edited() puts them
 * together. Setters change single fields, and typed names pass through takeName(), whether editing
 * is finished or the dialog confirmed.
 */
#include "ui/devices/paired_device_editor.h"

namespace quendrel {

// The later initialisers read m_device because the parameter has been moved from; m_device
// therefore has to be declared before them.
PairedDeviceEditor::PairedDeviceEditor(FavoriteDevice device, QObject* parent)
    : QObject(parent),
      m_device(std::move(device)),
      m_allowUpload(m_device.allowUpload),
      m_allowOverwrite(m_device.allowOverwrite),
      m_hideDevice(m_device.hideDevice),
      m_hasEditedAlias(m_device.editedAlias.has_value()),
      m_name(m_device.displayName()) {}

void PairedDeviceEditor::setAllowUpload(bool allow) {
    if (allow == m_allowUpload) return;
    m_allowUpload = allow;
    emit changed();
}

void PairedDeviceEditor::setAllowOverwrite(bool allow) {
    if (allow == m_allowOverwrite) return;
    m_allowOverwrite = allow;
    emit changed();
}

void PairedDeviceEditor::setHideDevice(bool hide) {
    if (hide == m_hideDevice) return;
    m_hideDevice = hide;
    emit changed();
}

void PairedDeviceEditor::startEditing() {
    if (m_editing) return;
    m_editing = true;
    emit changed();
}

void PairedDeviceEditor::takeName(const QString& typed) {
    // A blank name gives the device no name of its own; one with text keeps its blanks.
    m_hasEditedAlias = !typed.trimmed().isEmpty();
    // With alias "Phone", typing only blanks gives "Phone", while " Desk " is kept as typed.
    m_name = m_hasEditedAlias ? typed : m_device.alias;
}

QString PairedDeviceEditor::finishNameEditing(const QString& typed) {
    takeName(typed);
    m_editing = false;
    emit changed();
    return m_hasEditedAlias ? typed : m_device.alias;
}

void PairedDeviceEditor::confirm(const QString& typed) {
    // Outside name editing the typed text is ignored and the held name stays.
    if (!m_editing) return;
    takeName(typed);
    emit changed();
}

FavoriteDevice PairedDeviceEditor::edited() const {
    // Starting from a copy carries over the fields not edited here.
    FavoriteDevice device = m_device;
    device.editedAlias = m_hasEditedAlias ? std::optional<QString>(m_name) : std::nullopt;
    device.allowUpload = m_allowUpload;
    device.allowOverwrite = m_allowOverwrite;
    device.hideDevice = m_hideDevice;
    return device;
}

}  // namespace quendrel
