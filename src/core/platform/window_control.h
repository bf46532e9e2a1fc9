#pragma once

namespace quendrel {

// The main window as the network layer sees it: a pairing request or a
// finished upload brings it to the front. The interface implements it; the
// stand-in below has no window.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    virtual bool isMinimized() const { return false; }
    virtual bool isVisible() const { return false; }
    virtual bool isFocused() const { return false; }
    // Shows, restores and focuses the window.
    virtual void showWindow() {}
};

// Brings the window to the front unless it is already visible, not
// minimised and focused.
inline void bringWindowToFront(WindowControl& window) {
    if (window.isMinimized() || !window.isVisible() || !window.isFocused()) window.showWindow();
}

}  // namespace quendrel
