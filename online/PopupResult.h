// `PopupResult`: the result screen of a finished match. It shows the winner and the two players,
// offers play again (only when the match gives a play-again answer) and the way out (its exit
// button and the device back key); single-winner modes turn it into a one-player banner.
// `PopupResult::Build` lays out one under a parent, with every widget it fills, for a scene's
// layout and for tests.
// Depends on lobby/PopupBase.h and the engine's widgets; in the .cpp the match and its seats.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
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

    // ---- Layout ------------------------------------------------------------------------------
    engine::ui::Text* titleText = nullptr;
    engine::ui::Text* winnerNameText = nullptr;
    engine::ui::Text* leftPlayerName = nullptr;
    engine::ui::Text* rightPlayerName = nullptr;
    engine::ui::Text* leftPlayerScore = nullptr;
    engine::ui::Text* rightPlayerScore = nullptr;
    engine::ui::Text* legendText = nullptr;
    engine::GameObject* versusText = nullptr;
    engine::GameObject* rightPlayer = nullptr;
    engine::GameObject* leftAvatar = nullptr;
    engine::GameObject* leftAvatarDecoration = nullptr;
    engine::ui::Button* playAgainButton = nullptr;
    engine::ui::Button* exitButton = nullptr;
    // The seat views of the two layouts (one against one; four players by team), when laid out.
    CarromPlayer* playerLeft = nullptr;
    CarromPlayer* playerRight = nullptr;
    CarromPlayer* player2vs2WinnerLeft = nullptr;
    CarromPlayer* player2vs2WinnerRight = nullptr;
    CarromPlayer* player2vs2LoserRLeft = nullptr;
    CarromPlayer* player2vs2LoserRight = nullptr;

    // Voice chat was on in the match just played; set by the online match, cleared when the popup
    // goes.
    static inline bool wasLastGameVoiceChatEnabled = false;
    // Voice chat wanted for the next private match.
    bool isVoiceChatSelected = false;

    // Lays out a hidden result popup named "PopupResult" under parent (a scene root when null).
    static PopupResult& Build(engine::GameObject* parent);

    void Awake() override;
    // Connects the two buttons to their actions, once; Awake does it for a popup whose buttons are
    // already set, Build after laying them out.
    void BindButtons();

    // Fills the popup for the finished match and shows it, keeping both answers. The play-again
    // button shows only when onPlayAgain is given.
    void ShowResult(Gameplay* gameplay, CallBackDelegate_PlayAgain onPlayAgain,
                    CallBackDelegate_ExitToLobby onExitToLobby, CarromPlayer* winnerPlayer,
                    std::shared_ptr<const LevelUpInfo> levelUp);
    // One winner only: hides the versus text and the right-hand player, shows the legend text and
    // lifts the left avatar and its decoration.
    void NewModeWinBanner();

    // The seat view bound to that pid (four players: winner left, winner right, loser left, loser
    // right; else left, right), or none.
    CarromPlayer* GetCPlayerInstanceOfResultScreen(const std::string& pid) const;
    // Four-player matches hide play again; otherwise it takes presses exactly when flag is set.
    void SetActivePlayAgainBtn(bool flag);
    bool GetVoiceChatStatus() const { return isVoiceChatSelected; }

    // The buttons' actions.
    void OnPlayAgainButton();
    void OnExitButton();
    // The back key, once it reached this popup on top of the stack: a click, then the exit.
    void OnDeviceBackButtonPressed() override;

  protected:
    void onDestroyView() override { wasLastGameVoiceChatEnabled = false; }

  private:
    CallBackDelegate_PlayAgain playAgain_;
    CallBackDelegate_ExitToLobby exitToLobby_;
    bool bannerRaised_ = false;
    bool buttonsBound_ = false;
};
