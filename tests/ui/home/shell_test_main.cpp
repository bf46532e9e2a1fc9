#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Screens need a GUI application; tests run it offscreen.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
