import QtQml

// Components made from their files when first asked for, each once and then kept: a view that
// waits for a person's action costs the window's first frame nothing.
QtObject {
    id: cache

    // What the messages name the asker by.
    property string owner
    property var made: ({})

    // The component of the file at `address` (give it through Qt.resolvedUrl in the asker's file),
    // or null when it cannot be made.
    function component(address: url): Component {
        const key = String(address)
        const known = made[key]
        if (known)
            return known
        // The files are compiled into the program: the component is ready when made.
        const fresh = Qt.createComponent(address, Component.PreferSynchronous, cache)
        if (fresh.status !== Component.Ready) {
            console.warn(owner + ": the view", key, "cannot be made:", fresh.errorString())
            return null
        }
        made[key] = fresh
        return fresh
    }
}
