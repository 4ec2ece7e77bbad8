// The mode and room table and what reads it: building and replacing the table, the room lookups,
// the formation and its fallback, and the private room codes (made from the table, read back from
// codes that arrive from outside).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/frame/GlobalsTestSupport.h"

namespace {

using Fixture = frametest::GlobalsFixture<sdktest::SdkTest>;
class RoomTableTest : public Fixture {
  protected:
    // Modes "2" with rooms 1..n (room k has formation "f<k>") and "4" with one room.
    static std::vector<ModeConfig> Modes(int rooms) {
        std::string json = R"([{"modeId": "2", "modeName": "classic", "rooms": [)";
        for (int k = 1; k <= rooms; ++k) {
            if (k > 1) json += ",";
            json += R"({"roomid": ")" + std::to_string(k) + R"(", "roomname": "Room )" + std::to_string(k) +
                    R"(", "formation": "f)" + std::to_string(k) + R"(", "unlockAtLevel": )" + std::to_string(k * 2) +
                    "}";
        }
        json += R"(]}, {"modeId": "4", "rooms": [{"roomid": "1", "roomname": "Four"}]}])";
        return TW::Utils::JsonConvert::DeserializeObject<std::vector<ModeConfig>>(json);
    }
};

TEST_F(RoomTableTest, TheTableHoldsTheReplysModesAndTheNextLoginReplacesIt) {
    GameModeConfig::init(Modes(6));
    auto table = GameModeConfig::getInstance();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->gameModes.size(), 2u);
    EXPECT_EQ(table->GetRoomConfig("2", "4")->roomname, "Room 4");
    EXPECT_EQ(table->GetModeConfig("2")->size(), 6u);
    EXPECT_TRUE(table->DoesRoomConfigExist("4", "1"));
    EXPECT_FALSE(table->DoesRoomConfigExist("2", "7"));
    EXPECT_FALSE(table->GetRoomConfig("9", "1"));
    EXPECT_FALSE(table->GetModeConfig("9"));

    GameModeConfig::init(TW::Utils::JsonConvert::DeserializeObject<std::vector<ModeConfig>>(
        R"([{"modeId": "1", "rooms": [{"roomid": "3", "roomname": "Free"}]}])"));
    table = GameModeConfig::getInstance();
    EXPECT_EQ(table->roomConfigMap.size(), 1u);
    EXPECT_FALSE(table->DoesRoomConfigExist("2", "4"));
    EXPECT_EQ(Globals::GetRoomName("1", "3"), "Free");
}

TEST_F(RoomTableTest, ATableThatCannotBeBuiltLeavesTheEarlierOneLive) {
    auto first = GameModeConfig::init(Modes(2));
    const char* broken[] = {
        R"([{"modeId": "2", "rooms": [{"roomid": "1"}, {"roomid": "1"}]}])",
        R"([{"modeId": "2", "rooms": []}, {"modeId": "2", "rooms": []}])",
        R"([{"modeId": "2"}])",
        R"([{"rooms": []}])",
        R"([{"modeId": "2", "rooms": [{"roomname": "no id"}]}])",
    };
    for (const char* json : broken) {
        auto modes = TW::Utils::JsonConvert::DeserializeObject<std::vector<ModeConfig>>(json);
        EXPECT_THROW(GameModeConfig::init(modes), std::invalid_argument) << json;
        EXPECT_EQ(GameModeConfig::getInstance(), first) << json;
    }
    EXPECT_THROW(GameModeConfig::init(std::nullopt), std::invalid_argument);
    EXPECT_EQ(GameModeConfig::getInstance(), first);
}

TEST_F(RoomTableTest, RoomNameAndUnlockLevelAreAbsentForUnknownRooms) {
    EXPECT_EQ(Globals::GetRoomName("2", "1"), std::nullopt);  // before the first login
    GameModeConfig::init(Modes(3));
    EXPECT_EQ(Globals::GetRoomName("2", "3"), "Room 3");
    EXPECT_EQ(Globals::GetRoomUnlockLevel("2", "3"), 6);
    EXPECT_EQ(Globals::GetRoomName("2", "4"), std::nullopt);
    EXPECT_EQ(Globals::GetRoomUnlockLevel("5", "1"), std::nullopt);
}

TEST_F(RoomTableTest, FormationComesFromTheReplyOrFallsBackToTheQueenAndTwelveCoins) {
    GameModeConfig::init(Modes(2));
    CacheReply(R"({"formations": {"f1": {"value": 127}}})");
    EXPECT_EQ(Globals::GetFormation("2", "1").value, 127);
    EXPECT_EQ(Lines("FORMATION NOT FOUND"), 0u);

    EXPECT_EQ(Globals::GetFormation("2", "2").value, 8191);  // named formation missing
    EXPECT_EQ(Lines("FORMATION NOT FOUND IN THE MAP. DEFAULTING TO 0x1FFF !!!"), 1u);
    EXPECT_EQ(Globals::GetFormation("4", "1").value, 8191);  // room names none
    EXPECT_EQ(Globals::GetFormation("2", "9").value, 8191);  // unknown room
    CacheReply("{}");
    EXPECT_EQ(Globals::GetFormation("2", "1").value, 8191);  // reply without formations
    EXPECT_EQ(Lines("FORMATION NOT FOUND"), 4u);
}

TEST_F(RoomTableTest, RoomCodesOfTheClassicModeWithSixRooms) {
    GameModeConfig::init(Modes(6));
    struct Case {
        std::string code;
        std::optional<std::string> room;
        std::string mode;
    };
    const Case cases[] = {
        {"2100006", "4", "2"},                                  // 100006 % 6 == 4
        {"2100003", "1", "2"},          {"2100002", "6", "2"},  // remainder 0 is the last room
        {"2600000", "6", "2"},          {"100006", "4", "2"},   // six digits: the classic mode
        {"10000", std::nullopt, "0"},   {"21000040", std::nullopt, "0"},
        {"", std::nullopt, "0"},        {"2a00004", std::nullopt, "0"},
        {"x100006", "4", "0"},  // the mode digit is not a digit: no mode; the room part reads
        {"2-10000", std::nullopt, "0"}, {"2 10000", std::nullopt, "0"},
        {"+100006", "4", "0"},          {"10000\xc3\xa9", std::nullopt, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Globals::GetRoomIDFromRoomCode(c.code, "2"), c.room) << c.code;
        EXPECT_EQ(Globals::GetModeIDFromRoomCode(c.code), c.mode) << c.code;
    }
    EXPECT_GT(Lines("Unable to extract roomID"), 0u);
    EXPECT_GT(Lines("Unable to extract modeID"), 0u);

    // A mode the table does not have has no rooms to count.
    EXPECT_EQ(Globals::GetRoomIDFromRoomCode("2100004", "3"), std::nullopt);
}

TEST_F(RoomTableTest, ABadLengthWritesTheLineOnce) {
    GameModeConfig::init(Modes(6));
    EXPECT_EQ(Globals::GetRoomIDFromRoomCode("12345", "2"), std::nullopt);
    EXPECT_EQ(Lines("Unable to extract roomID"), 1u);
    EXPECT_EQ(Globals::GetModeIDFromRoomCode("12345678"), "0");
    EXPECT_EQ(Lines("Unable to extract modeID"), 1u);
}

TEST_F(RoomTableTest, CreatedCodesReadBackToTheirModeAndRoomForOneToSixRooms) {
    for (int n = 1; n <= 6; ++n) {
        GameModeConfig::init(Modes(n));
        std::set<std::string> codes;
        for (int room = 1; room <= n; ++room) {
            for (int i = 0; i < 20; ++i) {
                const std::string code = Globals::CreateRoomcode("2", std::to_string(room));
                ASSERT_EQ(code.size(), 7u) << code;
                const int number = std::stoi(code.substr(1));
                // c is drawn from [ceil(100000 / n), 999999 / n - n).
                EXPECT_GE(number, room + n * ((100000 + n - 1) / n)) << code;
                EXPECT_LT(number, room + n * static_cast<int>(999999.0f / n - n)) << code;
                EXPECT_EQ(Globals::GetModeIDFromRoomCode(code), "2");
                EXPECT_EQ(Globals::GetRoomIDFromRoomCode(code, "2"), std::to_string(room)) << code;
                codes.insert(code);
            }
        }
        // Drawn, not repeated: twenty codes of a room are (almost surely) not all one code.
        EXPECT_GT(codes.size(), static_cast<std::size_t>(n));
    }
}

// The draw's two ends, where a random draw almost never lands: the lowest c for 6 rooms used to
// give rooms 1 to 3 a five-digit number, a code one character short that read back wrong.
TEST_F(RoomTableTest, CodesAtBothEndsOfTheDrawHaveSixDigitsAndReadBackToTheirModeAndRoom) {
    for (int n = 1; n <= 6; ++n) {
        GameModeConfig::init(Modes(n));
        for (int room = 1; room <= n; ++room) {
            const auto [lo, hi] = Globals::RoomCodeDrawRange(n, room);
            EXPECT_GE(lo, 100000 / n) << n << " rooms";
            EXPECT_EQ(hi, static_cast<std::int64_t>(999999.0f / n - n)) << n << " rooms";
            for (std::int64_t c : {lo, hi - 1}) {
                const std::string code = "2" + std::to_string(room + n * c);
                ASSERT_EQ(code.size(), 7u) << n << " rooms, room " << room << ", c " << c;
                EXPECT_EQ(Globals::GetModeIDFromRoomCode(code), "2") << code;
                EXPECT_EQ(Globals::GetRoomIDFromRoomCode(code, "2"), std::to_string(room)) << code;
            }
        }
    }
    // The lower end is the ceiling of 100000 / n for every room (the truncation, 16666 for 6 rooms,
    // gave room 1 a five-digit number).
    for (std::int64_t room = 1; room <= 6; ++room) EXPECT_EQ(Globals::RoomCodeDrawRange(6, room).first, 16667);
    EXPECT_EQ(Globals::RoomCodeDrawRange(3, 2).first, 33334);
}

TEST_F(RoomTableTest, NoCodeIsMadeForAModeWithoutRoomsOrABadRoomId) {
    EXPECT_THROW(Globals::CreateRoomcode("2", "1"), std::invalid_argument);  // no table
    GameModeConfig::init(TW::Utils::JsonConvert::DeserializeObject<std::vector<ModeConfig>>(
        R"([{"modeId": "2", "rooms": []}, {"modeId": "4", "rooms": [{"roomid": "1"}]}])"));
    EXPECT_THROW(Globals::CreateRoomcode("2", "1"), std::invalid_argument);  // no rooms: no division by zero
    EXPECT_EQ(Globals::GetRoomIDFromRoomCode("2100004", "2"), std::nullopt);
    EXPECT_THROW(Globals::CreateRoomcode("4", "one"), std::invalid_argument);
    EXPECT_THROW(Globals::CreateRoomcode("9", "1"), std::invalid_argument);
}

}  // namespace
