#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Qt types, timers and coroutines need a running application object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
