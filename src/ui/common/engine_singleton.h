#pragma once

#include <QHash>
#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace quendrel {

// The objects C++ made for one QML engine, handed to QML as that engine's singletons. A
// singleton type's static create() asks here, so each engine (tests build many in one
// process) gets its own instance, and QML never owns it.
template <class T>
class EngineSingleton {
public:
    // Before the engine loads anything that uses T.
    static void provide(QQmlEngine& engine, T& instance) {
        QQmlEngine* key = &engine;
        if (!instances().contains(key)) {
            QObject::connect(key, &QObject::destroyed, [key] { instances().remove(key); });
        }
        instances().insert(key, &instance);
    }

    static T* create(QQmlEngine* engine, QJSEngine*) {
        T* instance = instances().value(engine);
        if (!instance) {
            qWarning("%s: no instance was provided for this QML engine",
                     T::staticMetaObject.className());
            return nullptr;
        }
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
        return instance;
    }

private:
    static QHash<QQmlEngine*, QPointer<T>>& instances() {
        static QHash<QQmlEngine*, QPointer<T>> map;
        return map;
    }
};

}  // namespace quendrel
