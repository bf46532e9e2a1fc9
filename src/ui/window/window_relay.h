#pragma once

#include "core/platform/window_control.h"

namespace quendrel {

// Lets the holders reach the window before it exists: start-up makes the
// state container first and the window controller later.
class WindowRelay : public WindowControl {
public:
    void attach(WindowControl* target) { m_target = target; }

    bool isMinimized() const override { return m_target && m_target->isMinimized(); }
    bool isVisible() const override { return m_target && m_target->isVisible(); }
    bool isFocused() const override { return m_target && m_target->isFocused(); }
    void showWindow() override {
        if (m_target) m_target->showWindow();
    }

private:
    WindowControl* m_target = nullptr;
};

}  // namespace quendrel
