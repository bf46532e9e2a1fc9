#pragma once

#include <memory>

#include <QObject>
#include <QStringList>

#include "transfer_network.h"

class QQuickWindow;

namespace quendrel {

class PersistenceService;
class StateContainer;

// The whole program over an opened settings store: the state container with the real network,
// the view models, the engine with the interface, the window, the tray and the lifecycle, wired
// as a start of the program wires them. Its start-up finishes once the first frame is up (at
// once when the window starts hidden); destroying it stops the server first.
class Program : public QObject {
    Q_OBJECT
public:
    Program(PersistenceService& persistence, QStringList arguments,
            TransferNetworkOptions network = {});
    ~Program() override;

    // Loads the interface and shows the window as the arguments say; false when the interface
    // could not be loaded.
    bool load();

    StateContainer& container();
    QQuickWindow* window() const;

private:
    struct Parts;
    void finishStartUp();

    QStringList m_arguments;
    std::unique_ptr<Parts> m_parts;
    QQuickWindow* m_window = nullptr;
    bool m_started = false;
};

}  // namespace quendrel
