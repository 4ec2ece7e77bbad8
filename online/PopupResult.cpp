#include "online/PopupResult.h"

#include <utility>
#include <vector>

#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "frame/AudioController.h"
#include "frame/clog.h"
#include "match/CarromPlayer.h"
#include "match/Gameplay.h"
#include "match/solver/CarromPlugin.h"

namespace {

engine::ui::Text* AddText(const char* name, engine::GameObject& parent) {
    return &engine::GameObject::CreateUI(name, &parent).AddComponent<engine::ui::Text>();
}

// A button is hit where its image is; without one a tap goes through it.
engine::ui::Button* AddButton(const char* name, engine::GameObject& parent) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    auto* image = &object.AddComponent<engine::ui::Image>();
    auto* button = &object.AddComponent<engine::ui::Button>();
    button->targetGraphic = image;
    return button;
}

void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

void Raise(engine::GameObject* object, float by) {
    if (!object) return;
    auto& t = object->transform();
    auto p = t.localPosition();
    p.y += by;
    t.SetLocalPosition(p);
}

}  // namespace

PopupResult& PopupResult::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupResult", parent);
    auto& popup = root.AddComponent<PopupResult>();
    popup.titleText = AddText("Title", root);
    popup.winnerNameText = AddText("WinnerName", root);
    popup.legendText = AddText("Legend", root);
    popup.legendText->gameObject().SetActive(false);
    auto& left = engine::GameObject::CreateUI("LeftPlayer", &root);
    popup.leftAvatar = &engine::GameObject::CreateUI("Avatar", &left);
    popup.leftAvatarDecoration = &engine::GameObject::CreateUI("AvatarDecoration", &left);
    popup.leftPlayerName = AddText("Name", left);
    popup.leftPlayerScore = AddText("Score", left);
    popup.versusText = &engine::GameObject::CreateUI("Versus", &root);
    popup.rightPlayer = &engine::GameObject::CreateUI("RightPlayer", &root);
    popup.rightPlayerName = AddText("Name", *popup.rightPlayer);
    popup.rightPlayerScore = AddText("Score", *popup.rightPlayer);
    popup.playAgainButton = AddButton("PlayAgainButton", root);
    popup.exitButton = AddButton("ExitButton", root);
    // Side by side below the players, clear of the texts: a tap must reach the buttons.
    for (auto [button, x] : {std::pair{popup.playAgainButton, -150.0f}, std::pair{popup.exitButton, 150.0f}}) {
        auto* rect = button->gameObject().rectTransform();
        rect->SetAnchoredPosition({x, -400});
        rect->SetSizeDelta({240, 100});
    }
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupResult::Awake() { BindButtons(); }

void PopupResult::BindButtons() {
    if (buttonsBound_) return;
    if (!playAgainButton && !exitButton) return;
    buttonsBound_ = true;
    if (playAgainButton) playAgainButton->onClick.AddListener([this] { OnPlayAgainButton(); });
    if (exitButton) exitButton->onClick.AddListener([this] { OnExitButton(); });
}

void PopupResult::OnDeviceBackButtonPressed() {
    if (auto* sounds = AudioController::getInstance()) sounds->playButtonClick();
    OnExitButton();
}

void PopupResult::ShowResult(Gameplay* gameplay, CallBackDelegate_PlayAgain onPlayAgain,
                             CallBackDelegate_ExitToLobby onExitToLobby, CarromPlayer* winnerPlayer,
                             std::shared_ptr<const LevelUpInfo> levelUp) {
    (void)levelUp;
    playAgain_ = std::move(onPlayAgain);
    exitToLobby_ = std::move(onExitToLobby);

    CarromPlayer* left = gameplay ? gameplay->GetCarromPlayer(CarromPlugin::PLAYER_SELF) : nullptr;
    CarromPlayer* right = gameplay ? gameplay->GetCarromPlayer(CarromPlugin::PLAYER_TOP) : nullptr;
    if (winnerNameText) winnerNameText->text = winnerPlayer ? winnerPlayer->GetDisplayName() : "";
    if (titleText) titleText->text = winnerPlayer ? "Winner" : "";
    if (leftPlayerName) leftPlayerName->text = left ? left->GetDisplayName() : "";
    if (leftPlayerScore) leftPlayerScore->text = left ? std::to_string(left->GetScore()) : "";
    if (rightPlayerName) rightPlayerName->text = right ? right->GetDisplayName() : "";
    if (rightPlayerScore) rightPlayerScore->text = right ? std::to_string(right->GetScore()) : "";

    if (playAgainButton) playAgainButton->gameObject().SetActive(static_cast<bool>(playAgain_));
    if (exitButton) exitButton->gameObject().SetActive(true);
    ShowView();
}

void PopupResult::NewModeWinBanner() {
    SetActive(versusText, false);
    SetActive(rightPlayer, false);
    if (legendText) {
        legendText->text = kLegendText;
        legendText->gameObject().SetActive(true);
    }
    // Once per popup: showing the banner again must not push the avatar off the screen.
    if (bannerRaised_) return;
    bannerRaised_ = true;
    Raise(leftAvatar, kBannerAvatarRise);
    Raise(leftAvatarDecoration, kBannerAvatarRise);
}

CarromPlayer* PopupResult::GetCPlayerInstanceOfResultScreen(const std::string& pid) const {
    const std::vector<CarromPlayer*> views =
        Gameplay::IsFourPlayer() ? std::vector<CarromPlayer*>{player2vs2WinnerLeft, player2vs2WinnerRight,
                                                              player2vs2LoserRLeft, player2vs2LoserRight}
                                 : std::vector<CarromPlayer*>{playerLeft, playerRight};
    for (auto* view : views)
        if (view && view->IsMe(pid)) return view;
    return nullptr;
}

void PopupResult::SetActivePlayAgainBtn(bool flag) {
    if (!playAgainButton) return;
    if (Gameplay::IsFourPlayer()) {
        playAgainButton->gameObject().SetActive(false);
        return;
    }
    playAgainButton->interactable = flag;
}

void PopupResult::OnPlayAgainButton() {
    if (!playAgain_) return;
    // Keep the answer alive through the call: it may show this popup again with a new one.
    auto answer = playAgain_;
    if (answer(!Gameplay::IsFourPlayer(), false)) HideView();
}

void PopupResult::OnExitButton() {
    if (!exitToLobby_) {
        clog::warn("Result popup exit without a callback");
        return;
    }
    auto leave = exitToLobby_;
    leave();
}
