#pragma once

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>

#include "ui/theme/color_math.h"
#include "ui/theme/contrast.h"

namespace quendrel::testing {

// What a window's popup layer shows, read from the items as drawn, whatever made them.

// The layer every popup and its modal dim are drawn on, or null before any popup opened.
inline QQuickItem* overlayOf(const QQuickWindow* window) {
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("QQuickOverlay")) {
            return child;
        }
    }
    return nullptr;
}

inline bool isPopupItem(const QQuickItem* item) {
    return QLatin1String(item->metaObject()->className()) == QLatin1String("QQuickPopupItem");
}

// The popups on screen, topmost last.
inline QList<QQuickItem*> shownPopups(const QQuickWindow* window) {
    QList<QQuickItem*> shown;
    QQuickItem* overlay = overlayOf(window);
    for (QQuickItem* child : overlay ? overlay->childItems() : QList<QQuickItem*>()) {
        if (isPopupItem(child) && child->isVisible()) shown << child;
    }
    return shown;
}

// The dim behind a modal popup once it is fully shown, or null.
inline QQuickItem* shownDim(const QQuickWindow* window) {
    QQuickItem* overlay = overlayOf(window);
    for (QQuickItem* child : overlay ? overlay->childItems() : QList<QQuickItem*>()) {
        if (!isPopupItem(child) && child->isVisible() && child->opacity() > 0.99) return child;
    }
    return nullptr;
}

// `top`, whose alpha is further scaled by `opacity`, laid over the opaque `bottom`.
inline QColor over(const QColor& top, qreal opacity, const QColor& bottom) {
    const qreal a = top.alphaF() * opacity;
    auto mix = [a](qreal t, qreal b) { return float(t * a + b * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

// L*, 0 (black) to 100 (white).
inline double toneOf(const QColor& color) {
    return lstarFromArgb(color.rgba());
}

// The WCAG contrast ratio, 1 to 21.
inline double contrastOf(const QColor& a, const QColor& b) {
    return contrastRatioOfTones(toneOf(a), toneOf(b));
}

}  // namespace quendrel::testing
