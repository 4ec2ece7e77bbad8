// The friend-request banner: the layout and words of each notification type, the sender's first
// name or "A friend", ten seconds of game time or the cross, no backend call without network, and
// an answer that reaches the stand-in backend as the answer to the banner's sender.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/IncomingFreindsNotif.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tests/sdk/BackendTestSupport.h"
#include "tests/sdk/SdkTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

// Opens the friend-request banner through SetProperties and closes it through its timer, its cross
// or its answer buttons. The first fixture has only the scene, with a ribbon for the offline
// message; the second logs a guest in against a local test server, so that the requests sent by
// the buttons can be read back. The network state is a static of the SDK that decides whether an
// answer is sent at all, so both fixtures save it on construction and restore it at the end.
class IncomingFreindsNotifTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    IncomingFreindsNotifTest() {
        auto& canvas = engine::GameObject::CreateUI("Canvas");
        banner = &IncomingFreindsNotif::Build(&canvas);
        // The offline test reads its message from RibbonText::instance, so a ribbon has to exist
        // beside the banner.
        RibbonText::Build(&canvas);
        engine().Step();
    }
    ~IncomingFreindsNotifTest() override { TW::TWSDK::platformSpecificNetworkState = network_; }
    IncomingFreindsNotif* banner = nullptr;
    engine::NetworkReachability network_ = TW::TWSDK::platformSpecificNetworkState.load();
};

TEST_F(IncomingFreindsNotifTest, EachTypeShowsItsOwnLayoutWithTheSendersFirstNameOrAFriend) {
    // The shown name is the part before the first space, so "Ada Lovelace" becomes "Ada"; an empty
    // name becomes "A friend". An empty type gets the same layout and words as "accepted".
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
        // Each layout has its own text fields, so the check reads those of the holder that is
        // meant to be visible.
        EXPECT_EQ((c.request ? banner->friendNameTxt : banner->friendNameNotifTxt)->text, c.shownName) << c.type;
        EXPECT_EQ((c.request ? banner->msgTxt : banner->msgNotifTxt)->text, c.message) << c.type;
        // Closes the banner as the countdown would, so the next case opens it afresh.
        banner->OnTimerEnd();
    }
}

TEST_F(IncomingFreindsNotifTest, TheBannerGoesAfterTenSecondsOfGameTimeOrAtTheCross) {
    banner->SetProperties("request", "p9", "Ada");
    engine().StepSeconds(9.9);
    EXPECT_TRUE(banner->IsFriendNotifOngoing());
    // The total is now 10.1 seconds, just past the limit that 9.9 had not reached.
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
        // Either answer closes the banner, so it is opened again for the second button.
        banner->SetProperties("request", "p9", "Ada");
        answer->onClick.Invoke();
        engine().Step();
        EXPECT_FALSE(banner->IsFriendNotifOngoing());
        EXPECT_EQ(RibbonText::instance->message, "No Internet");
    }
    EXPECT_EQ(Lines("failed"), 0u);
}

// A guest logged in at the stand-in backend, with the banner laid out.
class BannerAnswerTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    // The server belongs to the base class and is therefore constructed before the routes that are
    // bound to it here.
    BannerAnswerTest() : backend(server) {
        std::ifstream in(BRINZEL_SOURCE_DIR "/assets/twsdk/twsdkconfig/config", std::ios::binary);
        std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string packaged = "http://127.0.0.1:18080";
        const std::string base = server.baseUrl();
        // Each occurrence of the packaged address is replaced by the test server's. Moving at past
        // the inserted text keeps the search from finding the replacement itself and looping
        // forever.
        for (auto at = settings.find(packaged); at != std::string::npos; at = settings.find(packaged, at))
            settings.replace(at, packaged.size(), base), at += base.size();
        // The changed settings must be in place before the login below, or it would go to the
        // packaged address.
        UseSettings(settings);
        sdktest::ResetBackendClient();
        auto& canvas = engine::GameObject::CreateUI("Canvas");
        banner = &IncomingFreindsNotif::Build(&canvas);
        engine().Step();
        auto login = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        // The login finishes over several frames, so the engine is stepped until it is done.
        // EXPECT is used because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(engine().StepUntil([&] { return login.IsCompleted(); }));
        // Without a reachable network the buttons would only show the ribbon and post nothing.
        TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    ~BannerAnswerTest() override { TW::TWSDK::platformSpecificNetworkState = network_; }
    // The bodies the client posted to path.
    std::vector<nlohmann::json> Posted(const std::string& path) {
        // Paths are matched by their ending, so a prefix before the route does not matter. A body
        // that is not valid JSON becomes a discarded value instead of throwing, and still counts
        // as a request.
        std::vector<nlohmann::json> bodies;
        for (const auto& request : server.requests())
            if (request.path.ends_with(path)) bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
        return bodies;
    }
    engine::NetworkReachability network_ = TW::TWSDK::platformSpecificNetworkState.load();
    devserver::BackendRoutes backend;
    IncomingFreindsNotif* banner = nullptr;
};

TEST_F(BannerAnswerTest, AcceptAndDeclineAnswerTheSendersRequestAndCloseTheBanner) {
    const std::string self = Globals::getPlayerPID();
    // An empty pid would equal the default "" used below for a missing pidReceiver, and that check
    // would then prove nothing.
    ASSERT_FALSE(self.empty());
    for (const auto& [answer, path] :
         {std::pair<engine::ui::Button*, std::string>{banner->acceptButton, "/acceptFriendRequest"},
          {banner->rejectButton, "/cancelFriendRequest"}}) {
        banner->SetProperties("request", "1000777", "Ada");
        answer->onClick.Invoke();
        ASSERT_TRUE(engine().StepUntil([&] { return !banner->IsFriendNotifOngoing(); })) << path;
        const auto bodies = Posted(path);
        // The two buttons post to different paths, so each path must have exactly one request even
        // though the server keeps both.
        ASSERT_EQ(bodies.size(), 1u) << path;
        // The roles are those of the original request: the banner's friend sent it and the local
        // player received it, whichever player is answering now.
        EXPECT_EQ(bodies[0].value("pidSender", ""), "1000777") << path;
        EXPECT_EQ(bodies[0].value("pidReceiver", ""), self) << path;
    }
}

}  // namespace
