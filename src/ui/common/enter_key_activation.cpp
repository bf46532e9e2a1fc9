/*
 * Filters the key events of the window the item sits in and replaces Return or Enter on a focused
 * button with Space. The filter follows the item from window to window.
 */
#include "ui/common/enter_key_activation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace quendrel {

namespace {

bool isActivationKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

EnterKeyActivation::EnterKeyActivation(QQuickItem* parent) : QQuickItem(parent) {}

void EnterKeyActivation::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        // Without this, the former window would keep sending its events here after the item moved.
        if (m_window) m_window->removeEventFilter(this);
        m_window = value.window;
        if (m_window) m_window->installEventFilter(this);
    }
    QQuickItem::itemChange(change, value);
}

bool EnterKeyActivation::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // The numeric pad's Enter carries KeypadModifier, so that one is ignored; with Ctrl, Shift or
    // Alt the key passes through unchanged.
    const Qt::KeyboardModifiers others =
        key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (!isActivationKey(key->key()) || others.toInt() != 0) return false;
    QQuickItem* focused = m_window->activeFocusItem();
    if (!focused || !focused->inherits("QQuickAbstractButton") || !focused->isEnabled()) {
        return false;
    }
    // Held down, the key presses once, as Space does.
    if (key->isAutoRepeat()) return true;
    // Keeps the event's type, so the button gets both a press and a release, which together make a
    // click.
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // This passes through the same filter again, but Space is not an activation key, so it goes on
    // to the button.
    QCoreApplication::sendEvent(m_window, &space);
    return true;
}

}  // namespace quendrel
