import QtQuick
import QtQuick.Controls
import Quendrel

// The window's navigator for dialogs, sheets, full pages and snack bars. The C++ dialog service
// opens every view through openDialog() and showSnackBar(); the views are drawn on the window's
// overlay, so where this item sits in the window does not matter. Their colours come from the app's
// theme.
Item {
    id: host

    objectName: "dialogHost"

    // The part of the window's bottom edge that snack bars keep clear of (a bottom bar).
    property real bottomInset: 0

    // The view opened last and the snack bar on screen, for tests and screenshots.
    property QtObject lastView: null
    property SnackBar currentSnackBar: null

    readonly property var views: ({
            "confirm": confirmView,
            "overwriteFiles": overwriteView,
            "textInput": textInputView,
            "pin": pinView,
            "singleAction": singleActionView,
            "uploadSummary": uploadSummaryView,
            "saveTo": saveToView,
            "editPairedDevice": editPairedDeviceView,
            "addDevice": addDeviceView,
            "addByAddress": addByAddressView,
            "pairingRequest": pairingRequestView,
            "helpPage": helpPageView,
            "networkSettings": networkSettingsView,
            "language": languageView,
            "aboutPage": aboutPageView,
            "logPage": logPageView,
            "settingsPage": settingsPageView,
            "themeMode": themeModeView,
            "accentColor": accentColorView
        })

    // Views open now; closing them all (files were dropped) dismisses each.
    property var openViews: []

    // A modal popup of this Qt takes the wheel from every popup stacked above it (the language
    // dialog and the log page over the settings page would not scroll). The view on top blocks
    // whatever lies beneath by itself, so it alone is modal.
    function restack() {
        const views = openViews.filter(v => v && typeof v.close === "function")
        for (let i = 0; i < views.length; ++i)
            views[i].modal = i === views.length - 1
    }

    function closeAll() {
        const views = openViews
        openViews = []
        for (const view of views) {
            // A view destroyed meanwhile leaves an empty wrapper behind.
            if (view && typeof view.close === "function")
                view.close()
        }
    }

    function openDialog(kind, params, request) {
        const component = views[kind]
        if (!component) {
            console.warn("DialogHost: no view", kind)
            return null
        }
        const properties = Object.assign({}, params, {
                                             "request": request,
                                             "destroyOnClose": true,
                                             "parent": Overlay.overlay
                                         })
        const view = component.createObject(host, properties)
        if (!view)
            return null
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
        return view
    }

    function hideSnackBar() {
        if (currentSnackBar)
            currentSnackBar.destroy()
        currentSnackBar = null
    }

    function showSnackBar(params, request) {
        // A new toast takes the place of the one shown, at once and without its animation.
        if (currentSnackBar)
            currentSnackBar.destroy()
        const properties = Object.assign({}, params, {
                                             "request": request,
                                             "destroyOnClose": true,
                                             "bottomClearance": Qt.binding(() => host.bottomInset),
                                             "parent": Overlay.overlay
                                         })
        const bar = snackBarView.createObject(host, properties)
        currentSnackBar = bar
        if (bar)
            bar.open()
        return bar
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
