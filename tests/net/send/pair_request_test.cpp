/*
 * Pairs two whole nodes over loopback and checks what each side stores, logs and shows. A test
 * queues the sender's answer to its sheet, starts the request without waiting for it, answers on
 * the receiver's side through answerPairing, and only then waits for the request to end. That
 * order matters, since the request stays open until the receiver has answered. The cases cover
 * approval, refusal, a dismissed sheet, a second request while one waits, an earlier record of the
 * same device, and a device looked up by address.
 */
#include <QTcpServer>

#include <gtest/gtest.h>

#include "core/state/server_notifier.h"
#include "core/state/transfer_hooks.h"
#include "i18n/locale_settings.h"
#include "net/send/send_fixture.h"
#include "support/gate.h"

namespace quendrel {
namespace {

using quendrel::FakeDialogService;
using testing::Gate;
using testing::readFile;
using testing::SendFixture;
using testing::texts;
using testing::waitUntil;
using Kind = FakeDialogService::Kind;

// The receiver's person answers the pairing page: an approval stores the
// candidate first, as the page's button does.
void answerPairing(SendFixture& fx, bool approve) {
    // The request crosses the network, so the page may not be open yet when this is called. The
    // count must be exactly one, which fits one pairing request per fixture.
    ASSERT_TRUE(waitUntil([&] { return fx.receiverDialogs.count(Kind::pairingRequest) == 1; }));
    const FavoriteDevice candidate = *fx.receiverDialogs.callsOf(Kind::pairingRequest)[0].candidate;
    if (approve) {
        // Waited for, so the receiver has its record of the sender before the approval goes out
        // and the sender can act on it.
        blockingWait(
            fx.receiver.container->favoritesProvider().dispatch(AddFavoriteAction{candidate}));
    }
    fx.receiver.container->serverProvider().value()->pairResponseHandler->send(approve);
}

TEST(PairRequest, ATapOnAnUnpairedDevicePairsAndThenTheFilesGo) {
    SendFixture fx;
    Gate page;
    // Keeps the fake page's own answer back until the gate opens, so that the answer the sender
    // gets is the one answerPairing sends.
    fx.receiverDialogs.holdAnswersAt(&page);
    fx.senderDialogs.answerSingleAction(false);  // its one button
    // No paired record is passed, which is what turns this tap into a pairing request. The task is
    // kept and not awaited here, because it can't end before the receiver answers.
    auto tapped = fx.tap({fx.fileOnDisk("a.txt", "first")}, std::nullopt);
    answerPairing(fx, true);
    blockingWait(std::move(tapped));
    page.open();

    const auto sheets = fx.senderDialogs.callsOf(Kind::singleActionSheet);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].title, texts().pairing().pairWithQuestion("Receiver"));
    EXPECT_EQ(sheets[0].buttonLabel, texts().pairing().sendPairingRequest());
    const QList<FavoriteDevice> paired = fx.sender.container->favoritesProvider().value();
    ASSERT_EQ(paired.size(), 1);
    const FavoriteDevice onReceiver = fx.receiver.container->favoritesProvider().value().at(0);
    // Each side stores the other's id for it as its pair id.
    EXPECT_EQ(paired[0].pairId, onReceiver.id);
    // Together with the check above this shows the ids crossed: what one side calls `id` is the
    // other side's `pairId`.
    EXPECT_EQ(onReceiver.pairId, paired[0].id);
    EXPECT_EQ(paired[0].fingerprint, fx.receiver.fingerprint());
    EXPECT_EQ(paired[0].alias, "Receiver");
    const auto toasts = fx.senderToasts();
    // The order counts: first that the request was sent, then that the devices are paired.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].title, texts().pairing().pairingRequestSentTo("Receiver"));
    EXPECT_EQ(toasts[1].title, texts().pairing().pairedWith("Receiver"));
    EXPECT_TRUE(fx.sender.logs().contains("[TCP] Pairing response from Receiver: 200"));
    // Pairing sends nothing by itself.
    EXPECT_TRUE(fx.inboxNames().isEmpty());

    // The next tap is a send session.
    blockingWait(fx.tap({fx.fileOnDisk("b.txt", "second"), fx.fileOnDisk("c.txt", "third"),
                         fx.fileOnDisk("d.txt", "fourth")},
                        paired[0]));
    // The new record alone is enough to send with; no further pairing step comes between.
    EXPECT_EQ(fx.inboxNames(), (QStringList{"b.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(readFile(fx.inbox + "/d.txt"), "fourth");
}

TEST(PairRequest, EachEndIsToldAsItCame) {
    enum class End { declined, sheetDismissed, waitingAlready };
    struct Case {
        const char* name;
        End end;
        std::optional<QString> toast;
        bool isError;
    };
    for (const Case& c : {Case{"declined", End::declined,
                               texts().peerNotices().peerPairingDeclined("Receiver"), true},
                          Case{"sheet dismissed", End::sheetDismissed, std::nullopt, false},
                          Case{"asked twice", End::waitingAlready,
                               texts().pairing().waitingForPairingApproval("Receiver"), false}}) {
        SCOPED_TRACE(c.name);
        SendFixture fx;
        Gate page;
        fx.receiverDialogs.holdAnswersAt(&page);
        // Without a queued answer the sheet counts as dismissed, which is how that case is made.
        if (c.end != End::sheetDismissed) fx.senderDialogs.answerSingleAction(false);
        switch (c.end) {
            case End::declined: {
                auto tapped = fx.tap({}, std::nullopt);
                answerPairing(fx, false);
                blockingWait(std::move(tapped));
                break;
            }
            case End::sheetDismissed:
                blockingWait(fx.tap({}, std::nullopt));
                break;
            case End::waitingAlready: {
                auto first = fx.tap({}, std::nullopt);
                // The second tap must come while the first request is still open, so wait until
                // the receiver shows its page.
                ASSERT_TRUE(
                    waitUntil([&] { return fx.receiverDialogs.count(Kind::pairingRequest) == 1; }));
                // The first tap has used up the answer queued above, and the second shows a sheet
                // of its own.
                fx.senderDialogs.answerSingleAction(false);
                blockingWait(fx.tap({}, std::nullopt));
                const auto toasts = fx.senderToasts();
                ASSERT_FALSE(toasts.empty());
                // The last toast is the one looked at, since the first tap has already put up its
                // own.
                EXPECT_EQ(toasts.back().title, *c.toast);
                EXPECT_EQ(toasts.back().kind, Kind::infoSnackBar);
                // The first request is still waiting for its answer; it is declined here so that
                // its task can end before the fixture goes.
                answerPairing(fx, false);
                blockingWait(std::move(first));
                break;
            }
        }
        page.open();

        EXPECT_TRUE(fx.sender.container->favoritesProvider().value().isEmpty());
        // A dismissed sheet must stop the request before anything is sent; in the other two cases
        // the receiver has logged it.
        EXPECT_EQ(fx.receiverGot("PAIR"), c.end != End::sheetDismissed);
        const auto toasts = fx.senderToasts();
        if (c.end == End::sheetDismissed) {
            EXPECT_TRUE(toasts.empty());
        } else if (c.end == End::declined) {
            ASSERT_EQ(toasts.size(), 2u);
            EXPECT_EQ(toasts[1].title, *c.toast);
            EXPECT_EQ(toasts[1].kind, Kind::errorSnackBar);
            EXPECT_TRUE(fx.sender.logs().contains(
                "[TCP] Error while pairing with Receiver: [403] Pairing request declined"));
        }
    }
}

TEST(PairRequest, APairedBeforeDeviceKeepsItsNamesAndPermissions) {
    SendFixture fx;
    FavoriteDevice before = fx.receiverAsPaired();
    // Without a pair id the record is of a known device that is no longer paired. It keeps the
    // receiver's fingerprint, the one thing that still ties it to the device.
    before.pairId.reset();
    before.alias = "Old name";
    before.editedAlias = "My desk";
    before.allowOverwrite = false;
    before.hideDevice = true;
    // A stale port, so the check at the end can tell that pairing took over the current one.
    before.port = 1;
    blockingWait(fx.sender.container->favoritesProvider().dispatch(AddFavoriteAction{before}));
    Gate page;
    fx.receiverDialogs.holdAnswersAt(&page);
    // Not asking first: as from the list of the add-device dialog.
    auto asked = fx.sessions().sendPairRequest(fx.receiverDevice(), false);
    answerPairing(fx, true);
    blockingWait(std::move(asked));
    page.open();

    EXPECT_EQ(fx.senderDialogs.count(Kind::singleActionSheet), 0);
    const QList<FavoriteDevice> paired = fx.sender.container->favoritesProvider().value();
    ASSERT_EQ(paired.size(), 1);
    // One record with a new id: the old one was replaced, not kept beside the new. What the person
    // chose is carried over, while id, pair id and port are fresh.
    EXPECT_NE(paired[0].id, before.id);
    EXPECT_TRUE(paired[0].pairId);
    EXPECT_EQ(paired[0].alias, "Old name");
    EXPECT_EQ(paired[0].editedAlias, "My desk");
    EXPECT_FALSE(paired[0].allowOverwrite);
    EXPECT_TRUE(paired[0].hideDevice);
    EXPECT_EQ(paired[0].port, fx.receiver.port());
    // The name the person gave goes before the alias in what is shown.
    EXPECT_EQ(fx.senderToasts().back().title, texts().pairing().pairedWith("My desk"));
}

// The address dialog's way: the device is looked up through the hooks, then asked through the
// send sessions.
TEST(PairRequest, ADeviceTypedByAddressIsFoundThenAskedThroughTheHooks) {
    for (const bool askFirst : {false, true}) {
        SCOPED_TRACE(askFirst ? "asking first" : "not asking first");
        SendFixture fx;
        TransferHooks& hooks = fx.sender.network();
        QTcpServer closed;
        // Listens on a port the system picks, but nothing here ever answers on it, so the lookup
        // must end with no device.
        closed.listen(QHostAddress::LocalHost, 0);
        EXPECT_FALSE(blockingWait(hooks.requestDeviceInfo("127.0.0.1", closed.serverPort())));

        const std::optional<Device> found =
            blockingWait(hooks.requestDeviceInfo("127.0.0.1", fx.receiver.port()));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->alias, "Receiver");
        EXPECT_EQ(found->fingerprint, fx.receiver.fingerprint());
        // Asked with the announce flag: the receiver logs it as an announcement to answer.
        EXPECT_TRUE(fx.receiver.logs().contains("[TCP] Received /INFO from 127.0.0.1"));

        Gate page;
        fx.receiverDialogs.holdAnswersAt(&page);
        if (askFirst) fx.senderDialogs.answerSingleAction(false);
        // Uses the device just as the lookup returned it, so its address, port and fingerprint
        // must be good enough to pair with.
        auto asked = fx.sessions().sendPairRequest(*found, askFirst);
        answerPairing(fx, true);
        blockingWait(std::move(asked));
        page.open();

        EXPECT_EQ(fx.senderDialogs.count(Kind::singleActionSheet), askFirst ? 1 : 0);
        const QList<FavoriteDevice> paired = fx.sender.container->favoritesProvider().value();
        ASSERT_EQ(paired.size(), 1);
        EXPECT_EQ(paired[0].fingerprint, fx.receiver.fingerprint());
    }
}

}  // namespace
}  // namespace quendrel
