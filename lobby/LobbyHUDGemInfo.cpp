/*
 * Runs the shared counter walk over the gem fields, with SetUserGems storing and formatting each
 * number that the walk answers.
 */
#include "lobby/LobbyHUDGemInfo.h"

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "lobby/LobbyCounterWalk.h"

LobbyCounterWalk LobbyHUDGemInfo::Walk() {
    return {gems,
            finalGems,
            numberOfPendingDeltas,
            pendingDeltaGems,
            pendingReminderGems,
            elapsedPendingGemAnimation,
            pendingGemAnimationMaxTime,
            gemIcon};
}

void LobbyHUDGemInfo::Start() {
    SetUserGems(Globals::GetUserDataFromCache().gems);
    instance = this;
}

void LobbyHUDGemInfo::SetUserGems(std::int64_t gem) {
    gems = gem;
    if (gemText) gemText->text = Utils::getINCurencyFormatString(gem, false);
}

void LobbyHUDGemInfo::SetUserPendingGems(std::int64_t target) {
    // A target equal to the cached balance is answered at once and ends a running walk; otherwise
    // the steps come through Update.
    if (auto now = Walk().Begin(target, Globals::GetUserDataFromCache().gems)) SetUserGems(*now);
}

void LobbyHUDGemInfo::Update() {
    if (auto now = Walk().Advance()) SetUserGems(*now);
}

void LobbyHUDGemInfo::CollectGems(FlyObject& flyObject) {
    (void)flyObject;
    LobbyCounterWalk::Tick();
}
