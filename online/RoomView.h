// `RoomView`: the lobby's room selection page (static `instance`, null outside the lobby): one
// carousel of room cards per kind of table ("onlineplay_" or "pvtplay_" followed by the mode id),
// made once per lobby visit and kept in `gameModesViewMap`; showing a mode hides the others. The
// private carousels carry a classic/freestyle switch. Its statics are read by the game scene and
// the seat panel. Depends on engine/Component.h and engine/Event.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "frame/GameModeConfig.h"

namespace engine {
class GameObject;
}
class GameModeView;
class PrivateTableGameModeHandler;
class UItouchBlocker;

class RoomView : public engine::Component {
  public:
    static inline const std::string GAMEMODE_CLASSIC = "2";
    static inline const std::string GAMEMODE_FREESTYLE = "1";
    static inline const std::string GAMEMODE_CLASSIC_2x2 = "4";
    // The room type id given to the game scene for an offline match or an automatic Lucky Shot.
    static inline const std::string DEFAULT_ROOMID = "0";
    // The game was started from the friends tab.
    static inline bool gameFromFriendsTab = false;
    static inline RoomView* instance = nullptr;

    std::map<std::string, GameModeView*> gameModesViewMap;
    std::string currentMode = GAMEMODE_CLASSIC;
    PrivateTableGameModeHandler* ptgh = nullptr;

    // The page shown while the navigation is in the room view; the carousels go under it.
    engine::GameObject* viewHolder = nullptr;
    engine::GameObject* homeView = nullptr;
    engine::GameObject* exitToLobbyHomeViewBtn = nullptr;
    engine::GameObject* privateTableGameModesHolder = nullptr;
    // Swallows the taps of the first moments after opening; may be absent.
    UItouchBlocker* uiTouchBlocker = nullptr;
    engine::Event<> onExit;

    // Lays out the view's own parts on a RoomView already placed in the page scroll: the way home
    // ("BackButton") and the private-table switch with its two buttons.
    static void LayOut(RoomView& view);

    void Awake() override { instance = this; }
    void Start() override;
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    void CreateOnlineCarromView();
    void CreateOnlineFreeStyleCarromView();
    void CreateOnline2v2CarromView();
    void CreateOnlinePvtCarromView();
    // Makes the carousel modeType + "_" + modeId with a card per room that has its art, inactive.
    void CreatView(const std::string& modeType, const std::string& modeId);

    // Refreshes the page; fromLobby: the lobby's navigation opened it.
    void UpdateView(bool fromLobby);
    void OnCarromSelected();
    void OnFreestyleSelected();
    void SetCurrentGameMode(const std::string& mode) { currentMode = mode; }
    const std::string& GetCurrentGameMode() const { return currentMode; }
    // The current mode's random carousel back at its first card.
    void ResetTargetPanel();
    void DisableTouchInputsFor(float seconds);
    static std::optional<GameModeConfig::RoomMap> GetModeConfig(const std::string& modeId);
    static std::int32_t GetNumberOfPiecesPerPlayer(const std::string& modeId, const std::string& roomId);
    // The way home from the room view.
    void OnExitToLobbyHomeView();
    // The carousel of that name, or null.
    GameModeView* GetView(const std::string& name) const;

  private:
    void ShowPrivateSwitch(bool on);
};
