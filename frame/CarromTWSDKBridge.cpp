/*
 * Each count fetches the profile anew and tests it before its statistics, so null at either step
 * gives 0.
 */
#include "frame/CarromTWSDKBridge.h"

#include "frame/Globals.h"

std::int32_t CarromTWSDKBridge::GetGamesPlayed() const {
    auto profile = Globals::getCarromPlayerProfile();
    return profile && profile->game_stats ? profile->game_stats->gamesPlayed : 0;
}

std::int32_t CarromTWSDKBridge::GetGamesWon() const {
    auto profile = Globals::getCarromPlayerProfile();
    return profile && profile->game_stats ? profile->game_stats->gamesWon : 0;
}
