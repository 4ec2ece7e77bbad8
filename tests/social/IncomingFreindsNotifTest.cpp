// The friend-request banner: the layout and words of each notification type, the sender's first
// name or "A friend", ten seconds of game time or the cross, and no backend call without network.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "social/IncomingFreindsNotif.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class IncomingFreindsNotifTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    IncomingFreindsNotifTest() {
        auto& canvas = engine::GameObject::CreateUI("Canvas");
        banner = &IncomingFreindsNotif::Build(&canvas);
        RibbonText::Build(&canvas);
        engine().Step();
    }
    ~IncomingFreindsNotifTest() override { TW::TWSDK::platformSpecificNetworkState = network_; }
    IncomingFreindsNotif* banner = nullptr;
    engine::NetworkReachability network_ = TW::TWSDK::platformSpecificNetworkState.load();
};

TEST_F(IncomingFreindsNotifTest, EachTypeShowsItsOwnLayoutWithTheSendersFirstNameOrAFriend) {
    const struct {
        std::string type, name;
        bool request;
        std::string shownName, message;
    } cases[] = {{"request", "Ada Lovelace", true, "Ada", "sent you a friend request."},
                 {"request", "", true, "A friend", "sent you a friend request."},
                 {"accepted", "Grace", false, "Grace", "accepted your friend request"},
                 {"", "", false, "A friend", "accepted your friend request"}};
    for (const auto& c : cases) {
        banner->SetProperties(c.type, "p9", c.name);
        EXPECT_TRUE(banner->IsFriendNotifOngoing()) << c.type;
        EXPECT_TRUE(banner->banner->activeSelf()) << c.type;
        EXPECT_EQ(banner->friendPid, "p9");
        EXPECT_EQ(banner->incomingFriendReqHolder->activeSelf(), c.request) << c.type;
        EXPECT_EQ(banner->incomingFriendNotifHolder->activeSelf(), !c.request) << c.type;
        EXPECT_EQ((c.request ? banner->friendNameTxt : banner->friendNameNotifTxt)->text, c.shownName) << c.type;
        EXPECT_EQ((c.request ? banner->msgTxt : banner->msgNotifTxt)->text, c.message) << c.type;
        banner->OnTimerEnd();
    }
}

TEST_F(IncomingFreindsNotifTest, TheBannerGoesAfterTenSecondsOfGameTimeOrAtTheCross) {
    banner->SetProperties("request", "p9", "Ada");
    engine().StepSeconds(9.9);
    EXPECT_TRUE(banner->IsFriendNotifOngoing());
    engine().StepSeconds(0.2);
    EXPECT_FALSE(banner->IsFriendNotifOngoing());
    EXPECT_FALSE(banner->banner->activeSelf());

    banner->SetProperties("accepted", "p9", "Ada");
    banner->crossNotifButton->onClick.Invoke();
    EXPECT_FALSE(banner->IsFriendNotifOngoing());
    EXPECT_FALSE(banner->banner->activeSelf());
    // A closed banner does not come back when its old countdown would have ended.
    engine().StepSeconds(11);
    EXPECT_FALSE(banner->banner->activeSelf());
}

TEST_F(IncomingFreindsNotifTest, AnsweringWithoutNetworkShowsTheRibbonAndClosesWithoutACall) {
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    for (engine::ui::Button* answer : {banner->acceptButton, banner->rejectButton}) {
        banner->SetProperties("request", "p9", "Ada");
        answer->onClick.Invoke();
        engine().Step();
        EXPECT_FALSE(banner->IsFriendNotifOngoing());
        EXPECT_EQ(RibbonText::instance->message, "No Internet");
    }
    EXPECT_EQ(Lines("failed"), 0u);
}

}  // namespace
