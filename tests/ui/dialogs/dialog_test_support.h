#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include "core/util/blocking_wait.h"
#include "dialog_window.h"

namespace quendrel {

// The ways a person closes a dialog or sheet.
enum class Gesture { button, escape, pressOutside };

inline QObject* child(QObject* view, const char* name) {
    return view ? view->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
}

inline void click(QObject* button) {
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "clicked");
}

inline void perform(DialogWindow& w, QObject* view, Gesture gesture, const char* button) {
    switch (gesture) {
        case Gesture::button:
            click(child(view, button));
            break;
        case Gesture::escape:
            QTest::keyClick(w.window(), Qt::Key_Escape);
            break;
        case Gesture::pressOutside:
            // Top-left corner: outside every dialog, and above every sheet.
            QTest::mouseClick(w.window(), Qt::LeftButton, {}, QPoint(4, 4));
            break;
    }
}

inline QQuickItem* itemOf(QObject* view, const char* name) {
    return qobject_cast<QQuickItem*>(child(view, name));
}

// A real press and release of the left button at the middle of the item.
inline void pressItem(QWindow* window, QObject* item) {
    auto* quickItem = qobject_cast<QQuickItem*>(item);
    ASSERT_NE(quickItem, nullptr);
    const QPointF middle =
        quickItem->mapToScene(QPointF(quickItem->width() / 2, quickItem->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, middle.toPoint());
}

// Waits until the view is hidden or gone (views opened by the host destroy themselves).
inline bool waitClosed(QObject* view) {
    const QPointer<QObject> watched(view);
    return DialogWindow::waitFor(
        [&] { return !watched || !watched->property("visible").toBool(); });
}

// QTest types into widgets only; this sends the keys to the window's focused item.
inline void typeText(QWindow* window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The task's result, once it is there; a test fails instead of hanging when it never comes.
template <class T>
T resultOf(QCoro::Task<T>&& task, int timeoutMs = 10000) {
    if (!DialogWindow::waitFor([&] { return task.isReady(); }, timeoutMs)) {
        ADD_FAILURE() << "the dialog never answered";
        return T{};
    }
    return blockingWait(std::move(task));
}

inline QString textOf(QObject* view, const char* name) {
    QObject* item = child(view, name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

}  // namespace quendrel
