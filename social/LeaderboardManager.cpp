/*
 * Counts and logs a leaderboard assignment request when the experiment's variant is above 1.
 */
#include "social/LeaderboardManager.h"

#include "frame/Globals.h"
#include "frame/clog.h"

void LeaderboardManager::UnlockAndInitializeLb() {
    if (Globals::GetLeaderboardVariant() <= 1) return;
    ++assignRequests;
    clog::debug("Leaderboard assignment asked for");
}
