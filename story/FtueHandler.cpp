// The first-time tutorial controller. See FtueHandler.h.
#include "story/FtueHandler.h"

#include "frame/CarromPlayerProfile.h"
#include "frame/Globals.h"
#include "frame/clog.h"

void FtueHandler::CancelCurrentFtue() {
    if (currentFtue.empty()) return;
    clog::debug("Ftue cancelled : " + currentFtue);
    currentFtue.clear();
}

void FtueHandler::CheckForAvailableFtue() {
    if (isAnyFtueRunning()) {
        clog::error("Ftue already Running or Finished");
        return;
    }
    const std::int32_t variant = Globals::GetFtueVarient();
    if (variant > 1 && !HasPlayedAGame()) currentFtue = "Ftue" + std::to_string(variant);
}

bool FtueHandler::IsAnyFtuePending() { return Globals::GetFtueVarient() >= 2 && !HasPlayedAGame(); }

bool FtueHandler::HasPlayedAGame() {
    // The profile remembers games of earlier runs and devices; this run's count covers a match
    // begun since the last reply (offline games never reach the profile before the next login).
    auto profile = Globals::getCarromPlayerProfile();
    const std::int32_t played = profile && profile->game_stats ? profile->game_stats->gamesPlayed : 0;
    return played > 0 || Globals::gameCount > 0;
}

void FtueHandler::EndFtue(const std::string& ftueId) {
    if (currentFtue != ftueId) {
        clog::error("Different Ftue running!!");
        return;
    }
    clog::debug("Ftue ended : " + currentFtue);
    currentFtue.clear();
}
