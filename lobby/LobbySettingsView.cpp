// The lobby's settings page. See LobbySettingsView.h.
#include "lobby/LobbySettingsView.h"

#include <exception>
#include <functional>
#include <utility>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/PreferenceSave.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "online/RoomView.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/FriendsManager.h"

namespace {

// Both strings go straight into the statistics rows as the switch's new position.
const char* OnOff(bool flag) { return flag ? "on" : "off"; }

// Every active scene other than "lobbyScene" is reported as gameplay_screen, since the choice is a
// plain comparison of the scene's name.
SceneName SwitchScreen() {
    return engine::SceneManager::GetActiveSceneName() == "lobbyScene" ? SceneName::lobby_screen
                                                                      : SceneName::gameplay_screen;
}

// The screen is fixed to lobby_screen here, whereas the switches ask SwitchScreen for theirs.
void ButtonRow(const std::string& kingdom) {
    Globals::sendStats(Counter::button, 1, kingdom, "", "", "settings_popup", SceneName::lobby_screen);
}

// A control with its own hit area at a place of its parent (centre anchors).
engine::GameObject& Control(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetSizeDelta({260, 90});
    object.rectTransform()->SetAnchoredPosition(position);
    object.AddComponent<engine::ui::Image>();
    return object;
}

// A lookup that throws counts as an empty value, so BuildVersionText always gets a string and then
// shows a bare "v".
std::string Setting(const std::string& section, const std::string& key) {
    try {
        return TW::ConfigFile::getInstance().Value(section, key, "");
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

LobbySettingsView& LobbySettingsView::Build(engine::GameObject& parent) {
    auto& object = engine::GameObject::CreateUI("LobbySettingsView", &parent);
    // Inactive while its fields are set, so that its creation hook sees the laid-out panels.
    object.SetActive(false);
    auto& view = object.AddComponent<LobbySettingsView>();
    auto& holder = engine::GameObject::CreateUI("SettingsHolder", &object);
    view.viewHolder = &holder;
    auto& top = engine::GameObject::CreateUI("TopPanel", &holder);
    auto& bottom = engine::GameObject::CreateUI("BottomPanel", &holder);
    view.topRect = top.rectTransform();
    view.bottomRect = bottom.rectTransform();
    for (const auto& [name, type] :
         {std::pair{"SfxToggle", SettingType::SFX}, std::pair{"MusicToggle", SettingType::BG_MUSIC},
          std::pair{"VibrationToggle", SettingType::vibration},
          std::pair{"TapToPlaceToggle", SettingType::TAP_TO_PLACE_STRIKER}}) {
        // Each row sits 100 lower per entry already stored, giving 300, 200, 100 and 0. The entry
        // is therefore pushed only after its toggle has been placed.
        auto& toggle = Control(name, top, {0, 300 - 100.0f * static_cast<float>(view.entries.size())})
                           .AddComponent<engine::ui::Toggle>();
        view.entries.push_back({type, &toggle});
    }
    // The click handlers hold this reference and test it before calling, so a press does nothing
    // once it no longer points at a page.
    engine::Ref<LobbySettingsView> self(&view);
    // The offset is lowered before use, so the first button lands at -200 and the eighth,
    // "BackButton", at -900. The order of the calls below is the order on screen.
    float row = -100;
    auto button = [&](const char* name, std::function<void(LobbySettingsView&)> press) {
        auto& buttonObject = Control(name, bottom, {0, row -= 100});
        buttonObject.AddComponent<engine::ui::Button>().onClick.AddListener([self, press] {
            if (self) press(*self);
        });
        return &buttonObject;
    };
    button("SupportButton", [](LobbySettingsView& v) { v.OnSupport(); });
    button("ChatButton", [](LobbySettingsView& v) { v.OnChatWithUs(); });
    button("PrivacyButton", [](LobbySettingsView& v) { v.OnOpenPrivacyPolicy(); });
    button("PracticeButton", [](LobbySettingsView& v) { v.OnPlayPracticeGame(); });
    // Both account buttons are laid out here; UpdateView later shows the one that fits the login
    // kind.
    view.guestBtn = button("GuestButton", [](LobbySettingsView& v) { v.OnFBLogin(); });
    view.fbBtn = button("FbButton", [](LobbySettingsView& v) { v.OnFBLogout(); });
    button("LogoutButton", [](LobbySettingsView& v) { v.OnLogout(); });
    button("BackButton", [](LobbySettingsView& v) { v.OnBackToHome(true); });
    view.buildVersionText = &engine::GameObject::CreateUI("BuildVersion", &bottom).AddComponent<engine::ui::Text>();
    view.buildVersionText->raycastTarget = false;
    view.debugUrlRoot = &engine::GameObject::CreateUI("DebugUrlRoot", &holder);
    // Only the holder stays hidden. The object itself goes active on the next line, so that Awake
    // sets `instance` while nothing shows yet.
    holder.SetActive(false);
    object.SetActive(true);
    return view;
}

void LobbySettingsView::Awake() {
    instance = this;
    ResponsiveUI();
}

void LobbySettingsView::OnDestroy() {
    // A newer page may already have taken `instance` in its Awake; the test keeps this one from
    // clearing it.
    if (instance == this) instance = nullptr;
}

// Keeps the built anchors when there is no main camera or its aspect is not above
// Globals::iPadRatio. Otherwise the anchors are fractions of the parent: the top panel spans 5% to
// 95% of the width and 50% to 87.5% of the height.
void LobbySettingsView::ResponsiveUI() {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera || camera->aspect() <= Globals::iPadRatio) return;
    if (topRect) topRect->SetAnchors({0.05f, 0.5f}, {0.95f, 0.875f});
    if (bottomRect) bottomRect->SetAnchors({0.02f, 0.125f}, {0.98f, 0.525f});
}

void LobbySettingsView::Start() {
    if (debugUrlRoot) debugUrlRoot->SetActive(false);
    // Runs before the listeners are added, so that the switches already show the record when they
    // begin to report changes.
    UpdateView();
    for (const SettingEntry& entry : entries) {
        if (!entry.toggle) continue;
        // Copied out so that the listener keeps its own value and not a reference into `entries`.
        const SettingType type = entry.settingType;
        entry.toggle->onValueChanged.AddListener([this, type](bool value) { OnSettingsValueChanged(type, value); });
    }
    if (buildVersionText) buildVersionText->text = BuildVersionText();
    // Comes after UpdateView, which has by then written the cache values from the record.
    Globals::SyncCachedSettingsWithGlobal();
}

std::string LobbySettingsView::BuildVersionText() { return "v" + Setting("TWSDK", "AppVersion"); }

void LobbySettingsView::UpdateView() {
    auto profile = Globals::getCarromPlayerProfile();
    if (!profile) return;
    if (const auto& preference = profile->preference) {
        for (const SettingEntry& entry : entries) {
            if (!entry.toggle) continue;
            switch (entry.settingType) {
                case SettingType::SFX:
                    // Set without notifying: a plain change would run OnSettingsValueChanged,
                    // which would count a press and save values that were only just read.
                    entry.toggle->SetIsOnWithoutNotify(preference->isSFX);
                    Globals::Cache_SetSound(entry.toggle->isOn());
                    break;
                case SettingType::BG_MUSIC:
                    entry.toggle->SetIsOnWithoutNotify(preference->bgMusic);
                    Globals::Cache_SetMusic(entry.toggle->isOn());
                    break;
                case SettingType::vibration:
                    entry.toggle->SetIsOnWithoutNotify(preference->isVibration);
                    Globals::Cache_SetVibration(entry.toggle->isOn());
                    break;
                case SettingType::TAP_TO_PLACE_STRIKER:
                    break;
            }
        }
        // This only ever starts the lobby track, and not when it is on already, so that refreshing
        // the page does not restart it. Stopping is left to OnSettingsValueChanged.
        auto* audio = AudioController::getInstance();
        if (preference->bgMusic && audio && !audio->isLobbyBG()) audio->playLobbyBg();
    }
    // Reached even when the profile has no preference record. A login that is neither guest nor FB
    // hides both buttons.
    if (guestBtn) guestBtn->SetActive(Globals::IsGuest());
    if (fbBtn) fbBtn->SetActive(Globals::IsFB());
}

// Takes focus and refreshes the switches but does not make `viewHolder` visible itself.
void LobbySettingsView::ShowView() {
    Globals::SendCrashLog(GetCurrentSceneName(), *this, Globals::CRASH_ACTION::POPUP, "");
    isInFocus = true;
    UpdateView();
}

SceneName LobbySettingsView::GetCurrentSceneName() {
    const LobbyBottomHUD* bar = LobbyBottomHUD::instance;
    // Relies on the order of CURRENT_STATE: every state declared after LOBBY_LEADERBOARD counts as
    // a room page, so a state added to that enum must go on the right side of it. Without a bar
    // the answer is lobby_screen.
    return bar && bar->state > LobbyBottomHUD::CURRENT_STATE::LOBBY_LEADERBOARD ? SceneName::room_screen
                                                                                : SceneName::lobby_screen;
}

// Marks the change, writes it to the record and the cache, and starts the save last, so that the
// record already holds the new value by then. Without a profile the cache and the music still
// follow the switch.
void LobbySettingsView::OnSettingsValueChanged(SettingType settingType, bool flag) {
    hasPreferenceUpdated = true;
    // One row for each change; the cases for sound, music and vibration add a second one that
    // carries "on" or "off".
    Globals::sendStats(Counter::button, 1, SettingTypeName(settingType), "", "", "", SceneName::settings_popup);
    auto profile = Globals::getCarromPlayerProfile();
    auto preference = profile ? profile->preference : nullptr;
    auto* audio = AudioController::getInstance();
    switch (settingType) {
        case SettingType::SFX:
            if (preference) preference->isSFX = flag;
            Globals::Cache_SetSound(flag);
            Globals::sendStats(Counter::button, 1, "sfx", "", OnOff(flag), "settings_popup", SwitchScreen());
            break;
        case SettingType::BG_MUSIC:
            // The record first: the lobby music only plays while the preference says music is on.
            if (preference) preference->bgMusic = flag;
            Globals::Cache_SetMusic(flag);
            // isLobbyBG guards both directions: a lobby track that is on is not started again, and
            // the stop is called only while that track is on.
            if (audio && flag && !audio->isLobbyBG()) audio->playLobbyBg();
            if (audio && !flag && audio->isLobbyBG()) audio->stopLobbyBg();
            Globals::sendStats(Counter::button, 1, "bgm", "", OnOff(flag), "settings_popup", SwitchScreen());
            break;
        case SettingType::vibration:
            Globals::sendStats(Counter::button, 1, "vibration", "", OnOff(flag), "settings_popup", SwitchScreen());
            if (preference) preference->isVibration = flag;
            Globals::Cache_SetVibration(flag);
            break;
        case SettingType::TAP_TO_PLACE_STRIKER:
            break;
    }
    Keep(SendPreferenceToServer());
}

engine::Task<void> LobbySettingsView::SendPreferenceToServer() {
    if (!hasPreferenceUpdated) co_return;
    // Cleared before the wait, not after it: a switch changed while this save runs raises the flag
    // again and gets a save of its own. Clearing it at the end would lose that change.
    hasPreferenceUpdated = false;
    // Read once before the wait, because the navigation may move to another page meanwhile; the
    // START and END entries then name the same screen.
    const SceneName scene = GetCurrentSceneName();
    Globals::SendCrashLog(scene, std::string("LobbySettingsView"), Globals::CRASH_ACTION::START, "settingSave");
    auto save = PreferenceSave::Send();
    co_await save;
    Globals::SendCrashLog(scene, std::string("LobbySettingsView"), Globals::CRASH_ACTION::END, "settingSave");
}

void LobbySettingsView::OnBackToHome(bool sendStats) {
    // The save is started before the bar leaves the page. Each switch has already saved its own
    // change, so after an ordinary change the flag is clear and nothing more is sent.
    Keep(SendPreferenceToServer());
    if (auto* bar = LobbyBottomHUD::instance) bar->OnBackToHome(sendStats);
}

// Owns the saves still running, since callers hand the task over and do not wait. Finished tasks
// are swept out at the next call, not when they end, so `running_` may hold completed ones until
// then.
void LobbySettingsView::Keep(engine::Task<void> task) {
    std::erase_if(running_, [](const engine::Task<void>& t) { return t.IsCompleted(); });
    if (!task.IsCompleted()) running_.push_back(std::move(task));
}

// ---- Support, privacy, practice -----------------------------------------------------------------

void LobbySettingsView::OpenSupportMail() {
    std::string address;
    try {
        address = Globals::BRINZEL_SUPPORT_MAIL();
    } catch (const std::exception& e) {
        clog::error(e, "No support address");
        // Without an address no mail is opened; the failure is only logged.
        return;
    }
    TW::TWSDK::OpenGmailWithContact(address, "Carrom Support",
                                    "Hi, Brinzel Team,\n \n My " + Globals::GetFeedBackPrefixString());
}

void LobbySettingsView::OpenSupportChat() {
    // Without the WhatsApp app on the device, the request for a chat becomes a support mail.
    if (!TW::TWSDK::TargetExists("com.whatsapp")) {
        OpenSupportMail();
        return;
    }
    TW::TWSDK::OpenWhatsappChatWithContact("Hi, Brinzel Team,\n My " + Globals::GetFeedBackPrefixString());
}

void LobbySettingsView::OpenPrivacyPolicy() {
    try {
        engine::Application::OpenURL(Globals::BRINZEL_PRIVACY_POLICY_URL());
    } catch (const std::exception& e) {
        clog::error(e, "No privacy policy page");
    }
}

// The handlers of the page add the statistics row and leave the work to the static function, so
// that other callers of that function are not counted as presses in the settings.
void LobbySettingsView::OnSupport() {
    ButtonRow("contact_us");
    OpenSupportMail();
}

void LobbySettingsView::OnChatWithUs() {
    ButtonRow("whatsapp_support");
    OpenSupportChat();
}

void LobbySettingsView::OnOpenPrivacyPolicy() {
    ButtonRow("privacy_policy");
    OpenPrivacyPolicy();
}

void LobbySettingsView::OnPlayPracticeGame() {
    // Mode, room and play type are static values of gameScene and are set before the scene is
    // loaded, so that it finds them when it starts.
    gameScene::SetModeId("2");
    gameScene::SetRoomId(RoomView::DEFAULT_ROOMID);
    gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::OFFLINE, Globals::DEFAULT_ROOM_CODE);
    ButtonRow("practice_mode");
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("gameScene", false, false);
}

// ---- Account actions ------------------------------------------------------------------------------

void LobbySettingsView::LogoutToLoginScene() {
    clog::debug("Trying logout...");
    // Without a user manager this step is skipped, but the caches are still cleared and the login
    // scene still loads.
    if (auto manager = TW::TWSDK::GetUserMgr()) manager->Logout();
    DeepeningHelper::ClearCacheData();
    Globals::didLogout = true;
    Globals::cacheCurrentTimeForStats();
    Globals::isRoomUnlockAnimationPending = false;
    Utils::LoadScene("loginScene", false, false);
}

// Wired to the guest button. No login happens here: the guest is logged out and taken to the login
// scene.
void LobbySettingsView::OnFBLogin() {
    ButtonRow("guest_logout");
    LogoutToLoginScene();
}

void LobbySettingsView::OnFBLogout() {
    // The pid before the logout forgets it.
    const std::string pid = Globals::getPlayerPID();
    LogoutToLoginScene();
    ButtonRow("fb_logout");
    // The picture and the friends cache are dropped here only; the guest and the plain logout stop
    // at LogoutToLoginScene.
    Globals::SetFbProfilePic(nullptr, pid);
    FriendsManager::ClearCachedData();
}

// Unlike the other two account actions, this one sends no button row.
void LobbySettingsView::OnLogout() { LogoutToLoginScene(); }
