// The in-match settings popup. See PopupMiniSettings.h.
#include "lobby/PopupMiniSettings.h"

#include <charconv>
#include <utility>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "lobby/LobbySettingsView.h"
#include "lobby/PreferenceSave.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"

namespace {

// A control with its own hit area at a place of its parent (centre anchors).
engine::GameObject& Control(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetSizeDelta({260, 90});
    object.rectTransform()->SetAnchoredPosition(position);
    object.AddComponent<engine::ui::Image>();
    return object;
}

const char* OnOff(bool flag) { return flag ? "on" : "off"; }

std::string RoomClass() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

// Checking isLobbyBG first keeps music that is already playing from being started over.
void StartLobbyMusic(AudioController* audio) {
    if (audio && !audio->isLobbyBG()) audio->playLobbyBg();
}

void StopLobbyMusic(AudioController* audio) {
    if (audio && audio->isLobbyBG()) audio->stopLobbyBg();
}

}  // namespace

PopupMiniSettings& PopupMiniSettings::Build(engine::GameObject& parent) {
    auto& object = engine::GameObject::CreateUI("PopupMiniSettings", &parent);
    auto& popup = object.AddComponent<PopupMiniSettings>();
    for (const auto& [name, type] :
         {std::pair{"SfxToggle", SettingType::SFX}, std::pair{"MusicToggle", SettingType::BG_MUSIC},
          std::pair{"VibrationToggle", SettingType::vibration}}) {
        // The number of entries so far gives the row, so the toggles land at heights 300, 200 and
        // 100. The entry must be added after its position is worked out.
        auto& toggle = Control(name, object, {0, 300 - 100.0f * static_cast<float>(popup.entries.size())})
                           .AddComponent<engine::ui::Toggle>();
        popup.entries.push_back({type, &toggle});
    }
    // The listeners hold a Ref and test it, so a press that arrives after the popup is destroyed
    // does nothing.
    engine::Ref<PopupMiniSettings> self(&popup);
    // Takes a member function, so the four buttons share one way of being created and wired. They
    // keep the engine's default place and size.
    auto button = [&](const char* name, void (PopupMiniSettings::*press)()) {
        engine::GameObject::CreateUI(name, &object)
            .AddComponent<engine::ui::Button>()
            .onClick.AddListener([self, press] {
                if (self) ((*self).*press)();
            });
    };
    button("SupportButton", &PopupMiniSettings::OnSupport);
    button("ChatButton", &PopupMiniSettings::OnChatWithUS);
    button("PrivacyButton", &PopupMiniSettings::OnOpenPrivacyPolicy);
    button("CloseButton", &PopupMiniSettings::CrossButtonClicked);
    object.SetActive(false);
    return popup;
}

bool PopupMiniSettings::InLevelMode() {
    return gameScene::selectedGamePlayType == Gameplay::GAMEPLAY_TYPE::OFFLINE_DEEPENING;
}

// Reads the leading digits of the level text: "12" gives 12, and empty text, text that does not
// start with a number or a value too large for the type leaves 0.
std::int32_t PopupMiniSettings::Level() {
    std::int32_t level = 0;
    const std::string& text = DeepeningHelper::levelToPlay;
    std::from_chars(text.data(), text.data() + text.size(), level);
    return level;
}

PopupBase::CrossButtonStat PopupMiniSettings::CrossButtonStatistics() const {
    return {"settings_popup", SceneName::gameplay_screen, true};
}

void PopupMiniSettings::onStartView() {
    for (const Entry& entry : entries) {
        if (!entry.toggle) continue;
        // The type is copied into the listener so that each toggle reports its own setting after
        // the loop has ended.
        const SettingType type = entry.settingType;
        entry.toggle->onValueChanged.AddListener([this, type](bool value) { OnSettingsValueChanged(type, value); });
    }
}

void PopupMiniSettings::onShowView() {
    // Without a profile or its preference the toggles keep whatever state they had.
    if (auto profile = Globals::getCarromPlayerProfile(); profile && profile->preference) {
        const auto& preference = *profile->preference;
        for (const Entry& entry : entries) {
            if (!entry.toggle) continue;
            switch (entry.settingType) {
                case SettingType::SFX:
                    // Setting the toggle silently matters: a notification would run
                    // OnSettingsValueChanged, which would mark a change and send button statistics
                    // though the player touched nothing.
                    entry.toggle->SetIsOnWithoutNotify(preference.isSFX);
                    break;
                case SettingType::BG_MUSIC:
                    entry.toggle->SetIsOnWithoutNotify(preference.bgMusic);
                    break;
                case SettingType::vibration:
                    entry.toggle->SetIsOnWithoutNotify(preference.isVibration);
                    break;
                // This setting has no toggle in Build; the case is listed so that the switch names
                // it and leaves such an entry untouched.
                case SettingType::TAP_TO_PLACE_STRIKER:
                    break;
            }
        }
        // Only plays in the lobby: a match stays silent.
        if (preference.bgMusic) StartLobbyMusic(AudioController::getInstance());
    }
    // Each showing starts with no change recorded, so opening and closing the popup without
    // touching a toggle sends no save.
    preferenceChange = false;
    if (InLevelMode()) Globals::sendGenericStat("popup", Level(), "settings_popup", "", "", "show", "gameplay_screen");
}

void PopupMiniSettings::onHideView(bool calledFromStart) {
    // However many toggles were flipped, one hide sends one save. This comes before the
    // calledFromStart test, so a recorded change is sent on either kind of hide.
    if (preferenceChange) {
        preferenceChange = false;
        // Finished saves are dropped here, just before a new one may be added, which keeps the
        // list from growing over many showings.
        std::erase_if(running_, [](const engine::Task<void>& t) { return t.IsCompleted(); });
        auto save = SendPreferenceToServer();
        // A save that is still waiting is moved into running_ so that its task outlives this
        // function; one that has already finished needs no keeping.
        if (!save.IsCompleted()) running_.push_back(std::move(save));
    }
    if (calledFromStart) return;
    // A level match reports its level number and other matches report their room, so one hide
    // sends one of the two rows.
    if (InLevelMode()) {
        Globals::sendGenericStat("popup", Level(), "settings_popup", "", "", "hide", "gameplay_screen");
    } else {
        Globals::sendStatWithRoomId(Counter::popup, 1, "settings_popup", Globals::GetModeName(), RoomClass(),
                                    "hide_gameplay_screen");
    }
}

void PopupMiniSettings::OnSettingsValueChanged(SettingType settingType, bool flag) {
    // The flag records that a toggle moved, not that the result differs: switching the sound off
    // and on again still leads to a save.
    preferenceChange = true;
    const char* word = OnOff(flag);
    const bool levelMode = InLevelMode();
    auto profile = Globals::getCarromPlayerProfile();
    // With no preference object the choice is not stored, but the statistics and the music changes
    // below still happen.
    auto preference = profile ? profile->preference : nullptr;
    auto* audio = AudioController::getInstance();
    switch (settingType) {
        case SettingType::vibration:
            // This writes to the profile's shared preference object, the same one onShowView
            // reads, so the next showing reflects the choice before any server reply.
            if (preference) preference->isVibration = flag;
            Globals::sendStats(Counter::button, 1, "vibration", "", word, "settings_popup", SceneName::gameplay_screen);
            if (levelMode) Globals::sendGenericStat("button", Level(), "vibrations", "", word, "", "settings_popup");
            break;
        case SettingType::BG_MUSIC:
            if (preference) preference->bgMusic = flag;
            Globals::sendStats(Counter::button, 1, "bgm", "", word, "settings_popup", SceneName::gameplay_screen);
            if (levelMode) Globals::sendGenericStat("button", Level(), "music", "", word, "", "settings_popup");
            // The lucky shot track is touched only in that mode and only while the match scene is
            // the active one; the lobby track is handled separately below.
            if (gameScene::selectedGamePlayType == Gameplay::GAMEPLAY_TYPE::OFFLINE_LUCKY_SHOT && audio) {
                const bool inGame = engine::SceneManager::GetActiveSceneName() == "gameScene";
                if (!flag && inGame) audio->stopLuckyShotBg();
                if (flag && inGame) audio->playLuckyShotBg();
            }
            // Both helpers look at what is playing first, so switching to a state the lobby music
            // is already in changes nothing.
            if (flag)
                StartLobbyMusic(audio);
            else
                StopLobbyMusic(audio);
            break;
        case SettingType::SFX:
            if (preference) preference->isSFX = flag;
            Globals::sendStats(Counter::button, 1, "sfx", "", word, "settings_popup", SceneName::gameplay_screen);
            if (levelMode) Globals::sendGenericStat("button", Level(), "sfx", "", word, "", "settings_popup");
            break;
        case SettingType::TAP_TO_PLACE_STRIKER:
            break;
    }
}

engine::Task<void> PopupMiniSettings::SendPreferenceToServer() {
    clog::debug("Sending Pref to server");
    auto save = PreferenceSave::Send();
    // Waiting here ties this task to the save: it counts as completed only once the sending has
    // ended, which is what the cleanup of running_ relies on.
    co_await save;
}

// The two statistics may use different names for the same button, hence two parameters. The room
// row is sent in every mode, and the level row is added only in level mode.
void PopupMiniSettings::SupportRows(const std::string& kingdom, const std::string& levelKingdom) {
    Globals::sendStatWithRoomId(Counter::button, 1, kingdom, Globals::GetModeName(), RoomClass(),
                                "settings_popup_gameplay_screen");
    if (InLevelMode()) Globals::sendGenericStat("button", Level(), levelKingdom, "", "", "", "settings_popup");
}

void PopupMiniSettings::OnSupport() {
    // The click is reported before the mail is opened; the chat and privacy buttons keep the same
    // order.
    SupportRows("contact_us", "contact_us");
    LobbySettingsView::OpenSupportMail();
}

void PopupMiniSettings::OnChatWithUS() {
    // This is the one button whose name differs between the two statistics, so the arguments must
    // not be swapped or merged.
    SupportRows("whatsapp_support", "chat_with_us");
    LobbySettingsView::OpenSupportChat();
}

void PopupMiniSettings::OnOpenPrivacyPolicy() {
    SupportRows("privacy_policy", "privacy_policy");
    LobbySettingsView::OpenPrivacyPolicy();
}
