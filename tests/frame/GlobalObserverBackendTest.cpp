// The event hub against the stand-in server on loopback: profile pictures downloaded and raised as
// "FB_PIC_FETCH" (the callback gets 1 also after a failed download), a friend's picture into its
// image, and the voice-pack settlement that replaces the cached voice data before the join.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "platform/device/Permissions.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/FriendsManager.h"
#include "social/VoiceChatManager.h"
#include "tests/frame/GlobalObserverTestSupport.h"
#include "tests/sdk/BackendTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using engine::GameObject;
using Context = GlobalObserver::GlobalObserverContext;

// The first bytes of a 3 x 2 PNG picture: enough for its size to be read.
std::string PngBytes() {
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0,    0,   0,   3,   0,    0,    0,    2,    8, 6, 0, 0,  0,   0x9a, 0x3b, 0x5c, 0x1e};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

struct Host : engine::Component {};

class GlobalObserverBackendTest : public frametest::HubFixture<sdktest::BackendTest> {
  protected:
    GlobalObserverBackendTest() : backend(server) {
        server.route("GET", "/pic.png", [](const devserver::RecordedRequest&) {
            devserver::Reply reply;
            reply.body = PngBytes();
            reply.contentType = "image/png";
            return reply;
        });
        server.route("GET", "/missing.png", [](const devserver::RecordedRequest&) {
            return devserver::Reply::text("not here", 404);
        });
    }

    // Steps frames until done holds, for at most five seconds of real time (the download runs on
    // the HTTP client's own thread).
    bool StepUntilReal(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            engine().Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    template <class T>
    T Await(engine::Task<T> task) {
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    void Await(engine::Task<void> task) {
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        task.Result();
    }

    void LogInAndCache() {
        auto reply = Await(TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr));
        ASSERT_NE(reply, nullptr);
        Globals::setCarromPlayerLoadResponse(
            TW::TWSDK::GetUserMgr()->GetPlayerLoadReponseObject<CarromPlayerLoadResponse>());
        ASSERT_NE(Globals::carromPlayerLoadResponse, nullptr);
    }

    devserver::BackendRoutes backend;
};

TEST_F(GlobalObserverBackendTest, ADownloadedPictureIsRaisedAndCachedAndAFailedOneStillCallsBack) {
    GlobalObserver& hub = MakeHub();
    hub.RegisterObserver(GlobalObserver::FB_PIC_FETCH,
                         GlobalObserver::CallbackDelegate_GlobalObserver::Function(Globals::ListenToFBPicFetch));
    int raised = 0;
    hub.RegisterObserver(GlobalObserver::FB_PIC_FETCH,
                         GlobalObserver::CallbackDelegate_GlobalObserver([&](const std::string&, const Context&) { ++raised; }));
    Host& host = GameObject::Create("Host").AddComponent<Host>();
    engine().Step();

    std::vector<int> results;
    host.StartCoroutine(hub.GetFbProfilePic(url("/pic.png"), "p1", [&](int result) { results.push_back(result); }));
    ASSERT_TRUE(StepUntilReal([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(raised, 1);
    auto picture = Globals::GetFbProfilePic("p1");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size.x, 3);
    EXPECT_EQ(picture->size.y, 2);

    host.StartCoroutine(hub.GetFbProfilePic(url("/missing.png"), "p2", [&](int result) { results.push_back(result); }));
    ASSERT_TRUE(StepUntilReal([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Globals::GetFbProfilePic("p2"), nullptr);

    // A pid that has its picture, or an empty address, downloads nothing and does not call back.
    const auto before = server.requestCount();
    host.StartCoroutine(hub.GetFbProfilePic(url("/pic.png"), "p1", [&](int result) { results.push_back(result); }));
    host.StartCoroutine(hub.GetFbProfilePic("", "p3", [&](int result) { results.push_back(result); }));
    engine().Step(3);
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(GlobalObserverBackendTest, AFriendsPictureFillsItsImageAndTheFriendsCache) {
    GlobalObserver& hub = MakeHub();
    auto& image = GameObject::CreateUI("Avatar").AddComponent<engine::ui::Image>();
    engine().Step();
    hub.GetFbFriendProfilePic(url("/pic.png"), "f1", &image);
    ASSERT_TRUE(StepUntilReal([&] { return image.sprite != nullptr; }));
    EXPECT_EQ(FriendsManager::fbpictures.at("f1"), image.sprite);
}

TEST_F(GlobalObserverBackendTest, TheVoicePackSettlementReplacesTheCachedVoiceDataThenJoins) {
    LogInAndCache();
    Globals::SetPermissions(std::make_shared<platform::LocalPermissions>(
        platform::LocalPermissionsSettings{{"android.permission.RECORD_AUDIO"}, {}, platform::PermissionChoice::Deny}));
    GlobalObserver& hub = MakeHub();
    VoiceChatManager& voice = GameObject::Create("Voice").AddComponent<VoiceChatManager>();
    engine().Step();
    auto before = Globals::carromPlayerLoadResponse->voiceChatClientData;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->numberOfActiveVoicePack, 3);

    Await(hub.CheckAndJoinVoiceChannel("room-9"));
    auto after = Globals::carromPlayerLoadResponse->voiceChatClientData;
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->numberOfActiveVoicePack, 2);
    engine().Step();
    EXPECT_EQ(voice.joinRequests, 1);

    bool sent = false;
    for (const auto& request : server.requests()) {
        if (request.path != "/methodCall" || request.body.find("handleVoicePackConsumption") == std::string::npos)
            continue;
        sent = true;
        EXPECT_NE(request.body.find("room-9"), std::string::npos);
        EXPECT_NE(request.body.find("roomTypeId"), std::string::npos);
        EXPECT_NE(request.body.find("modeId"), std::string::npos);
    }
    EXPECT_TRUE(sent);
}

TEST_F(GlobalObserverBackendTest, WithoutACachedReplyOrAReplyThereIsNoJoin) {
    LogInAndCache();
    GlobalObserver& hub = MakeHub();
    VoiceChatManager& voice = GameObject::Create("Voice").AddComponent<VoiceChatManager>();
    Globals::SetPermissions(std::make_shared<platform::LocalPermissions>(
        platform::LocalPermissionsSettings{{"android.permission.RECORD_AUDIO"}, {}, platform::PermissionChoice::Deny}));
    engine().Step();

    // The cached reply went away (a logout) while the call ran.
    Globals::setCarromPlayerLoadResponse(nullptr);
    EXPECT_NO_THROW(Await(hub.CheckAndJoinVoiceChannel("room-1")));
    engine().Step();
    EXPECT_EQ(voice.joinRequests, 0);
    EXPECT_GE(Lines("Joining voice channel not possible!"), 1u);

    // The server refuses once the packs are used up: no reply, no join.
    LogInAndCache();
    for (int i = 0; i < 3; ++i) Await(hub.CheckAndJoinVoiceChannel("room-1"));
    engine().Step();
    const int joins = voice.joinRequests;
    Await(hub.CheckAndJoinVoiceChannel("room-1"));
    engine().Step();
    EXPECT_EQ(voice.joinRequests, joins);
}

}  // namespace
