#pragma once

#include <functional>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

namespace quendrel {

// What the QML root needs of the program itself: the icon font and quitting.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    Q_PROPERTY(bool isLinux READ isLinux CONSTANT)

public:
    explicit AppShell(std::function<void()> quit, QObject* parent = nullptr);
    // The instance provided for `engine` (EngineSingleton).
    static AppShell* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString iconFontFamily() const { return m_iconFontFamily; }
    bool isLinux() const;

    Q_INVOKABLE void quit();
    // "qrc:/assets/img/app_icon-…png" for a 256 box at that pixel ratio.
    Q_INVOKABLE QString appIconSource(double devicePixelRatio) const;
    // The same file through the image cache, where opening the about page puts it first.
    Q_INVOKABLE QString cachedAppIconSource(double devicePixelRatio) const;

    // Loads the Material icon font (Debian's package installs it); gives
    // its family, or an empty text when it is missing.
    static QString loadIconFont();

private:
    std::function<void()> m_quit;
    QString m_iconFontFamily;
};

}  // namespace quendrel
