#include <memory>

#include <gtest/gtest.h>

#include "home/home_view_model.h"
#include "support/fake_dialog_service.h"
#include "support/gate.h"
#include "support/state_fixture.h"

namespace quendrel {
namespace {

// The server-failure sheet is answered with its restart button only after the person took their
// time; by then the view model may be gone, and then the answer must change nothing.
TEST(HomeViewModel, ASlowAnswerFindsTheViewModelGoneAndDoesNothing) {
    using Kind = FakeDialogService::Kind;
    for (bool gone : {false, true}) {
        testing::ContainerFixture fx;
        FakeDialogService dialogs;
        testing::Gate answered;
        dialogs.holdAnswersAt(&answered);
        dialogs.answerSingleAction(false);
        auto home = std::make_unique<HomeViewModel>(*fx.container, dialogs);

        home->showServerFailure();
        ASSERT_EQ(dialogs.count(Kind::singleActionSheet), 1);
        if (gone) home.reset();
        answered.open();
        EXPECT_EQ(fx.container->serverProvider().value().has_value(), !gone) << gone;
        EXPECT_EQ(dialogs.count(Kind::infoSnackBar), gone ? 0 : 1) << gone;
        EXPECT_EQ(fx.transfer.deviceAnnouncements, gone ? 0 : 1) << gone;
    }
}

}  // namespace
}  // namespace quendrel
