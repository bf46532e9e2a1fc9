import QtQuick
import QtQuick.Controls
import Quendrel

// The window's navigator for dialogs, sheets, full pages and snack bars. The C++ dialog service
// hands it requests; it opens the view of each request's kind and reports it on the request.
// The views are drawn on the window's overlay, so where this item sits in the window does not
// matter. Their colours come from the app's theme.
DialogHostItem {
    id: host

    objectName: "dialogHost"

    // The part of the window's bottom edge that snack bars keep clear of (a bottom bar).
    property real bottomInset: 0

    // The view opened last and the snack bar on screen, for tests and screenshots.
    property QtObject lastView: null
    // A SnackBar; named by its base type so that the window's start does not load the view.
    property Popup currentSnackBar: null
    // What the toast on screen takes of the window's height above the bottom inset.
    readonly property real snackBarHeight: currentSnackBar && currentSnackBar.visible
                                           ? currentSnackBar.height : 0

    // Views open now; closing them all (files were dropped) dismisses each.
    property var openViews: []

    // Each kind's view, made from its file when a request of that kind first comes: the window's
    // first frame waits for none of them. Paths are from this file's folder.
    function viewFile(kind: int): string {
        switch (kind) {
        case ViewRequest.Confirm:
            return "ConfirmDialog.qml"
        case ViewRequest.OverwriteFiles:
            return "OverwriteFilesDialog.qml"
        case ViewRequest.TextInput:
            return "TextInputDialog.qml"
        case ViewRequest.Pin:
            return "PinDialog.qml"
        case ViewRequest.SingleAction:
            return "SingleActionSheet.qml"
        case ViewRequest.UploadSummary:
            return "UploadSummarySheet.qml"
        case ViewRequest.SaveTo:
            return "../inbox/SaveToSheet.qml"
        case ViewRequest.EditPairedDevice:
            return "../devices/EditPairedDeviceDialog.qml"
        case ViewRequest.AddDevice:
            return "../devices/AddDeviceDialog.qml"
        case ViewRequest.AddByAddress:
            return "../devices/AddByAddressDialog.qml"
        case ViewRequest.PairingRequest:
            return "../pairing/PairingRequestPage.qml"
        case ViewRequest.HelpPage:
            return "../about/HelpPage.qml"
        case ViewRequest.NetworkSettings:
            return "../settings/NetworkSettingsDialog.qml"
        case ViewRequest.Language:
            return "../settings/LanguageDialog.qml"
        case ViewRequest.AboutPage:
            return "../about/AboutPage.qml"
        case ViewRequest.LogPage:
            return "../log/LogPage.qml"
        case ViewRequest.SettingsPage:
            return "../settings/SettingsPage.qml"
        case ViewRequest.ThemeMode:
            return "../settings/ThemeModeDialog.qml"
        case ViewRequest.AccentColor:
            return "../settings/AccentColorDialog.qml"
        case ViewRequest.SnackBar:
            return "SnackBar.qml"
        }
        return ""
    }

    LazyComponents {
        id: views
        owner: "DialogHost"
    }

    function viewOf(kind: int): Component {
        const file = viewFile(kind)
        return file ? views.component(Qt.resolvedUrl(file)) : null
    }

    // A modal popup of this Qt takes the wheel from every popup stacked above it (the language
    // dialog and the log page over the settings page would not scroll). The view on top blocks
    // whatever lies beneath by itself, so it alone is modal.
    function restack() {
        const views = openViews.filter(v => v && typeof v.close === "function")
        for (let i = 0; i < views.length; ++i)
            views[i].modal = i === views.length - 1
    }

    function openView(request: ViewRequest) {
        const component = viewOf(request.kind)
        if (!component) {
            console.warn("DialogHost: no view for kind", request.kind)
            return
        }
        const view = component.createObject(host, {
                                                "request": request,
                                                "destroyOnClose": true,
                                                "parent": Overlay.overlay
                                            })
        if (!view)
            return
        lastView = view
        openViews = openViews.filter(v => v).concat([view])
        if (view.closed)
            view.closed.connect(() => {
                                    // A view closed while the window is torn down outlives the host.
                                    if (!host)
                                        return
                                    host.openViews = host.openViews.filter(v => v && v !== view)
                                    host.restack()
                                })
        view.open()
        restack()
        request.view = view
    }

    function showSnackBar(request: SnackBarRequest) {
        // A new toast takes the place of the one shown, at once and without its animation.
        if (currentSnackBar)
            currentSnackBar.destroy()
        const component = viewOf(ViewRequest.SnackBar)
        const bar = !component ? null : component.createObject(host, {
                                                  "request": request,
                                                  "destroyOnClose": true,
                                                  "bottomClearance": Qt.binding(() => host.bottomInset),
                                                  "parent": Overlay.overlay
                                              })
        currentSnackBar = bar
        if (!bar)
            return
        bar.open()
        request.view = bar
    }

    onViewRequested: request => {
                         if (request.kind === ViewRequest.SnackBar)
                             host.showSnackBar(request as SnackBarRequest)
                         else
                             host.openView(request)
                     }

    onSnackBarHideRequested: {
        if (currentSnackBar)
            currentSnackBar.destroy()
        currentSnackBar = null
    }

    onCloseAllRequested: {
        const views = openViews
        openViews = []
        for (const view of views) {
            // A view destroyed meanwhile leaves an empty wrapper behind.
            if (view && typeof view.close === "function")
                view.close()
        }
    }
}
