// The player reply record: its typed views (one object per type and reply, a fresh one after the
// player record is replaced), null and missing members, its JSON form, and reading reply texts
// that are malformed, of the wrong types or hold numbers too large for their fields; values convert
// as the standard converter converts them (replies shaped as the backend sends them).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/json/JsonRecord.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/PlayerLoadResponse.h"
#include "sdk/TWException.h"

namespace {

using platform::json::Json;
using TW::BremSerializationUtil;
using TW::PlayerLoadResponse;
using TW::TWException;

struct Profile {
    std::string pid;
    std::int64_t coins = 0;
};
BRINZEL_JSON_RECORD(Profile, pid, coins)

struct Modes {
    std::vector<std::string> modeIds;
};
BRINZEL_JSON_RECORD(Modes, modeIds)

std::shared_ptr<PlayerLoadResponse> Read(const std::string& text) {
    return BremSerializationUtil::CreateBremResponseFromJSON(text);
}

TEST(PlayerLoadResponseTest, ViewsAreConvertedOncePerTypeAndPlayerViewsAfreshAfterSetPlayerData) {
    auto reply = Read(R"({"pid":"1","playerData":{"pid":"1","coins":10},"data":{"modeIds":["1","2","4"]}})");
    ASSERT_NE(reply, nullptr);
    auto player = reply->getPlayer<Profile>();
    auto modes = reply->getResponseData<Modes>();
    ASSERT_TRUE(player && modes);
    EXPECT_EQ(player->coins, 10);
    EXPECT_EQ(modes->modeIds, (std::vector<std::string>{"1", "2", "4"}));
    EXPECT_EQ(reply->getPlayer<Profile>(), player);
    EXPECT_EQ(reply->getResponseData<Modes>(), modes);
    // Changes made through one reader are seen by the next one.
    player->coins += 5;
    EXPECT_EQ(reply->getPlayer<Profile>()->coins, 15);

    reply->setPlayerData(Json{{"pid", "1"}, {"coins", 99}});
    auto fresh = reply->getPlayer<Profile>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, player);
    EXPECT_EQ(fresh->coins, 99);
    EXPECT_EQ(reply->getResponseData<Modes>(), modes);
}

TEST(PlayerLoadResponseTest, NullMembersGiveNullViewsAndMissingOnesFail) {
    auto nulls = Read(R"({"playerData":null,"data":null})");
    ASSERT_NE(nulls, nullptr);
    EXPECT_EQ(nulls->getPlayer<Profile>(), nullptr);
    EXPECT_EQ(nulls->getResponseData<Modes>(), nullptr);

    auto missing = Read(R"({"pid":"1"})");
    ASSERT_NE(missing, nullptr);
    EXPECT_THROW(missing->getPlayer<Profile>(), TWException);
    EXPECT_THROW(missing->getResponseData<Modes>(), TWException);

    auto wrong = Read(R"({"playerData":{"coins":"many"},"data":[]})");
    ASSERT_NE(wrong, nullptr);
    EXPECT_THROW(wrong->getPlayer<Profile>(), TWException);
    EXPECT_THROW(wrong->getResponseData<Modes>(), TWException);
}

TEST(PlayerLoadResponseTest, JsonFormIsInDeclarationOrderWithoutConfigsOrViews) {
    auto reply = Read(R"({"configs":{"leaderboardConfig":{"version":3}},"data":{"modeIds":[]},"pid":"7",)"
                      R"("expiryTime":1704067200000,"playerData":{"pid":"7","coins":1}})");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->configs, (Json{{"leaderboardConfig", {{"version", 3}}}}));
    reply->getPlayer<Profile>();
    reply->getResponseData<Modes>();
    EXPECT_EQ(BremSerializationUtil::ToJson(*reply),
              R"({"pid":"7","isNewUser":false,"accessToken":null,"avTalkAppId":null,"updateType":0,)"
              R"("expiryTime":1704067200000,"bremData":null,"cohortsData":null,"expVariantData":null,)"
              R"("playerData":{"pid":"7","coins":1},"data":{"modeIds":[]},"genericPopupData":null})");
}

TEST(PlayerLoadResponseTest, ReadsEveryMemberOfAFullReply) {
    auto reply =
        Read(R"({"pid":"1","isNewUser":true,"accessToken":"t","avTalkAppId":"v","updateType":2,)"
             R"("expiryTime":9007199254740993,"bremData":{"status":"ok"},"cohortsData":{},"expVariantData":{},)"
             R"("playerData":{},"data":{},"genericPopupData":{"show":true,"title":"Hi","isSoft":true},)"
             R"("unknownMember":[1,2]})");
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->isNewUser);
    EXPECT_EQ(reply->updateType, 2);
    EXPECT_EQ(reply->expiryTime, 9007199254740993);  // 64-bit values stay exact
    EXPECT_EQ(reply->bremData->at("status"), "ok");
    ASSERT_NE(reply->genericPopupData, nullptr);
    EXPECT_TRUE(reply->genericPopupData->show);
    EXPECT_EQ(reply->genericPopupData->title, "Hi");
    EXPECT_EQ(reply->genericPopupData->message, std::nullopt);
    EXPECT_EQ(reply->configs, Json());
}

TEST(PlayerLoadResponseTest, MalformedRepliesGiveNoReply) {
    for (const char* text : {
             "",
             "not json",
             "{\"pid\":",
             "[]",
             "null",
             "\"text\"",
             R"({"pid":{}})",
             R"({"isNewUser":"yes"})",
             R"({"updateType":4294967296})",
             R"({"updateType":1.5})",
             R"({"expiryTime":1e300})",
             R"({"expiryTime":99999999999999999999999})",
             R"({"expiryTime":-9223372036854775809})",
             R"({"bremData":{"status":{}}})",
             R"({"expiryTime":"soon"})",
             R"({"bremData":[]})",
             R"({"genericPopupData":"popup"})",
             R"({"genericPopupData":{"show":null}})",
         })
        EXPECT_EQ(Read(text), nullptr) << text;
}

// The player record as the backend sends it: the expiry is a number, the SDK's record keeps it as text.
struct SdkPlayer {
    std::string pid;
    std::string accessToken;
    std::string expiryTime;
};
BRINZEL_JSON_RECORD(SdkPlayer, pid, accessToken, expiryTime)

TEST(PlayerLoadResponseTest, RepliesShapedAsTheBackendSendsThemReadAsTheStandardConverterReadsThem) {
    auto reply = Read(R"({"pid":"41","expiryTime":"1704067200000","updateType":"2",)"
                      R"("bremData":{"status":"success","amount":100},)"
                      R"("playerData":{"pid":41,"accessToken":"t","expiryTime":1704067200000}})");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->expiryTime, 1704067200000);
    EXPECT_EQ(reply->updateType, 2);
    EXPECT_EQ(reply->bremData->at("status"), "success");
    EXPECT_EQ(reply->bremData->at("amount"), "100");
    auto player = reply->getPlayer<SdkPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->pid, "41");
    EXPECT_EQ(player->expiryTime, "1704067200000");
}

}  // namespace
