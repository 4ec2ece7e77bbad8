// Placeholder until the story chapters arrive: `PlayerProgressionManager`, the chapter map of the
// login reply and the rules over the player's chapter progress that the login scene asks.
// Depends on frame/CarromPlayerLoadResponse.h.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "frame/CarromPlayerLoadResponse.h"

class PlayerProgressionManager {
  public:
    using SceneMap = std::map<std::string, PlayerProgressionData>;

    // Copies the map (absent: the error "Progression scenes are NULL!!"), takes the order from its
    // entry "order", keeps progress and eligibility.
    static void SetAllScenes(const std::optional<SceneMap>& scenes, const std::string& currentProgress, bool eligible);
    // The chapter after the current progress in the order; "-1" when all are done or there is no order.
    static std::string GetNextSceneIdToStart();
    // "0" -> "loginScene", "1" -> "lobbyScene", "2" -> "gameScene"; empty -> none; an unknown id
    // writes "Scene not found!!!" and gives none.
    static std::optional<std::string> GetSceneToLoad(const std::string& sceneId);
    static void StartPregressionScene(const std::string& sceneId);
    // True when not eligible or the progression variant is below 2; otherwise once the progress
    // reaches 9 (chest-first variant 3) or 4.
    static bool IsPrivateTableAccessible();

    static void Reset();

  private:
    static inline SceneMap scenes_;
    static inline std::string currentProgress_;
    static inline bool eligible_ = false;
};
