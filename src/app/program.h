#pragma once

#include <memory>

#include <QObject>
#include <QStringList>

#include "net/transfer_network.h"
#include "ui/inbox/received_file_actions.h"

class QQuickWindow;

namespace quendrel {

class AutoStart;
class FirewallService;
class InboxTabViewModel;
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

    // As the tray's quit entry: the other devices are told, then the event loop ends.
    void quit();

    StateContainer& container();
    QQuickWindow* window() const;
    // The Inbox tab's view model, and the platform hooks the program gives it (its share sheet
    // and save-to sheet): a caller that puts other hooks in place starts from these.
    InboxTabViewModel& inbox();
    InboxActionContext inboxHooks();
    // Start with the system and the firewall rules, as this system has them; the settings page
    // hands them on. A caller may put its own start-with-the-system service in place before
    // load(): start-up brings it in line with the setting 3 s after the first scan.
    AutoStart& autoStart();
    void setAutoStart(std::unique_ptr<AutoStart> autoStart);
    FirewallService& firewall();

private:
    struct Parts;
    void finishStartUp();
    void syncAutoStartLater();

    QStringList m_arguments;
    std::unique_ptr<Parts> m_parts;
    QQuickWindow* m_window = nullptr;
    bool m_started = false;
};

}  // namespace quendrel
