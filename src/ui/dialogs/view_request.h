#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/dialogs/dialog_request.h"

namespace quendrel {

// A request for one view of the dialog host. Its kind says which view; the family it is made
// as (a question, a text entry, a sheet, ...) carries what that view shows and takes its
// answer through typed calls.
class ViewRequest : public DialogRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dialog service")
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    // The view the host opened for this request; it going away without an answer dismisses.
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY viewChanged)

public:
    // Capitalised: QML reaches enumerators only by an upper-case name.
    enum class Kind {
        Confirm,
        OverwriteFiles,
        TextInput,
        Pin,
        SingleAction,
        UploadSummary,
        SaveTo,
        EditPairedDevice,
        AddDevice,
        AddByAddress,
        PairingRequest,
        HelpPage,
        NetworkSettings,
        Language,
        AboutPage,
        LogPage,
        SettingsPage,
        ThemeMode,
        AccentColor,
        SnackBar,
    };
    Q_ENUM(Kind)

    ViewRequest(Kind kind, QObject* parent);

    Kind kind() const { return m_kind; }
    // The kind as the log names it ("confirm", "settingsPage").
    QString kindName() const;

    QObject* view() const { return m_view; }
    void setView(QObject* view);

signals:
    void viewChanged();

private:
    Kind m_kind;
    QPointer<QObject> m_view;
    QMetaObject::Connection m_viewGone;
};

}  // namespace quendrel
