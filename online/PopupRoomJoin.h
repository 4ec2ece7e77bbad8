// `PopupRoomJoin`: the matchmaking popup of online matches (random and private tables, two and four
// players). It shows the seats filling while the room's players join, the private table's code with
// its invitations, reveals the pot once the table is complete and then hides itself. It also owns
// the coin balance the matchmaking, result and level-up screens show until the player record is
// reloaded (`CachedCoin`): every showing takes the room's entry fee off it.
// `PopupRoomJoin::Build` lays out one, with every widget it fills, for the game scene and for tests.
// Depends on lobby/PopupBase.h, match/CarromPlayer.h (the seat views) and realtime/Message.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"
#include "realtime/Message.h"

class CarromPlayer;

class PopupRoomJoin : public PopupBase {
  public:
    using CallBackDelegate_ExitToLobby = std::function<void()>;
    enum class ROOM_JOIN_STATE : std::int32_t { SERCHING = 0, MATCH_FOUND = 1 };

    // The pause between the complete private table's pot appearing and its reveal.
    static constexpr float kPrivateRevealDelaySeconds = 1.0f;
    // From the "allPlayerFound" trigger to the coin bursts, and to the whoosh.
    static constexpr float kRevealCoinDelaySeconds = 0.4f;
    static constexpr float kRevealWhooshSeconds = 2.5f;
    // The reveal's length: after it the popup hides itself (MatchMakingFinished).
    static constexpr float kRevealSeconds = 3.0f;
    // The waiting dots advance once a second.
    static constexpr float kWaitingDotSeconds = 1.0f;
    static constexpr const char* kSearchingText = "Searching ...";
    // The invitation text around the link and the room code.
    static std::string InviteText(const std::string& link, const std::string& roomCode);

    // ---- Layout ------------------------------------------------------------------------------
    engine::ui::Button* exitToLobby = nullptr;
    CarromPlayer* playerLeft = nullptr;
    CarromPlayer* playerRight = nullptr;
    CarromPlayer* playerTop = nullptr;
    CarromPlayer* playerBottom = nullptr;
    engine::ui::Text* gameBootAmountText = nullptr;
    engine::ui::Text* waitText = nullptr;
    engine::GameObject* coin = nullptr;
    engine::GameObject* totalAmountBootHolder = nullptr;
    engine::GameObject* playerParentTransform = nullptr;
    engine::ui::Image* titleIcon = nullptr;
    engine::ui::Image* gameBG = nullptr;
    engine::ui::Image* gamebgGlow = nullptr;
    engine::ui::Image* gameRay = nullptr;
    engine::ui::Image* roomIcon = nullptr;
    engine::ui::InputField* shareRoomCode = nullptr;
    engine::GameObject* privateTableGo = nullptr;
    engine::GameObject* friendsPanel = nullptr;
    engine::GameObject* orBg = nullptr;
    engine::GameObject* waitingPanel = nullptr;
    std::vector<engine::GameObject*> commonGo;
    engine::ui::Button* copyButton = nullptr;
    engine::ui::Button* friendsButton = nullptr;
    engine::ui::Button* commonShareButton = nullptr;
    engine::ui::Button* whatsappShareButton = nullptr;
    engine::ui::Button* fbShareButton = nullptr;

    // The reveal animation's parameters: the seat count and the "allPlayerFound" trigger (counted).
    int numberOfPlayer = 0;
    int allPlayerFoundTriggers = 0;

    // ---- State -------------------------------------------------------------------------------
    engine::Event<> onMatchmakingEnd;
    CallBackDelegate_ExitToLobby callbackExitToLobby;
    bool remtach = false;
    ROOM_JOIN_STATE state = ROOM_JOIN_STATE::SERCHING;

    // The balance; the first read after start-up (while it is -1) takes the cached user coins.
    static std::int64_t CachedCoin();
    static void SetCachedCoin(std::int64_t coins) { cachedCoin_ = coins; }
    // Back to -1 (tests).
    static void ResetCachedCoin() { cachedCoin_ = -1; }

    // Lays out a hidden popup named "PopupRoomJoin" under parent (a scene root when null).
    static PopupRoomJoin& Build(engine::GameObject* parent);
    // Connects the buttons to their actions, once.
    void BindButtons();

    // ---- Operations --------------------------------------------------------------------------
    void ShowRoomJoin(CallBackDelegate_ExitToLobby callbackExitToLobby, bool rematch);
    // One player joined; players is the room's list in join order, the own player included.
    void OnPlayerMatch(const mg::common::PlayerDisplayInfo& player,
                       const std::vector<mg::common::PlayerDisplayInfo>& players);
    // The table is complete; name (the last joiner's) is not used.
    void OnMatchMakingEnd(const std::string& name);
    // Ends the reveal: hides the popup.
    void MatchMakingFinished();

    // The seat view showing that player, by bound record, then (with useDebugID) by shown pid.
    CarromPlayer* GetCPlayerInstanceOfRoomJoinScreen(const std::string& pid, bool useDebugID);
    CarromPlayer* GetRightCarromPlayer() const { return playerRight; }
    void SetLeftPlayerVoiceChatIcon();
    void SetRightPlayerVoiceChatIcon();
    void SetPlayerLeftName(const std::string& name, std::optional<mg::common::PlayerDisplayInfo> sdkPlayer);
    void SetPlayerRightName(const std::string& name, std::optional<mg::common::PlayerDisplayInfo> sdkPlayer);

    // ---- Buttons -----------------------------------------------------------------------------
    void OnExitToLobby(bool isDeviceBackButtonPressed = false);
    void OnDeviceBackButtonPressed() override;
    void CopyTextToClipBoard();
    void OnFriendsBtnClick();
    // Each share waits for the invite link (bounded) and then opens its share sheet.
    engine::Task<void> OnCommonShare();
    engine::Task<void> OnWatsappShare();
    engine::Task<void> OnFBShare();

    // The steps of a showing, public for the debug tools.
    void FitScale();
    void PlaySpinningAnimation();
    void StartWaitingTextAnimation();
    void PlayRevealBetAmount();

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    enum class ShareTarget { Native, Whatsapp, Facebook };
    engine::Task<void> Share(ShareTarget target);
    engine::Routine WaitingText();
    engine::Routine PrivateReveal();
    engine::Routine Reveal();
    void ApplyTheme();
    void PrepareSeats();
    void ShowStep();
    void CopySeatPictures();
    void FetchPicture(const mg::common::PlayerDisplayInfo& player);
    void FillView(CarromPlayer& view, const mg::common::PlayerDisplayInfo& player, const char* fallbackName);
    void StopSearch(CarromPlayer& view);
    void SetVoiceIcon(CarromPlayer* view);
    std::string StatScreen() const;
    // The game seat each popup view stands for (four-player or two-player table).
    CarromPlayer* GameSeatOf(const CarromPlayer* view) const;

    static inline std::int64_t cachedCoin_ = -1;
    bool buttonsBound_ = false;
    // The names shown before a rematch, shown again on it.
    std::string lastRightName_;
    std::string lastTopName_;
};
