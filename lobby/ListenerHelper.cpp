// The lobby's pending-action queue. See ListenerHelper.h.
#include "lobby/ListenerHelper.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "frame/CarromPlayerLoadResponse.h"
#include "frame/Counter.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "frame/loginScene.h"
#include "levels/DeepeningHelper.h"
#include "lobby/FlyObject.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/LobbyHUDCoinInfo.h"
#include "lobby/LobbyHUDUserProfile.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupAdvisory.h"
#include "lobby/PopupController.h"
#include "lobby/PopupFeedback.h"
#include "lobby/PopupGenericReward.h"
#include "lobby/PopupLevelUp.h"
#include "lobby/PopupMigrationPopup.h"
#include "lobby/PopupPlayWithFriends.h"
#include "lobby/PopupWhatsNew.h"
#include "platform/device/Permissions.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "services/LnHandler.h"
#include "social/FriendsManager.h"
#include "social/IncomingFreindsNotif.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"

namespace {

// Execute's priority order, highest first.
const std::array<std::string, 12> kPriority = {
    "twGenericPopup", "challengePn", "deepLinkChallenge", "friendRequestNotif", "ftue",     "deepeningLevelUp",
    "fbReward",       "ln",          "feedback",          "advisory",           "whatsNew", "voiceChatPromotion"};

// AddAction refuses other keys: Execute looks up only the keys in this table, so a stray one would
// stay in the map unrun.
bool InTable(const std::string& key) { return std::find(kPriority.begin(), kPriority.end(), key) != kPriority.end(); }

void OnCoinArrived(FlyObject& flyObject) { ListenerHelper::OnCoinCollectionEnd(flyObject); }

// The tapped local notification that waited for the lobby.
void RunPendingLn() {
    if (LnHandler::instance) LnHandler::instance->CheckForPendindLnCallback();
}

void CheckForTwGenericPopup() {
    auto data = TW::TWSDK::GetGenericPopupData();
    auto* popups = ListenerHelper::popupController;
    auto* popup = popups ? dynamic_cast<PopupMigrationPopup*>(popups->popupMigrationPopup) : nullptr;
    // Without popup data, once hasShownMigrationPopup is set, or without a popup of this type, the
    // turn passes to the next action; a null popupMigrationPopup makes the cast give null too.
    if (!data || ListenerHelper::hasShownMigrationPopup || !popup) {
        ListenerHelper::Execute();
        return;
    }
    popup->ShowGenericPopup(*data);
}

// The challenge accepted from a tapped push, taken now that the lobby is reached.
void ChallengeAccept() {
    if (!FriendsManager::pnAcceptedChallenge) return;
    // Copied before the reset, which destroys the stored challenge; resetting ahead of the call
    // means a later check finds nothing pending.
    const AcceptedChallenge challenge = *FriendsManager::pnAcceptedChallenge;
    FriendsManager::pnAcceptedChallenge.reset();
    FriendsManager::OnChallengeAccept(challenge.pid, challenge.roomCode,
                                      Globals::GetModeIDFromRoomCode(challenge.roomCode));
}

// The microphone answer is read at once; the request itself is answered later.
void CountMicrophoneAnswer() {
    const bool granted = Globals::permissions().isGranted(Globals::kRecordAudioPermission);
    const std::string asked =
        std::to_string(engine::PlayerPrefs::GetInt(ListenerHelper::MICROPHONE_REQUESTS_PREF, 1) - 1);
    // The allow row goes out once, as the pref is set with it; the deny row needs a popup flagged
    // as shown and clears the flag, so a repeat call without a new popup sends no second deny.
    if (granted && !engine::PlayerPrefs::HasKey(ListenerHelper::MICROPHONE_ALLOW_PREF)) {
        Globals::sendGenericStat("button", 1, "allow", asked, "", "vc_permission_popup", "lobby_screen");
        engine::PlayerPrefs::SetInt(ListenerHelper::MICROPHONE_ALLOW_PREF, 1);
        Globals::microphonePopupShown = false;
    } else if (!granted && Globals::microphonePopupShown) {
        Globals::sendGenericStat("button", 1, "deny", asked, "", "vc_permission_popup", "lobby_screen");
        Globals::microphonePopupShown = false;
    }
}

// The deep-link join that waited for the lobby: the private-table join with the stored code,
// reloading the game scene.
void JoinDeepLinkBoard() {
    if (ListenerHelper::deepLinkRoomCode.empty()) {
        clog::error("Roomcode is null");
        ListenerHelper::Execute();
        return;
    }
    // The stored code is cleared before use, so a later Init does not queue the same join again.
    const std::string code = ListenerHelper::deepLinkRoomCode;
    ListenerHelper::deepLinkRoomCode.clear();
    // A link taken before the first login could not be checked against the mode table then.
    if (!loginScene::IsUsableRoomCode(code)) {
        loginScene::RefuseDeepLink(code, [] { ListenerHelper::Execute(); });
        return;
    }
    auto* popups = ListenerHelper::popupController;
    if (popups) popups->PopAll();
    Globals::AskForMicrophonePermission(SceneName::lobby_screen);
    CountMicrophoneAnswer();
    if (popups && popups->popupPlayWithFriends) popups->popupPlayWithFriends->ShowJoinPvtBoard(code, true);
}

// The banner does not hold the queue.
void OnFiendRequestNotif() {
    // The banner is shown only if it is addressed to the current player and no other one is
    // running. In the other cases it is dropped, since the clear below runs either way.
    const auto notif = FriendsManager::friendRequestNotif;
    if (notif && notif->receiverPid == Globals::getPlayerPID() && IncomingFreindsNotif::instance &&
        !IncomingFreindsNotif::instance->isNotifOngoing)
        IncomingFreindsNotif::instance->SetProperties(notif->type, notif->pid, notif->friendName);
    FriendsManager::ClearFriendRequestNotif();
    ListenerHelper::Execute();
}

void ResetTopBarLevelUpValues() {
    // Ends the temporary values that Init put on the top bar for an offline level-up; both ways
    // out of DeepeningLevelUp pass through here.
    if (auto* bar = LobbyMainHUD::getInstance()) {
        if (bar->userProfile) bar->userProfile->ResetDummy();
        if (bar->coinInfo) bar->coinInfo->ResetDummy();
    }
}

void DeepeningLevelUp() {
    auto* popups = ListenerHelper::popupController;
    auto data = DeepeningHelper::GetDeepeningClientData();
    if (!popups || !popups->popupLevelUp || !data) {
        // No popup will follow, so the bar must drop the old values here.
        ResetTopBarLevelUpValues();
        ListenerHelper::Execute();
        return;
    }
    PopupLevelUp* popup = popups->popupLevelUp;
    // The listener needs its own id to remove itself, but AddListener returns that id only after
    // the lambda is built; the shared cell is filled afterwards and read when the popup hides.
    auto id = std::make_shared<engine::ListenerId>(0);
    engine::Ref<PopupLevelUp> ref(popup);
    *id = popup->onHideCallback.AddListener([id, ref] {
        // Removes itself: the level-up popup is shared with the match results.
        if (ref) ref.get()->onHideCallback.RemoveListener(*id);
        ResetTopBarLevelUpValues();
        ListenerHelper::Execute();
    });
    popup->ShowLevelUp(data->newLevel, data->rewards, true, 0, true, 0);
}

void FbReward() {
    const std::int32_t reward = Globals::GetFbLoginReward();
    auto* popups = ListenerHelper::popupController;
    if (!popups || !popups->popupGenericReward) {
        ListenerHelper::Execute();
        return;
    }
    popups->popupGenericReward->ShowView("FB login reward", reward, 4, nullptr);
    Globals::sendStats(Counter::popup, reward, "fb_reward_popup", "", "", "show", SceneName::lobby_screen);
}

// Shown only in a run with a match begun, inside the feedback window, and by variant: 2 once ever,
// 3 until the player submits, any other never.
void CheckForFeedbackPopup() {
    PopupFeedback* popup = PopupFeedback::GetInstance();
    // popup is part of the condition, so without one the pref is not written and ShowView is not
    // reached.
    bool show = Globals::gameCount >= 1 && Globals::CheckForFeedbackPopup() && popup;
    if (show) {
        const std::int32_t variant = Globals::GetFeedbackVarient();
        const std::string& pref = ListenerHelper::FEEDBACK_POPUP_SHOW_PREF;
        if (variant == 2) {
            show = !engine::PlayerPrefs::HasKey(pref);
            // Written before the popup opens, so variant 2 counts as used even if the player
            // closes it unanswered.
            if (show) engine::PlayerPrefs::SetInt(pref, 1);
        } else if (variant == 3) {
            show = engine::PlayerPrefs::GetInt(pref, 0) == 0;
        } else {
            show = false;
        }
    }
    if (!show) {
        ListenerHelper::Execute();
        return;
    }
    popup->ShowView();
}

void CheckForAdvisoryPopup() {
    PopupAdvisory* popup = PopupAdvisory::GetInstance();
    // Asks for a gameCount of 2, one more than the feedback popup; the pref is written only on the
    // path that shows the popup.
    if (Globals::gameCount >= 2 && Globals::CheckForAdvisoryPopup() && popup) {
        engine::PlayerPrefs::SetInt(ListenerHelper::ADVISORY_POPUP_PREF, 1);
        popup->ShowView();
        return;
    }
    ListenerHelper::Execute();
}

void CheckForWhatsNewPopup() {
    auto* popups = ListenerHelper::popupController;
    auto* popup = popups ? dynamic_cast<PopupWhatsNew*>(popups->popupWhatsNew) : nullptr;
    if (!popup) {
        ListenerHelper::Execute();
        return;
    }
    popup->CheckAndShow();
}

// The voice-pack promotion, once per device; a lobby without the popup stores nothing.
void CheckForVoiceChatPromotionPopup() {
    const std::string& key = ListenerHelper::VOICE_CHAT_PROMOTION_KEY;
    auto* popups = ListenerHelper::popupController;
    if (engine::PlayerPrefs::HasKey(key) || !popups || !popups->popupVoicePackPromotion) {
        ListenerHelper::Execute();
        return;
    }
    popups->popupVoicePackPromotion->ShowView();
    engine::PlayerPrefs::SetInt(key, 1);
}

engine::Task<void> CollectLoginReward() {
    // CollectReward drops the task, so a std::exception is logged here; no caller would see it.
    try {
        auto manager = TW::TWSDK::GetUserMgr();
        if (!manager) throw std::runtime_error("no user manager");
        auto call = manager->callGameMethod("collectLoginReward", platform::json::Json::object());
        (void)co_await call;
        // The player may have left the lobby while the call was awaited, so the scene and the
        // objects below are looked up after it.
        if (engine::SceneManager::GetActiveSceneName() == "lobbyScene") {
            auto* factory = ItemEffectFactory::GetInstance();
            auto* popups = ListenerHelper::popupController;
            auto* bar = LobbyMainHUD::getInstance();
            const std::int64_t reward = Globals::GetFbLoginReward();
            if (factory && popups && popups->popupDailyRewards && bar && bar->coinInfo && bar->coinInfo->coinIcon)
                factory->GenerateItemFlyAnimation(ItemEffectFactory::GetNoOfCoinsForFlyAnimation(reward), "coins",
                                                  &popups->popupDailyRewards->gameObject(),
                                                  &bar->coinInfo->coinIcon->gameObject(), reward, OnCoinArrived,
                                                  {1, 1, 1}, false, false, true);
        }
        // Runs without waiting for the icons to land. The next action starts inside this try, so a
        // std::exception it throws is logged here as well.
        ListenerHelper::Execute();
    } catch (const std::exception& e) {
        clog::error(e, " Exception");
    }
}

}  // namespace

// Only stores the action; Execute has to be called to run it. A key already waiting gets the new
// action in place of the old, so there is at most one per key.
bool ListenerHelper::AddAction(const std::string& key, std::function<void()> action) {
    if (!InTable(key) || !action) return false;
    allActionItems_[key] = std::move(action);
    return true;
}

// Tells of waiting actions only: the one now running has already been taken out of the map.
bool ListenerHelper::HasAction(const std::string& key) { return allActionItems_.contains(key); }

bool ListenerHelper::IsFtueYetToExecute() { return !allActionItems_.empty() && HasAction(FTUE_KEY); }

bool ListenerHelper::IsAnyChallengePending() { return HasAction(CHALLENGE_KEY) || HasAction(DEEP_LINK_KEY); }

std::size_t ListenerHelper::PendingCount() { return allActionItems_.size(); }

void ListenerHelper::AddLnListener() { AddAction(LN_KEY, RunPendingLn); }

// Queues whatever is due on reaching the lobby and runs none of it. It must come before Execute,
// since many actions reach their popups through popupController, which ResetState sets to null.
// Calling it again doubles nothing: waiting entries are kept or replaced.
void ListenerHelper::Init() {
    popupController = PopupController::GetInstance();
    const bool privateTables = PlayerProgressionManager::IsPrivateTableAccessible();
    if (!HasAction(TW_GENERIC_POPUP_KEY)) AddAction(TW_GENERIC_POPUP_KEY, CheckForTwGenericPopup);
    // Tied to listenerCheckPending, as is the login reward below, so both are considered only in
    // the first Init after the flag is set.
    if (Utils::listenerCheckPending && privateTables && !HasAction(CHALLENGE_KEY) &&
        FriendsManager::IsPnAcceptedChallengePending())
        AddAction(CHALLENGE_KEY, ChallengeAccept);
    // No HasAction test is needed, because AddAction would just put the same join in place again;
    // the action clears the code, which ends the repeats.
    if (!deepLinkRoomCode.empty() && privateTables) AddAction(DEEP_LINK_KEY, JoinDeepLinkBoard);
    if (FriendsManager::IsFriendRequestNotifPending() && !HasAction(FRIEND_REQUEST_NOTIF))
        AddAction(FRIEND_REQUEST_NOTIF, OnFiendRequestNotif);
    if (Globals::GetFtueVarient() >= 3 && FtueHandler::instance && FtueHandler::IsAnyFtuePending())
        AddAction(FTUE_KEY, [] {
            // Looked up again when the action runs, as the handler seen by Init may be gone by
            // then.
            if (FtueHandler::instance) FtueHandler::instance->CheckForAvailableFtue();
        });
    auto levelUp = DeepeningHelper::deepeningLevelUpData;
    if (levelUp && levelUp->hasLeveledUp && Globals::GetDeepeningVariant() >= 2) {
        DeepeningHelper::OnDeepeningLevelUp();
        // The top bar shows the values from before the level-up until the popup has shown it.
        if (!HasAction(DEEPENING_LEVEL_UP_KEY)) {
            if (auto* bar = LobbyMainHUD::getInstance()) {
                if (bar->userProfile)
                    bar->userProfile->SetTempDataForOfflineDeepeningLevelUpShow(levelUp->oldLevel, levelUp->oldXp,
                                                                                levelUp->newMaxXp);
                if (bar->coinInfo) bar->coinInfo->SetTempDataForOfflineDeepeningLevelUpShow();
            }
        }
        AddAction(DEEPENING_LEVEL_UP_KEY, DeepeningLevelUp);
    }
    if (Utils::listenerCheckPending && Globals::IsFB() && Globals::isNewFbUser && !HasAction(FB_REWARD_KEY))
        AddAction(FB_REWARD_KEY, FbReward);
    if (auto* hub = GlobalObserver::GetInstance(); hub && hub->isLnCallbackPending) AddLnListener();
    // The order of these three tests matters: a waiting feedback entry keeps out both the advisory
    // and the what's-new entry. With feedback variant 2 neither is added in this call, even if the
    // feedback popup later decides not to show.
    if (Globals::GetFeedbackVarient() >= 2 && !HasAction(FEEDBACK_KEY)) AddAction(FEEDBACK_KEY, CheckForFeedbackPopup);
    if (Globals::GetAdvisoryVariant() == 2 && !HasAction(FEEDBACK_KEY) && !HasAction(ADVISORY_KEY))
        AddAction(ADVISORY_KEY, CheckForAdvisoryPopup);
    if (!HasAction(WHATS_NEW_KEY) && !HasAction(FEEDBACK_KEY)) AddAction(WHATS_NEW_KEY, CheckForWhatsNewPopup);
    auto load = Globals::getCarromPlayerLoadResponse();
    if (load && load->voiceChatClientData && !load->voiceChatClientData->disabledForUnsupportedVersion &&
        !load->voiceChatClientData->killSwitchTurnedOn && !HasAction(VOICE_CHAT_PROMOTION_KEY))
        AddAction(VOICE_CHAT_PROMOTION_KEY, CheckForVoiceChatPromotionPopup);
    // Cleared last, because the challenge and login reward tests above still read it.
    Utils::listenerCheckPending = false;
}

// Takes one waiting action per call, chosen by kPriority and not by order of adding. With "ftue"
// and "ln" both waiting, the first call runs "ftue" and the next "ln". An action therefore has to
// lead to another Execute, at once when it has nothing to show or after its popup closes, or the
// rest of the queue waits.
void ListenerHelper::Execute() {
    clog::debug("Trying to execute: " + std::to_string(allActionItems_.size()));
    // Outside the lobby nothing is removed, so the actions are still there for a later call.
    if (engine::SceneManager::GetActiveSceneName() != "lobbyScene") {
        clog::warn("Not In Lobby Scene");
        return;
    }
    if (allActionItems_.empty()) {
        currentAction.clear();
        return;
    }
    for (const std::string& key : kPriority) {
        auto it = allActionItems_.find(key);
        if (it == allActionItems_.end()) continue;
        currentAction = key;
        // Removed before it runs, so an action that calls Execute or Init does not see itself.
        std::function<void()> action = std::move(it->second);
        allActionItems_.erase(it);
        action();
        // The action may have changed the map, and its turn is used up, so the loop does not go
        // on.
        return;
    }
}

// The returned task is dropped, so the caller learns neither of its end nor of a failure.
void ListenerHelper::CollectReward() { (void)CollectLoginReward(); }

void ListenerHelper::OnCoinCollectionEnd(FlyObject& flyObject) {
    if (auto* bar = LobbyMainHUD::getInstance(); bar && bar->coinInfo) bar->coinInfo->CollectCoin(flyObject);
}

// Forgets the waiting actions unrun, along with the deep link code. Init has to run again to fill
// popupController and the queue; the state kept in Utils, FriendsManager and DeepeningHelper is
// not touched.
void ListenerHelper::ResetState() {
    currentAction.clear();
    hasShownMigrationPopup = false;
    popupController = nullptr;
    deepLinkRoomCode.clear();
    allActionItems_.clear();
}
