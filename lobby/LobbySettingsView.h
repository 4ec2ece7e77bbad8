// `LobbySettingsView`: the lobby's settings page (static `instance` while one is laid out). Its
// switches write the player's choices into the cached profile's preference record at once (so the
// running app follows them before the backend answers) and save the whole record with
// "preferenceUpdate", whose reply's game part becomes the cached load response. The page also
// carries the support mail and chat, the privacy page, the practice match, the two logouts and
// the build version. Saving is best effort: a failed save keeps the local choice and is not
// retried.
// Depends on engine/Component.h, engine/Task.h, engine/ui/Toggle.h, engine/ui/Text.h,
// lobby/SettingType.h and frame/SceneName.h; reaches the profile and statistics through
// frame/Globals.h and the way home through lobby/LobbyBottomHUD.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Task.h"
#include "frame/SceneName.h"
#include "lobby/SettingType.h"

namespace engine {
class GameObject;
class RectTransform;
namespace ui {
class Text;
class Toggle;
}  // namespace ui
}  // namespace engine

class LobbySettingsView : public engine::Component {
  public:
    struct SettingEntry {
        SettingType settingType = SettingType::SFX;
        engine::ui::Toggle* toggle = nullptr;
    };

    static inline LobbySettingsView* instance = nullptr;
    static LobbySettingsView* getInstance() { return instance; }

    // ---- Layout ------------------------------------------------------------------------------
    engine::GameObject* viewHolder = nullptr;
    engine::GameObject* debugUrlRoot = nullptr;
    engine::RectTransform* topRect = nullptr;
    engine::RectTransform* bottomRect = nullptr;
    std::vector<SettingEntry> entries;
    engine::GameObject* guestBtn = nullptr;
    engine::GameObject* fbBtn = nullptr;
    engine::ui::Text* buildVersionText = nullptr;
    engine::Event<> onExit;

    // ---- State -------------------------------------------------------------------------------
    bool isInFocus = false;
    bool hasPreferenceUpdated = false;

    // Lays out the page "LobbySettingsView" under parent with its holder "SettingsHolder" (hidden
    // until the page opens): in "TopPanel" the switches "SfxToggle", "MusicToggle",
    // "VibrationToggle" and "TapToPlaceToggle"; in "BottomPanel" the buttons "SupportButton",
    // "ChatButton", "PrivacyButton", "PracticeButton", "GuestButton", "FbButton", "LogoutButton",
    // "BackButton" and the version text "BuildVersion"; the hidden "DebugUrlRoot".
    static LobbySettingsView& Build(engine::GameObject& parent);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Toggles and cache bits from the profile's preference record, the lobby music when music is
    // on, the account button of the login kind. Without a profile nothing changes.
    void UpdateView();
    void ShowView();
    bool IsOnFocus() const { return isInFocus; }
    void RemoveFocus() { isInFocus = false; }
    // lobby_screen, or room_screen while the navigation is on a room page.
    static SceneName GetCurrentSceneName();

    void OnSettingsValueChanged(SettingType settingType, bool flag);
    // Saves the preference record when something changed since the last save.
    engine::Task<void> SendPreferenceToServer();
    // Saves what changed, then the navigation returns home.
    void OnBackToHome(bool sendStats);

    void OnSupport();
    void OnChatWithUs();
    void OnOpenPrivacyPolicy();
    void OnPlayPracticeGame();
    void OnFBLogin();
    void OnFBLogout();
    void OnLogout();

    // The support mail ("Carrom Support") and chat, shared with the in-match popup.
    static void OpenSupportMail();
    static void OpenSupportChat();
    static void OpenPrivacyPolicy();
    // "v" + setting "TWSDK"/"AppVersion" (empty when absent).
    static std::string BuildVersionText();
    // The account actions' common part, after their own statistics; also the way to the social
    // login from elsewhere in the lobby.
    static void LogoutToLoginScene();

  private:
    // The wider panels of a tablet-shaped screen.
    void ResponsiveUI();
    void Keep(engine::Task<void> task);

    std::vector<engine::Task<void>> running_;
};
