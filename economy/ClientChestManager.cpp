/*
 * Shows the player's chests in the lobby slots and carries each one from closed through unlocking
 * to opened. The chest list is held by TW::ChestManager; the views here are rebuilt from it and
 * found by chest id. A view raises events, whose handlers send the request and then update
 * whichever view has that id when the reply comes. Replies may arrive after the lobby is gone, so
 * handlers that touch this object first compare it with the static instance. Opened ids are
 * remembered so that a rebuild does not bring their chests back.
 */
#include "economy/ClientChestManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "economy/Chest.h"
#include "economy/ChestManager.h"
#include "economy/ChestRewardManager.h"
#include "economy/PopupChestUnlock.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/ui/Image.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupController.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

bool Online() { return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable; }

void ShowNoInternet() {
    if (RibbonText::instance) RibbonText::instance->ShowRibbon("No Internet", "Please Check Your Internet", 2.0f);
}

// Narrows a 64-bit value to the range the statistics take, holding at the limits instead of
// wrapping. A time of 3,000,000,000 ms becomes 2,147,483,647.
std::int32_t Count(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void PlayClick() {
    if (auto* audio = AudioController::getInstance()) audio->playButtonClick();
}

// Taps a chest a moment after its unlock was paid for. The id is taken by value because the
// coroutine outlives the caller's string; the wait condition may refer to it, as it lives in the
// coroutine's own frame.
engine::Routine TapLater(ClientChestManager* manager, std::string chestId) {
    co_await engine::WaitForSeconds(0.1);
    // The view registered under the id by then: the lobby's rebuild has replaced the one tapped for.
    // A rebuilt view sees its deadline (the reply's "now") pass only in its own next frame, so on a
    // frame longer than the delay the tap would meet it still unlocking and show its popup again
    // instead of opening it. One that is not unlocked within a second is tapped as it is.
    const double until = engine::Time::timeAsDouble() + 1.0;
    co_await engine::WaitUntil([manager, &chestId, until] {
        Chest* view = manager->GetChest(chestId);
        return !view || view->chestState == ChestState::UNLOCKED || engine::Time::timeAsDouble() >= until;
    });
    // Looked up again, as the wait also ends when the chest has no view any more; then nothing is
    // tapped.
    if (Chest* view = manager->GetChest(chestId)) view->Click();
}

}  // namespace

// Creates the slots in a row, the unlock popup, and the reward view inside a panel that stays off
// until a chest is opened. Four slots stand at x -300, -100, 100 and 300.
ClientChestManager& ClientChestManager::Build(engine::GameObject& slotsParent, engine::GameObject& popupParent,
                                              std::int32_t slots) {
    auto& root = engine::GameObject::CreateUI("ClientChestManager", &slotsParent);
    auto& manager = root.AddComponent<ClientChestManager>();
    manager.parent = &root;
    manager.chestSlotsNumber = slots;
    for (std::int32_t i = 0; i < slots; ++i) {
        auto& slot = engine::GameObject::CreateUI("ChestSlot" + std::to_string(i + 1), &root);
        slot.rectTransform()->SetAnchoredPosition({-300.0f + 200.0f * static_cast<float>(i), 0});
        slot.rectTransform()->SetSizeDelta({180, 200});
        manager.chestSlots.push_back(&slot);
    }
    manager.popupChestUnlock = &PopupChestUnlock::Build(popupParent);
    auto& panel = engine::GameObject::CreateUI("ChestPanel", &popupParent);
    // The returned reference is not kept: TryOpen reaches the view through the static instance
    // that its Awake sets.
    ChestRewardManager::Build(panel);
    panel.SetActive(false);
    manager.chestPanel = &panel;
    return manager;
}

// Finds the record of a chest, or null when the list or the id is absent.
std::shared_ptr<const TW::PlayerChest> ClientChestManager::Record(const std::string& chestId) const {
    auto chests = TW::ChestManager::Get().getChests();
    if (!chests) return nullptr;
    auto it = chests->find(chestId);
    if (it == chests->end()) return nullptr;
    // This pointer shares ownership of the whole map while pointing at one entry. The record
    // therefore stays valid for its holder even after the chest manager has moved on to a new
    // list.
    return std::shared_ptr<const TW::PlayerChest>(chests, &it->second);
}

engine::SpritePtr ClientChestManager::SpriteOf(engine::ui::Image* image) { return image ? image->sprite : nullptr; }

// Throws away all chest views and builds them anew from the current list. Pointers to a view do
// not survive this, so code that waits must keep the id and call GetChest again.
void ClientChestManager::UpdateView() {
    for (auto& [id, view] : instantiatedChests) engine::GameObject::Destroy(&view->gameObject());
    instantiatedChests.clear();
    auto chests = TW::ChestManager::Get().getChests();
    if (!chests) return;
    bool restricted = false;
    for (const auto& [id, chest] : *chests) restricted |= chest.type == ChestType::PROGRESSION;
    // While the list has a trainer chest that has not been opened, the other chests cannot be
    // clicked. The flag is static, so it also holds for a manager built later.
    restricted = restricted && !trainerChestOpened;
    for (const auto& [id, chest] : *chests) {
        // The list can still contain a chest just opened, until fresh player data arrives.
        if (std::find(openedChestIDs.begin(), openedChestIDs.end(), id) != openedChestIDs.end()) continue;
        const auto slot = static_cast<std::size_t>(chest.slotId - 1);
        // Slot ids count from 1, so slot 1 is entry 0. For an id of 0 the subtraction gives -1,
        // which the cast turns into a huge index; the test rejects it before any access. Such a
        // chest is logged and the others are still shown.
        if (chest.slotId < 1 || slot >= chestSlots.size() || !chestSlots[slot]) {
            clog::error("No chest slot " + std::to_string(chest.slotId) + " for chest " + id);
            continue;
        }
        Chest& view = Chest::Build(*chestSlots[slot], id);
        view.gameObject().transform().SetLocalPosition({0, 0, 0});
        instantiatedChests[id] = &view;
        view.playerChest = std::shared_ptr<const TW::PlayerChest>(chests, &chest);
        // The state must be in place before the view updates itself below.
        view.chestState = TW::ChestManager::Get().GetChestState(id);
        view.UpdateView();
        view.canClick = !restricted || chest.type == ChestType::PROGRESSION;
        Attach(view, id);
    }
}

// Connects a view's events to the handlers. The listeners capture the id and not the view, because
// the view may have been replaced by the time a handler's reply arrives.
void ClientChestManager::Attach(Chest& chest, const std::string& chestId) {
    chest.onTryUnlock.AddListener([this, chestId] { TryUnlock(chestId); });
    chest.onUnlocked.AddListener([this, chestId] { Unlocked(chestId); });
    chest.onTryOpen.AddListener([this, chestId] { TryOpen(chestId); });
}

Chest* ClientChestManager::GetChest(const std::string& chestId) const {
    auto it = instantiatedChests.find(chestId);
    return it == instantiatedChests.end() ? nullptr : it->second;
}

std::string ClientChestManager::GetCurrentPopupChestId() const {
    return popupChestUnlock ? popupChestUnlock->GetCurrentChestId() : std::string();
}

// Milliseconds until the unlock deadline, negative once it has passed. The result is 0 when there
// is no record or no deadline, so 0 alone does not mean the chest is ready.
std::int64_t ClientChestManager::GetChestsUnlockRemainingTime(const std::string& chestId) const {
    auto record = Record(chestId);
    if (!record) return 0;
    auto deadline = record->getLocalChestUnlockTimeUTCMS();
    return deadline ? *deadline - engine::Time::UtcNowMilliseconds() : 0;
}

std::int32_t ClientChestManager::GetGemValueFromRemainingTime(std::int64_t remainingTime) const {
    std::int64_t perGem = 0;
    if (auto reply = Globals::getCarromPlayerLoadResponse(); reply && reply->premiumCurrencyConversionValues)
        perGem = reply->premiumCurrencyConversionValues->perGemTimeValue;
    if (perGem <= 0) {
        clog::error("No gem price for chests: perGemTimeValue " + std::to_string(perGem));
        return 0;
    }
    if (perGem >= remainingTime) return 1;
    return Count(static_cast<std::int64_t>(std::ceil(static_cast<float>(remainingTime) / static_cast<float>(perGem))));
}

// Takes no chest id, so a chest that is itself unlocking counts as well. The answer concerns
// another chest only when the caller knows its own is not unlocking, as ForceUnlockChestWithGem
// checks.
bool ClientChestManager::AnyOtherChestUnlocking() const {
    auto chests = TW::ChestManager::Get().getChests();
    if (!chests) return false;
    for (const auto& [id, chest] : *chests)
        if (TW::ChestManager::Get().GetChestState(id) == ChestState::UNLOCKING) return true;
    return false;
}

// Shows the unlock popup with the time and gem price that fit the chest's state: the time left
// while unlocking, the full bake time while closed. The state is asked of the chest manager and
// not read from the view.
void ClientChestManager::OnChestClicked(const std::string& chestId, engine::ui::Image* chestImg) {
    auto record = Record(chestId);
    if (!record || !popupChestUnlock) return;
    const std::string type = record->type.value_or("");
    Chest* view = GetChest(chestId);
    const std::string tag = view ? view->StatsTag() : type + "_";
    const std::string genus = SceneNameText(SceneName::lobby_screen);
    switch (TW::ChestManager::Get().GetChestState(chestId)) {
        case ChestState::UNLOCKING: {
            // A trainer chest has no popup: a click while it unlocks does nothing, and a click
            // while closed starts the unlock directly.
            if (type == ChestType::PROGRESSION) return;
            const std::int64_t remaining = GetChestsUnlockRemainingTime(chestId);
            const std::int32_t gems = GetGemValueFromRemainingTime(remaining);
            Globals::sendGenericStat("popup", Count(remaining), "chest_info_unlocking", chestId, tag, "show", genus);
            popupChestUnlock->SetProperties(record, ChestState::UNLOCKING, AnyOtherChestUnlocking(), SpriteOf(chestImg),
                                            gems, remaining);
            break;
        }
        case ChestState::CLOSED: {
            if (type == ChestType::PROGRESSION) {
                UnlockChest(chestId);
                return;
            }
            const std::int32_t gems = GetGemValueFromRemainingTime(record->bakeTime);
            Globals::sendGenericStat("popup", Count(record->bakeTime), "chest_info_locked", chestId, tag, "show",
                                     genus);
            popupChestUnlock->SetProperties(record, ChestState::CLOSED, AnyOtherChestUnlocking(), SpriteOf(chestImg),
                                            gems, record->bakeTime);
            break;
        }
        case ChestState::UNLOCKED:
            // An unlocked chest is meant to be opened through onTryOpen, so a click that ends here
            // is only logged.
            clog::error("Invalid chest state!");
            break;
    }
}

void ClientChestManager::UnlockChest(const std::string& chestId) {
    if (!Online()) {
        ShowNoInternet();
        return;
    }
    // Goes through the view's event, so Attach's listener runs TryUnlock along with any other
    // listener. Without a view nothing is sent.
    if (Chest* view = GetChest(chestId)) view->onTryUnlock.Invoke();
}

void ClientChestManager::TryUnlock(const std::string& chestId) {
    // One timer at a time: the request is dropped without a message while any shown chest is
    // unlocking. This goes by the state held in the views, which the reply below sets.
    for (const auto& [id, view] : instantiatedChests)
        if (view->chestState == ChestState::UNLOCKING) return;
    ClientChestManager* self = this;
    TW::ChestManager::Get().UnlockChest(chestId, [self, chestId](std::shared_ptr<TW::PlayerLoadResponse>) {
        if (instance != self) return;  // the lobby went meanwhile
        PlayClick();
        if (Chest* view = self->GetChest(chestId)) {
            // The record is fetched again because the one in the view may predate the reply; the
            // old one is kept if the id is no longer listed.
            if (auto record = self->Record(chestId)) view->playerChest = record;
            // Set here so that the view changes at once, without waiting for the reload started
            // below.
            view->chestState = ChestState::UNLOCKING;
            view->UpdateView();
            if (view->chestType() != ChestType::PROGRESSION)
                self->OnStartUnlocking(view->playerChest, ChestState::UNLOCKING, view->chestTypeImage);
        }
        Globals::ReloadUserInBg();
    });
}

// Runs when a view reports its chest as unlocked. The view is set to that state locally, and the
// reload brings in the player data afterwards.
void ClientChestManager::Unlocked(const std::string& chestId) {
    if (auto* audio = AudioController::getInstance()) audio->PlayChestGrantSFX();
    if (Chest* view = GetChest(chestId)) {
        if (auto record = Record(chestId)) view->playerChest = record;
        view->chestState = ChestState::UNLOCKED;
        view->UpdateView();
    }
    Globals::ReloadUserInBg();
}

// Opens the chest and hands its contents to the reward view. The lobby's own view is removed
// first, then the reward view is activated, given the record and type, and reset.
void ClientChestManager::TryOpen(const std::string& chestId) {
    ClientChestManager* self = this;
    TW::ChestManager::Get().OpenChest(
        chestId, [self, chestId](std::shared_ptr<TW::PlayerChest> opened, std::shared_ptr<TW::TWSDKPlayer>) {
            if (instance != self) return;
            std::string type;
            // The type has to be read before the view is destroyed below. The opened record serves
            // when there is no view or its type is empty.
            if (Chest* view = self->GetChest(chestId)) type = view->chestType();
            if (type.empty() && opened && opened->type) type = *opened->type;
            if (type == ChestType::PROGRESSION) {
                trainerChestOpened = true;
                // Frees the other chests at once; the next UpdateView would reach the same result
                // through trainerChestOpened.
                for (auto& [id, view] : self->instantiatedChests) view->canClick = true;
            }
            if (Chest* view = self->GetChest(chestId)) {
                // Erased from the map before the object is destroyed, so that a lookup cannot
                // return a view on its way out.
                self->instantiatedChests.erase(chestId);
                engine::GameObject::Destroy(&view->gameObject());
            }
            self->openedChestIDs.push_back(chestId);
            PlayClick();
            if (auto* audio = AudioController::getInstance()) audio->SetLobbyBgVolume(0.2f);
            if (self->chestPanel) self->chestPanel->SetActive(true);
            if (auto* view = ChestRewardManager::GetInstance()) {
                view->gameObject().SetActive(true);
                // The record and type come before the calls below, which choose the art by type.
                // Reset then drops the cards and tap count of an earlier opening, and Show brings
                // the view to the origin.
                view->playerChest = opened;
                view->chestType = type;
                view->UpdateView();
                view->Reset();
                view->Show();
            }
            // The reload is passed as a parameter, not captured. Parameters live in the
            // coroutine's frame, while the lambda object is gone at the end of this statement and
            // its captures would go with it.
            [](engine::Task<bool> reload) -> engine::Task<> {
                co_await reload;
                if (auto* audio = AudioController::getInstance()) audio->ReduceCoinCollectSfxVol();
            }(Globals::ReloadUserInBg());
        });
}

// Shows the popup for a chest whose timer has just begun, which is why time and price come from
// the full bake time and not from the deadline.
void ClientChestManager::OnStartUnlocking(std::shared_ptr<const TW::PlayerChest> chest, ChestState state,
                                          engine::ui::Image* chestImg) {
    if (!chest || !popupChestUnlock) return;
    popupChestUnlock->SetProperties(chest, state, AnyOtherChestUnlocking(), SpriteOf(chestImg),
                                    GetGemValueFromRemainingTime(chest->bakeTime), chest->bakeTime);
}

// Spends gems to unlock a chest. The balance is checked here before a request is sent, and the
// chest is opened by a delayed tap once the reply is in.
engine::Task<> ClientChestManager::ForceUnlockChestWithGem(std::string chestId) {
    auto record = Record(chestId);
    if (!record) co_return;
    const ChestState state = TW::ChestManager::Get().GetChestState(chestId);
    // A running chest is priced by the time left, one that has not started by its whole bake time.
    const std::int64_t remaining =
        state == ChestState::UNLOCKING ? GetChestsUnlockRemainingTime(chestId) : record->bakeTime;
    const std::int32_t cost = GetGemValueFromRemainingTime(remaining);
    if (cost <= 0) co_return;  // no gem price: logged where it was computed
    const std::int64_t gems = Globals::GetUserGems();
    if (gems < cost) {
        if (popupChestUnlock) popupChestUnlock->HideView();
        if (auto* popups = PopupController::GetInstance(); popups && popups->popupInsufficientCoinOrGem)
            popups->popupInsufficientCoinOrGem->SetInsufficientProperties("gems", cost - gems);
        co_return;
    }
    if (!Online()) {
        ShowNoInternet();
        co_return;
    }
    // A closed chest unlocked beside a running one is sent as a different use case from a plain
    // immediate unlock.
    const bool parallel = state == ChestState::CLOSED && AnyOtherChestUnlocking();
    platform::json::Json payload = platform::json::Json::object();
    payload["useCase"] = parallel ? "parallelUnlock" : "unlockImmediate";
    payload["chestId"] = chestId;
    ClientChestManager* self = this;
    std::shared_ptr<TW::PlayerLoadResponse> reply;
    try {
        reply = co_await TW::TWSDK::GetUserMgr()->callGameMethod("unlockChestWithGem", payload);
    } catch (const std::exception& error) {
        clog::error(error, "unlockChestWithGem failed");
    }
    // A failed call leaves the reply null. The instance is compared before any member is used,
    // since this object may have been destroyed during the wait.
    if (!reply || instance != self) co_return;
    if (auto* hud = LobbyMainHUD::getInstance()) hud->UpdateView();
    // The view is checked after the HUD update, and TapLater looks it up once more when its delay
    // is over.
    if (GetChest(chestId)) StartCoroutine(TapLater(this, chestId));
}

// Asks for the time reduction earned by an ad, or for a forced unlock when the chest's timer has
// not started. No member is used after the wait, so there is no instance check as in the gem
// unlock.
engine::Task<> ClientChestManager::ReduceChestTimeUsingRewardedAd(std::string chestId) {
    if (!Online()) {
        ShowNoInternet();
        co_return;
    }
    platform::json::Json payload = platform::json::Json::object();
    payload["useCase"] =
        TW::ChestManager::Get().GetChestState(chestId) != ChestState::CLOSED ? "reduceTime" : "forceUnlock";
    payload["chestId"] = chestId;
    std::shared_ptr<TW::PlayerLoadResponse> reply;
    try {
        reply = co_await TW::TWSDK::GetUserMgr()->callGameMethod("unlockChestWithRewardAd", payload);
    } catch (const std::exception& error) {
        clog::error(error, "unlockChestWithRewardAd failed");
    }
    if (!reply) co_return;
    if (auto* hud = LobbyMainHUD::getInstance()) hud->UpdateView();
}

void ClientChestManager::HandleChestReward() { ReduceChestTimeUsingRewardedAd(GetCurrentPopupChestId()); }

// Fills the popup again from the current record, so that a changed deadline shows with its new
// time and gem price. Does nothing when the popup's chest is no longer listed.
void ClientChestManager::OnChestRewardedAdWatched() {
    const std::string chestId = GetCurrentPopupChestId();
    auto record = Record(chestId);
    if (!record || !popupChestUnlock) return;
    const ChestState state = TW::ChestManager::Get().GetChestState(chestId);
    const std::int64_t remaining = GetChestsUnlockRemainingTime(chestId);
    Chest* view = GetChest(chestId);
    popupChestUnlock->SetProperties(record, state, AnyOtherChestUnlocking(),
                                    SpriteOf(view ? view->chestTypeImage : nullptr),
                                    GetGemValueFromRemainingTime(remaining), remaining);
}
