// The first-time tutorial controller. See FtueHandler.h.
#include "story/FtueHandler.h"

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
    if (variant > 1 && Globals::gameCount == 0) currentFtue = "Ftue" + std::to_string(variant);
}
