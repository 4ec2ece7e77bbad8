// Globals over a real guest login against the stand-in backend on loopback: the accessors,
// variants and kill switches read from its reply, the mode table from two logins, the packaged
// configuration's versions announced at the next login and the server's newer copy taken, the
// gem-for-coins room join (online and offline) and the background reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "frame/CarromTWSDKBridge.h"
#include "lobby/LobbyHUDCoinInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/CarromLBUser.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using TW::LoginModes;

// Options for a backend that holds a newer equipment store than the packaged one: version 4
// against the 1 that a first login announces. Its one entry, server_striker, lets a test tell by
// content as well as by version which copy is in use.
devserver::BackendOptions WithServerCatalogue() {
    devserver::BackendOptions options;
    options.serverConfigs = nlohmann::json::parse(R"({
        "equipmentStoreV2": {"version": 4, "gameMeta": {}, "equipment": {
            "server_striker": {"id": "server_striker", "type": "striker", "levels": []}}}
    })");
    return options;
}

class GlobalsBackendTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    // The base class is built first, so `server` exists when the routes are attached to it. The
    // settings text is put together at run time because the server's address is known only once it
    // is up. Keep the client reset after UseSettings: a client made earlier could still hold the
    // address of another test's server.
    GlobalsBackendTest() : backend(server, WithServerCatalogue()) {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"},
                        "CarromConfig": {"support_mail": "help@example.com"}})");
        sdktest::ResetBackendClient();
    }

    // Steps the engine on the test's own thread until the task completes, then hands out its
    // result. Blocking on the task instead would stop the frames it needs to make progress.
    template <class T>
    T Await(engine::Task<T> task) {
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    // The same for a task without a value. Result() is still called, so that the test touches the
    // task's outcome and not just its completion.
    void Await(engine::Task<void> task) {
        EXPECT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        task.Result();
    }

    // The reply may be null, so each test asserts on it before it uses accessors that need a
    // profile.
    std::shared_ptr<TW::PlayerLoadResponse> GuestLogin() {
        return Await(TW::TWSDK::GetUserMgr()->Login(LoginModes::LOGIN_ANONYMOUS, true, nullptr));
    }

    // Returns copies in the order of the server's record. The path must match exactly: the first
    // guest login goes to /userLoadOrCreate and a reload to /login, and tests count the two apart.
    std::vector<devserver::RecordedRequest> Requests(const std::string& path) {
        std::vector<devserver::RecordedRequest> found;
        for (const auto& request : server.requests())
            if (request.path == path) found.push_back(request);
        return found;
    }

    // As a member of the derived class, this is destroyed before the base class and the server it
    // is attached to.
    devserver::BackendRoutes backend;
};

TEST_F(GlobalsBackendTest, AccessorsVariantsAndKillSwitchesComeFromTheLoginReply) {
    auto reply = GuestLogin();
    ASSERT_NE(reply, nullptr);
    ASSERT_TRUE(reply->pid);
    // No cached game part yet: the current login's typed data stands in for it.
    EXPECT_EQ(Globals::getCarromPlayerLoadResponse(),
              TW::TWSDK::GetUserMgr()->GetPlayerLoadReponseObject<CarromPlayerLoadResponse>());
    // The backend picks the pid, so it is compared with the reply rather than with a fixed text.
    // For the duid it is enough that the default is not returned.
    EXPECT_EQ(Globals::getPlayerPID(), *reply->pid);
    EXPECT_NE(Globals::getPlayerDUID(), "no-duid");
    EXPECT_EQ(Globals::getPlayerSNID(), "no-snid");  // a guest has an empty snid
    EXPECT_EQ(Globals::GetUserName(), "Guest");
    EXPECT_EQ(Globals::GetUserCoins(), 5000);
    EXPECT_EQ(Globals::GetUserGems(), 50);
    EXPECT_EQ(Globals::GetLevel(), 1);
    EXPECT_EQ(Globals::GetAvatarID(), 1);
    EXPECT_TRUE(Globals::isSFX());
    EXPECT_EQ(Globals::getEquipedStrickerID(), "default_striker");
    EXPECT_TRUE(Globals::IsGuest());
    EXPECT_FALSE(Globals::IsFB());
    EXPECT_EQ(Globals::getCountry(), "Localland");

    // A 2 here cannot be the fallback, which is 0 for these variants, and the text chat switch
    // falls back to 1, so its 0 also shows that the reply was read. The 12345 and 5000 are the
    // same with or without a reply.
    EXPECT_EQ(Globals::GetEquipmentVariantV0(), 2);
    EXPECT_EQ(Globals::GetFeedbackVarient(), 2);
    EXPECT_EQ(Globals::GetAdvisoryVariant(), 0);
    EXPECT_EQ(Globals::GetGameModeSeq(), 12345);
    EXPECT_TRUE(Globals::IsChatAndEmojiV0());
    EXPECT_EQ(Globals::GetTextChatKillSwitch(), 0);
    EXPECT_EQ(Globals::GetHighlightShareKillSwitch(), 1);
    EXPECT_EQ(Globals::GetFbLoginReward(), 5000);

    CarromTWSDKBridge bridge;
    EXPECT_EQ(bridge.GetGamesPlayed(), 0);
    EXPECT_EQ(bridge.GetGamesWon(), 0);

    // Needs a profile and throws std::logic_error without one, so it has to come after the login.
    // The guest has no picture, hence the empty url.
    auto user = Globals::SetCarromLbUser();
    EXPECT_EQ(user->pid, reply->pid);
    EXPECT_EQ(user->coins, 5000);
    EXPECT_EQ(user->url, std::nullopt);
    EXPECT_EQ(user->serverCountryCode, "LL");
    EXPECT_EQ(user->nonVIPFrameID, -1);

    // The cache is filled by this call, so it must come before the read. The 5000, 50 and 1 are
    // the coins, gems and level checked above.
    Globals::RecordCurrentUserDataToCache();
    EXPECT_EQ(Globals::GetUserDataFromCache(), (Globals::PreviousUserCache{0, 1000, 5000, 50, 1}));

    // Device and system texts depend on the machine that runs the test, so just the fixed pieces
    // are checked. rfind with position 0 can match at the very start alone, which makes it a
    // "starts with" test; the last piece is exactly 20 characters long, line break included.
    const std::string prefix = Globals::GetFeedBackPrefixString();
    EXPECT_EQ(prefix.rfind("User ID - " + *reply->pid + " Version - 1 Device - ", 0), 0u) << prefix;
    EXPECT_NE(prefix.find(" Country - Localland OS - "), std::string::npos) << prefix;
    EXPECT_EQ(prefix.substr(prefix.size() - 20), " Install OS - gplay\n");
}

TEST_F(GlobalsBackendTest, UserNamesLongerThanTwentyCharactersAreShortenedToTheFirstWord) {
    ASSERT_NE(GuestLogin(), nullptr);
    auto manager = TW::TWSDK::GetUserMgr();
    // Pairs around the limit differ by one character. "Zoë Jürgen Ångströms" counts 3 + 1 + 6 + 1
    // + 9 = 20 and stays whole; one more letter makes 21 and leaves "Zoë". Twenty-six letters
    // without a blank stay whole, as there is no shorter first word to fall back to.
    const std::pair<const char*, const char*> cases[] = {
        {"Abcdefgh Ijklmnop Qrs", "Abcdefgh"},                         // 21 characters, three words
        {"Abcdefgh Ijklmnopq Rstuvw", "Abcdefgh"},                     // 26 characters, three words
        {"Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnopqrstuvwxyz"},  // 26 without blanks
        {"Abcdefghij Klmnopqrs", "Abcdefghij Klmnopqrs"},              // exactly 20
        {"", "Guest"},
        // Counted in characters: 20 of them in more than 20 bytes stay whole.
        {"Zoë Jürgen Ångström", "Zoë Jürgen Ångström"},                                      // 19 characters, 23 bytes
        {"Zoë Jürgen Ångströms", "Zoë Jürgen Ångströms"},                                    // 20
        {"Zoë Jürgen Ångströmsk", "Zoë"},                                                    // 21
        {"王小明王小 王小明王小 王小明王小 王", "王小明王小 王小明王小 王小明王小 王"},      // 19
        {"王小明王小 王小明王小 王小明王小 王小", "王小明王小 王小明王小 王小明王小 王小"},  // 20
        {"王小明王小 王小明王小 王小明王小 王小明", "王小明王小"},                           // 21
        {"😀😀😀😀😀 😀😀😀😀😀 😀😀😀😀😀 😀😀", "😀😀😀😀😀 😀😀😀😀😀 😀😀😀😀😀 😀😀"},                                    // 20
        {"😀😀😀😀😀 😀😀😀😀😀 😀😀😀😀😀 😀😀😀", "😀😀😀😀😀"},                                                  // 21
        {"aé王😀 aé王😀 aé王😀 aé王😀 a", "aé王😀"},                                              // 21, mixed
    };
    // Each round takes the current profile as JSON, changes the name alone and hands the whole
    // object back, so the other fields keep the values from the login.
    for (const auto& [name, shown] : cases) {
        auto player = platform::json::toJson(*Globals::getCarromPlayerProfile());
        player["username"] = name;
        manager->setPlayerData(player);
        EXPECT_EQ(Globals::GetUserName(), shown) << name;
    }
}

// GameModeConfig::init has to replace the table, not add to it. After the second reply the
// instance is a different one, and the 3 modes and 4 entries under mode "2" show that the rows of
// both replies did not pile up.
TEST_F(GlobalsBackendTest, TwoLoginsKeepTheSecondTable) {
    ASSERT_NE(GuestLogin(), nullptr);
    GameModeConfig::init(Globals::getCarromPlayerLoadResponse()->gameModes);
    auto first = GameModeConfig::getInstance();
    EXPECT_EQ(Globals::GetRoomName("2", "4"), "Summit");
    EXPECT_EQ(Globals::GetFormation("2", "4").value, 524287);
    // The code carries both ids. Reading the room id takes the mode id as well, so that is decoded
    // from the same code first.
    const std::string code = Globals::CreateRoomcode("2", "3");
    EXPECT_EQ(Globals::GetRoomIDFromRoomCode(code, Globals::GetModeIDFromRoomCode(code)), "3");

    ASSERT_NE(Await(TW::TWSDK::GetUserMgr()->ReloadUser()), nullptr);
    GameModeConfig::init(Globals::getCarromPlayerLoadResponse()->gameModes);
    EXPECT_NE(GameModeConfig::getInstance(), first);
    EXPECT_EQ(GameModeConfig::getInstance()->gameModes.size(), 3u);
    EXPECT_EQ(GameModeConfig::getInstance()->GetModeConfig("2")->size(), 4u);
}

TEST_F(GlobalsBackendTest, PackagedVersionsGoWithTheNextLoginAndTheServersNewerCopyIsTaken) {
    // Has to run before the login, whose body lists the versions the manager holds at that moment.
    ConfigManager::Init();
    ASSERT_NE(ConfigManager::GetInstance(), nullptr);
    ASSERT_NE(GuestLogin(), nullptr);
    auto logins = Requests("/userLoadOrCreate");
    ASSERT_EQ(logins.size(), 1u);
    const auto body = nlohmann::json::parse(logins[0].body);
    // The whole object is compared, so adding a packaged configuration or raising its version
    // means changing this expectation too.
    EXPECT_EQ(body["configVersions"],
              nlohmann::json::parse(R"({"equipmentStoreV2": 1, "physicsConfigs.10041": 1, "clientChestRewardConfigs": 1,
                                        "deepeningBoardConfigsV2": 1, "leaderboardConfig": 1})"));

    // The login alone does not replace the manager's copies; this call takes over what the reply
    // brought. The equipment store goes from 1 to 4, while the physics configuration, for which
    // the server holds nothing newer, stays at 1.
    ConfigManager::GetInstance()->UpdateConfgs();
    const auto& store = ConfigManager::GetInstance()->equipmentStoreConfig;
    EXPECT_EQ(store->version, 4);
    EXPECT_TRUE(store->equipment.contains("server_striker"));
    EXPECT_EQ(ConfigManager::GetInstance()->physicsConfigs->version, 1);

    // The next login announces the copy it holds now, so the server sends nothing again.
    ASSERT_NE(Await(TW::TWSDK::GetUserMgr()->ReloadUser()), nullptr);
    // A reload posts to /login, so this list leaves out the first login and holds one request.
    auto again = Requests("/login");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(again[0].body)["configVersions"]["equipmentStoreV2"], 4);
}

TEST_F(GlobalsBackendTest, GemConversionForARoomJoinPostsTheRoomAndRefreshesTheTopBar) {
    ASSERT_NE(GuestLogin(), nullptr);
    auto& bar = engine::GameObject::CreateUI("LobbyMainHUD").AddComponent<LobbyMainHUD>();
    // Wired by hand because no scene does it here; the conversion then has a counter to update.
    bar.coinInfo = &engine::GameObject::CreateUI("Coins").AddComponent<LobbyHUDCoinInfo>();
    bar.coinInfo->coinText = &engine::GameObject::CreateUI("CoinText").AddComponent<engine::ui::Text>();
    // Set by hand so the test does not depend on the machine's network. Any reachable state leads
    // to the post, NotReachable to the ribbon.
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;

    Await(Globals::ConvertRoomJoinGemToCoin("2", "4"));
    auto calls = Requests("/methodCall");
    ASSERT_EQ(calls.size(), 1u);
    const auto body = nlohmann::json::parse(calls[0].body);
    EXPECT_EQ(body["method"], "convertGemToCoin");
    EXPECT_EQ(body["payload"], nlohmann::json::parse(R"({"useCase": "roomJoin", "modeId": "2", "roomId": "4"})"));
    // The counter walks to the converted balance.
    EXPECT_EQ(bar.coinInfo->finalCoins, 10000);
    // finalCoins is the target and is set at once; coins is the value on show and needs frames to
    // get there. The guest starts with 5000 coins and 50 gems, and all the gems are spent: 5000
    // more coins make 10000.
    engine().StepSeconds(3);
    EXPECT_EQ(bar.coinInfo->coins, 10000);
    EXPECT_EQ(Globals::GetUserGems(), 0);
}

TEST_F(GlobalsBackendTest, OfflineTheGemConversionShowsTheRibbonForTwoSecondsAndPostsNothing) {
    ASSERT_NE(GuestLogin(), nullptr);
    // The login has already posted, so the record is emptied here. The count of zero at the end
    // then speaks of the conversion alone.
    server.clearRequests();
    // The ribbon has to exist before the conversion is asked for, since that is where the message
    // is shown.
    auto& ribbon = engine::GameObject::CreateUI("Ribbon").AddComponent<RibbonText>();
    auto& bar = engine::GameObject::CreateUI("LobbyMainHUD").AddComponent<LobbyMainHUD>();
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;

    Await(Globals::ConvertRoomJoinGemToCoin("2", "4"));
    EXPECT_EQ(ribbon.message, "No Internet");
    EXPECT_EQ(ribbon.secondaryMessage, "Please Check Your Internet");
    // Checks at 1.9 and 2.1 seconds bracket the two-second limit, so the test does not hang on the
    // exact frame in which the ribbon goes away.
    engine().StepSeconds(1.9);
    EXPECT_TRUE(ribbon.IsShowing());
    engine().StepSeconds(0.2);
    EXPECT_FALSE(ribbon.IsShowing());
    EXPECT_EQ(server.requestCount(), 0u);
    // Only the bar's own first refresh, at its start.
    const auto crumbs = Breadcrumbs();
    // A breadcrumb joins scene, sender, action and parameter with underscores. A second one of
    // these would mean that the offline path had refreshed the bar as well.
    EXPECT_EQ(std::count(crumbs.begin(), crumbs.end(), "lobby_screen_LobbyMainHUD_START_UpdateView"), 1);
    (void)bar;
}

TEST_F(GlobalsBackendTest, BackgroundReloadLogsInAgainAndReportsTrue) {
    ASSERT_NE(GuestLogin(), nullptr);
    EXPECT_TRUE(Await(Globals::ReloadUserInBg()));
    // Exactly one: the guest login went to another path, so this request is the reload's.
    EXPECT_EQ(Requests("/login").size(), 1u);
    EXPECT_TRUE(log().Contains("Player RELOADED!!!"));
}

}  // namespace
