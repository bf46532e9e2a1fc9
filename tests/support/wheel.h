#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QQuickWindow>
#include <QWheelEvent>

#include "support/event_loop.h"

namespace quendrel::testing {

// Scrolls at `at` in the window as a person does: a mouse wheel by notches (negative is
// down, towards the end), or a touchpad by a pixel distance in one gesture.
inline void wheelNotches(QQuickWindow* window, QPoint at, int notches) {
    const QPoint global = window->mapToGlobal(at);
    const int step = notches < 0 ? -120 : 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, global, QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized);
        QCoreApplication::sendEvent(window, &event);
        spin(5);
    }
}

inline void touchpadScroll(QQuickWindow* window, QPoint at, int pixels) {
    const QPoint global = window->mapToGlobal(at);
    auto send = [&](Qt::ScrollPhase phase, int dy) {
        QWheelEvent event(at, global, QPoint(0, dy), QPoint(0, dy * 4), Qt::NoButton,
                          Qt::NoModifier, phase, false, Qt::MouseEventNotSynthesized);
        QCoreApplication::sendEvent(window, &event);
        spin(5);
    };
    send(Qt::ScrollBegin, 0);
    const int step = pixels < 0 ? -20 : 20;
    for (int done = 0; std::abs(done) < std::abs(pixels); done += step)
        send(Qt::ScrollUpdate, step);
    send(Qt::ScrollEnd, 0);
}

}  // namespace quendrel::testing
