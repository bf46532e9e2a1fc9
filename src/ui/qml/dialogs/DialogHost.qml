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
    property SnackBar currentSnackBar: null
    // What the toast on screen takes of the window's height above the bottom inset.
    readonly property real snackBarHeight: currentSnackBar && currentSnackBar.visible
                                           ? currentSnackBar.height : 0

    // Views open now; closing them all (files were dropped) dismisses each.
    property var openViews: []

    function viewOf(kind: int): Component {
        switch (kind) {
        case ViewRequest.Confirm:
            return confirmView
        case ViewRequest.OverwriteFiles:
            return overwriteView
        case ViewRequest.TextInput:
            return textInputView
        case ViewRequest.Pin:
            return pinView
        case ViewRequest.SingleAction:
            return singleActionView
        case ViewRequest.UploadSummary:
            return uploadSummaryView
        case ViewRequest.SaveTo:
            return saveToView
        case ViewRequest.EditPairedDevice:
            return editPairedDeviceView
        case ViewRequest.AddDevice:
            return addDeviceView
        case ViewRequest.AddByAddress:
            return addByAddressView
        case ViewRequest.PairingRequest:
            return pairingRequestView
        case ViewRequest.HelpPage:
            return helpPageView
        case ViewRequest.NetworkSettings:
            return networkSettingsView
        case ViewRequest.Language:
            return languageView
        case ViewRequest.AboutPage:
            return aboutPageView
        case ViewRequest.LogPage:
            return logPageView
        case ViewRequest.SettingsPage:
            return settingsPageView
        case ViewRequest.ThemeMode:
            return themeModeView
        case ViewRequest.AccentColor:
            return accentColorView
        }
        return null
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
        const bar = snackBarView.createObject(host, {
                                                  "request": request,
                                                  "destroyOnClose": true,
                                                  "bottomClearance": Qt.binding(() => host.bottomInset),
                                                  "parent": Overlay.overlay
                                              }) as SnackBar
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

    Component {
        id: confirmView
        ConfirmDialog {}
    }
    Component {
        id: overwriteView
        OverwriteFilesDialog {}
    }
    Component {
        id: textInputView
        TextInputDialog {}
    }
    Component {
        id: pinView
        PinDialog {}
    }
    Component {
        id: singleActionView
        SingleActionSheet {}
    }
    Component {
        id: uploadSummaryView
        UploadSummarySheet {}
    }
    Component {
        id: saveToView
        SaveToSheet {}
    }
    Component {
        id: editPairedDeviceView
        EditPairedDeviceDialog {}
    }
    Component {
        id: addDeviceView
        AddDeviceDialog {}
    }
    Component {
        id: addByAddressView
        AddByAddressDialog {}
    }
    Component {
        id: pairingRequestView
        PairingRequestPage {}
    }
    Component {
        id: helpPageView
        HelpPage {}
    }
    Component {
        id: networkSettingsView
        NetworkSettingsDialog {}
    }
    Component {
        id: languageView
        LanguageDialog {}
    }
    Component {
        id: aboutPageView
        AboutPage {}
    }
    Component {
        id: logPageView
        LogPage {}
    }
    Component {
        id: settingsPageView
        SettingsPage {}
    }
    Component {
        id: themeModeView
        ThemeModeDialog {}
    }
    Component {
        id: accentColorView
        AccentColorDialog {}
    }
    Component {
        id: snackBarView
        SnackBar {}
    }
}
