/*
 * Shows one unlocked item with a single button that closes the popup and continues with the
 * caller's callback. Show fills the widgets and stores the callback and statistics word before the
 * view appears; the click hides the view and then runs the callback. The show and hide rows both
 * use the stored word, so they match for one showing.
 */
#include "lobby/PopupUnlock.h"

#include <utility>

#include "engine/GameObject.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "lobby/PopupLayout.h"

PopupUnlock& PopupUnlock::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupUnlock", parent);
    root.rectTransform()->SetSizeDelta({800, 900});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupUnlock>();
    auto& picture = engine::GameObject::CreateUI("UnlockImage", &root);
    picture.rectTransform()->SetAnchoredPosition({0, 60});
    picture.rectTransform()->SetSizeDelta({400, 400});
    popup.unlockImg = &picture.AddComponent<engine::ui::Image>();
    // The picture takes no touches itself.
    popup.unlockImg->raycastTarget = false;
    popup.headerText = PopupLayout::AddText("Header", root, {0, 360});
    popup.unlockItemName = PopupLayout::AddText("ItemName", root, {0, -200});
    auto& button = engine::GameObject::CreateUI("Button", &root);
    button.rectTransform()->SetAnchoredPosition({0, -340});
    button.rectTransform()->SetSizeDelta({300, 110});
    popup.button = &button.AddComponent<engine::ui::Button>();
    popup.button->targetGraphic = &button.AddComponent<engine::ui::Image>();
    popup.buttonText = PopupLayout::AddText("Label", button, {0, 0});
    popup.BindButton();
    root.SetActive(false);
    return popup;
}

void PopupUnlock::Awake() { BindButton(); }

// Reached from both Build and Awake; the shared flag lets BindOnce tell that the click is already
// bound.
void PopupUnlock::BindButton() { PopupLayout::BindOnce(buttonBound_, button, *this, &PopupUnlock::OnButtonClicked); }

void PopupUnlock::Show(engine::SpritePtr unlockSprite, const std::string& headerTxt, const std::string& itemName,
                       const std::string& buttonTxt, std::function<void()> callback, const std::string& stat) {
    if (unlockImg) unlockImg->sprite = std::move(unlockSprite);
    if (headerText) headerText->text = headerTxt;
    if (unlockItemName) unlockItemName->text = itemName;
    if (buttonText) buttonText->text = buttonTxt;
    if (callback) endCallback = std::move(callback);
    // Must be set before ShowView, because onShowView puts it into its row.
    statItem = stat;
    ShowView();
}

void PopupUnlock::OnButtonClicked() {
    HideView();
    // Runs a copy, since the callback may call Show again and replace endCallback while it is
    // still executing. Hiding first keeps such a new showing open.
    auto callback = endCallback;
    if (callback) callback();
}

void PopupUnlock::onShowView() {
    Globals::sendStats(Counter::popup, 1, "room_unlock", "", statItem, "show", SceneName::game_result_screen);
}

void PopupUnlock::onHideView(bool calledFromStart) {
    // The hiding at start follows no showing, so it sends no row.
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, 1, "room_unlock", "", statItem, "hide", SceneName::game_result_screen);
}
