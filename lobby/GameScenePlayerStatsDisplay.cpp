#include "lobby/GameScenePlayerStatsDisplay.h"

#include "frame/Globals.h"

void GameScenePlayerStatsDisplay::OnClick(const mg::common::PlayerDisplayInfo& playerDisplayInfo) {
    shownPlayer = playerDisplayInfo;
    const bool self = playerDisplayInfo.pid == Globals::getPlayerPID();
    Globals::sendStatWithRoomId(Counter::popup, 1, "profile_popup", Globals::GetModeName(),
                                self ? "player" : "opponent", "show_gameplay_screen");
    ShowView();
}
