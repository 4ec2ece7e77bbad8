// `PopupResult`: the result screen of a finished match: winner and loser (one against one, or two
// teams of two) with pictures, names and levels, the coins won, the chest earned, the level-up
// popup and a room the new level unlocks, a short preview of the recorded highlight, the voice
// choice for the next private match, and the buttons play again, next game and exit (also the back
// key). The match decides what the buttons do through two answers; single-winner modes turn it
// into a one-player banner. `PopupResult::Build` lays out one under a parent, with every widget it
// fills, for a scene's layout and for tests.
// `PopupHighlightSharing`: shares the recorded highlight through the recorder's share sheet.
// Depends on lobby/PopupBase.h and the engine's widgets; in the .cpp the match, its seats, the
// level-up and unlock popups, the mode table and the story's gates.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class Gameplay;
class CarromPlayer;
struct LevelUpInfo;

class PopupResult : public PopupBase {
  public:
    // Run when the player leaves from the result popup.
    using CallBackDelegate_ExitToLobby = std::function<void()>;
    // (rematch, playNext) -> true lets the popup hide.
    using CallBackDelegate_PlayAgain = std::function<bool(bool rematch, bool playNext)>;

    // The text the single-winner banner shows.
    static constexpr const char* kLegendText = "You are a Legend";
    // How far the banner moves the left avatar and its decoration up.
    static constexpr float kBannerAvatarRise = 60.0f;

    // Timings of the screen, in seconds.
    static constexpr float kCoinBurstDelay = 0.5f;
    static constexpr float kWinnerPulseDelay = 1.4f;
    static constexpr float kWinnerPulseStep = 0.09f;
    static constexpr int kWinnerPulses = 6;
    static constexpr float kLevelUpVisibleDelay = 2.6f;
    static constexpr float kHighlightPreviewSeconds = 4.0f;
    static constexpr float kFirecrackersDelay = 1.5f;
    static constexpr float kUnlockPopupDelay = 2.0f;
    static constexpr float kPendingUnlockWithoutChestDelay = 0.5f;
    static constexpr float kChestShowDelay2vs2 = 2.0f;

    // The chest pictures of `allChestSprites`, in this order; the label of each.
    static constexpr const char* kChestTypes[] = {"WOOD", "BRONZE", "SILVER", "GOLD", "PROGRESSION"};
    static std::string ChestLabel(const std::string& chestType);

    // ---- Layout ------------------------------------------------------------------------------
    engine::ui::Button* exitToLobbyBtn = nullptr;
    engine::ui::Button* exitToLobbyButtonCenter = nullptr;
    engine::ui::Button* newGameBtn = nullptr;
    engine::ui::Button* playAgainBtn = nullptr;
    // The image material of a disabled button (the engine has no materials: a shared tint).
    engine::Color disabledMat{0.5f, 0.5f, 0.5f, 1.0f};
    engine::ui::Button* gifShare = nullptr;
    engine::GameObject* gifPreview = nullptr;
    engine::ui::Image* winAmountImage = nullptr;
    // One against one: left the own player, right the opponent.
    CarromPlayer* playerLeft = nullptr;
    CarromPlayer* playerRight = nullptr;
    // Four players, by team.
    CarromPlayer* player2vs2WinnerLeft = nullptr;
    CarromPlayer* player2vs2WinnerRight = nullptr;
    CarromPlayer* player2vs2LoserRLeft = nullptr;
    CarromPlayer* player2vs2LoserRight = nullptr;
    engine::GameObject* panel1vs1 = nullptr;
    engine::GameObject* panel2vs2 = nullptr;
    // Points at the shown layout's own amount text while a result shows.
    engine::ui::Text* gameBootAmountText = nullptr;
    engine::ui::Text* gameBootAmountStaticText = nullptr;
    engine::GameObject* gameBootRoot = nullptr;
    engine::ui::Text* bootAmountTxt1vs1 = nullptr;
    engine::ui::Text* bootAmountTxt2vs2 = nullptr;
    engine::ui::Text* rewardTxt2vs2 = nullptr;
    engine::GameObject* coin = nullptr;
    engine::GameObject* leftWinnerProfileDecoration = nullptr;
    engine::GameObject* rightWinnerProfileDecoration = nullptr;
    engine::GameObject* psLeft = nullptr;
    engine::GameObject* psRight = nullptr;
    engine::GameObject* voiceChatHolder = nullptr;
    engine::ui::Slider* voiceChatToogle = nullptr;
    engine::ui::Text* voiceChatText = nullptr;
    engine::ui::Image* voiceChatToggleBg = nullptr;
    engine::SpritePtr voiceChatToggleEnableImg;
    engine::SpritePtr voiceChatToggleDisableImg;
    engine::ui::Image* roomIcon = nullptr;
    engine::ui::Image* gameBG = nullptr;
    engine::ui::Image* gamebgGlow = nullptr;
    engine::ui::Image* gameRay = nullptr;
    engine::ui::Image* titleIcon = nullptr;
    engine::GameObject* chestHolder = nullptr;
    engine::ui::Image* chestImg = nullptr;
    engine::GameObject* chestShine = nullptr;
    engine::ui::Text* chestTxt = nullptr;
    std::vector<engine::SpritePtr> allChestSprites;
    engine::GameObject* chestViewRoot2vs2 = nullptr;
    engine::ui::Image* chestImage2vs2 = nullptr;
    engine::ui::Text* chestTxt2vs2 = nullptr;
    engine::GameObject* winnerDot2vs2 = nullptr;
    engine::GameObject* loserDot2vs2 = nullptr;
    engine::ui::Text* winnerDotTxt2vs2 = nullptr;
    engine::ui::Text* loserDotTxt2vs2 = nullptr;
    engine::SpritePtr redDot2vs2;
    engine::SpritePtr blueDot2vs2;
    engine::GameObject* vsText = nullptr;
    engine::GameObject* playerRightObject = nullptr;
    engine::ui::Text* rushModeLegendText = nullptr;
    // The left avatar and its decoration, which the single-winner banner lifts.
    engine::GameObject* leftAvatar = nullptr;

    // The result animation (the engine has no animator): its integer "numberOfPlayer" and how
    // often its "start" trigger was set.
    int numberOfPlayer = 2;
    int startTriggers = 0;

    // ---- State --------------------------------------------------------------------------------
    CallBackDelegate_PlayAgain callbackPlayAgain;
    CallBackDelegate_ExitToLobby callbackExitToLobby;
    CarromPlayer* winner = nullptr;
    std::optional<std::string> chestType;
    std::int32_t newLevel = 0;
    bool isRoomUnlockPending = false;
    // Voice chat wanted for the next private match; the player touched the toggle.
    bool isVoiceChatSelected = false;
    bool isVoiceChatTogglePressed = false;
    // Voice chat was on in the match just played; set by the online match, cleared when the popup
    // goes.
    static inline bool wasLastGameVoiceChatEnabled = false;

    // Lays out a hidden result popup named "PopupResult" under parent (a scene root when null).
    static PopupResult& Build(engine::GameObject* parent);

    void Awake() override;
    // Connects the buttons to their actions, once; Awake does it for a popup whose buttons are
    // already set, Build after laying them out.
    void BindButtons();

    // Fills the popup for the finished match and shows it, keeping both answers. Play again shows
    // only when onPlayAgain is given.
    void ShowResult(Gameplay* gameplay, CallBackDelegate_PlayAgain onPlayAgain,
                    CallBackDelegate_ExitToLobby onExitToLobby, CarromPlayer* winnerPlayer,
                    std::shared_ptr<const LevelUpInfo> levelUp);
    // One winner only: hides the versus text and the right-hand player, shows the legend text and
    // lifts the left avatar and its decoration.
    void NewModeWinBanner();

    // The seat view bound to that pid (four players: winner left, winner right, loser left, loser
    // right; else left, right), or none.
    CarromPlayer* GetCPlayerInstanceOfResultScreen(const std::string& pid) const;
    // Next game and play again by the two flags; both side by side, one alone in the middle.
    void SetPlayAgainButton(bool showPlayNext, bool showRematch);
    // Four-player matches hide both; otherwise play again takes presses exactly when flag is set.
    void SetActivePlayAgainBtn(bool flag);
    void SetActiveExitBtn(bool flag);
    bool GetVoiceChatStatus() const { return isVoiceChatSelected; }

    // The buttons' actions.
    void OnPlayAgain(bool flag);
    void OnPlayNext();
    void OnExitToLobby(bool isDeviceBackButtonPressed);
    void OnVoiceChatTooglePressed();
    void OnGIFShareButtonClicked();
    // The back key, once it reached this popup on top of the stack: a click, then the exit.
    void OnDeviceBackButtonPressed() override;

    // The chest earned (or, without one, a pending room unlock); ShowResult calls it last.
    void OnCoinAnimationEnd();
    // After the level-up popup hides: a room the new level unlocks.
    void CheckForRoomUnlock();
    // After the level-up popup hides: the winner decoration and the highlight preview.
    void DoPendingWorks();

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;
    void onDestroyView() override;

  private:
    bool IsOnline() const;
    void ShowStep();
    void RefreshVoiceToggle();
    void ShowFourPlayerLayout(Gameplay& gameplay);
    void ShowTwoPlayerLayout(Gameplay& gameplay);
    void ApplyTheme();
    void DecorationWorks();
    bool HighlightPreviewDue() const;
    void StartLevelUpHide(engine::ListenerId& id, std::function<void()> action);
    void StopLevelUpHide(engine::ListenerId& id);
    engine::Routine ShowHighlightPreview(float seconds);
    engine::Routine LateUnlockPopupShow(float delay);
    engine::Routine CoinBurst(std::vector<CarromPlayer*> to, engine::GameObject* from, bool pulse);
    // The layouts are filled while the popup is still hidden, where no routine can start: theirs wait
    // for the show step.
    void StartWhenShown(engine::Routine routine);
    engine::Routine ShowChest2vs2();
    engine::Routine Firecrackers();
    void FlyChest1vs1();

    Gameplay* gameplay_ = nullptr;
    bool fourPlayer_ = false;
    std::vector<engine::Routine> whenShown_;
    bool bannerRaised_ = false;
    bool buttonsBound_ = false;
    bool highlightSaved_ = false;
    bool ownTeamWon_ = false;
    engine::ListenerId roomUnlockListener_ = 0;
    engine::ListenerId pendingWorksListener_ = 0;
    engine::Tween chestFlight_;
};

// The highlight's share popup: shows the recorded highlight and shares it.
class PopupHighlightSharing : public PopupBase {
  public:
    engine::ui::Button* shareButton = nullptr;
    // The recorder's preview plays while the popup shows.
    bool previewPlaying = false;

    // Lays out a hidden popup named "PopupHighlightSharing" under parent.
    static PopupHighlightSharing& Build(engine::GameObject* parent);

    // Shares the highlight with the texts of the login reply's `highlightShareConfig`.
    void OnGIFShareButtonClicked();
    bool IsVisible() const;

  protected:
    void onShowView() override { previewPlaying = true; }
    void onHideView(bool) override { previewPlaying = false; }
    void onDestroyView() override { previewPlaying = false; }
};
