// The free voice chat announcement. See PopupVoicePackPromotion.h.
#include "economy/PopupVoicePackPromotion.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Image.h"
#include "frame/Globals.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupController.h"
#include "lobby/PopupLayout.h"
#include "lobby/PopupPlayWithFriends.h"

// Days win over games: 7 days and 3 games give a text about 7 days only. The caller takes the
// empty result as a sign to keep the text it already has.
std::string PopupVoicePackPromotion::PromotionMessage(std::int32_t days, std::int32_t games) {
    // A left single quotation mark before the number, an apostrophe after it.
    const std::string tail = "\nPlay with your friends in \u2018Friends\u2019 game mode";
    if (days != 0) return "FREE Voice Chat for \u2018" + std::to_string(days) + "' days" + tail;
    if (games != 0) return "FREE Voice Chat for \u2018" + std::to_string(games) + "' games" + tail;
    return "";
}

PopupVoicePackPromotion& PopupVoicePackPromotion::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupVoicePackPromotion", parent);
    root.rectTransform()->SetSizeDelta({800, 600});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupVoicePackPromotion>();
    popup.messageTxt = PopupLayout::AddText("Message", root, {0, 80});
    // The general text without a number. It stays whenever onStartView finds no figures to put in.
    popup.messageTxt->text = "FREE Voice Chat\nPlay with your friends in \u2018Friends\u2019 game mode";
    popup.playButton = PopupLayout::AddButton("PlayButton", root, {0, -180}, {260, 100}, "Play");
    popup.crossButton = PopupLayout::AddButton("CrossButton", root, {360, 260}, {80, 80}, "X");
    // Called here because the button fields are filled only now. Awake makes the same call for a
    // popup whose fields are already set by then.
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupVoicePackPromotion::Awake() { BindButtons(); }

// Build and Awake may both get here. Once a button has been bound, the flag makes later calls
// return early, so one click does not run its handler twice.
void PopupVoicePackPromotion::BindButtons() {
    if (buttonsBound_) return;
    bool bound[2] = {};
    PopupLayout::BindOnce(bound[0], playButton, *this, &PopupVoicePackPromotion::OnPlayButtonPressed);
    PopupLayout::BindOnce(bound[1], crossButton, *this, &PopupVoicePackPromotion::OnCrossButtonPressed);
    buttonsBound_ = bound[0] || bound[1];
}

// Missing load data, or 0 for both days and games, leaves the general message from Build in place.
void PopupVoicePackPromotion::onStartView() {
    auto response = Globals::getCarromPlayerLoadResponse();
    auto voice = response ? response->voiceChatClientData : nullptr;
    if (!voice || !messageTxt) return;
    std::string message = PromotionMessage(voice->initialVoicePackInDays, voice->initialVoicePack);
    if (!message.empty()) messageTxt->text = message;
}

void PopupVoicePackPromotion::onShowView() {
    Globals::sendGenericStat("popup", 1, "vc_promotion", "", "", "show", "lobby_screen");
}

// The hide at start is not a player closing the popup, so it sends no row and must not move the
// pending queue on. Any other hide does both, whichever button caused it.
void PopupVoicePackPromotion::onHideView(bool calledFromStart) {
    if (calledFromStart) return;
    Globals::sendGenericStat("popup", 1, "vc_promotion", "", "", "hide", "lobby_screen");
    ListenerHelper::Execute();
}

// The friends popup is activated before this one hides, because hiding runs the queue's next step.
// Its two stat rows are sent only if it could be opened; this popup closes either way.
void PopupVoicePackPromotion::OnPlayButtonPressed() {
    Globals::sendGenericStat("button", 1, "play", "", "", "vc_promotion_popup", "lobby_screen");
    auto* popups = PopupController::GetInstance();
    if (popups && popups->popupPlayWithFriends) {
        popups->popupPlayWithFriends->gameObject().SetActive(true);
        Globals::sendStats(Counter::button, 1, "play_with_friends", "", "game mode", "", SceneName::lobby_screen);
        Globals::sendStats(Counter::popup, 1, "play_with_friends_popup", "", "", "show", SceneName::lobby_screen);
    }
    HideView();
}

void PopupVoicePackPromotion::OnCrossButtonPressed() {
    Globals::sendGenericStat("button", 1, "cross", "", "", "vc_promotion_popup", "lobby_screen");
    HideView();
}
