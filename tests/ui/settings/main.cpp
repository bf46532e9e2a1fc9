#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(QuendrelPlugin)

// Screens need a GUI application; they run offscreen on the software renderer, which needs
// neither a display nor a GPU.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
