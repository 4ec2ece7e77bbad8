/*
 * Binds the shared counter walk to the coin fields and formats what it answers.
 * SetUserPendingCoins starts a walk and Update advances it. Both pass an answer to SetUserCoins,
 * which writes the `coins` that the next step starts from.
 */
#include "lobby/LobbyHUDCoinInfo.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/LobbyCounterWalk.h"

LobbyCounterWalk LobbyHUDCoinInfo::Walk() {
    // The order must follow the members of LobbyCounterWalk: the five balance and step references
    // share one type, so two swapped ones would still compile.
    return {coins,
            finalCoins,
            numberOfPendingDeltas,
            pendingDeltaCoins,
            pendingReminderCoins,
            elapsedPendingCoinAnimation,
            pendingCoinanimationMaxTime,
            coinIcon};
}

void LobbyHUDCoinInfo::Start() {
    const auto shown = Globals::GetUserDataFromCache().coins;
    SetUserCoins(shown);
    clog::debug("START -- > LobbyHUDCoinInfo coins " + std::to_string(shown));
    instance = this;
}

void LobbyHUDCoinInfo::SetUserCoins(std::int64_t coin) {
    coins = coin;
    if (coinText) coinText->text = Utils::getINCurencyFormatString(coin, false);
}

void LobbyHUDCoinInfo::SetUserPendingCoins(std::int64_t target) {
    if (auto now = Walk().Begin(target, Globals::GetUserDataFromCache().coins, "DELTA COINS ")) SetUserCoins(*now);
}

void LobbyHUDCoinInfo::Update() {
    if (auto now = Walk().Advance()) SetUserCoins(*now);
}

void LobbyHUDCoinInfo::CollectCoin(FlyObject& flyObject) {
    (void)flyObject;
    LobbyCounterWalk::Tick();
}

void LobbyHUDCoinInfo::SetTempDataForOfflineDeepeningLevelUpShow() {
    // Checked before the real text is hidden, so a counter without a dummy stays visible.
    if (!deepeningDummyCoinGO) return;
    if (coinText) coinText->gameObject().SetActive(false);
    deepeningDummyCoinGO->SetActive(true);
    if (auto* text = deepeningDummyCoinGO->GetComponentInChildren<engine::ui::Text>(true))
        text->text = Utils::getINCurencyFormatString(Globals::GetUserDataFromCache().coins, false);
}

void LobbyHUDCoinInfo::ResetDummy() {
    if (!deepeningDummyCoinGO) return;
    deepeningDummyCoinGO->SetActive(false);
    // SetUserCoins writes the text even while it is hidden, so it comes back with the latest
    // number.
    if (coinText) coinText->gameObject().SetActive(true);
}
