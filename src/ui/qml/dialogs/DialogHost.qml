import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The window's navigator for dialogs, sheets and snack bars. The C++ dialog service opens every
// view through openDialog() and showSnackBar(); the views are drawn on the window's overlay,
// so where this item sits in the window does not matter. Bind `theme` to the app's colour
// scheme; without one the Material defaults below are used.
Item {
    id: host

    objectName: "dialogHost"

    property QtObject theme: null
    readonly property bool dark: theme ? theme.dark : Material.theme === Material.Dark
    readonly property color errorColor: theme ? theme.error : (dark ? "#f2b8b5" : "#b3261e")
    readonly property color onErrorColor: theme ? theme.onError : (dark ? "#601410" : "#ffffff")
    readonly property color errorContainerColor: theme ? theme.errorContainer
                                                       : (dark ? "#8c1d18" : "#f9dedc")
    readonly property color onErrorContainerColor: theme ? theme.onErrorContainer
                                                         : (dark ? "#f9dedc" : "#410e0b")
    readonly property color raisedSurfaceColor: theme ? theme.surfaceVariant
                                                      : Material.dialogColor
    readonly property color onSurfaceColor: theme ? theme.onSurface : Material.foreground
    readonly property color inverseSurfaceColor: theme ? theme.inverseSurface
                                                       : (dark ? "#e6e1e5" : "#313033")
    readonly property color inverseOnSurfaceColor: theme ? theme.inverseOnSurface
                                                         : (dark ? "#313033" : "#f4eff4")
    readonly property color inversePrimaryColor: dark ? Qt.darker(Material.accent, 1.4)
                                                      : Qt.lighter(Material.accent, 1.6)
    readonly property string iconFontFamily: iconFont.status === FontLoader.Ready
                                             ? iconFont.name : "Material Icons"

    // The view opened last and the snack bar on screen, for tests and screenshots.
    property QtObject lastView: null
    property QtObject currentSnackBar: null

    readonly property var views: ({
            "confirm": confirmView,
            "overwriteFiles": overwriteView,
            "textInput": textInputView,
            "pin": pinView,
            "singleAction": singleActionView,
            "uploadSummary": uploadSummaryView
        })

    // Views open now; closing them all (files were dropped) dismisses each.
    property var openViews: []

    function closeAll() {
        const views = openViews
        openViews = []
        for (const view of views) {
            if (view)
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
                                             "host": host,
                                             "request": request,
                                             "destroyOnClose": true,
                                             "parent": Overlay.overlay
                                         })
        const view = component.createObject(host, properties)
        if (!view)
            return null
        lastView = view
        openViews = openViews.filter(v => v).concat([view])
        view.open()
        return view
    }

    function showSnackBar(params, request) {
        // A new toast takes the place of the one shown, at once and without its animation.
        if (currentSnackBar)
            currentSnackBar.destroy()
        const properties = Object.assign({}, params, {
                                             "host": host,
                                             "request": request,
                                             "destroyOnClose": true,
                                             "parent": Overlay.overlay
                                         })
        const bar = snackBarView.createObject(host, properties)
        currentSnackBar = bar
        if (bar)
            bar.open()
        return bar
    }

    FontLoader {
        id: iconFont
        source: "file:///usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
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
        id: snackBarView
        SnackBar {}
    }
}
