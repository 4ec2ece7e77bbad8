// The settings views against the stand-in backend on loopback: a guest logs in, the lobby's page
// and the in-match popup switch sounds and save the preference record; the music follows at once;
// the account actions reach the login scene.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Toggle.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "lobby/LobbySettingsView.h"
#include "lobby/PopupController.h"
#include "lobby/PopupMiniSettings.h"
#include "match/gameScene.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using nlohmann::json;

// Runs the settings page and the in-match popup in scenes built by code, and checks what they save
// by reading the requests that the loopback server recorded. A test logs in, loads a scene and
// flips switches with SetIsOn. Local effects are checked at once, while saved records are read
// after Settle has let the replies in. The login has to come first, since it supplies the player
// record that the switches change. Globals is shared by the views and the tests, so it shows both
// the local choice and whether a reply replaced the cached response.
void BuildLobby() {
    auto& audioObject = engine::GameObject::Create("AudioController");
    auto& audio = audioObject.AddComponent<AudioController>();
    auto& music = engine::GameObject::Create("LobbyBG", &audioObject).AddComponent<engine::AudioSource>();
    music.clip = engine::AudioClip::Create("lobbyBG", 60);
    music.loop = true;
    audio.lobbyBG = &music;
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    engine::GameObject::CreateUI("PopupController", &canvas).AddComponent<PopupController>();
    LobbySettingsView::Build(canvas);
}

class SettingsViewsTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    // The server comes from the base fixture, so it already exists when the routes are put on it
    // and when its address is spliced into the settings text. The settings are in place before the
    // client is reset and before a test logs in.
    SettingsViewsTest() : backend(server) {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "2.5"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"},
                        "CarromConfig": {"support_mail": "help@example.com", "privacy_policy_url": "https://example.invalid/privacy"}})");
        sdktest::ResetBackendClient();
        engine::SceneManager::RegisterScene("lobbyScene", &BuildLobby);
        engine::SceneManager::RegisterScene("gameScene", &gameScene::BuildLayout);
        // The login scene can stay empty because the logout test checks only the name of the
        // active scene.
        engine::SceneManager::RegisterScene("loginScene", [] {});
    }

    // A failed ASSERT here leaves only this helper, not the calling test, which then carries on
    // without a login.
    void LogIn() {
        auto login = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        ASSERT_TRUE(engine().StepUntil([&] { return login.IsCompleted(); }));
        ASSERT_NE(login.Result(), nullptr);
    }
    void Load(const char* scene) {
        engine::SceneManager::LoadScene(scene);
        engine().Step(2);
    }
    // The lobby's page, opened.
    LobbySettingsView& Page() {
        LobbySettingsView& page = *LobbySettingsView::getInstance();
        page.viewHolder->SetActive(true);
        page.ShowView();
        engine().Step();
        return page;
    }
    // Returns a reference, so a missing entry has to throw; there is no null for the caller to
    // test.
    static engine::ui::Toggle& Switch(const std::vector<LobbySettingsView::SettingEntry>& entries, SettingType type) {
        for (const auto& entry : entries)
            if (entry.settingType == type) return *entry.toggle;
        throw std::logic_error("no switch");
    }
    static engine::ui::Toggle& Switch(const std::vector<PopupMiniSettings::Entry>& entries, SettingType type) {
        for (const auto& entry : entries)
            if (entry.settingType == type) return *entry.toggle;
        throw std::logic_error("no switch");
    }
    // The payloads of the saves the backend received, oldest first.
    std::vector<json> Saves() {
        std::vector<json> saves;
        for (const auto& request : server.requests()) {
            if (request.path != "/methodCall") continue;
            // Parsing with exceptions off turns a malformed body into a discarded value. That is
            // not an object, so it is skipped like the calls to other methods.
            json body = json::parse(request.body, nullptr, false);
            if (body.is_object() && body.value("method", "") == "preferenceUpdate") saves.push_back(body["payload"]);
        }
        return saves;
    }
    std::size_t SaveCount() { return Saves().size(); }
    // Waits for the saves to reach the backend and their replies to come back.
    void Settle(std::size_t saves) {
        // The wait accepts more saves than asked for, so tests that care about the exact number
        // compare the list or the count afterwards.
        EXPECT_TRUE(engine().StepUntil([&] { return SaveCount() >= saves; }, 600));
        // The server records a request before it answers: the reply is in once the call's worker is
        // idle, and applied in the frames after.
        EXPECT_TRUE(engine().WaitForWorkers());
        engine().Step(30);
    }
    AudioController& Audio() { return *AudioController::getInstance(); }

    devserver::BackendRoutes backend;
};

// The record a guest starts with. Tests copy it and change only the fields they switched, so a
// save that dropped or altered another field fails the comparison.
const json kGuestPreference = {{"isSFX", true},
                               {"bgMusic", true},
                               {"isVibration", true},
                               {"strikerID", "default_striker"},
                               {"puckID", "default_puck"},
                               {"avatarID", 1}};

TEST_F(SettingsViewsTest, ALobbySwitchSavesTheWholeRecordAndTheReplyBecomesTheCachedLoadResponse) {
    LogIn();
    Load("lobbyScene");
    LobbySettingsView& page = Page();
    EXPECT_EQ(page.buildVersionText->text, "v2.5");
    // Kept so that the check after the save can tell a replaced response from the same one.
    auto before = Globals::carromPlayerLoadResponse;

    Switch(page.entries, SettingType::vibration).SetIsOn(false);
    // The running app follows before the backend answers.
    EXPECT_FALSE(Globals::isVibration());
    EXPECT_FALSE(Globals::Cache_IsVibrationOn());
    Settle(1);
    json expected = kGuestPreference;
    expected["isVibration"] = false;
    ASSERT_EQ(Saves(), (std::vector<json>{{{"preference", expected}}}));
    // Without the null check, a response that was merely cleared would also pass as different from
    // the earlier one.
    EXPECT_NE(Globals::carromPlayerLoadResponse, nullptr);
    EXPECT_NE(Globals::carromPlayerLoadResponse, before);
    EXPECT_FALSE(Globals::isVibration());  // the backend kept it

    // The way home saves only what changed since.
    page.OnBackToHome(false);
    // An unwanted save needs time to reach the server, so the frames run before the count is read.
    engine().Step(30);
    EXPECT_EQ(SaveCount(), 1u);
}

TEST_F(SettingsViewsTest, TheTapToPlaceSwitchSavesTheUnchangedRecord) {
    LogIn();
    Load("lobbyScene");
    // This setting has no field in the preference record, so flipping it still sends a save, but
    // with the guest's values unchanged.
    Switch(Page().entries, SettingType::TAP_TO_PLACE_STRIKER).SetIsOn(false);
    Settle(1);
    EXPECT_EQ(Saves(), (std::vector<json>{{{"preference", kGuestPreference}}}));
}

TEST_F(SettingsViewsTest, MusicOffStopsTheLobbyMusicAtOnceAndOnStartsItAgain) {
    LogIn();
    Load("lobbyScene");
    LobbySettingsView& page = Page();
    ASSERT_TRUE(Audio().isLobbyBG());  // the page starts it when music is on
    Switch(page.entries, SettingType::BG_MUSIC).SetIsOn(false);
    // No frame runs between the switch and this check, so the music has to stop inside the
    // toggle's own change handling.
    EXPECT_FALSE(Audio().isLobbyBG());
    EXPECT_FALSE(Globals::Cache_IsMusicOn());
    Switch(page.entries, SettingType::BG_MUSIC).SetIsOn(true);
    EXPECT_TRUE(Audio().isLobbyBG());
    // Off and on are two changes, and on this page each one sends its own save.
    Settle(2);
}

TEST_F(SettingsViewsTest, AFailedSaveKeepsTheLocalChoiceAndTheCachedResponse) {
    LogIn();
    Load("lobbyScene");
    LobbySettingsView& page = Page();
    auto before = Globals::carromPlayerLoadResponse;
    // Stopped only after the login and the page are done, so the save is the call that fails.
    server.stop();
    Switch(page.entries, SettingType::SFX).SetIsOn(false);
    // A stopped server records no save to wait for, so the wait ends on the logged exception
    // instead.
    EXPECT_TRUE(engine().StepUntil([&] { return Lines(" Exception") > 0; }, 600));
    EXPECT_FALSE(Globals::isSFX());
    EXPECT_EQ(Globals::carromPlayerLoadResponse, before);
}

TEST_F(SettingsViewsTest, TheInMatchPopupSavesOnceOnHideAndOnlyAfterAChange) {
    LogIn();
    // The game type is set before the load so that it is in place when the scene's layout is
    // built.
    gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::OFFLINE, "default");
    Load("gameScene");
    auto& popup = static_cast<PopupMiniSettings&>(*PopupController::GetInstance()->popupMiniSettings);

    popup.ShowView();
    engine().Step();
    EXPECT_TRUE(Switch(popup.entries, SettingType::SFX).isOn());
    popup.HideView();
    engine().Step(30);
    EXPECT_EQ(SaveCount(), 0u);

    popup.ShowView();
    engine().Step();
    Switch(popup.entries, SettingType::SFX).SetIsOn(false);
    Switch(popup.entries, SettingType::BG_MUSIC).SetIsOn(false);
    EXPECT_FALSE(Globals::isSFX());
    // The switches have already changed Globals, yet nothing is sent while the popup is open. Both
    // changes then travel in one record when it hides.
    EXPECT_EQ(SaveCount(), 0u);
    popup.HideView();
    Settle(1);
    json expected = kGuestPreference;
    expected["isSFX"] = false;
    expected["bgMusic"] = false;
    EXPECT_EQ(Saves(), (std::vector<json>{{{"preference", expected}}}));
}

TEST_F(SettingsViewsTest, BothLogoutsReachTheLoginScene) {
    // Each pass logs in again because the pass before it ended logged out.
    for (auto logout : {&LobbySettingsView::OnLogout, &LobbySettingsView::OnFBLogin, &LobbySettingsView::OnFBLogout}) {
        LogIn();
        Load("lobbyScene");
        // Raised by hand so that the check below proves the logout cleared it.
        Globals::isRoomUnlockAnimationPending = true;
        (Page().*logout)();
        engine().Step(2);
        EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "loginScene");
        EXPECT_TRUE(Globals::didLogout);
        EXPECT_FALSE(Globals::isRoomUnlockAnimationPending);
        EXPECT_EQ(Globals::getCarromPlayerProfile(), nullptr);
        // Lowered again for the next pass, which would otherwise find the flag already set and
        // prove nothing.
        Globals::didLogout = false;
    }
}

}  // namespace
