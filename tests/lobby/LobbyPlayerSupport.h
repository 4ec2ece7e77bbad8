// A logged-in player for the lobby's room tests: coins, level, the reply's experiments, the
// "classic" formation and a small mode table (classic rooms 1 to 3, one freestyle room).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/JsonConvert.h"
#include "sdk/UserManager.h"

namespace lobbytest {

// Signs a test player in without a server. A hand-built login reply goes through the user manager
// first; then a second JSON text, assembled around this mode table, is parsed into the game's load
// response, stored in Globals and used to set up GameModeConfig. The table is spliced in as raw
// text, so it has to stay a complete JSON array.
inline constexpr const char* kModes = R"([
  {"modeId": "2", "rooms": [
    {"roomid": "1", "roomname": "Village", "betamount": 100, "reward": 180, "formation": "classic", "unlockAtLevel": 1},
    {"roomid": "2", "roomname": "Market", "betamount": 500, "reward": 900, "formation": "classic", "unlockAtLevel": 2},
    {"roomid": "3", "roomname": "Palace", "betamount": 2500, "reward": 4500, "formation": "classic", "unlockAtLevel": 4}]},
  {"modeId": "1", "rooms": [
    {"roomid": "1", "roomname": "Harbour", "betamount": 500, "reward": 900, "formation": "classic"}]}])";

// extraReply: more top-level fields of the game reply, as JSON members with a leading comma.
inline void LogInWithCoins(std::int64_t coins, const std::string& experiments = "{}", int level = 1,
                           const std::string& extraReply = "") {
    // Coins and level travel in the login reply; the game reply further down holds the
    // experiments, formations and modes.
    platform::json::Json player = {{"pid", "42"},
                                   {"accessToken", "t"},
                                   {"expiryTime", 5},
                                   {"economy", {{"coins", coins}, {"gems", 0}}},
                                   {"skills", {{"level", level}, {"xp", 0}}}};
    platform::json::Json text = {{"pid", "42"},
                                 {"accessToken", "t"},
                                 {"expiryTime", 1},
                                 {"playerData", player},
                                 {"data", platform::json::Json::object()}};
    auto manager = TW::UserManager::SharedController();
    manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
    // A failed ASSERT returns from this helper alone: the calling test runs on, with no load
    // response set by this call.
    ASSERT_NE(manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)),
              nullptr);
    // The pieces are joined as plain text, so experiments must be a whole JSON object, such as
    // {"bz_rush_v0": 2}, or the reply will not parse.
    auto reply =
        std::make_shared<CarromPlayerLoadResponse>(TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(
            std::string(R"({"bz_experiment": )") + experiments +
            R"(, "formations": {"classic": {"value": 524287}, "odd": {"value": 7}}, "gameModes": )" + kModes +
            extraReply + "}"));
    Globals::setCarromPlayerLoadResponse(reply);
    GameModeConfig::init(reply->gameModes);
}

}  // namespace lobbytest
