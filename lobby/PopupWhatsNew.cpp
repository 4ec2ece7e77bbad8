/*
 * Decides whether the configured note is due on this device, and shows it or lets the lobby's
 * queue go on. CheckAndShow compares the configured version with the stored one and has two
 * outcomes: it moves the queue on itself, or it shows the popup and leaves that to onHideView.
 * Both buttons only send their row and hide, so the queue continues from one place after a
 * showing.
 */
#include "lobby/PopupWhatsNew.h"

#include <exception>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupLayout.h"
#include "sdk/ConfigFile.h"

namespace {

engine::ui::Button* AddButton(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta({260, 100});
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    return &button;
}

// The configured version; a missing or unreadable one is reported and counts as none.
std::int32_t ConfiguredVersion() {
    try {
        // Text that does not start with a number, or a number too large for int, throws and ends
        // as 0. Digits followed by other text still count: "12b" gives 12.
        return std::stoi(TW::ConfigFile::getInstance().Value("Whats_New", "version"));
    } catch (const std::exception& e) {
        clog::error(e, "Whats_New version");
        return 0;
    }
}

// An empty result means there is no note, whatever the version; a failed read is treated the same
// way.
std::string ConfiguredMessage() {
    try {
        return TW::ConfigFile::getInstance().Value("Whats_New", "msg", "");
    } catch (const std::exception& e) {
        clog::error(e, "Whats_New msg");
        return "";
    }
}

}  // namespace

PopupWhatsNew& PopupWhatsNew::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupWhatsNew", parent);
    root.rectTransform()->SetSizeDelta({800, 600});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupWhatsNew>();
    popup.msgTxt = PopupLayout::AddText("Message", root, {0, 60});
    popup.okButton = AddButton("OkButton", root, {0, -200});
    popup.closeButton = AddButton("CloseButton", root, {360, 260});
    popup.Bind();
    root.SetActive(false);
    return popup;
}

void PopupWhatsNew::Awake() { Bind(); }

// Each button has its own flag, so Build and Awake can both call this.
void PopupWhatsNew::Bind() {
    PopupLayout::BindOnce(okBound_, okButton, *this, &PopupWhatsNew::OnOkButton);
    PopupLayout::BindOnce(closeBound_, closeButton, *this, &PopupWhatsNew::OnCloseButton);
}

void PopupWhatsNew::CheckAndShow() {
    currentAppVersion = ConfiguredVersion();
    const int stored = engine::PlayerPrefs::GetInt(WHATS_NEW_PREF, 0);
    msg = ConfiguredMessage();
    // A stored 0 stands for a device that has handled no version yet, so any message is due there.
    // Otherwise only a higher version counts: with 3 stored, 3 is passed over and 4 is shown.
    if (msg.empty() || (stored != 0 && currentAppVersion <= stored)) {
        ListenerHelper::Execute();
        return;
    }
    if (auto profile = Globals::getCarromPlayerProfile()) {
        auto skills = profile->GetSkills();
        // Level 1 without any xp marks a new player. The version is stored as handled without
        // showing it, so the note stays away once the player has gained xp. Without a profile or
        // skills this test is passed over and the note is shown.
        if (skills && skills->xp == 0 && skills->level == 1) {
            engine::PlayerPrefs::SetInt(WHATS_NEW_PREF, currentAppVersion);
            ListenerHelper::Execute();
            return;
        }
    }
    if (msgTxt) msgTxt->text = msg;
    ShowView();
    engine::PlayerPrefs::SetInt(WHATS_NEW_PREF, currentAppVersion);
}

void PopupWhatsNew::OnOkButton() {
    Globals::sendStats(Counter::button, 1, "OK", "", "", "whats_new_popup", SceneName::lobby_screen);
    HideView();
}

void PopupWhatsNew::OnCloseButton() {
    Globals::sendStats(Counter::button, 1, "exit", "", "", "whats_new_popup", SceneName::lobby_screen);
    HideView();
}

void PopupWhatsNew::onShowView() {
    Globals::sendStats(Counter::popup, 1, "whats_new_popup", "", "", "show", SceneName::lobby_screen);
}

void PopupWhatsNew::onHideView(bool calledFromStart) {
    // The hiding at start must not move the queue, as nothing has been shown yet.
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, 1, "whats_new_popup", "", "", "hide", SceneName::lobby_screen);
    ListenerHelper::Execute();
}
