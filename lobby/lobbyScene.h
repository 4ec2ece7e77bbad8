// `lobbyScene`: the controller of the scene "lobbyScene" (static `instance`, null outside the
// lobby), the hub between matches. At start it orders and gates the mode buttons by the player's
// experiments, may ask for a store rating, registers for the SDK's updates and starts three short
// routines (the background reload after online games and the leaderboard's start; the next story
// chapter or the pending-action queue; a store visit another screen asked for). Every frame it
// shows the free-reward and free Lucky Shot countdowns. Its buttons start the offline matches or
// open the room view of an online mode at the room the coins fit. `lobbyScene::BuildLayout` lays
// out the whole lobby scene. Depends on engine/Component.h.
//
// Thread safety: main thread only, except OnTWUpdateView (any thread; it posts its work).
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "frame/GlobalObserver.h"
#include "sdk/TWObservable.h"

namespace engine {
class GameObject;
class Routine;
}  // namespace engine
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui
class PopupClassicModes;
class PopupController;
class PopupFreestyleModes;
class PopupOfflineModes;

class lobbyScene : public engine::Component {
  public:
    static inline lobbyScene* instance = nullptr;

    engine::ui::Button* freeRewardsBtn = nullptr;
    engine::ui::Text* freeRewardText = nullptr;
    engine::ui::Text* luckyShotTimerText = nullptr;
    engine::GameObject* freeRewardUnavailableGo = nullptr;
    engine::GameObject* freeRewardAvailableGo = nullptr;
    engine::GameObject* luckyShotUnavailableGo = nullptr;
    engine::GameObject* luckyShotAvailableGo = nullptr;
    engine::GameObject* chestPanel = nullptr;
    engine::GameObject* deepeingGameModeButton = nullptr;
    engine::GameObject* luckyShotButton = nullptr;
    engine::GameObject* voiceChatIconInFriendsButton = nullptr;
    engine::GameObject* gameModeButtonHolders = nullptr;
    engine::GameObject* playOnlineCarrom = nullptr;
    engine::GameObject* playFreestyle = nullptr;
    engine::GameObject* playFriends = nullptr;
    engine::GameObject* play2v2 = nullptr;
    engine::GameObject* playOfflineBtn = nullptr;
    engine::GameObject* EquipmentButton = nullptr;
    engine::GameObject* lobbyFacebookLoginButton = nullptr;
    PopupOfflineModes* popupOfflineModes = nullptr;
    // The online pickers, laid out hidden beside the offline one.
    PopupClassicModes* popupClassicModes = nullptr;
    PopupFreestyleModes* popupFreestyleModes = nullptr;
    PopupController* popupController = nullptr;
    engine::ui::Button* leaderBoardButton = nullptr;
    engine::ui::Text* leaderboardText = nullptr;
    std::array<engine::ui::Image*, 3> leaderboardIcons{};
    std::int64_t deltaTimer = 0;

    // Lays out the lobby scene: the bars and pages, the home page's buttons, the popups, the
    // ribbon, the tutorial controller and this controller.
    static void BuildLayout();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    void UpdateView();
    // The Login listener: any thread; its work runs on the main thread.
    void OnTWUpdateView(const std::any& status);
    void OnDeepLinkInteraction(const std::any& obj);
    // The deep-link event's listener (any thread): the live lobby's OnDeepLinkInteraction.
    static void DeepLinkListener(const std::any& obj);
    void ListenToFBPicFetch(const std::string& key, const GlobalObserver::GlobalObserverContext& context);

    void OnPlayOnlineCarrom();
    void OnPlayOnline2v2();
    void OnPlayOnlineFreestyleCarrom();
    void OnCreateFriendsBoard();
    void OnJoinPvtTable();
    void OnPlayWithFriendsClick();
    void OnOfflineModeClick();
    void OnPlayOfflineCarrom();
    void OnPlayOfflineBotCarrom();
    void OnPlayOfflineDevilCarrom();
    void OnPlayDeepeningLevels();
    void OnPlayOfflineDeepeningCarrom();
    void OnPlayOfflineLuckyShot();
    void OnFreeRewardsClicked();
    void OnWhatsAppButtonClicked();
    void ShowAppExitConfirmationPopup();
    // Scrolls the mode's random carousel to the room the coins fit and remembers its index.
    void DecideRoomBasedOnCoins(const std::string& modeId);

    // The room index the coins fit (0 to 6), none below 1000.
    static std::optional<std::int32_t> RoomIndexForCoins(std::int64_t coins);
    // The target position (0 to 4) of each of the five mode buttons for a sequence value; none for
    // 12345 and for anything that is not five distinct digits 1 to 5.
    static std::optional<std::array<int, 5>> ModeOrder(std::int32_t sequence);
    // Whether the rating popup shows, for the stored day, submitted and shown-today values.
    static bool ShouldShowRating(std::int32_t day, std::int32_t submitted, std::int32_t shownToday, bool backFromGame,
                                 std::int32_t onlineGames);
    static std::string GetAvailableOfflineModes();
    static std::string GetTimeFormated(std::int64_t millisec);
    static std::string AddZeroIfLessThanTen(std::int64_t value);

  private:
    void ApplyModeOrder();
    void ApplyVariantGates();
    void RatingRule();
    void StartOnlineMode(int type, const char* kingdom, const char* visitClass, const char* crumb,
                         const std::string& mode, void (*build)());
    static engine::Routine LateReloadUser();
    static engine::Routine LateListenerCheck();
    static engine::Routine LateStoreVisit();
    std::optional<TW::TWListener> loginListener_;
    std::optional<GlobalObserver::CallbackDelegate_GlobalObserver> picObserver_;
};
