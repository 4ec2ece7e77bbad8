/*
 * Lays out the picker of offline matches and ties each of its buttons to a start method of the
 * lobby scene. A tap goes through one shared listener, which hides the picker first and then calls
 * the method bound to that button, if there is one. The experiment variants are read again on
 * showing, so they decide then which of the two optional buttons can be seen.
 */
#include "lobby/PopupOfflineModes.h"

#include <functional>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "frame/Globals.h"
#include "lobby/PopupLayout.h"
#include "lobby/lobbyScene.h"

// A variant above 1 shows the button: variant 1 hides it, variant 2 shows it.
void PopupOfflineModes::onShowView() {
    if (arenaButton) arenaButton->gameObject().SetActive(Globals::GetArenaModeVariant() > 1);
    if (rushButton) rushButton->gameObject().SetActive(Globals::GetRushModeVariant() > 1);
}

PopupOfflineModes& PopupOfflineModes::Build(engine::GameObject* parent, lobbyScene* lobby) {
    // A panel like the lobby's other popups: its picture takes the touches that miss a button.
    auto& root = engine::GameObject::CreateUI("PopupOfflineModes", parent);
    root.rectTransform()->SetSizeDelta({800, 760});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupOfflineModes>();
    popup.lobby = lobby;
    PopupLayout::AddText("Title", root, {0, 320})->text = "Offline";
    engine::Ref<PopupOfflineModes> self(&popup);
    // The listener keeps a checked reference, so a tap after the popup is gone does nothing. A
    // null start is allowed and leaves only the hiding.
    auto button = [&root, self](const char* name, float y, void (lobbyScene::*start)()) {
        auto* b = PopupLayout::AddButton(name, root, {0, y}, {400, 120}, name);
        b->onClick.AddListener([self, start] {
            if (!self) return;
            self->OnOfflineModeSlect();
            if (self->lobby && start) (self->lobby->*start)();
        });
        return b;
    };
    // The buttons are 120 high and 140 apart (200, 60, -80, -220), which leaves a gap of 20.
    popup.offlineButton = button("OfflineButton", 200, &lobbyScene::OnPlayOfflineCarrom);
    popup.botButton = button("BotButton", 60, &lobbyScene::OnPlayOfflineBotCarrom);
    popup.rushButton = button("RushButton", -80, &lobbyScene::OnPlayOfflineDevilCarrom);
    // Arena has no match of its own yet: the button only closes the picker.
    popup.arenaButton = button("ArenaButton", -220, nullptr);
    PopupLayout::AddButton("CrossButton", root, {360, 340}, {100, 100})->onClick.AddListener([self] {
        if (self) self->CrossButtonClicked();
    });
    root.SetActive(false);
    return popup;
}
