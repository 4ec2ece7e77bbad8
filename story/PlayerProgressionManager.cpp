// The story chapters' state and gates. See PlayerProgressionManager.h.
#include "story/PlayerProgressionManager.h"

#include <charconv>
#include <cstdint>

#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/PopupController.h"
#include "match/gameScene.h"
#include "online/PopupRoomJoin.h"

void PlayerProgressionHandler::StartScene(const std::string& sceneId) { startedScenes.push_back(sceneId); }

void PlayerProgressionManager::SetAllScenes(const std::optional<std::map<std::string, PlayerProgressionData>>& scenes,
                                            const std::string& current, bool eligible) {
    if (scenes) {
        scenes_ = *scenes;
        // Must follow the copy above, because GetStoriesOfScene searches scenes_. A map without an
        // "order" entry leaves orderArray_ null, and GetNextSceneIdToStart then answers "-1".
        orderArray_ = GetStoriesOfScene("order");
    } else {
        clog::error("Progression scenes are NULL!!");
    }
    currentProgress_ = current;
    isEligible_ = eligible;
}

std::optional<std::vector<std::string>> PlayerProgressionManager::GetStoriesOfScene(const std::string& sceneId) {
    auto it = scenes_.find(sceneId);
    if (it == scenes_.end()) {
        clog::error("Scene not found!!!");
        return std::nullopt;
    }
    return it->second.sceneData;
}

const std::string& PlayerProgressionManager::GetCurrentProgress() { return currentProgress_; }

std::optional<std::string> PlayerProgressionManager::GetSceneToLoad(const std::string& sceneId) {
    auto it = scenes_.find(sceneId);
    // The "?" stands for a missing chapter: it is not empty and matches no scene number, so it
    // falls through to the error below, while a chapter without a value returns quietly.
    const std::string value = it == scenes_.end() ? "?" : it->second.sceneToLoad.value_or("");
    if (value.empty()) return std::nullopt;
    if (value == "0") return std::string("loginScene");
    if (value == "1") return std::string("lobbyScene");
    if (value == "2") return std::string("gameScene");
    clog::error("Scene not found!!!");
    return std::nullopt;
}

void PlayerProgressionManager::StartPregressionScene(const std::string& sceneId) {
    if (!scenes_.contains(sceneId)) {
        clog::error("Scene not found!!!");
        return;
    }
    // A known chapter in a scene without a handler is dropped without a log line.
    if (PlayerProgressionHandler::instance) PlayerProgressionHandler::instance->StartScene(sceneId);
}

std::string PlayerProgressionManager::GetNextSceneIdToStart() {
    if (!orderArray_ || orderArray_->empty()) {
        clog::error("Order array is Empty or Null!!!");
        return "-1";
    }
    const std::vector<std::string>& order = *orderArray_;
    std::string candidate = "-1";
    if (currentProgress_ == "-1") {
        candidate = order.front();
    } else {
        // Stopping one short of the end keeps order[i + 1] in range. With the order 1, 2, 3,
        // progress "2" gives "3"; progress "3", or one not in the order, leaves "-1".
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            if (order[i] == currentProgress_) {
                candidate = order[i + 1];
                break;
            }
        }
    }
    const bool inGame = Globals::GetCurrentSceneName() == "gameScene";
    // Chapter "4" is handed out only inside gameScene. Elsewhere a player at progress "3" gets "3"
    // again.
    if (!inGame && candidate == "4") candidate = "3";
    // In gameScene, chapter "6" is offered only with chest variant 3 and a play type outside the
    // five listed; otherwise no chapter starts.
    if (inGame && candidate == "6") {
        const auto type = static_cast<std::int32_t>(gameScene::selectedGamePlayType);
        const bool offlineType = type == 0 || type == 1 || type == 2 || type == 3 || type == 9;
        if (Globals::GetPlayerChestFirstVarient() != 3 || offlineType) candidate = "-1";
    }
    return candidate;
}

int PlayerProgressionManager::ProgressNumber() {
    std::int16_t value = 0;
    const char* begin = currentProgress_.data();
    // On failure from_chars leaves value at 0, so "abc" gives 0, and so does "40000", which does
    // not fit 16 bits. Leading digits are enough: "12a" gives 12.
    std::from_chars(begin, begin + currentProgress_.size(), value);
    return value;
}

bool PlayerProgressionManager::IsLobbyAccessible() {
    // For an eligible player with variant 2, progress "3" keeps the lobby closed and "4" opens it.
    return !isEligible_ || Globals::GetPlayerProgressionVarient() <= 1 || ProgressNumber() > 3;
}

bool PlayerProgressionManager::IsPrivateTableAccessible() {
    if (!isEligible_ || Globals::GetPlayerProgressionVarient() < 2) return true;
    // At progress "6" the table is open, unless the chest variant is 3, which holds it back until
    // "9".
    return ProgressNumber() >= (Globals::GetPlayerChestFirstVarient() == 3 ? 9 : 4);
}

bool PlayerProgressionManager::IsProgressionChestEnable() {
    auto reply = Globals::getCarromPlayerLoadResponse();
    // Tested first and without regard to eligibility or progress, so the trainer lesson also turns
    // the chest on for players outside the chapters.
    if (Globals::GetChestTrainerV0() >= 2 && reply && reply->trainerChestFtueStatus == "init") return true;
    return isEligible_ && Globals::GetPlayerProgressionVarient() >= 2 && currentProgress_ == "5" &&
           Globals::GetPlayerChestFirstVarient() == 3;
}

bool PlayerProgressionManager::IsRoomScrollAnimationAccessible() {
    return !isEligible_ || Globals::GetPlayerProgressionVarient() <= 1 || ProgressNumber() > 4;
}

bool PlayerProgressionManager::IsProgressionChestAvailable() {
    return isEligible_ && Globals::GetPlayerProgressionVarient() > 1 && currentProgress_ == "6" &&
           Globals::GetPlayerChestFirstVarient() == 3;
}

bool PlayerProgressionManager::IsProgressionBotGame() {
    return isEligible_ && Globals::GetPlayerProgressionVarient() >= 2 && currentProgress_ == "3";
}

// Eligibility comes from the profile's record here, not from isEligible_ as in the other gates.
// With no popup open, every progress except "5" pins the view. With one open, "2" and "3" depend
// on what is on top, "6" to "9" pin it, and the rest, such as "4", do not.
bool PlayerProgressionManager::PlayerProgressionCheck() {
    const auto record = Globals::GetPlayerProgression();
    if (!record || !record->isEligible || Globals::GetPlayerProgressionVarient() < 2) return false;
    const auto* popups = PopupController::GetInstance();
    if (!popups || popups->GetActivePopupCount() == 0) return currentProgress_ != "5";
    // Null when the top popup is something other than the lobby navigation, which also makes
    // inRoom false.
    const auto* navigation = dynamic_cast<const LobbyBottomHUD*>(popups->GetTopActivePopup());
    const bool inRoom = navigation && navigation->state == LobbyBottomHUD::CURRENT_STATE::ROOM;
    if (currentProgress_ == "2") return inRoom;
    if (currentProgress_ == "3") {
        if (navigation) return inRoom;
        return popups->popupRoomJoin && popups->popupRoomJoin->IsViewVisible();
    }
    return currentProgress_ == "6" || currentProgress_ == "7" || currentProgress_ == "8" || currentProgress_ == "9";
}

void PlayerProgressionManager::ResetState() {
    scenes_.clear();
    orderArray_.reset();
    currentProgress_ = "-1";
    isEligible_ = false;
}
