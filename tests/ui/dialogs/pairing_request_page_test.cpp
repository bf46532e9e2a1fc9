/*
 * Operates the pairing request page with mouse and key events and checks what is stored and what
 * is answered. PairingPage supplies the setup: a container whose server state holds the request's
 * answer channel, and pairing actions wrapped so that an answer is recorded before it goes on to
 * the real one. Tests open the page, act on it or on the editor it opens, wait for the page's
 * task, and then look at the recorded answers, the channel, the favorites and the snack bar. Two
 * tests do without PairingPage, one for two requests in a row and one for a service without a
 * window. The last ones check the layout at several window sizes.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app/view_model_services.h"
#include "core/records/handles.h"
#include "core/state/favorites_notifier.h"
#include "core/util/blocking_wait.h"
#include "dialog_test_support.h"
#include "i18n/locale_settings.h"
#include "support/state_fixture.h"
#include "translations.h"
#include "ui/pairing/pairing_actions.h"

namespace quendrel {
namespace {

// Permissions and editedAlias are left at their defaults. The test that changes permissions in the
// editor counts on this: one press each must turn allowOverwrite off and hideDevice on.
FavoriteDevice phone() {
    return FavoriteDevice{
        .id = QStringLiteral("3f2c1a00e5a611eebd5a0242ac120002"),
        .fingerprint = QStringLiteral("fp-phone"),
        .ip = QStringLiteral("192.168.1.23"),
        .port = 53317,
        .alias = QStringLiteral("Pixel 7"),
        .deviceType = DeviceType::android,
        .deviceModel = QStringLiteral("Pixel"),
        .pairId = QStringLiteral("their-pair-id"),
    };
}

// The id is built from the fingerprint, so "fp-phone" gives "id-fp-phone". That shares the
// fingerprint of phone() but not its id, address or alias, which leaves the fingerprint as what
// identifies the device paired before.
FavoriteDevice paired(const char* fingerprint, const char* alias) {
    return FavoriteDevice{.id = QStringLiteral("id-") + QLatin1String(fingerprint),
                          .fingerprint = QLatin1String(fingerprint),
                          .ip = QStringLiteral("192.168.1.50"),
                          .port = 53317,
                          .alias = QLatin1String(alias),
                          .pairId = QStringLiteral("p")};
}

// The co_return is never reached, but it makes this a coroutine: the exception is then kept in the
// returned task and thrown where that is awaited, not out of the call itself.
QCoro::Task<> failingStore(FavoriteDevice) {
    throw std::runtime_error("disk full");
    co_return;
}

// The page in a window, over a container whose server holds a pending pairing request. Every
// answer is recorded with whether the device was stored at that moment.
class PairingPage {
public:
    struct Answer {
        bool accepted;
        bool storedThen;
    };

    explicit PairingPage(int width = 1000, int height = 700, bool storeFails = false)
        : w(width, height) {
        // Called for its effect alone, before fx.server is first used; the test that builds its
        // own container keeps the same order.
        fx.container->serverProvider();
        fx.server->setState([this](const std::optional<ServerState>&) {
            return ServerState{.port = 53317, .pairResponseHandler = channel};
        });
        // The lambda below takes its own copy of this, as it is called long after the constructor
        // has returned.
        const PairingActions real = pairingActions(*fx.container);
        std::function<QCoro::Task<>(FavoriteDevice)> store = real.store;
        // Only storing is replaced; respond still records and forwards, so an answer sent in spite
        // of the failure would be seen.
        if (storeFails) store = failingStore;
        w.service().setPairingActions(PairingActions{
            .store = store,
            .respond =
                [this, real](bool accepted) {
                    // Recorded before the answer is passed on, so storedThen tells the state at
                    // the moment of answering. The whole device is compared, so shownDevice has to
                    // match what the page is about to store.
                    answers.push_back({accepted, stored().contains(shownDevice)});
                    real.respond(accepted);
                },
        });
    }

    // A page still open goes first, while what its answer reaches is still here.
    ~PairingPage() {
        // Nothing is left to close when no page was opened or its task has finished. Otherwise the
        // wait lets the closing page send its decline while answers, channel and container still
        // exist.
        if (!task || task->isReady()) return;
        w.service().closeAll();
        closed();
    }

    // The candidate is noted before the request starts, so that an answer given right away is
    // already compared with the right device. Gives null when no view opens in time.
    QObject* open(const FavoriteDevice& candidate) {
        shownDevice = candidate;
        task.emplace(w.service().pairingRequest(candidate));
        page = w.openedView();
        return page;
    }

    // The editor the page opened, once it is up.
    QObject* openEditor() {
        pressItem(w.window(), child(page, "advancedButton"));
        QObject* editor = nullptr;
        // Just after the press the service's last view may still be the page itself, which is open
        // already, so the lookup is repeated until another view turns up.
        DialogWindow::waitFor([&] {
            editor = w.openedView();
            return editor && editor != page;
        });
        // After a timeout the last view seen may be the page, which must not be passed off as the
        // editor.
        return editor != page ? editor : nullptr;
    }

    // Presses OK with the name field still open, so the typed name is taken without the done
    // button. The name must not be empty: its first character is what replaces the selected text.
    void rename(const QString& name) {
        QObject* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        pressItem(w.window(), child(editor, "editNameButton"));
        QObject* field = child(editor, "nameField");
        ASSERT_TRUE(DialogWindow::waitFor([&] { return field->property("activeFocus").toBool(); }));
        QTest::keyClick(w.window(), Qt::Key_A, Qt::ControlModifier);
        typeText(w.window(), name);
        pressItem(w.window(), child(editor, "okButton"));
        // The next press is meant for the page, so the editor has to be out of the way first.
        ASSERT_TRUE(waitClosed(editor));
        // What the editor gave is what approving stores.
        shownDevice.editedAlias = name;
    }

    // False when no page was opened or when its task does not finish within the default wait of
    // five seconds.
    bool closed() {
        return DialogWindow::waitFor([&] { return task && task->isReady(); });
    }
    QList<FavoriteDevice> stored() const { return fx.container->favoritesProvider().value(); }
    QString toast() const {
        QObject* bar = w.snackBar();
        return bar ? bar->property("text").toString() : QString();
    }

    // Members are destroyed from the last one up, so answers and channel go before the window, and
    // the container goes last. A page still open would write into answers that no longer exist,
    // hence the closing in the destructor.
    testing::ContainerFixture fx;
    DialogWindow w;
    std::shared_ptr<AnswerChannel> channel = std::make_shared<AnswerChannel>();
    std::vector<Answer> answers;
    FavoriteDevice shownDevice;
    std::optional<QCoro::Task<>> task;
    QObject* page = nullptr;
};

enum class Leave { approve, decline, backButton, escape };

struct AnswerCase {
    const char* name;
    std::optional<QString> newName;  // typed in the editor first
    Leave leave;
    bool approved;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class PairingAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// An approval leaves at least two records, the yes and then the no sent on leaving, while the
// channel keeps the yes. For the other rows the first and last records are both no, and may be the
// same one.
TEST_P(PairingAnswerTest, storesOnlyWhenApprovedAndAnswersOnce) {
    const AnswerCase& c = GetParam();
    PairingPage p;
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    if (c.newName) {
        p.rename(*c.newName);
        EXPECT_EQ(textOf(p.page, "deviceName"), *c.newName);
    }
    switch (c.leave) {
        case Leave::approve:
            pressItem(p.w.window(), child(p.page, "approveButton"));
            break;
        case Leave::decline:
            pressItem(p.w.window(), child(p.page, "declineButton"));
            break;
        case Leave::backButton:
            pressItem(p.w.window(), child(p.page, "backButton"));
            break;
        case Leave::escape:
            QTest::keyClick(p.w.window(), Qt::Key_Escape);
            break;
    }
    ASSERT_TRUE(p.closed());
    // The channel's answer is optional, and an empty one does not equal false, so a request left
    // unanswered fails the declining rows too.
    EXPECT_EQ(p.channel->answer(), c.approved);
    ASSERT_FALSE(p.answers.empty());
    EXPECT_EQ(p.answers.front().accepted, c.approved);
    // Leaving the page answers no as well; the request keeps only the first answer.
    EXPECT_FALSE(p.answers.back().accepted);
    if (c.approved) {
        EXPECT_TRUE(p.answers.front().storedThen) << "answered before the device was stored";
        // rename() has put the new name into shownDevice, so the renaming row checks that the
        // edited device is stored, not the one first offered.
        EXPECT_EQ(p.stored(), QList<FavoriteDevice>{p.shownDevice});
        EXPECT_EQ(p.toast(),
                  currentTranslations().pairing().pairedWith(p.shownDevice.displayName()));
    } else {
        EXPECT_TRUE(p.stored().isEmpty());
        EXPECT_EQ(p.w.snackBar(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PairingAnswerTest,
    ::testing::Values(
        AnswerCase{"approve", std::nullopt, Leave::approve, true},
        AnswerCase{"renameThenApprove", QStringLiteral("Kitchen tablet"), Leave::approve, true},
        AnswerCase{"renameThenDecline", QStringLiteral("Kitchen tablet"), Leave::decline, false},
        AnswerCase{"decline", std::nullopt, Leave::decline, false},
        AnswerCase{"backButton", std::nullopt, Leave::backButton, false},
        AnswerCase{"escape", std::nullopt, Leave::escape, false},
        AnswerCase{"renameThenEscape", QStringLiteral("Kitchen tablet"), Leave::escape, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PairingRequestPage, approvingADeviceThatWasPairedBeforeReplacesItWhereItWas) {
    PairingPage p;
    ASSERT_TRUE(p.w.ok());
    auto& favorites = p.fx.container->favoritesProvider();
    for (const FavoriteDevice& d :
         {paired("fp-a", "Laptop"), paired("fp-phone", "Old phone"), paired("fp-c", "Desk")}) {
        // Each addition is finished before the next begins, which fixes the order as Laptop, Old
        // phone, Desk.
        blockingWait(favorites.dispatch(AddFavoriteAction{d}));
    }
    ASSERT_NE(p.open(phone()), nullptr);
    pressItem(p.w.window(), child(p.page, "approveButton"));
    ASSERT_TRUE(p.closed());
    // Three and not four: the new device takes the old one's place. The check also has to stop the
    // test, since at() below needs all three entries.
    ASSERT_EQ(p.stored().size(), 3);
    EXPECT_EQ(p.stored().at(0).fingerprint, QStringLiteral("fp-a"));
    EXPECT_EQ(p.stored().at(1), phone());
    EXPECT_EQ(p.stored().at(2).fingerprint, QStringLiteral("fp-c"));
}

// The page must start from the values the device brings along, and cancelling the editor must not
// touch them: the approval at the end stores the very same device.
TEST(PairingRequestPage, aDevicePairedBeforeStartsWithItsOwnNameAndPermissions) {
    PairingPage p;
    ASSERT_TRUE(p.w.ok());
    FavoriteDevice again = phone();
    again.editedAlias = QStringLiteral("Office PC");
    again.allowUpload = false;
    again.allowOverwrite = false;
    again.hideDevice = true;
    ASSERT_NE(p.open(again), nullptr);
    EXPECT_EQ(textOf(p.page, "pairingTitle"), currentTranslations().pairing().pairWithThisDevice());
    EXPECT_EQ(textOf(p.page, "deviceName"), QStringLiteral("Office PC"));
    EXPECT_EQ(textOf(p.page, "deviceIp"), QStringLiteral("192.168.1.23"));
    EXPECT_EQ(textOf(p.page, "deviceIcon"), QStringLiteral("phone_android"));

    QObject* editor = p.openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(textOf(editor, "nameLabel"), QStringLiteral("Office PC"));
    EXPECT_FALSE(child(editor, "allowUploadBox")->property("checked").toBool());
    EXPECT_FALSE(child(editor, "allowOverwriteBox")->property("checked").toBool());
    EXPECT_TRUE(child(editor, "hideDeviceSwitch")->property("checked").toBool());
    pressItem(p.w.window(), child(editor, "cancelButton"));
    ASSERT_TRUE(waitClosed(editor));

    pressItem(p.w.window(), child(p.page, "approveButton"));
    ASSERT_TRUE(p.closed());
    EXPECT_EQ(p.stored(), QList<FavoriteDevice>{again});
    EXPECT_EQ(p.toast(), currentTranslations().pairing().pairedWith(QStringLiteral("Office PC")));
}

TEST(PairingRequestPage, permissionsChangedInTheEditorAreWhatIsStored) {
    PairingPage p;
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    QObject* editor = p.openEditor();
    ASSERT_NE(editor, nullptr);
    pressItem(p.w.window(), child(editor, "allowOverwriteBox"));
    pressItem(p.w.window(), child(editor, "hideDeviceSwitch"));
    pressItem(p.w.window(), child(editor, "okButton"));
    ASSERT_TRUE(waitClosed(editor));
    pressItem(p.w.window(), child(p.page, "approveButton"));
    ASSERT_TRUE(p.closed());
    // Built by hand because shownDevice follows only a rename, not permissions changed in the
    // editor.
    FavoriteDevice expected = phone();
    expected.allowOverwrite = false;
    expected.hideDevice = true;
    EXPECT_EQ(p.stored(), QList<FavoriteDevice>{expected});
}

// Storing comes before answering, so when it fails the other side must hear nothing and the
// request must stay open for another choice.
TEST(PairingRequestPage, aFailedStoreSendsNoAnswerAndKeepsThePageOpen) {
    PairingPage p(1000, 700, true);
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    pressItem(p.w.window(), child(p.page, "approveButton"));
    // Nothing is supposed to happen, so there is no condition to wait for; a wrong answer or a
    // closing page just gets some time to show up.
    testing::spin(100);
    EXPECT_TRUE(p.answers.empty());
    EXPECT_FALSE(p.channel->answer().has_value());
    EXPECT_FALSE(p.task->isReady());
    EXPECT_TRUE(p.page->property("visible").toBool());
    EXPECT_EQ(p.w.snackBar(), nullptr);
    // The person can still decline.
    pressItem(p.w.window(), child(p.page, "declineButton"));
    ASSERT_TRUE(p.closed());
    EXPECT_EQ(p.channel->answer(), false);
}

TEST(PairingRequestPage, closingEveryOverlayLeavesThePageAsDeclined) {
    PairingPage p;
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    // Closes the page without any of its own buttons, which must still count as a no.
    p.w.service().closeAll();
    ASSERT_TRUE(p.closed());
    EXPECT_EQ(p.channel->answer(), false);
    EXPECT_TRUE(p.stored().isEmpty());
}

// Leaving a page declines, and the page may finish closing after the next device asked: that
// decline is the first request's, and the next one still waits for its own page.
TEST(PairingRequestPage, aPageThatClosesAfterTheNextRequestCameDeclinesOnlyItsOwn) {
    testing::ContainerFixture fx;
    DialogWindow w;
    ASSERT_TRUE(w.ok());
    fx.container->serverProvider();
    // Makes the channel the server's pending request. A second call replaces the first channel in
    // the state, as when another device asks; the test's own pointer keeps the first one readable.
    const auto waitFor = [&](std::shared_ptr<AnswerChannel> channel) {
        fx.server->setState([&](const std::optional<ServerState>&) {
            return ServerState{.port = 53317, .pairResponseHandler = channel};
        });
    };
    w.service().setPairingActions(pairingActions(*fx.container));
    auto first = std::make_shared<AnswerChannel>();
    waitFor(first);
    QCoro::Task<> firstPage = w.service().pairingRequest(phone());
    ASSERT_NE(w.openedView(), nullptr);

    auto second = std::make_shared<AnswerChannel>();
    // The second request is in place before the first page closes. A page that looked up the
    // current channel only on closing would decline this one, so the first page has to hold on to
    // the channel it was opened for.
    waitFor(second);
    w.service().closeAll();
    ASSERT_TRUE(DialogWindow::waitFor([&] { return firstPage.isReady(); }));
    EXPECT_EQ(first->answer(), false);
    // No value at all, which is not the same as false: the second request is still waiting.
    EXPECT_EQ(second->answer(), std::nullopt);
}

TEST(PairingRequestPage, withoutAWindowToShowItOnTheRequestIsDeclinedAtOnce) {
    // Never attached to a host, so there is nowhere to show a page.
    QmlDialogService service;
    std::vector<bool> answers;
    // The store action is left empty because a declined request has nothing to store.
    service.setPairingActions(
        PairingActions{.store = {}, .respond = [&answers](bool a) { answers.push_back(a); }});
    QCoro::Task<> task = service.pairingRequest(phone());
    ASSERT_TRUE(DialogWindow::waitFor([&] { return task.isReady(); }));
    // Exactly one no; a second answer would fail this as well.
    EXPECT_EQ(answers, std::vector<bool>{false});
}

// The icon size is compared exactly, while minButton is only a lower limit, leaving room for a
// longer label.
struct FormCase {
    const char* name;
    int height;
    bool compact;
    qreal iconSize;
    QSizeF minButton;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class PairingFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(PairingFormTest, theWindowHeightChoosesTheForm) {
    const FormCase& c = GetParam();
    PairingPage p(800, c.height);
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    EXPECT_EQ(p.page->property("compact").toBool(), c.compact);
    EXPECT_EQ(child(p.page, "deviceIcon")->property("size").toReal(), c.iconSize);
    for (const char* name : {"approveButton", "declineButton"}) {
        QQuickItem* button = itemOf(p.page, name);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->width(), c.minButton.width()) << name;
        EXPECT_GE(button->height(), c.minButton.height()) << name;
    }
}

// A height of 560 gives the compact form and 600 the full one. The rows do not fix where between
// the two the switch lies.
INSTANTIATE_TEST_SUITE_P(Cases, PairingFormTest,
                         ::testing::Values(FormCase{"short", 560, true, 80, {200, 70}},
                                           FormCase{"tall", 600, false, 140, {280, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairingRequestPage, resizingTheWindowSwitchesTheForm) {
    PairingPage p(800, 600);
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    EXPECT_FALSE(p.page->property("compact").toBool());
    p.w.window()->resize(800, 560);
    // The new size reaches the page through events, so right after the resize the property may
    // still show the old form.
    EXPECT_TRUE(DialogWindow::waitFor([&] { return p.page->property("compact").toBool(); }));
    EXPECT_EQ(child(p.page, "deviceIcon")->property("size").toReal(), 80);
}

TEST(PairingRequestPage, aWideWindowKeepsTheBody540WideAndCentred) {
    PairingPage p(1200, 800);
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    QQuickItem* body = itemOf(p.page, "pairingBody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->width(), 540);
    // With a window of 1200 the body starts at (1200 - 540) / 2 = 330, which leaves equal margins
    // on both sides.
    EXPECT_DOUBLE_EQ(body->mapToScene(QPointF(0, 0)).x(), (1200 - 540) / 2.0);
}

TEST(PairingRequestPage, aWindowTooShortForTheBodyScrollsThePage) {
    PairingPage p(800, 360);
    ASSERT_TRUE(p.w.ok());
    ASSERT_NE(p.open(phone()), nullptr);
    QQuickItem* scroller = itemOf(p.page, "pairingScroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_TRUE(scroller->property("interactive").toBool());
    // In a window 360 high the content must be taller than the visible part, otherwise there would
    // be nothing to scroll.
    EXPECT_GT(scroller->property("contentHeight").toReal(), scroller->height());
}

}  // namespace
}  // namespace quendrel
