// The lobby's voice-pack counter and its singletons: the counter follows the cached reply's
// voice-chat data, and the bars exist only while their objects do.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "sdk/JsonConvert.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// The cached reply lives in Globals and outlasts a test, so it is reset before and after each one
// to keep a reply from leaking into the next.
class LobbyHUDVoicePackInfoTest : public sdktest::SdkTest {
  protected:
    LobbyHUDVoicePackInfoTest() { Globals::ResetState(); }
    ~LobbyHUDVoicePackInfoTest() override { Globals::ResetState(); }

    // Replaces the whole cached reply with one parsed from JSON. The counter doesn't follow by
    // itself in these tests, which call UpdateView after each new reply.
    static void CacheReply(const std::string& json) {
        Globals::setCarromPlayerLoadResponse(std::make_shared<CarromPlayerLoadResponse>(
            TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(json)));
    }
};

// Calls UpdateView four times, and only the two calls that find voice-chat data may write the text
// and fire the wallet callback. Without a subscription the pack count shows at size 17. With one,
// the infinity sign shows at size 24, even though the reply still reports 3 packs.
TEST_F(LobbyHUDVoicePackInfoTest, TheCounterShowsInfinityWithASubscriptionElseThePacks) {
    auto& object = engine::GameObject::CreateUI("VoicePack");
    auto& info = object.AddComponent<LobbyHUDVoicePackInfo>();
    info.voicePackText = &engine::GameObject::CreateUI("Count", &object).AddComponent<engine::ui::Text>();
    int walletUpdates = 0;
    info.onWalltetUpdateCallback.AddListener([&] { ++walletUpdates; });

    info.UpdateView();  // no reply
    CacheReply("{}");
    info.UpdateView();  // no voice-chat data
    EXPECT_EQ(walletUpdates, 0);
    EXPECT_EQ(info.voicePackText->text, "");

    CacheReply(R"({"voiceChatClientData": {"hasVoicePackSubscription": false, "numberOfActiveVoicePack": 3}})");
    info.UpdateView();
    EXPECT_EQ(info.voicePackText->text, "3");
    EXPECT_EQ(info.voicePackText->fontSize, 17);
    CacheReply(R"({"voiceChatClientData": {"hasVoicePackSubscription": true, "numberOfActiveVoicePack": 3}})");
    info.UpdateView();
    EXPECT_EQ(info.voicePackText->text, "\u221e");
    EXPECT_EQ(info.voicePackText->fontSize, 24);
    EXPECT_EQ(walletUpdates, 2);
}

// Each bar sets its static instance when it is added and clears it when its object is destroyed.
// Destroying the top bar must leave the bottom bar's instance alone.
TEST_F(LobbyHUDVoicePackInfoTest, TheBarsAreSingletonsOfTheirObjects) {
    EXPECT_EQ(LobbyMainHUD::instance, nullptr);
    auto& top = engine::GameObject::CreateUI("Top");
    auto& bar = top.AddComponent<LobbyMainHUD>();
    auto& bottom = engine::GameObject::CreateUI("Bottom").AddComponent<LobbyBottomHUD>();
    EXPECT_EQ(LobbyMainHUD::instance, &bar);
    EXPECT_EQ(LobbyBottomHUD::instance, &bottom);
    engine::GameObject::Destroy(&top);
    // Destruction is carried out during the step, so the instance is checked only after it.
    engine().Step();
    EXPECT_EQ(LobbyMainHUD::instance, nullptr);
    EXPECT_EQ(LobbyBottomHUD::instance, &bottom);
}

}  // namespace
