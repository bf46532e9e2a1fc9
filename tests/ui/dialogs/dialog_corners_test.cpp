// A dialog's frame is drawn on whole pixels: its rounded corners on the left and on the right
// look alike, whatever the window's size and the dialog's height.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QImage>

#include <gtest/gtest.h>

#include "dialog_test_support.h"

namespace quendrel {
namespace {

// The corner of `frame` seen from its own corner inwards, so that corners read alike.
QImage corner(const QImage& shot, const QRect& frame, bool right, bool bottom) {
    const int size = 6;
    QImage out(size, size, QImage::Format_Grayscale8);
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const int x = right ? frame.right() - i : frame.left() + i;
            const int y = bottom ? frame.bottom() - j : frame.top() + j;
            out.setPixel(i, j, qGray(shot.pixel(x, y)));
        }
    }
    return out;
}

int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    }
    return largest;
}

TEST(DialogCorners, TheCornersOfTheFrameLookAlikeLeftAndRight) {
    const QString bodies[] = {QStringLiteral("One line."),
                              QStringLiteral("A body long enough to wrap onto a second line in "
                                             "the dialog, so that its height is another.")};
    for (const QSize size : {QSize(620, 860), QSize(621, 861), QSize(1001, 701)}) {
        for (const QString& body : bodies) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + body.toStdString());
            DialogWindow w(size.width(), size.height());
            ASSERT_TRUE(w.ok());
            auto asking = w.service().confirm(QStringLiteral("Delete?"), body);
            QObject* view = w.openedView();
            ASSERT_NE(view, nullptr);
            testing::spin(400);
            auto* frame = view->property("background").value<QQuickItem*>();
            ASSERT_NE(frame, nullptr);
            const QRectF exact =
                frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
            const QImage shot = w.window()->grabWindow();
            const QRect frameRect = exact.toAlignedRect();
            // Left against right: the shadow falls below the frame, alike on both sides.
            for (const bool bottom : {false, true}) {
                EXPECT_LE(largestDifference(corner(shot, frameRect, false, bottom),
                                            corner(shot, frameRect, true, bottom)),
                          24)
                    << (bottom ? "bottom" : "top") << " at " << exact.x() << "," << exact.y() << " "
                    << exact.width() << "x" << exact.height();
            }
            perform(w, view, Gesture::escape, "");
            waitClosed(view);
        }
    }
}

// Centring gives half pixels when the window and the dialog differ by an odd number of them;
// the frame's layer drawn from there showed a step at two corners. The frame stands on whole
// device pixels whatever the sizes.
TEST(DialogCorners, TheFrameStandsOnWholeDevicePixels) {
    const QString bodies[] = {QStringLiteral("One line."),
                              QStringLiteral("A body long enough to wrap onto a second line in "
                                             "the dialog, so that its height is another.")};
    for (const QSize size :
         {QSize(620, 860), QSize(455, 333), QSize(621, 861), QSize(777, 555), QSize(1001, 701)}) {
        for (const QString& body : bodies) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " +
                         body.toStdString());
            DialogWindow w(size.width(), size.height());
            ASSERT_TRUE(w.ok());
            auto asking = w.service().confirm(QStringLiteral("Delete?"), body);
            QObject* view = w.openedView();
            ASSERT_NE(view, nullptr);
            auto* frame = view->property("background").value<QQuickItem*>();
            ASSERT_NE(frame, nullptr);
            const qreal ratio = w.window()->devicePixelRatio();
            const QPointF at = frame->mapToScene(QPointF(0, 0)) * ratio;
            EXPECT_DOUBLE_EQ(at.x(), std::round(at.x()));
            EXPECT_DOUBLE_EQ(at.y(), std::round(at.y()));
            perform(w, view, Gesture::escape, "");
            waitClosed(view);
        }
    }
}

}  // namespace
}  // namespace quendrel
