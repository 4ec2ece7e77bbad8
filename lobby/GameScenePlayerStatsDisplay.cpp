/*
 * Shows one player's profile over the match and reports its opening and closing as stat rows.
 * Build wires the card once; OnClick stores the player, fills the view and pushes the card onto
 * the back-key stack, while the close button and the back key both end in OnHide, which pops it.
 * ClassWord reads the stored player, so OnClick must store it before it sends its row.
 */
#include "lobby/GameScenePlayerStatsDisplay.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "frame/AudioController.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "lobby/PopupController.h"
#include "lobby/UserProfileView.h"
#include "match/CarromPlayer.h"
#include "match/Gameplay.h"

GameScenePlayerStatsDisplay& GameScenePlayerStatsDisplay::Build(engine::GameObject& parent) {
    auto& object = engine::GameObject::CreateUI("PlayerCard", &parent);
    auto& card = object.AddComponent<GameScenePlayerStatsDisplay>();
    card.view = &UserProfileView::Build(object, "Profile");
    auto& close = engine::GameObject::CreateUI("CloseButton", card.view->viewHolder);
    close.rectTransform()->SetAnchoredPosition({0, 400});
    close.AddComponent<engine::ui::Image>();
    // The listener holds a Ref and not a plain pointer, so a click after the card is gone does
    // nothing.
    engine::Ref<GameScenePlayerStatsDisplay> self(&card);
    close.AddComponent<engine::ui::Button>().onClick.AddListener([self] {
        if (self) self->OnHide();
    });
    // Only the view's object is hidden; the card object itself is left active.
    card.view->gameObject().SetActive(false);
    return card;
}

std::string GameScenePlayerStatsDisplay::ClassWord() const {
    const Gameplay* match = Gameplay::GetInstance();
    const CarromPlayer* me = match ? match->GetMe() : nullptr;
    // Without a stored player, a match or a local player the word falls back to "opponent".
    return playerDisplayInfo && me && me->IsMe(playerDisplayInfo->pid) ? "player" : "opponent";
}

void GameScenePlayerStatsDisplay::OnClick(const mg::common::PlayerDisplayInfo& pdinfo) {
    playerDisplayInfo = pdinfo;
    if (view) view->UpdateViewWithPlayerInfo(&*playerDisplayInfo);
    Globals::sendStatWithRoomId(Counter::popup, 1, "profile_popup", Globals::GetModeName(), ClassWord(),
                                "show_gameplay_screen");
    PushToStack();
}

void GameScenePlayerStatsDisplay::OnHide() {
    const std::string mode = Globals::GetModeName();
    const std::string word = ClassWord();
    Globals::sendStatWithRoomId(Counter::button, 1, "cross", mode, word, "profile_popup_gameplay_screen");
    Globals::sendStatWithRoomId(Counter::popup, 1, "profile_popup", mode, word, "hide_gameplay_screen");
    if (view) view->OnHide();
    PopFromStack();
}

void GameScenePlayerStatsDisplay::OnDestroy() {
    // A card destroyed while still open would otherwise leave its pointer on the stack.
    if (auto* popups = PopupController::GetInstance()) popups->Forget(this);
}

void GameScenePlayerStatsDisplay::PushToStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Push(this);
}

void GameScenePlayerStatsDisplay::PopFromStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Pop(this);
}

void GameScenePlayerStatsDisplay::OnDeviceBackButtonPressed() {
    if (auto* sounds = AudioController::getInstance()) sounds->playButtonClick();
    OnHide();
}
