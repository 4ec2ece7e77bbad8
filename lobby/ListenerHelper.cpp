// The lobby's pending-action queue. See ListenerHelper.h.
#include "lobby/ListenerHelper.h"

#include <algorithm>
#include <array>

#include "engine/SceneManager.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "frame/loginScene.h"
#include "lobby/PopupController.h"
#include "lobby/PopupPlayWithFriends.h"
#include "services/LnHandler.h"
#include "social/FriendsManager.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"

namespace {

// Execute's priority order, highest first.
const std::array<std::string, 12> kPriority = {
    "twGenericPopup", "challengePn", "deepLinkChallenge", "friendRequestNotif", "ftue",     "deepeningLevelUp",
    "fbReward",       "ln",          "feedback",          "advisory",           "whatsNew", "voiceChatPromotion"};

bool InTable(const std::string& key) { return std::find(kPriority.begin(), kPriority.end(), key) != kPriority.end(); }

// The tapped local notification that waited for the lobby.
void RunPendingLn() {
    if (auto* hub = GlobalObserver::GetInstance()) {
        if (!hub->isLnCallbackPending) return;
        hub->isLnCallbackPending = false;
    }
    if (LnHandler::instance) LnHandler::instance->OnFreeRewardLNOpened();
}

// The challenge accepted from a tapped push, taken now that the lobby is reached.
void ChallengeAccept() {
    if (!FriendsManager::pnAcceptedChallenge) return;
    const AcceptedChallenge challenge = *FriendsManager::pnAcceptedChallenge;
    FriendsManager::pnAcceptedChallenge.reset();
    FriendsManager::OnPnInteraction(challenge.pid, challenge.roomCode);
}

// The deep-link join that waited for the lobby: the private-table join with the stored code,
// reloading the game scene.
void JoinDeepLinkBoard() {
    if (ListenerHelper::deepLinkRoomCode.empty()) {
        clog::error("Roomcode is null");
        ListenerHelper::Execute();
        return;
    }
    const std::string code = ListenerHelper::deepLinkRoomCode;
    ListenerHelper::deepLinkRoomCode.clear();
    // A link taken before the first login could not be checked against the mode table then.
    if (!loginScene::IsUsableRoomCode(code)) {
        loginScene::RefuseDeepLink(code, [] { ListenerHelper::Execute(); });
        return;
    }
    if (PopupController::instance && PopupController::instance->popupPlayWithFriends)
        PopupController::instance->popupPlayWithFriends->ShowJoinPvtBoard(code, true);
}

}  // namespace

bool ListenerHelper::AddAction(const std::string& key, std::function<void()> action) {
    if (!InTable(key) || !action) return false;
    allActionItems_[key] = std::move(action);
    return true;
}

bool ListenerHelper::HasAction(const std::string& key) { return allActionItems_.contains(key); }

bool ListenerHelper::IsFtueYetToExecute() { return !allActionItems_.empty() && HasAction(FTUE_KEY); }

bool ListenerHelper::IsAnyChallengePending() { return HasAction(CHALLENGE_KEY) || HasAction(DEEP_LINK_KEY); }

std::size_t ListenerHelper::PendingCount() { return allActionItems_.size(); }

void ListenerHelper::AddLnListener() { AddAction(LN_KEY, RunPendingLn); }

void ListenerHelper::Init() {
    if (Utils::listenerCheckPending && PlayerProgressionManager::IsPrivateTableAccessible() &&
        !HasAction(CHALLENGE_KEY) && FriendsManager::IsPnAcceptedChallengePending())
        AddAction(CHALLENGE_KEY, ChallengeAccept);
    if (!deepLinkRoomCode.empty() && PlayerProgressionManager::IsPrivateTableAccessible())
        AddAction(DEEP_LINK_KEY, JoinDeepLinkBoard);
    if (FtueHandler::instance && Globals::GetFtueVarient() >= 3 && !FtueHandler::instance->isAnyFtueRunning())
        AddAction(FTUE_KEY, [] {
            if (FtueHandler::instance) FtueHandler::instance->CheckForAvailableFtue();
        });
    if (auto* hub = GlobalObserver::GetInstance(); hub && hub->isLnCallbackPending) AddLnListener();
    Utils::listenerCheckPending = false;
}

void ListenerHelper::Execute() {
    clog::debug("Trying to execute: " + std::to_string(allActionItems_.size()));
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
        return;
    }
}

void ListenerHelper::ResetState() {
    currentAction.clear();
    deepLinkRoomCode.clear();
    allActionItems_.clear();
}
