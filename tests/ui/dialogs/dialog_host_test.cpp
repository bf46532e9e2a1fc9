/*
 * Opens a view of each kind through the host and checks that the right one comes up and that
 * closing it unanswered finishes its request with no answer. The kinds are read from the enum
 * itself, so a new one fails here until viewsByKind names its view. One window serves the whole
 * loop, so each view has to be gone before the next request is opened.
 */
#include <memory>

#include <QMetaEnum>
#include <QPointer>

#include <gtest/gtest.h>

#include "dialog_test_support.h"
#include "ui/dialogs/snack_bar_request.h"
#include "ui/dialogs/view_request.h"

namespace quendrel {
namespace {

using Kind = ViewRequest::Kind;

// Every kind a request can name and the view the host opens for it.
const QHash<Kind, QByteArray>& viewsByKind() {
    // Static because the function returns a reference to it.
    static const QHash<Kind, QByteArray> views{
        {Kind::Confirm, "ConfirmDialog"},
        {Kind::OverwriteFiles, "OverwriteFilesDialog"},
        {Kind::TextInput, "TextInputDialog"},
        {Kind::Pin, "PinDialog"},
        {Kind::SingleAction, "SingleActionSheet"},
        {Kind::UploadSummary, "UploadSummarySheet"},
        {Kind::SaveTo, "SaveToSheet"},
        {Kind::EditPairedDevice, "EditPairedDeviceDialog"},
        {Kind::AddDevice, "AddDeviceDialog"},
        {Kind::AddByAddress, "AddByAddressDialog"},
        {Kind::PairingRequest, "PairingRequestPage"},
        {Kind::HelpPage, "HelpPage"},
        {Kind::NetworkSettings, "NetworkSettingsDialog"},
        {Kind::Language, "LanguageDialog"},
        {Kind::AboutPage, "AboutPage"},
        {Kind::LogPage, "LogPage"},
        {Kind::SettingsPage, "SettingsPage"},
        {Kind::ThemeMode, "ThemeModeDialog"},
        {Kind::AccentColor, "AccentColorDialog"},
        {Kind::SnackBar, "SnackBar"},
    };
    return views;
}

// A snack bar carries its text in a request class of its own; the plain request is enough to open
// the others. The caller owns the result and keeps it alive while the view is open.
std::unique_ptr<ViewRequest> requestOf(Kind kind) {
    if (kind == Kind::SnackBar) {
        return std::make_unique<SnackBarRequest>(QStringLiteral("Saved"), false, std::nullopt,
                                                 nullptr);
    }
    return std::make_unique<ViewRequest>(kind, nullptr);
}

// A view added without a kind, or a kind the host has no view for, is found here rather than
// as an empty answer at run time.
TEST(DialogHost, opensTheViewOfEachKindAndAViewClosedUnansweredDismissesItsRequest) {
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    const QMetaEnum kinds = QMetaEnum::fromType<Kind>();
    for (int i = 0; i < kinds.keyCount(); ++i) {
        const auto kind = static_cast<Kind>(kinds.value(i));
        SCOPED_TRACE(kinds.key(i));
        ASSERT_TRUE(viewsByKind().contains(kind));
        std::unique_ptr<ViewRequest> request = requestOf(kind);
        w.host()->open(request.get());
        // Clears itself when the view is destroyed, which the last wait of the loop relies on.
        QPointer<QObject> view = request->view();
        ASSERT_NE(view, nullptr);
        // The QML engine builds the class name from the type's name, "_QMLTYPE" and a number that
        // can vary, so only the beginning is compared.
        EXPECT_TRUE(QByteArray(view->metaObject()->className())
                        .startsWith(viewsByKind().value(kind) + "_QMLTYPE"))
            << view->metaObject()->className();
        // Closes the view without giving an answer, so finishing the request is left to the host's
        // side.
        QMetaObject::invokeMethod(view, "close");
        EXPECT_TRUE(DialogWindow::waitFor([&] { return request->finished(); }));
        EXPECT_EQ(request->answer(), std::nullopt);
        EXPECT_TRUE(DialogWindow::waitFor([&] { return view.isNull(); }));
    }
}

}  // namespace
}  // namespace quendrel
