// `CarromLBUser`: one player as the leaderboards show them. Depends on frame/CarromPlayerProfile.h
// for the skills and match statistics records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frame/CarromPlayerProfile.h"

class CarromLBUser {
  public:
    CarromLBUser(std::optional<std::string> pid_, std::optional<std::string> snid_, std::optional<std::string> duid_,
                 std::int32_t avatarID_, std::int64_t coins_, std::optional<std::string> username_,
                 std::optional<std::string> url_, std::shared_ptr<Skills> skills_,
                 std::shared_ptr<GameStats> game_stats_, std::optional<std::string> serverCountryCode_)
        : pid(std::move(pid_)),
          snid(std::move(snid_)),
          duid(std::move(duid_)),
          avatarID(avatarID_),
          coins(coins_),
          username(std::move(username_)),
          url(std::move(url_)),
          skills(std::move(skills_)),
          game_stats(std::move(game_stats_)),
          serverCountryCode(std::move(serverCountryCode_)) {}

    std::optional<std::string> pid;
    std::optional<std::string> snid;
    std::optional<std::string> duid;
    std::int32_t avatarID = 0;
    std::int64_t coins = 0;
    std::optional<std::string> username;
    // The social-network picture; absent for players without one.
    std::optional<std::string> url;
    std::shared_ptr<Skills> skills;
    std::shared_ptr<GameStats> game_stats;
    std::optional<std::string> serverCountryCode;
    // -1: no frame chosen.
    std::int32_t nonVIPFrameID = -1;
};
