/*
 * Builds the login popup in code and handles its two buttons. Build lays out the widgets, connects
 * the presses and leaves the popup hidden; the message stays unset until onShowView writes it with
 * the current reward. Either button hides the popup, and the login button then goes on to the
 * login scene.
 */
#include "social/InAppFbLoginPopUp.h"

#include <functional>
#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "lobby/LobbySettingsView.h"
#include "lobby/PopupLayout.h"

namespace {

void AddButton(const char* name, engine::GameObject& parent, engine::Vector2 at, const char* label,
               std::function<void()> press) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(at);
    object.rectTransform()->SetSizeDelta({300, 110});
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    button.onClick.AddListener(std::move(press));
    // An empty label adds no text object, which is how the cross button is made.
    if (*label) PopupLayout::AddText("Label", object, {0, 0})->text = label;
}

}  // namespace

InAppFbLoginPopUp& InAppFbLoginPopUp::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("InAppFbLoginPopUp", parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<InAppFbLoginPopUp>();
    // The button callbacks hold this Ref and test it before use, so a press after the popup is
    // destroyed does nothing.
    engine::Ref<InAppFbLoginPopUp> self(&popup);
    PopupLayout::AddText("Header", root, {0, 280})->text = "LOGIN";
    popup.messageText = PopupLayout::AddText("Message", root, {0, 80});
    AddButton("LoginButton", root, {0, -220}, "LOGIN", [self] {
        if (self) self->OnLoginButtonPressed();
    });
    AddButton("CrossButton", root, {350, 300}, "", [self] {
        if (self) self->OnCrossButtonPressed();
    });
    root.SetActive(false);
    return popup;
}

void InAppFbLoginPopUp::OnLoginButtonPressed() {
    HideView();
    LobbySettingsView::LogoutToLoginScene();
}

void InAppFbLoginPopUp::onShowView() {
    // The reward is read at this point and not in Build, so the text follows its current value. A
    // popup without a message text is skipped.
    if (messageText)
        messageText->text =
            "Log in to unlock more strikers and get " + std::to_string(Globals::GetFbLoginReward()) + " coins";
}
