// The SDK player record: the token expiry in both of the backend's forms, the record's key order,
// and malformed members refused as a whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWSDKPlayer.h"

namespace {

using platform::json::Json;
using TW::TWSDKPlayer;
using TW::Utils::JsonConvert;

// Each row pairs one JSON form of the expiry with the text that is kept and the number millis()
// derives from it. Text and number are separate results: "soon" and "" load without error and keep
// their text, and only millis() is empty for them.
TEST(TWSDKPlayerTest, ExpiryIsReadFromTextOrNumber) {
    struct Case {
        const char* json;
        std::optional<std::string> text;
        std::optional<std::int64_t> millis;
    };
    // Numbers are turned into text first, so 1704067200000.0 loses its fraction while 1.5 keeps it
    // and gives no millis. 1e30 and the twenty-digit string lie beyond the 64-bit range (about
    // 9.2e18) and give none either. Negative values pass through, as -5 shows.
    const Case cases[] = {
        {R"({"expiryTime":"1704067200000"})", "1704067200000", 1704067200000},
        {R"({"expiryTime":1704067200000})", "1704067200000", 1704067200000},
        {R"({"expiryTime":1704067200000.0})", "1704067200000", 1704067200000},
        {R"({"expiryTime":null})", std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt},
        {R"({"expiryTime":"soon"})", "soon", std::nullopt},
        {R"({"expiryTime":""})", "", std::nullopt},
        {R"({"expiryTime":1.5})", "1.5", std::nullopt},
        {R"({"expiryTime":-5})", "-5", -5},
        {R"({"expiryTime":1e30})", "1e+30", std::nullopt},
        {R"({"expiryTime":"99999999999999999999"})", "99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto player = JsonConvert::TryDeserializeObject<TWSDKPlayer>(c.json);
        ASSERT_TRUE(player) << player.error();
        EXPECT_EQ(player->expiryTime.text, c.text);
        EXPECT_EQ(player->expiryTime.millis(), c.millis);
    }
}

// A boolean, object or array fails the whole record, whereas null above reads like an absent
// member.
TEST(TWSDKPlayerTest, ExpiryOfAnotherKindIsRefused) {
    for (const char* json : {R"({"expiryTime":true})", R"({"expiryTime":{}})", R"({"expiryTime":[1]})"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(JsonConvert::TryDeserializeObject<TWSDKPlayer>(json));
    }
}

TEST(TWSDKPlayerTest, WrittenInDeclarationOrderAndReadBackEqual) {
    TWSDKPlayer player;
    player.pid = "p1";
    player.expiryTime.text = "42";
    player.adMediatortype = 2;
    player.attributionId = "install-7";
    player.equipment = {{"default_striker", {0, 3}}, {"Vored", {-1, 5}}};
    TW::PlayerChest chest;
    chest.id = "c1";
    chest.unlocksAt = 5;
    chest.bakeTime = 3600000;
    player.chests = {{"c1", chest}};

    const Json written = platform::json::toJson(player);
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    // The comparison depends on order, and members never set here, such as snid and duid, are
    // still expected as keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"pid", "snid", "duid", "accessToken", "expiryTime", "username",
                                              "refcode", "fbData", "appleUserData", "audit", "adMediatortype",
                                              "attributionId", "equipment", "chests"}));
    // The expiry is written back as a JSON string, even when its text is all digits.
    EXPECT_EQ(written["expiryTime"], "42");

    auto back = platform::json::fromJson<TWSDKPlayer>(written, JsonConvert::kReadOptions);
    ASSERT_TRUE(back) << back.error();
    // Comparing the two JSON forms covers all written members at once. The checks after it look
    // inside the nested maps, including a negative level.
    EXPECT_EQ(platform::json::toJson(*back), written);
    EXPECT_EQ(back->equipment->at("Vored").level, -1);
    EXPECT_EQ(back->chests->at("c1").bakeTime, 3600000);
}

}  // namespace
