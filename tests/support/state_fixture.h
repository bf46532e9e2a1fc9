#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/platform/gallery.h"
#include "core/platform/image_cache.h"
#include "core/state/nearby_devices_notifier.h"
#include "core/state/send_notifier.h"
#include "core/state/server_notifier.h"
#include "core/state/settings_notifier.h"
#include "core/state/state_container.h"
#include "core/state/transfer_hooks.h"
#include "support/base_overrides.h"
#include "support/event_loop.h"
#include "support/gate.h"
#include "support/store_fixture.h"

namespace quendrel::testing {

struct CountingImageCache : ImageCache {
    int clears = 0;
    QList<QString> precached;
    void clear() override { ++clears; }
    QCoro::Task<> precache(QString path) override {
        precached << path;
        co_return;
    }
};

struct FakeTransfer : TransferHooks {
    QList<QString> ips;
    int reads = 0;
    int deviceAnnouncements = 0;
    std::optional<QList<QString>> readLocalIps() override {
        ++reads;
        return ips;
    }
    QCoro::Task<> refreshAndAnnounce() override {
        ++deviceAnnouncements;
        co_return;
    }
    // Each scan's skip flag, in order; `onScan` sees the state at the moment a scan starts.
    QList<bool> scans;
    std::function<void()> onScan;
    QCoro::Task<> scanNetwork(bool skipSubnetScan) override {
        scans << skipSubnetScan;
        if (onScan) onScan();
        co_return;
    }
    // Each address asked, and the one answer every lookup gets (after `slowInfo`, when set).
    QList<std::pair<QString, int>> infoRequests;
    std::optional<Device> infoAnswer;
    Gate* slowInfo = nullptr;
    QCoro::Task<std::optional<Device>> requestDeviceInfo(QString ip, int port) override {
        infoRequests.append({ip, port});
        if (slowInfo) co_await *slowInfo;
        std::optional<Device> answer = infoAnswer;
        co_return answer;
    }
};

// Send sessions that send nothing: each start and pairing request is only recorded.
struct FakeSendSessions : SendNotifier {
    using SendNotifier::SendNotifier;
    QList<Device> sentTo;
    std::optional<FavoriteDevice> lastFavorite;
    QCoro::Task<> startSendSession(std::optional<FavoriteDevice> favorite, QList<CrossFile>,
                                   Device target) override {
        lastFavorite = favorite;
        sentTo << target;
        co_return;
    }
    // Each pairing request with its askFirst.
    QList<std::pair<Device, bool>> pairRequests;
    QCoro::Task<> sendPairRequest(Device device, bool askFirst) override {
        pairRequests.append({device, askFirst});
        co_return;
    }
};

// A registry that finds nothing; its exit announcements are counted.
struct FakeNearbyDevices : NearbyDevicesNotifier {
    using NearbyDevicesNotifier::NearbyDevicesNotifier;
    int exitAnnouncements = 0;
    // When set, the announcement waits for the test to open the gate: it is counted at once.
    Gate* slowExit = nullptr;
    bool exitFails = false;
    QCoro::Task<> announceExit() override {
        ++exitAnnouncements;
        if (slowExit) co_await *slowExit;
        if (exitFails) throw std::runtime_error("no route to the network");
    }
};

// A server that binds nothing: a start only counts and sets the state.
struct FakeServer : ServerNotifier {
    using ServerNotifier::ServerNotifier;
    int starts = 0;
    QCoro::Task<std::optional<ServerState>> startServer(QString alias, int port) override {
        if (value()) co_return std::nullopt;
        ++starts;
        co_return setState([&](const auto&) { return ServerState{.alias = alias, .port = port}; });
    }
};

// A container over a throwaway store, with fakes that count what they are asked.
struct ContainerFixture {
    explicit ContainerFixture(Gallery* galleryInUse = nullptr) : gallery(galleryInUse) {}

    StoreFixture store;
    std::unique_ptr<PersistenceService> persistence = store.open();
    CountingImageCache imageCache;
    FakeTransfer transfer;
    // Owned by the container, made when first read.
    FakeServer* server = nullptr;
    FakeSendSessions* sendSessions = nullptr;
    FakeNearbyDevices* nearby = nullptr;
    Gallery* gallery = nullptr;  // the container's own unless one is given
    std::unique_ptr<StateContainer> container = make();

    // The container's fakes, made here when nothing read them before.
    FakeSendSessions& sessions() {
        container->sendSessionsProvider();
        return *sendSessions;
    }
    FakeNearbyDevices& nearbyDevices() {
        container->nearbyDevicesProvider();
        return *nearby;
    }

    std::unique_ptr<StateContainer> make(int refreshMs = 5000) {
        ContainerOverrides o = baseOverrides(*persistence, QStringLiteral("Workstation"));
        o.transfer = &transfer;
        o.imageCache = &imageCache;
        o.gallery = gallery;
        o.networkRefreshMs = refreshMs;
        o.makeServer = [this](StateContainer& c) {
            auto made = std::make_unique<FakeServer>(c.settingsProvider(), c.progressProvider());
            server = made.get();
            return made;
        };
        o.makeSendSessions = [this](StateContainer& c) {
            auto made = std::make_unique<FakeSendSessions>(c.progressProvider());
            sendSessions = made.get();
            return made;
        };
        o.makeNearbyDevices = [this](StateContainer& c) {
            auto made = std::make_unique<FakeNearbyDevices>(c.logsProvider());
            nearby = made.get();
            return made;
        };
        return std::make_unique<StateContainer>(o);
    }
};

}  // namespace quendrel::testing
