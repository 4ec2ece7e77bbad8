// `PlayerProgressionManager`: the story chapters' state as the rest of the game asks for it: the
// chapter map of the login reply, the order of the chapters, the player's current progress and
// eligibility, the next chapter to start, the engine scene of a chapter, and the gates that keep
// parts of the game closed until the player has come far enough.
// `PlayerProgressionHandler`: the chapter runner of a scene (one per scene that has chapters).
// Depends on frame/CarromPlayerLoadResponse.h and engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "frame/CarromPlayerLoadResponse.h"

class PlayerProgressionHandler : public engine::Component {
  public:
    static inline PlayerProgressionHandler* instance = nullptr;

    // Activates and starts the chapter scene with that id; nothing when no scene has it. For now it
    // remembers the chapter asked for; the chapter scenes come with the story feature.
    void StartScene(const std::string& sceneId);
    std::vector<std::string> startedScenes;

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};

class PlayerProgressionManager {
  public:
    // Copies the chapter map and takes the order from its entry "order" (an absent map writes an
    // error and keeps the previous map and order); stores progress and eligibility in both cases.
    static void SetAllScenes(const std::optional<std::map<std::string, PlayerProgressionData>>& scenes,
                             const std::string& current, bool eligible);
    // The entry's chapter list; null with "Scene not found!!!" for a missing entry.
    static std::optional<std::vector<std::string>> GetStoriesOfScene(const std::string& sceneId);
    static const std::string& GetCurrentProgress();
    // "loginScene", "lobbyScene" or "gameScene" for the chapter's "0", "1", "2"; nothing for an empty
    // value; nothing with "Scene not found!!!" for any other value or a missing chapter.
    static std::optional<std::string> GetSceneToLoad(const std::string& sceneId);
    // Starts the chapter through the scene's handler when the map has it; else "Scene not found!!!".
    static void StartPregressionScene(const std::string& sceneId);
    // The chapter after the current progress in the order, "-1" for none. (The social-login skip of
    // the naming chapter comes with the chapter saving.)
    static std::string GetNextSceneIdToStart();

    // Gates.
    static bool IsLobbyAccessible();
    // The player takes part in the chapter programme.
    static bool IsEligible() { return isEligible_; }
    static bool IsPrivateTableAccessible();
    static bool IsProgressionBotGame();
    // The room carousel may play its unlock animation: a player outside the chapters, variant 1 or
    // below, or past chapter "4".
    static bool IsRoomScrollAnimationAccessible();
    // The chest-first story (variant 3) has reached its chest chapter "6".
    static bool IsProgressionChestAvailable();
    // The story's progression chest is on: the trainer-chest lesson (variant 2 or more) has not been
    // done, or the chest-first story (variant 3) has reached chapter "5".
    static bool IsProgressionChestEnable();
    // The current chapter pins the view, so the back key is ignored: never for a player outside the
    // chapters (by the profile's record) or below variant 2; otherwise by the chapter reached, the
    // top of the back-key stack (the lobby navigation in its room state) and the matchmaking popup.
    static bool PlayerProgressionCheck();

    static void ResetState();

  private:
    // The progress as a 16-bit number ("-1" gives -1; text that is no number gives 0).
    static int ProgressNumber();

    static inline std::map<std::string, PlayerProgressionData> scenes_;
    static inline std::optional<std::vector<std::string>> orderArray_;
    static inline std::string currentProgress_ = "-1";
    static inline bool isEligible_ = false;
};
