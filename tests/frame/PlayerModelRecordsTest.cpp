// The player model's records read from replies shaped as the backend's: absent members keeping
// their defaults, the free-reward test, local coin changes, 64-bit amounts, and malformed or wrongly
// typed documents refused as a whole by the reply's views.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "frame/CarromPlayerLoadResponse.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/PlayerExtentionData.h"
#include "platform/json/JsonRecord.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/JsonConvert.h"
#include "sdk/PlayerLoadResponse.h"
#include "sdk/TWException.h"

namespace {

using platform::json::Json;
using TW::PlayerLoadResponse;
using TW::TWException;

// Builds replies from hand-written JSON, reads them through their typed views and checks the
// records that come out. Reply pastes its two fragments into one document as they stand, so each
// must be a complete JSON value; Data and Player fill the other member with an empty object and
// return one view. A fragment of the wrong shape still makes a reply, and the error comes later as
// a TWException from the view that reads it. The tests of coin changes, write order and feature
// storage work on records directly, without a reply.
std::shared_ptr<PlayerLoadResponse> Reply(const std::string& data, const std::string& playerData) {
    auto reply = TW::BremSerializationUtil::CreateBremResponseFromJSON(R"({"pid":"p1","data":)" + data +
                                                                       R"(,"playerData":)" + playerData + "}");
    EXPECT_NE(reply, nullptr);
    return reply;
}

// The reply is a temporary gone at the end of the statement; the shared pointer keeps the view
// usable after it.
std::shared_ptr<CarromPlayerLoadResponse> Data(const std::string& data) {
    return Reply(data, "{}")->getResponseData<CarromPlayerLoadResponse>();
}

std::shared_ptr<CarromPlayerProfile> Player(const std::string& playerData) {
    return Reply("{}", playerData)->getPlayer<CarromPlayerProfile>();
}

// Three kinds of absence are told apart: an optional member is nullopt, a nested record held by
// pointer is null, and a plain number or text has its zero or empty value.
TEST(PlayerModelRecordsTest, AbsentMembersKeepTheirDefaults) {
    // The first room leaves colorCode out and the second sends it as null; both must end as the
    // empty text. The key no record knows must be passed over, not refused.
    auto data = Data(R"({"gameModes":[{"modeId":"2","rooms":[{"roomid":"1"},{"roomid":"2","colorCode":null}]}],
                         "unknownKey":{"deep":[1,2]}})");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bz_experiment, std::nullopt);
    EXPECT_EQ(data->voiceChatClientData, nullptr);
    EXPECT_EQ(data->formations, std::nullopt);
    EXPECT_EQ(data->gsCount, 0);
    const auto& rooms = *data->gameModes->at(0).rooms;
    EXPECT_EQ(rooms[0].colorCode, "");
    EXPECT_EQ(rooms[1].colorCode, "");
    EXPECT_EQ(rooms[0].formation, std::nullopt);

    // The getters hand back null for a section the backend left out, so callers have to test the
    // pointer before reading through it.
    auto player = Player(R"({"pid":"p1"})");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetFreeRewards(), nullptr);
    EXPECT_EQ(player->GetEconomy(), nullptr);
    EXPECT_EQ(player->GetPlayerAdsProperties(), nullptr);
    EXPECT_EQ(player->GetPreference(), nullptr);
    EXPECT_EQ(player->GetSkills(), nullptr);
    EXPECT_EQ(player->GetPlayerProgression(), nullptr);
    EXPECT_EQ(player->equipment, std::nullopt);
    EXPECT_EQ(player->expiryTime.text, std::nullopt);
}

// The amount has to be present and above zero: a missing section, a null one, an empty one, zero
// and a negative amount all give false.
TEST(PlayerModelRecordsTest, FreeRewardsAreAvailableOnlyWithUncollectedCoins) {
    struct Case {
        const char* playerData;
        bool available;
    };
    const Case cases[] = {
        {R"({})", false},
        {R"({"rewards":null})", false},
        {R"({"rewards":{}})", false},
        {R"({"rewards":{"uncollectedRewardsCoins":0}})", false},
        {R"({"rewards":{"uncollectedRewardsCoins":-5}})", false},
        {R"({"rewards":{"uncollectedRewardsCoins":1}})", true},
        {R"({"rewards":{"uncollectedRewardsCoins":5000000000}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playerData);
        auto player = Player(c.playerData);
        // The record must exist in every case, so that a false answer comes from the reward test
        // and not from a failed read.
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->isFreeRewardsAvailable(), c.available);
    }
}

// AddCoins stores the new total and returns it. Nothing stops it at zero: 5000000000 with a change
// of -5000000001 gives -1. The row from 2147483647 to 2147483648 crosses the 32-bit limit.
TEST(PlayerModelRecordsTest, AddCoinsChangesTheLocalTotalEitherWay) {
    struct Case {
        std::int64_t coins;
        std::int64_t delta;
        std::int64_t total;
    };
    const Case cases[] = {
        {5000, -1200, 3800},
        {100, -100, 0},
        {100, 250, 350},
        {2147483647, 1, 2147483648LL},
        {5000000000LL, -5000000001LL, -1},
    };
    for (const auto& c : cases) {
        // The gems get an arbitrary 7, checked below to show that a coin change leaves them alone.
        PlayerEconomy economy{c.coins, 7};
        EXPECT_EQ(economy.AddCoins(c.delta), c.total) << c.coins << " + " << c.delta;
        EXPECT_EQ(economy.coins, c.total);
        EXPECT_EQ(economy.gems, 7);
    }
}

// Several amounts are powers of two from 2^32 up, such as 4294967296 and 1099511627776, whose low
// 32 bits are zero: a field cut to 32 bits would read 0 instead of a plausible number.
TEST(PlayerModelRecordsTest, AmountsAndTimesAbove32BitsKeepTheirValue) {
    auto player = Player(R"({"economy":{"coins":3000000000,"gems":1099511627776},"skills":{"xp":8589934592,"level":40},
        "game_stats":{"totalWinnings":9007199254740993},"rewards":{"lastCollectedOn":1704067200000},
        "audit":{"firstLoadTime":1704067200000}})");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->economy->coins, 3000000000LL);
    EXPECT_EQ(player->economy->gems, 1099511627776LL);
    EXPECT_EQ(player->skills->xp, 8589934592LL);
    EXPECT_EQ(player->game_stats->totalWinnings, 9007199254740993LL);  // beyond a double's exact range
    EXPECT_EQ(player->rewards->lastCollectedOn, 1704067200000LL);
    EXPECT_EQ(player->audit->firstLoadTime, 1704067200000LL);
    // Writing is checked as well as reading: 9007199254740993 is 2^53 + 1, and a detour through a
    // double in either direction would turn it into 9007199254740992.
    const Json written = platform::json::toJson(*player);
    EXPECT_EQ(written["game_stats"]["totalWinnings"].get<std::int64_t>(), 9007199254740993LL);

    // The top-level "rooms" is not a member of the record and is ignored; the rooms checked below
    // are those inside gameModes.
    auto data = Data(R"({"rooms":[],"gameModes":[{"rooms":[{"reward":4000000000,"betamount":3000000000}]}],
        "currentLevelMaxXp":6000000000,"luckyShotDeltaTime":5000000000,
        "clientAdProperty":{"dailyAdsAvailableTime":4294967296}})");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->gameModes->at(0).rooms->at(0).reward, 4000000000LL);
    EXPECT_EQ(data->gameModes->at(0).rooms->at(0).betamount, 3000000000LL);
    EXPECT_EQ(data->currentLevelMaxXp, 6000000000LL);
    EXPECT_EQ(data->luckyShotDeltaTime, 5000000000LL);
    EXPECT_EQ(data->clientAdProperty->dailyAdsAvailableTime, 4294967296LL);
}

TEST(PlayerModelRecordsTest, RecordsAreWrittenInDeclarationOrder) {
    // Collects the keys in iteration order, so the test relies on Json keeping the order of
    // insertion. An object sorted by key would put adRReward first, not debugFlag.
    auto keys = [](const Json& object) {
        std::vector<std::string> names;
        for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
        return names;
    };
    // A default-constructed record still writes every member, the unset ones included, so adding,
    // renaming or moving a member of the record means changing this list too.
    EXPECT_EQ(keys(platform::json::toJson(CarromPlayerLoadResponse{})),
              (std::vector<std::string>{"debugFlag", "gameModes", "solverConfigs", "equipmentStore", "physicsConfigs",
                                        "rewards", "adRReward", "currentLevelMaxXp", "gsRoot", "gsCount", "whEnable",
                                        "loginReward", "trainerChestFtueStatus", "whEndpoint", "shopStatus",
                                        "bz_experiment", "progressionSceneData", "formations",
                                        "premiumCurrencyConversionValues", "luckyShotDeltaTime", "clientAdProperty",
                                        "deepeningConversionValues", "voiceChatClientData", "spotLightShopPacks",
                                        "minimLevelForLb", "textChatKillSwitch", "highlightShareConfig",
                                        "highlightShareKillSwitch"}));
    EXPECT_EQ(keys(platform::json::toJson(DebugSolverConfigStruct{})),
              (std::vector<std::string>{"simaccelerationfactor", "smass", "sfrictionthreshold", "sbounce",
                                        "sstaticfrictionvelocitythreshold", "sstaticfrictioncoeff",
                                        "skineticfrictioncoeff", "sminpower", "smaxpower", "cmass",
                                        "cfrictionthreshold", "cbounce", "cstaticfrictionvelocitythreshold",
                                        "cstaticfrictioncoeff", "ckineticfrictioncoeff", "cmaxvelocity", "flag"}));
    EXPECT_EQ(keys(platform::json::toJson(CarromPlayerProfile{})),
              (std::vector<std::string>{"rewards", "economy", "ads", "preference", "skills", "game_stats",
                                        "progression", "lbReward", "pid", "snid", "duid", "accessToken",
                                        "expiryTime", "username", "refcode", "fbData", "appleUserData", "audit",
                                        "adMediatortype", "attributionId", "equipment", "chests"}));
    // With nothing to write, the result is still an object, not null.
    EXPECT_EQ(platform::json::toText(CarromGameServerConfig{}), "{}");
}

// Each row pairs a bad data with a bad playerData, and each view must refuse its own by throwing,
// however deep the wrong value sits.
TEST(PlayerModelRecordsTest, MalformedOrWronglyTypedDocumentsAreTheViewsError) {
    struct Case {
        const char* data;
        const char* playerData;
    };
    // Nothing is converted or wrapped to fit: 1.5 is no integer, true is no rank, 1 is no bool,
    // and 2147483648, one past the 32-bit maximum, is refused instead of becoming negative. A null
    // formation value is an error too, unlike the null colorCode that reads as empty text.
    const Case cases[] = {
        {R"([])", R"("player")"},
        {R"({"gameModes":{"modeId":"2"}})", R"({"economy":[]})"},
        {R"({"gameModes":[{"rooms":[{"reward":"nine hundred"}]}]})", R"({"economy":{"coins":"lots"}})"},
        {R"({"gsCount":4294967296})", R"({"skills":{"level":2147483648}})"},
        {R"({"bz_experiment":{"bz_rush_v0":1.5}})", R"({"lbReward":{"globalRank":true}})"},
        {R"({"whEnable":"yes"})", R"({"preference":{"isSFX":1}})"},
        {R"({"voiceChatClientData":{"voiceProviderConfig":{"appCertificate":["secret-cert"]}}})",
         R"({"appleUserData":{"idToken":{"t":"secret-token"},"encKey":"k"}})"},
        {R"({"formations":{"classic":{"value":null}}})", R"({"equipment":{"default_striker":{"level":"max"}}})"},
        {R"({"solverConfigs":{"debugData":{"testConfigs":{"a":{"flag":1e12}}}}})",
         R"({"chests":{"c1":{"bakeTime":"1h"}}})"},
        {R"({"physicsConfigs":{"strickerPhysicsMap":{"default":[]}}})", R"({"expiryTime":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " / " + c.playerData);
        // Building the reply succeeds even for a data that is an array or a playerData that is a
        // string, because the members are only read into records when a view is asked for.
        auto reply = Reply(c.data, c.playerData);
        ASSERT_NE(reply, nullptr);
        for (int attempt = 0; attempt < 2; ++attempt) {  // a failed view is not kept half-made
            // The views have separate try blocks, so the refusal of data does not keep playerData
            // from being tried. An exception of another type is not caught here and fails the
            // test.
            try {
                reply->getResponseData<CarromPlayerLoadResponse>();
                ADD_FAILURE() << "data was read";
            } catch (const TWException& error) {
                // Two values in the table carry the word "secret" where the type is wrong; the
                // message may describe the problem but must not quote the value.
                EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
            }
            try {
                reply->getPlayer<CarromPlayerProfile>();
                ADD_FAILURE() << "playerData was read";
            } catch (const TWException& error) {
                EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
            }
        }
    }
}

// The members data and mutation hold whatever JSON was sent: nested objects stay reachable by key,
// and one list can mix an object with a number. The cas stays text, "12", and is not turned into a
// number.
TEST(PlayerModelRecordsTest, FeatureStorageDataKeepsItsFreeValues) {
    auto read = TW::Utils::JsonConvert::TryDeserializeObject<PlayerExtentionData>(
        R"({"id":"x1","data":{"currentLevelID":"4","stars":{"1":3}},"mutation":[{"op":"set"},7],"pid":"p1",
            "featureName":"deepening","cas":"12"})");
    // This reader reports failure in its result instead of throwing, so the result is tested
    // before it is dereferenced.
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->data["stars"]["1"], 3);
    ASSERT_TRUE(read->mutation);
    EXPECT_EQ(read->mutation->size(), 2u);
    EXPECT_EQ(read->featureName, "deepening");
    EXPECT_EQ(read->cas, "12");
}

}  // namespace
