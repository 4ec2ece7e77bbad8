// The start-up road of the client, headless, on the packaged assets with the stand-in backend on
// loopback: splash, login scene, the login flows and their failures, the reply handling with the
// first scene, and the deep-link handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Scenes.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/Localisation.h"
#include "frame/MainThreadDispatcher.h"
#include "frame/NativeAlertDialog.h"
#include "frame/Utils.h"
#include "frame/loginScene.h"
#include "levels/DeepeningHelper.h"
#include "levels/LuckyShotHelper.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupGeneric.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "online/OnlineGamePlay.h"
#include "platform/device/NativeAlert.h"
#include "realtime/WormHole.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/JsonConvert.h"
#include "sdk/PlayInstallReferrer.h"
#include "sdk/UserManager.h"
#include "social/SdkConnection.h"
#include "story/PlayerProgressionManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using nlohmann::json;

// Reads the whole file byte for byte. A file that can't be opened gives an empty string and no
// error, so a wrong path shows up later, for instance as a parse exception in Options.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// These helpers keep their state in statics, which would otherwise carry a cached login, a stored
// room code or an old alert pointer from one test into the next. The fixture runs it before
// setting up and again on the way out, and a test that restarts the engine must run it too.
// Because it also clears the platform alert, a caller that still wants dialogs has to set its own
// alert afterwards.
void ResetStartState() {
    TW::UserManager::Reset();
    TW::PlayInstallReferrer::Reset();
    TW::DiskCacheHandler::Reset();
    LuckyShotHelper::Reset();
    ListenerHelper::ResetState();
    loginScene::ResetStatics();
    PlayerProgressionManager::ResetState();
    DeepeningHelper::ResetLoginProgress();
    Localisation::ResetInstance();
    MainThreadDispatcher::ResetState();
    Utils::ResetState();
    TarnwickNativeAlert::NativeAlertDialog::SetPlatformAlert(nullptr);
}

// Base fixture for the start-up tests. It resets the static state, points the packaged settings at
// the local server and registers the scenes. A derived fixture can pass changes to the player
// document, which must be known at construction because the backend reads its options then.
class LoginSceneTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    // Options runs while the members are still being initialised, so it may use what the base
    // class offers, such as dataDir(), but neither alert nor backend.
    explicit LoginSceneTest(const json& documentChanges = json::object()) : backend(server, Options(documentChanges)) {
        ResetStartState();
        // The packaged settings, pointed at the stand-in.
        std::string settings = ReadText(BRINZEL_SOURCE_DIR "/assets/twsdk/twsdkconfig/config");
        const std::string packaged = "http://127.0.0.1:18080";
        std::string base = server.baseUrl();
        // Replaces each occurrence of the packaged address. Moving past the inserted text matters:
        // if the server happened to get the packaged port, the replacement would contain the
        // searched text, and without the skip the loop would find the same place forever.
        for (auto at = settings.find(packaged); at != std::string::npos; at = settings.find(packaged, at))
            settings.replace(at, packaged.size(), base), at += base.size();
        UseSettings(settings);
        TW::WormHole::RegisterWithSdk();
        TW::RegisterSocialWithSdk();
        // Has to come after ResetStartState, which sets this pointer to null.
        TarnwickNativeAlert::NativeAlertDialog::SetPlatformAlert(&alert);
        app::RegisterScenes();
    }
    // The body runs before the members are destroyed, so the pointer to alert is cleared while
    // alert still exists.
    ~LoginSceneTest() override { ResetStartState(); }

    // Applies the changes as a JSON merge patch: nested objects are merged key by key, a null
    // removes its key, and an array or plain value replaces the old one. The result goes to a file
    // of this test, leaving the shared data file as it is. Empty changes keep the default data
    // file.
    devserver::BackendOptions Options(const json& documentChanges) {
        devserver::BackendOptions options;
        if (!documentChanges.empty()) {
            json document = json::parse(ReadText(devserver::BackendRoutes::DefaultDataFile()));
            document.merge_patch(documentChanges);
            options.dataFile = dataDir() / "playerload.json";
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the backend gets its path.
            std::ofstream(options.dataFile) << document.dump();
        }
        return options;
    }

    std::string Scene() const { return engine::SceneManager::GetActiveSceneName(); }
    // Dereferences the scene's static instance, so call it only while the login scene is loaded. A
    // predicate that keeps running across a scene change must check the instance first.
    loginScene& Login() { return *loginScene::instance; }
    std::string LoadingText() { return Login().loadingViewText->text; }

    // Splash, then the login scene up to its login view (or whatever the cached login does).
    void StartApp() {
        engine::SceneManager::LoadScene("splash");
        // A failed ASSERT in a helper leaves the helper but not the calling test, which then goes
        // on with its own checks. The same holds for GuestToFirstScene.
        ASSERT_TRUE(engine().StepUntil([&] { return Scene() == "loginScene"; }, 600));
        engine().Step(2);
    }

    // Lists the request paths in the order the server received them, without traffic whose timing
    // is independent of the login. A doubled leading slash is reduced to one, so "//login" counts
    // as "/login". Remote methods share one path and are told apart by the body: {"method":
    // "processLuckyShotLogin"} becomes "/methodCall:processLuckyShotLogin".
    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const auto& request : server.requests()) {
            std::string target = request.target;
            if (target.rfind("/dlc", 0) == 0) continue;  // downloaded content goes on beside the login
            if (target.rfind("/stats", 0) == 0) continue;  // and so do the statistics posts
            if (target.rfind("//", 0) == 0) target.erase(0, 1);
            if (target == "/methodCall") target += ":" + json::parse(request.body).value("method", "");
            targets.push_back(target);
        }
        return targets;
    }
    bool Requested(const std::string& target) const {
        // Targets() builds a new vector on each call, so both iterators must come from this one
        // copy.
        auto all = Targets();
        return std::find(all.begin(), all.end(), target) != all.end();
    }
    bool HasRow(const std::string& counter, std::int32_t count, const std::string& kingdom) {
        for (const auto& row : Rows())
            if (row.counter == counter && row.count == count && row.kingdom == kingdom) return true;
        return false;
    }
    // Gives the position of the first breadcrumb that contains the text, or -1 if there is none.
    // As -1 is smaller than any real position, an order check means something only when the
    // earlier crumb is known to exist.
    std::ptrdiff_t CrumbIndex(const std::string& text) const {
        auto crumbs = Breadcrumbs();
        for (std::size_t i = 0; i < crumbs.size(); ++i)
            if (crumbs[i].find(text) != std::string::npos) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    // Guest choice, then the dialog's "Continue as Guest"; steps until the first scene is active.
    void GuestToFirstScene(const std::string& firstScene) {
        // Needs the login view on screen, so StartApp comes first. The dialog count is checked
        // because answerOldest would otherwise answer a dialog left from before. Button indexes
        // start at zero: 0 is the Facebook login, 1 is "Continue as Guest".
        ASSERT_TRUE(engine().Press("Canvas/LoginView/AndroidView/GuestButton"));
        ASSERT_EQ(alert.openDialogs().size(), 1u);
        ASSERT_TRUE(alert.answerOldest(1));
        ASSERT_TRUE(engine().StepUntil([&] { return Scene() == firstScene; }, 900)) << Scene();
    }

    platform::LocalNativeAlert alert;
    devserver::BackendRoutes backend;
};

// The digit in the notes is the byte's character code modulo 10: "device-b" ends in b, code 98,
// which leaves 8 and gives variant 2 with a bonus of 4000. The table covers the digits 0, 1, 5, 7
// and 8.
TEST(LoginSceneExperiment, TheLastByteOfTheDeviceIdPicksTheVariantAndItsBonus) {
    const struct {
        std::string deviceId;
        std::int32_t variant;
        std::int32_t bonus;
    } cases[] = {
        {"device-b", 2, 4000},  // 98: digit 8
        {"", 2, 4000},          // "bz_bonus_fb" ends in b as well
        {"a", 3, 500},          // 97: digit 7
        {"d", 1, 2000},         // 100: digit 0
        {"e", 0, 2000},         // 101: digit 1
        {"i", 2, 4000},         // 105: digit 5
        {"-", 2, 4000},         // 45: digit 5
        {"xy", 0, 2000},        // only the last byte counts: 121, digit 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceId);
        const std::int32_t variant = loginScene::ExpVarientOf(c.deviceId);
        EXPECT_EQ(variant, c.variant);
        EXPECT_EQ(loginScene::RewardOf(variant), c.bonus);
    }
    // 7 is none of the variants in the table; it gets 2000, the same bonus as variants 0 and 1.
    EXPECT_EQ(loginScene::RewardOf(7), 2000);
}

// Follows a first start with no cached login: no login request before the dialog is answered, then
// the user creation, the two start methods, and the lobby once the loading bar is nearly full.
TEST_F(LoginSceneTest, AFreshInstallGoesFromTheGuestChoiceToTheLobby) {
    StartApp();
    EXPECT_GE(Lines("bz-client : Splash"), 1u);
    EXPECT_TRUE(Targets().empty());
    EXPECT_TRUE(Login().loginView->activeSelf());
    EXPECT_FALSE(Login().loadingView->activeSelf());
    EXPECT_EQ(Login().buildversionText->text, "v1.0");

    ASSERT_TRUE(engine().Press("Canvas/LoginView/AndroidView/GuestButton"));
    ASSERT_EQ(alert.openDialogs().size(), 1u);
    const auto dialog = alert.openDialogs()[0].request;
    EXPECT_EQ(dialog.title, "Login using Facebook");
    EXPECT_EQ(dialog.buttons, (std::vector<std::string>{"Login using Facebook", "Continue as Guest"}));
    EXPECT_TRUE(Targets().empty());  // the choice alone logs nobody in
    ASSERT_TRUE(alert.answerOldest(1));

    // Taken before the login request can leave, so it is a lower bound for the reply's arrival.
    // The deadline checks below rely on this.
    const std::int64_t before = engine::Time::UtcNowMilliseconds();
    float lastLoginBar = 0;
    bool activatedEarly = false;
    // The predicate also samples the loading bar between steps. Once the lobby is active it stops
    // sampling, so lastLoginBar keeps the last value seen in the login scene. Scene and instance
    // are tested first because Login() must not be called after that scene is gone.
    ASSERT_TRUE(engine().StepUntil(
        [&] {
            if (Scene() == "loginScene" && loginScene::instance) {
                lastLoginBar = Login().loadingProgressBar->value();
                if (Login().asyncLoad && Login().asyncLoad->allowSceneActivation() && lastLoginBar < 0.98f)
                    activatedEarly = true;
            }
            return Scene() == "lobbyScene";
        },
        900));
    // The new scene may be allowed to activate only when the bar shows at least 0.98. The check
    // after it accepts 0.9, since the bar may still move in the very step that switches scenes and
    // that value is not sampled.
    EXPECT_FALSE(activatedEarly);
    EXPECT_GE(lastLoginBar, 0.9f);
    // The lobby fills its queue a tenth of a second after it starts.
    engine().StepSeconds(0.3);
    EXPECT_GE(Lines("bz-client : lobbyScene"), 1u);
    EXPECT_TRUE(Utils::listenerCheckPending == false);  // the lobby's queue took it

    // Only the first request has a fixed place. The two method calls may come in either order, so
    // they are just looked up.
    const auto targets = Targets();
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets[0], "/userLoadOrCreate");
    EXPECT_TRUE(Requested("/methodCall:getDeepeningPlayerProgress"));
    EXPECT_TRUE(Requested("/methodCall:processLuckyShotLogin"));
    // Deadlines from the reply: 4 h of free reward and 1 h to the next free shot, in milliseconds.
    EXPECT_GE(GlobalObserver::GetInstance()->freeRewardRemainingTime, before + 14400000 - 1000);
    // The reply arrived between the two clock readings, so its deadline must lie between the first
    // reading plus 4 h, less a second of slack, and the present time plus 4 h.
    EXPECT_LE(GlobalObserver::GetInstance()->freeRewardRemainingTime, engine::Time::UtcNowMilliseconds() + 14400000);
    EXPECT_GE(LuckyShotHelper::freeShotRemainingTime, before + 3600000 - 1000);
    EXPECT_EQ(LuckyShotHelper::currentShotType(), LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_FREE);
    ASSERT_NE(LuckyShotHelper::GetLuckyShotBoardConfig(), nullptr);
    EXPECT_EQ(LuckyShotHelper::GetLuckyShotBoardConfig()->id, "101");
    EXPECT_EQ(OnlineGamePlay::debugGameServerURL.rfind("ws://", 0), 0u);
    // The stored mode is what a later start uses to log in without asking; the cached-login tests
    // write this same key.
    EXPECT_EQ(TW::DiskCacheHandler::getInstance().Value("TW_Login", "login_mode", ""), "LOGIN_ANONYMOUS");
    // With the start methods on, the peer channel opens while their replies are awaited.
    EXPECT_LT(CrumbIndex("onLoginSuccess"), CrumbIndex("InitPlayerProgression_GENERIC_no_ppr"));
}

TEST_F(LoginSceneTest, WithTheBackendDownAGuestLoginReturnsToTheLoginView) {
    // Stopped before the start, so that no request of this run can get an answer.
    server.stop();
    StartApp();
    ASSERT_TRUE(engine().Press("Canvas/LoginView/AndroidView/GuestButton"));
    ASSERT_TRUE(alert.answerOldest(1));
    ASSERT_TRUE(engine().StepUntil([&] { return Login().loginView->activeSelf(); }, 900));
    EXPECT_FALSE(Login().loadingView->activeSelf());
    EXPECT_EQ(Scene(), "loginScene");
}

TEST_F(LoginSceneTest, ACachedAppleLoginWithoutAReplyShowsTheErrorForSevenSeconds) {
    // The mode is written first and the handler reset after it, so the login scene must get the
    // value from what was stored, as after a real restart. No button is pressed: the cached mode
    // alone starts the login.
    TW::DiskCacheHandler::getInstance().UpdateData("TW_Login", "login_mode", "LOGIN_APPLE");
    TW::DiskCacheHandler::Reset();
    StartApp();
    ASSERT_TRUE(engine().StepUntil([&] { return Login().loginErrorHappened; }, 600));
    EXPECT_EQ(LoadingText(), "autologin resulted in null response");
    EXPECT_FALSE(Login().loginView->activeSelf());
    // Brackets the seven seconds: after 6.5 s the error still hides the login view, and after 7.2
    // s in all the view is back and the error flag cleared.
    engine().StepSeconds(6.5);
    EXPECT_FALSE(Login().loginView->activeSelf());
    engine().StepSeconds(0.7);
    EXPECT_TRUE(Login().loginView->activeSelf());
    EXPECT_FALSE(Login().loginErrorHappened);
}

// Plays two sessions against one server. The first creates the player as a guest; the second finds
// a Facebook login in the cache and must go to the lobby with no press and no dialog.
TEST_F(LoginSceneTest, ACachedFacebookLoginPostsLoginAndReachesTheLobby) {
    StartApp();
    GuestToFirstScene("lobbyScene");
    // The same player, now remembered as a social login.
    TW::DiskCacheHandler::getInstance().UpdateData("TW_Login", "login_mode", "LOGIN_FACEBOOK");
    // Drops the first session's requests, so that Targets()[0] is the first request after the
    // restart.
    server.clearRequests();
    engine().Restart();
    ResetStartState();
    // ResetStartState has just cleared the alert, so it is set again before the second start.
    TarnwickNativeAlert::NativeAlertDialog::SetPlatformAlert(&alert);
    app::RegisterScenes();
    StartApp();
    ASSERT_TRUE(engine().StepUntil([&] { return Scene() == "lobbyScene"; }, 900)) << Scene();
    ASSERT_FALSE(Targets().empty());
    EXPECT_EQ(Targets()[0], "/login");
}

class MissingLocaleTest : public LoginSceneTest {
  protected:
    MissingLocaleTest() {
        // Works on a copy, so the packaged assets stay whole for other tests. The copy fails with
        // an exception if a file is already there, so the target directory must not hold an
        // earlier copy.
        std::filesystem::copy(BRINZEL_SOURCE_DIR "/assets", assets, std::filesystem::copy_options::recursive);
        std::filesystem::remove(assets / "locale" / "locale_en");
        engine::Application::SetPaths(dataDir(), dataDir() / "cache", assets);
    }
    ~MissingLocaleTest() override {
        // With an error code, a failed removal is ignored. An exception leaving a destructor would
        // end the whole test run.
        std::error_code ec;
        std::filesystem::remove_all(assets, ec);
    }
    // The process id keeps test processes that run at the same time out of each other's copy.
    std::filesystem::path assets = std::filesystem::temp_directory_path() /
                                   ("brinzel-assets-" + std::to_string(::getpid()));
};

TEST_F(MissingLocaleTest, AMissingStringTableStopsTheStartBeforeTheSdk) {
    StartApp();
    EXPECT_EQ(LoadingText(), "Unexpected error. Try after some time.");
    EXPECT_TRUE(Login().loadingView->activeSelf());
    EXPECT_FALSE(Login().loginView->activeSelf());
    EXPECT_FALSE(TW::TWSDK::IsInitialized());
    engine().StepSeconds(1);
    // Checks the raw request list, not Targets(), so even a download or a statistics post would
    // fail the test.
    EXPECT_TRUE(server.requests().empty());
    // No deep-link route was registered: a link changes nothing.
    TW::TWSDK::setAppLaunchURI(std::string("brinzel://open/join?roomCode=2000001"));
    TW::TWSDK::TriggerURIHandlers();
    EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "");
}

class NoStartMethodsTest : public LoginSceneTest {
  protected:
    // Sets two experiment values to 0; the merge leaves the rest of the player document as it was.
    NoStartMethodsTest() : LoginSceneTest(json{{"data", {{"bz_experiment", {{"bz_deepening", 0}, {"bz_luckyshot", 0}}}}}}) {}
};

TEST_F(NoStartMethodsTest, WithTheVariantsOffTheLoadStartsBeforeThePeerChannelOpens) {
    StartApp();
    GuestToFirstScene("lobbyScene");
    EXPECT_FALSE(Requested("/methodCall:getDeepeningPlayerProgress"));
    EXPECT_FALSE(Requested("/methodCall:processLuckyShotLogin"));
    // Makes sure the crumb exists, since a -1 would satisfy the next comparison. The order is the
    // reverse of the one in the fresh-install test, where the start methods are on.
    ASSERT_GE(CrumbIndex("InitPlayerProgression_GENERIC_no_ppr"), 0);
    EXPECT_LT(CrumbIndex("InitPlayerProgression_GENERIC_no_ppr"), CrumbIndex("onLoginSuccess"));
}

class AutoLuckyShotTest : public LoginSceneTest {
  protected:
    // The null removes freeShotConfig from the document, which leaves the player a paid shot to be
    // shown automatically. The board id "12ab" is deliberately not a number, for the count check
    // in the test.
    AutoLuckyShotTest()
        : LoginSceneTest(json{{"luckyShot",
                               {{"autoShowAvailable", true},
                                {"freeShotConfig", nullptr},
                                {"boardConfig", {{"id", "12ab"}, {"strikerPosX", 0}}}}}}) {}
};

TEST_F(AutoLuckyShotTest, ANonEligiblePlayerGoesToTheGameSceneForTheShot) {
    StartApp();
    GuestToFirstScene("gameScene");
    EXPECT_FALSE(Utils::listenerCheckPending);
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), Gameplay::GAMEPLAY_TYPE::OFFLINE_LUCKY_SHOT);
    EXPECT_EQ(gameScene::roomTypeId, "0");
    EXPECT_EQ(LuckyShotHelper::currentShotType(), LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_PAID);
    // Looks for the lucky-shot visit row and compares its other fields. Should there be several
    // such rows, the last one decides.
    bool row = false;
    for (const auto& r : Rows())
        if (r.counter == "visit" && r.kingdom == "lucky_shot") row = r.count == 0 && r.phylum == "auto" && r.classs == "paid";
    EXPECT_TRUE(row);  // a board id that is no number counts 0
}

// ---- Deep links ----------------------------------------------------------------------------------

TEST_F(LoginSceneTest, DeepLinksAreStoredCheckedOrRefusedByScene) {
    StartApp();
    ASSERT_NE(PopupGeneric::popupInstance, nullptr);
    // The reference stays valid because the whole test remains in the login scene.
    auto& dialog = *PopupGeneric::popupInstance;
    // withTable says whether a mode table exists when the link arrives, stored is the room code
    // expected to be waiting afterwards, and refused tells whether the popup must show. A link
    // without a known key does neither.
    struct Case {
        const char* name;
        bool withTable;
        loginScene::QueryMap query;
        std::string stored;
        bool refused;
    };
    // The table used below knows only mode "2". So "200001" is accepted, while "9000001" is
    // refused with the table and stored without it. Six digits pass and the five of "20001" do
    // not. The digit check needs no table.
    const Case cases[] = {
        {"room code in the login scene", true, {{"roomCode", "200001"}}, "200001", false},
        {"both keys: the second is kept",
         true,
         {{"roomCode", "200001"}, {"deep_link_value", "200002"}},
         "200002",
         false},
        {"not digits", true, {{"roomCode", "12a4567"}}, "", true},
        {"too short", true, {{"roomCode", "20001"}}, "", true},
        {"an unknown mode", true, {{"roomCode", "9000001"}}, "", true},
        {"no key", true, {{"other", "200001"}}, "", false},
        // Before the first login no mode table says which modes exist: the lobby's queue checks.
        {"an unknown mode before any table", false, {{"roomCode", "9000001"}}, "9000001", false},
        {"not digits before any table", false, {{"deep_link_value", "2x00001"}}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a table, a stored code or a visible popup. Otherwise the result
        // of the case before could pass for the result of this one.
        GameModeConfig::Reset();
        if (c.withTable)
            GameModeConfig::init(std::vector<ModeConfig>{TW::Utils::JsonConvert::DeserializeObject<ModeConfig>(
                R"({"modeId": "2", "rooms": [{"roomid": "1"}]})")});
        ListenerHelper::ResetState();
        dialog.HideView();
        loginScene::handleQueryParams(c.query);
        EXPECT_EQ(ListenerHelper::deepLinkRoomCode, c.stored);
        EXPECT_EQ(ListenerHelper::currentAction, "");  // nothing ran outside the lobby
        EXPECT_EQ(dialog.IsViewVisible(), c.refused);
        if (c.refused) {
            EXPECT_EQ(dialog.title, "Invalid link !!!");
            EXPECT_EQ(dialog.msgText->text, "Please check the link.");
            // Each refused case has a single query entry, so begin() is the refused code.
            EXPECT_TRUE(
                log().Contains(engine::LogLevel::Warning, "Deep link room code refused: " + c.query.begin()->second));
        }
    }

    dialog.HideView();
    // No query at all is treated as a bad link, unlike a query that merely lacks the room keys,
    // which is ignored. The popup is hidden first so that its showing can come only from this
    // call.
    loginScene::handleQueryParams(std::nullopt);
    EXPECT_TRUE(dialog.IsViewVisible());
    EXPECT_EQ(dialog.title, "Invalid link !!!");
    EXPECT_EQ(dialog.msgText->text, "Please check the link.");
}

TEST_F(LoginSceneTest, ALinkBeforeTheFirstLoginIsJoinedByTheLobbysQueueAfterTheGuestLogin) {
    StartApp();
    // Without a table the mode can't be checked yet, so the code is just stored. The login brings
    // the table, and the lobby's queue then uses the code.
    ASSERT_EQ(GameModeConfig::getInstance(), nullptr);
    loginScene::handleQueryParams(loginScene::QueryMap{{"roomCode", "2000001"}});
    EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "2000001");
    ASSERT_TRUE(engine().Press("Canvas/LoginView/AndroidView/GuestButton"));
    ASSERT_TRUE(alert.answerOldest(1));
    // The lobby's start runs its queue: the private-table join of the stored code.
    ASSERT_TRUE(engine().StepUntil([&] { return Scene() == "gameScene"; }, 900)) << Scene();
    // The wait above sees only the game scene at the end, so this line proves that the way led
    // through the lobby. The stored code is empty by then, as the join has used it up.
    EXPECT_GE(Lines("bz-client : lobbyScene"), 1u);
    EXPECT_EQ(ListenerHelper::currentAction, ListenerHelper::DEEP_LINK_KEY);
    EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "");
    EXPECT_EQ(gameScene::roomCode, "2000001");
    EXPECT_EQ(gameScene::GetSelectedGamePlayType(), Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_PLAY);
}

// The same late check with a mode that the loaded table does not have: the player stays in the
// lobby, the code is dropped and the popup explains why.
TEST_F(LoginSceneTest, ALinkBeforeTheFirstLoginToAModeTheTableLacksIsRefusedInTheLobby) {
    StartApp();
    loginScene::handleQueryParams(loginScene::QueryMap{{"roomCode", "9000001"}});
    EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "9000001");
    GuestToFirstScene("lobbyScene");
    // The lobby runs its queue a little after it starts.
    engine().StepSeconds(0.3);
    EXPECT_EQ(Scene(), "lobbyScene");
    EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "");
    EXPECT_EQ(gameScene::roomCode, Globals::DEFAULT_ROOM_CODE);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Deep link room code refused: 9000001"));
    ASSERT_NE(PopupGeneric::popupInstance, nullptr);
    EXPECT_TRUE(PopupGeneric::popupInstance->IsViewVisible());
    EXPECT_EQ(PopupGeneric::popupInstance->title, "Invalid link !!!");
    EXPECT_EQ(PopupGeneric::popupInstance->msgText->text, "Please check the link.");
    // Closing the refusal lets the queue go on with what waits after the link.
    ASSERT_TRUE(ListenerHelper::AddAction(ListenerHelper::LN_KEY, [] { ListenerHelper::currentAction = "ran"; }));
    // The queued action writes "ran" into currentAction, so that value shows that closing the
    // popup started the next action.
    PopupGeneric::popupInstance->OnPositiveBtnClick();
    EXPECT_EQ(ListenerHelper::currentAction, "ran");
}

TEST_F(LoginSceneTest, InTheLobbyAPushChallengeKeepsTheLinkWaiting) {
    StartApp();
    GuestToFirstScene("lobbyScene");
    // Set by hand to stand for an action still in progress. A new link must then be stored without
    // starting the queue.
    ListenerHelper::currentAction = "challengePn";
    loginScene::handleQueryParams(loginScene::QueryMap{{"roomCode", "200001"}});
    EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "200001");
    EXPECT_EQ(ListenerHelper::currentAction, "challengePn");  // the queue did not run

    // With no action in progress, the same link now starts the queue at once.
    ListenerHelper::currentAction.clear();
    loginScene::handleQueryParams(loginScene::QueryMap{{"roomCode", "200001"}});
    EXPECT_EQ(ListenerHelper::currentAction, ListenerHelper::DEEP_LINK_KEY);  // the queue ran
}

TEST_F(LoginSceneTest, JoinFromARunningBotMatchLeavesTheMatchThenJoinsTheTable) {
    StartApp();
    GuestToFirstScene("lobbyScene");
    // A press inside a frame (as a player's tap) switches scenes at the frame's end; one between
    // frames switches at once, while the match that leaves is still on the stack.
    for (const bool duringAFrame : {true, false}) {
        SCOPED_TRACE(duringAFrame ? "pressed during a frame" : "pressed between frames");
        // Type, mode and room are set before the scene loads. In the second pass this also
        // replaces the private match left by the first.
        gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT, Globals::DEFAULT_ROOM_CODE);
        gameScene::SetModeId("2");
        gameScene::SetRoomId("1");
        engine::SceneManager::LoadScene("gameScene");
        ASSERT_TRUE(engine().StepUntil([] { return Gameplay::GetInstance() && Gameplay::IsGameplayObjectLive(); }, 60));
        // Confirms that the wait ended on the new bot match and not on a private match from the
        // pass before.
        ASSERT_EQ(Gameplay::GetInstance()->GetGamePlayType(), Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT);
        ListenerHelper::ResetState();
        ASSERT_NE(PopupGeneric::popupInstance, nullptr);
        // During a match the link is not stored but asks first, with the "Join Table" popup; the
        // positive button then leaves the match and joins.
        loginScene::handleQueryParams(loginScene::QueryMap{{"roomCode", "200001"}});
        ASSERT_TRUE(PopupGeneric::popupInstance->IsViewVisible());
        EXPECT_EQ(PopupGeneric::popupInstance->title, "Join Table");
        EXPECT_EQ(ListenerHelper::deepLinkRoomCode, "");
        // Remembers how many rows and crumbs exist, so that the searches below look only at new
        // ones. Without this the second pass could be satisfied by the first pass's match end.
        const auto rowsBefore = Rows().size();
        const auto crumbsBefore = Breadcrumbs().size();

        if (duringAFrame) {
            // The dispatcher runs the press inside the next frame, the way a tap arrives. The
            // other branch presses right here, outside any frame.
            MainThreadDispatcher::Enqueue([] { PopupGeneric::popupInstance->OnPositiveBtnClick(); });
        } else {
            PopupGeneric::popupInstance->OnPositiveBtnClick();
        }
        engine().Step(2);
        // The bot match ended through the way out to the lobby: its end row and the scene's exit.
        const auto rows = Rows();
        EXPECT_TRUE(std::any_of(rows.begin() + static_cast<std::ptrdiff_t>(rowsBefore), rows.end(), [](const auto& r) {
            return r.counter == "game_end" && r.phylum == "offline_multiplayer";
        }));
        const auto crumbs = Breadcrumbs();
        EXPECT_TRUE(
            std::any_of(crumbs.begin() + static_cast<std::ptrdiff_t>(crumbsBefore), crumbs.end(),
                        [](const std::string& c) { return c.find("CallbackExitToLobby") != std::string::npos; }));
        // Then the join: the private match of the code in a fresh game scene.
        EXPECT_EQ(gameScene::roomCode, "200001");
        EXPECT_EQ(Scene(), "gameScene");
        ASSERT_NE(Gameplay::GetInstance(), nullptr);
        // The scene name is "gameScene" before and after the join, so only the play type and the
        // room code show that a new match has replaced the old one.
        EXPECT_EQ(Gameplay::GetInstance()->GetGamePlayType(), Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_PLAY);
    }
}

}  // namespace
