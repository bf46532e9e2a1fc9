#pragma once

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>

namespace quendrel::testing {

// Before the application is made: offscreen unless a platform is named, where there is no
// OpenGL and the software renderer draws everything but the Material shadows (under X, as
// xvfb-run gives, the real renderer is used); in the app's Material style.
inline void prepareScreenshots() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

// Once the application is there: the folder the pictures go to (the first argument, made when
// missing; the current folder without one). Under X the pointer starts in the middle of the
// screen, where it would hover a button, so it is moved to a corner.
inline QDir screenshotFolder(int argc, char** argv) {
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(out.path());
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    return out;
}

// Saves what the window shows at `path` and prints the path; says on stderr when it cannot.
inline bool saveWindowPicture(QQuickWindow* window, const QString& path) {
    const QImage image = window ? window->grabWindow() : QImage();
    if (image.isNull() || !image.save(path)) {
        QTextStream(stderr) << "could not save " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

}  // namespace quendrel::testing
