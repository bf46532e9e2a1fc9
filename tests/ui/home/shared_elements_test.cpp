/*
 * Instantiates the shared QML elements in the harness's engine, then checks the geometry or size
 * of two of them. A component comes from a qrc file or from inline QML text, is created in the
 * engine's root context, and yields null on a QML error, which the assertions report through
 * errorString(). The created objects are declared after the harness, so they are destroyed before
 * the engine they depend on.
 */
#include <QQmlComponent>

#include <gtest/gtest.h>

#include "support/home_harness.h"

namespace quendrel {
namespace {

using testing::HomeHarness;

// Each shared element builds in the app's context without a QML error.
TEST(SharedElements, EveryElementBuilds) {
    HomeHarness h(QSize(620, 860));
    for (const char* name : {"ProgressBar", "AppIcon", "PageBody", "ShimmerBox", "LoadingDialog",
                             "CountBadge", "Icon"}) {
        QQmlComponent component(
            &h.engine,
            QUrl(
                QStringLiteral("qrc:/qt/qml/Quendrel/qml/common/%1.qml").arg(QLatin1String(name))));
        std::unique_ptr<QObject> object(component.create(h.engine.rootContext()));
        EXPECT_TRUE(object) << name << ": " << component.errorString().toStdString();
    }
}

TEST(SharedElements, ProgressFillAndIdleShimmer) {
    HomeHarness h(QSize(620, 860));
    QQmlComponent bar(&h.engine);
    bar.setData("import Quendrel\nProgressBar { width: 200; value: 0.25 }", QUrl("qrc:/test.qml"));
    std::unique_ptr<QObject> object(bar.create(h.engine.rootContext()));
    ASSERT_TRUE(object) << bar.errorString().toStdString();
    auto* fill = object->findChild<QQuickItem*>("progressFill");
    ASSERT_TRUE(fill);
    // The fill takes the value's share of the bar's width: 0.25 of 200 is 50.
    EXPECT_DOUBLE_EQ(fill->width(), 50);

    QQmlComponent shimmer(&h.engine);
    shimmer.setData("import Quendrel\nShimmerBox { width: 100; height: 50 }",
                    QUrl("qrc:/test2.qml"));
    std::unique_ptr<QObject> box(shimmer.create(h.engine.rootContext()));
    ASSERT_TRUE(box) << shimmer.errorString().toStdString();
    // Switched off it builds no band and runs no animation.
    EXPECT_TRUE(box->findChildren<QQuickItem*>().size() <= 2);
}

}  // namespace
}  // namespace quendrel
