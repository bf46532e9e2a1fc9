#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/state/nearby_devices_notifier.h"
#include "core/state/state_container.h"
#include "support/state_fixture.h"
#include "ui/settings/settings_page_hooks.h"

namespace quendrel::testing {

// A server that can be told to fail its next start, as on a port in use.
struct SettingsServer : FakeServer {
    using FakeServer::FakeServer;
    int stops = 0;
    // When set, stopping waits for the test to open it.
    Gate* slowStop = nullptr;
    std::optional<QString> failNextStart;
    // Stands for the real server, which trims the name and replaces an unusable port.
    bool normalise = false;

    QCoro::Task<> stopServer() override {
        ++stops;
        if (slowStop) co_await *slowStop;
        setState([](const auto&) { return std::optional<ServerState>{}; });
    }
    QCoro::Task<std::optional<ServerState>> startServer(QString alias, int port) override {
        if (failNextStart) {
            const QString reason = *failNextStart;
            failNextStart.reset();
            throw std::runtime_error(reason.toStdString());
        }
        if (normalise) {
            alias = alias.trimmed();
            if (port < 0 || port > 65535) port = 49284;
        }
        auto starting = FakeServer::startServer(alias, port);
        co_return co_await std::move(starting);
    }
};

struct CountingNearby : NearbyDevicesNotifier {
    using NearbyDevicesNotifier::NearbyDevicesNotifier;
    int discoveryRestarts = 0;
    QCoro::Task<bool> restartDiscovery() override {
        ++discoveryRestarts;
        co_return true;
    }
};

// A container over a throwaway store with a server and discovery that count what they are
// asked; the settings page's state is made on it.
struct SettingsFixture {
    StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    CountingImageCache imageCache;
    FakeTransfer transfer;
    SettingsServer* server = nullptr;
    CountingNearby* nearby = nullptr;
    std::unique_ptr<StateContainer> container = make();

    std::unique_ptr<StateContainer> make() {
        ContainerOverrides o = baseOverrides(*persistence, QStringLiteral("Workstation"));
        o.transfer = &transfer;
        o.imageCache = &imageCache;
        o.makeServer = [this](StateContainer& c) {
            auto made =
                std::make_unique<SettingsServer>(c.settingsProvider(), c.progressProvider());
            server = made.get();
            return made;
        };
        o.makeNearbyDevices = [this](StateContainer& c) {
            auto made = std::make_unique<CountingNearby>(c.logsProvider());
            nearby = made.get();
            return made;
        };
        auto made = std::make_unique<StateContainer>(o);
        made->serverProvider();
        made->nearbyDevicesProvider();
        return made;
    }

    SettingsNotifier& settings() { return container->settingsProvider(); }
    const SettingsState& value() { return container->settingsProvider().value(); }

    // Starts the server as the app's start-up does.
    void startServer() { blockingWait(container->serverProvider().startServerFromSettings()); }
};

}  // namespace quendrel::testing
