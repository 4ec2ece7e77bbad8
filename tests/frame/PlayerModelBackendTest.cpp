// The player model over a real login: "/userLoadOrCreate" of the stand-in backend on loopback read
// into both records, every member the backend sent landing in its field, both records written and
// read back equal, one shared view per reply and type, and the credentials kept out of the log.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "frame/CarromPlayerLoadResponse.h"
#include "frame/CarromPlayerProfile.h"
#include "sdk/BremApiCalls.h"
#include "sdk/JsonConvert.h"
#include "tests/sdk/BackendTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using platform::json::Json;
using TW::BremApiCalls;
using TW::PlayerLoadResponse;
using TW::Utils::JsonConvert;

class PlayerModelBackendTest : public sdktest::BackendTest {
  protected:
    PlayerModelBackendTest() : backend(server) {}

    static std::shared_ptr<PlayerLoadResponse> GuestLogin(const std::string& duid) {
        auto audit = std::make_shared<TW::AuditInfo>("Linux 6.1.0 x86_64\nPC\nbrinzel-box\nDesktop", "", "");
        return BremApiCalls::GetInstance().userLoadOrCreate(duid, "", TW::LoginModes::LOGIN_ANONYMOUS, std::nullopt,
                                                            std::nullopt, audit, nullptr, nullptr);
    }

    // Member order aside, the record written holds exactly what the reply carried; a difference is
    // shown as the patch from the one to the other.
    template <class T>
    static void ExpectSameMembers(const T& record, const Json& sent) {
        const nlohmann::json written(platform::json::toJson(record));
        const nlohmann::json expected(sent);
        EXPECT_EQ(written, expected) << nlohmann::json::diff(expected, written).dump();
    }

    // Written as text and read back, the record writes the same again.
    template <class T>
    static void ExpectRoundTrip(const T& record) {
        const std::string text = JsonConvert::SerializeObject(record);
        auto back = JsonConvert::TryDeserializeObject<T>(text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(JsonConvert::SerializeObject(*back), text);
    }

    devserver::BackendRoutes backend;
};

TEST_F(PlayerModelBackendTest, LoginReplyReadsIntoBothRecords) {
    auto reply = GuestLogin("device-model");
    ASSERT_NE(reply, nullptr);
    ASSERT_TRUE(reply->data && reply->playerData);

    auto data = reply->getResponseData<CarromPlayerLoadResponse>();
    ASSERT_NE(data, nullptr);
    Json expected = *reply->data;
    // The backend sent no colour for this room; the record has the empty text.
    ASSERT_FALSE(expected["gameModes"][1]["rooms"][3].contains("colorCode"));
    expected["gameModes"][1]["rooms"][3]["colorCode"] = "";
    ExpectSameMembers(*data, expected);
    ExpectRoundTrip(*data);

    // The fields the game reads, spot-checked for their meaning.
    ASSERT_TRUE(data->gameModes);
    ASSERT_EQ(data->gameModes->size(), 3u);
    const ModeConfig& classic = data->gameModes->at(1);
    EXPECT_EQ(classic.modeId, "2");
    ASSERT_TRUE(classic.rooms);
    EXPECT_EQ(classic.rooms->at(0).betamount, 100);
    EXPECT_EQ(classic.rooms->at(0).colorCode, "#8D6E63");
    EXPECT_EQ(data->formations->at("classic").value, 0x7FFFF);
    EXPECT_EQ(data->bz_experiment->at("bz_equipment_varient_v0"), 2);
    EXPECT_EQ(data->progressionSceneData->at("order").sceneData, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(data->gsRoot, "ws://127.0.0.1:" + std::to_string(server.port()) + "/gs");
    EXPECT_TRUE(data->whEnable);
    ASSERT_TRUE(data->voiceChatClientData && data->voiceChatClientData->voiceProviderConfig);
    EXPECT_EQ(data->voiceChatClientData->voiceProviderConfig->appId, "development-voice-app");
    EXPECT_EQ(data->physicsConfigs->strickerPhysicsMap.at("default").flag, 0x8000000);
    EXPECT_EQ(data->solverConfigs->debugData->testConfigs->at("standard").cmaxvelocity, 163840);
    EXPECT_EQ(data->equipmentStore->equipment.at("default_puck").type, "puck");

    auto player = reply->getPlayer<CarromPlayerProfile>();
    ASSERT_NE(player, nullptr);
    ExpectSameMembers(*player, *reply->playerData);
    ExpectRoundTrip(*player);
    EXPECT_EQ(player->pid, reply->pid);
    EXPECT_EQ(player->accessToken, reply->accessToken);
    EXPECT_EQ(player->expiryTime.millis(), reply->expiryTime);  // text in the record, a number in the reply
    EXPECT_EQ(player->GetEconomy()->coins, 5000);
    EXPECT_EQ(player->audit->serverCountryCode, "LL");
    EXPECT_TRUE(player->isFreeRewardsAvailable());
    EXPECT_EQ(player->attributionId, "");

    // The SDK's own view of the same member is a record of its own.
    auto sdkPlayer = reply->getPlayer<TW::TWSDKPlayer>();
    ASSERT_NE(sdkPlayer, nullptr);
    EXPECT_EQ(sdkPlayer->pid, player->pid);

    for (const auto& line : sdkLines()) {
        EXPECT_EQ(line.find("development-voice-certificate"), std::string::npos) << line;
        ASSERT_TRUE(reply->accessToken);
        EXPECT_EQ(line.find(*reply->accessToken), std::string::npos) << line;
    }
}

TEST_F(PlayerModelBackendTest, ViewsAreSharedPerReplyAndTheNextReplyBringsNewOnes) {
    auto first = GuestLogin("device-shared");
    ASSERT_NE(first, nullptr);
    auto profile = first->getPlayer<CarromPlayerProfile>();
    auto again = first->getPlayer<CarromPlayerProfile>();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile, again);
    EXPECT_EQ(profile->GetEconomy()->AddCoins(-1200), 3800);
    EXPECT_EQ(again->GetEconomy()->coins, 3800);
    EXPECT_EQ(first->getResponseData<CarromPlayerLoadResponse>(), first->getResponseData<CarromPlayerLoadResponse>());

    auto second = GuestLogin("device-shared");
    ASSERT_NE(second, nullptr);
    auto fresh = second->getPlayer<CarromPlayerProfile>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, profile);
    EXPECT_EQ(fresh->GetEconomy()->coins, 5000);  // the local change was the old record's only
    EXPECT_EQ(profile->GetEconomy()->coins, 3800);
    EXPECT_NE(second->getResponseData<CarromPlayerLoadResponse>(), first->getResponseData<CarromPlayerLoadResponse>());
}

}  // namespace
