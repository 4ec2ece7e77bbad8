// Placeholder chapter rules.
#include "story/PlayerProgressionManager.h"

#include <charconv>

#include "frame/Globals.h"
#include "frame/clog.h"

namespace {
std::int64_t Number(const std::string& text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
}  // namespace

void PlayerProgressionManager::SetAllScenes(const std::optional<SceneMap>& scenes, const std::string& currentProgress,
                                            bool eligible) {
    if (!scenes) {
        clog::error("Progression scenes are NULL!!");
        scenes_.clear();
    } else {
        scenes_ = *scenes;
    }
    currentProgress_ = currentProgress;
    eligible_ = eligible;
}

std::string PlayerProgressionManager::GetNextSceneIdToStart() {
    auto order = scenes_.find("order");
    if (order == scenes_.end() || !order->second.sceneData || order->second.sceneData->empty()) {
        clog::error("Order array is Empty or Null!!!");
        return "-1";
    }
    const auto& ids = *order->second.sceneData;
    if (currentProgress_.empty()) return ids.front();
    for (std::size_t i = 0; i + 1 < ids.size(); ++i)
        if (ids[i] == currentProgress_) return ids[i + 1];
    return "-1";
}

std::optional<std::string> PlayerProgressionManager::GetSceneToLoad(const std::string& sceneId) {
    auto scene = scenes_.find(sceneId);
    if (scene == scenes_.end()) {
        clog::error("Scene not found!!!");
        return std::nullopt;
    }
    const std::string where = scene->second.sceneToLoad.value_or("");
    if (where == "0") return "loginScene";
    if (where == "1") return "lobbyScene";
    if (where == "2") return "gameScene";
    return std::nullopt;
}

void PlayerProgressionManager::StartPregressionScene(const std::string& sceneId) {
    if (!scenes_.contains(sceneId)) clog::error("Scene not found!!!");
}

bool PlayerProgressionManager::IsPrivateTableAccessible() {
    if (!eligible_ || Globals::GetPlayerProgressionVarient() < 2) return true;
    return Number(currentProgress_) >= (Globals::GetPlayerChestFirstVarient() == 3 ? 9 : 4);
}

void PlayerProgressionManager::Reset() {
    scenes_.clear();
    currentProgress_.clear();
    eligible_ = false;
}
