// The game scene as laid out by its builder: the match it builds per type and the scene's
// preparation, the start order of board and scene, the delayed game-server connection, the room
// code's server, the background, the wide-screen layout, the menus, the quit dialog, focus and
// the way back to the lobby.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"
#include "engine/ui/Dropdown.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "levels/DeepeningHelper.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "levels/LocalOfflineLuckyShotGameplay.h"
#include "lobby/CoinVFXController.h"
#include "lobby/DropdownController.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/PopupBase.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDebug.h"
#include "lobby/PopupGeneric.h"
#include "lobby/RibbonText.h"
#include "match/AIScriptor.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/GameplayHooks.h"
#include "match/IngameTopHUD.h"
#include "match/LocalOfflineBotGamePlay.h"
#include "match/LocalOfflineDevilGamePlay.h"
#include "match/LocalOfflineGamePlay.h"
#include "match/LocalOfflneProgressionGameplay.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/FreestyleGamePlay.h"
#include "online/OnlineGamePlay.h"
#include "platform/device/LaunchIntent.h"
#include "realtime/MGSocket.h"
#include "realtime/MiniGame.h"
#include "sdk/TWSDK.h"
#include "social/FriendsManager.h"
#include "social/PopupFriends.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

// Lays out the game scene for a chosen match type and checks what it builds, shows, reports and
// drops again. Load stores the selection, builds the layout and runs one frame, in which the scene
// makes its match; the tests then call the scene's handlers directly and read its objects, the
// breadcrumbs, the log and the stats rows. The selection, the current match, the popups and the
// runners are reached through statics. Tests that load several scenes therefore call Unload after
// each, which also moves the mark from which rows are counted.
class gameSceneTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    gameSceneTest() {
        ConfigManager::Init();
        Stats();  // rows sent before the controller exists would be lost
        // An empty lobby is enough: leaving the game scene needs a registered scene to go to, and
        // this one adds no objects or rows of its own.
        engine::SceneManager::RegisterScene("lobbyScene", [] {});
    }
    // The recorders that tests install write to a vector local to the test body, which is gone by
    // now. Replacing the recorder keeps later solver calls from reaching it.
    ~gameSceneTest() override { CarromPlugin::SetCallRecorder({}); }

    // Lays the scene out for the selected type and runs its first frame (the starts).
    gameScene& Load(T type, const std::string& code = "default") {
        // The selection goes first because the scene reads it from the statics when it starts.
        gameScene::SetGamePlayType(type, code);
        gameScene::BuildLayout();
        // Building the layout does not make the match yet; the starts run in this step, so callers
        // find gamePlay already set or left empty.
        engine().Step();
        auto* scene = engine().FindComponent<gameScene>("gameScene");
        // The ASSERT macros return without a value and so do not compile in a function that
        // returns a reference.
        EXPECT_NE(scene, nullptr);
        return *scene;
    }

    // Rows of the kingdom sent since the last mark.
    std::vector<TW::StatsRow> RowsOf(const std::string& kingdom) {
        std::vector<TW::StatsRow> rows;
        const auto all = Rows();
        // Older rows are skipped, not erased: with ten rows and the mark at 7, only rows 7, 8 and
        // 9 are looked at.
        for (std::size_t i = rowsMark_; i < all.size(); ++i)
            if (all[i].kingdom == kingdom) rows.push_back(all[i]);
        return rows;
    }
    void MarkRows() { rowsMark_ = Rows().size(); }

    // Leaves the scene: every object of it goes.
    void Unload() {
        // The change of scene takes effect in the next step, so the old objects still exist until
        // then.
        engine::SceneManager::LoadScene("lobbyScene");
        engine().Step();
        // Marked after the step, so that rows sent while the scene is going are not counted in the
        // next case.
        MarkRows();
    }

    // Index of the first row that RowsOf looks at; 0 covers everything sent since the fixture was
    // built.
    std::size_t rowsMark_ = 0;

    // Only the end of a breadcrumb is compared, so callers can leave out whatever stands before
    // it. The length test must come first: sizes are unsigned, and a text shorter than the suffix
    // would give a huge start position, on which compare throws.
    bool HasBreadcrumb(const std::string& suffix) const {
        for (const auto& text : Breadcrumbs())
            if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
        return false;
    }
};

// The class of a built match, most derived first.
std::string KindOf(const Gameplay* match) {
    // A scene without a match is a valid outcome, so null gets a name that the table of types can
    // expect.
    if (!match) return "none";
    // A dynamic_cast also succeeds for a base class. A class tested after its own base would be
    // reported under the base's name, so a new derived match belongs above its base.
    if (dynamic_cast<const FreestyleGamePlay*>(match)) return "FreestyleGamePlay";
    if (dynamic_cast<const OnlineGamePlay*>(match)) return "OnlineGamePlay";
    if (dynamic_cast<const LocalOfflineBotGamePlay*>(match)) return "LocalOfflineBotGamePlay";
    if (dynamic_cast<const LocalOfflineDevilGamePlay*>(match)) return "LocalOfflineDevilGamePlay";
    if (dynamic_cast<const LocalOfflineGamePlay*>(match)) return "LocalOfflineGamePlay";
    if (dynamic_cast<const LocalOfflineDeepeningGameplay*>(match)) return "LocalOfflineDeepeningGameplay";
    if (dynamic_cast<const LocalOfflineLuckyShotGameplay*>(match)) return "LocalOfflineLuckyShotGameplay";
    if (dynamic_cast<const LocalOfflneProgressionGameplay*>(match)) return "LocalOfflneProgressionGameplay";
    // A match of a class not listed above ends here and fails the comparison with the table
    // instead of passing for a known one.
    return "other";
}

// ---- The match per type and the scene's preparation ------------------------------------------------

struct TypeCase {
    // A plain int, so that the table can also hold 40, a value the enum has no name for.
    int type;
    // The name KindOf must return, "none" where the scene stays without a match.
    const char* match;
    // Whether the start logs the unrecognised-mode error. This is separate from having no match:
    // type 5 builds none and still logs no error.
    bool unrecognised;
    // The value Board::isMultiplayer must have after the start. It is static, so each type has to
    // set it anew, the offline ones to false.
    bool multiplayer;
    bool freestyleHint;
    bool rewardShown;
    bool burgerShown;
    bool opponentHolderShown;
};

// GoogleTest finds this function by its name and argument type and uses it to print the parameter;
// without it a failure would show the struct as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << "type " << c.type; }

// Adds the parameter to the existing fixture, so that the typed cases use the same Load and
// helpers as the plain tests.
class gameSceneTypeTest : public gameSceneTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(gameSceneTypeTest, BuildsTheTypesMatchOnThePreparedScene) {
    const TypeCase& c = GetParam();
    // Before the 0.3 s connection of the online types.
    gameScene& scene = Load(static_cast<T>(c.type));
    EXPECT_EQ(KindOf(scene.gamePlay.get()), c.match);
    // Types 1, 5, 12 and 40 build no match, and for them these checks are skipped; the scene's
    // state below is checked for every row.
    if (scene.gamePlay) {
        EXPECT_EQ(Gameplay::GetInstance(), scene.gamePlay.get());
        EXPECT_EQ(scene.gamePlay->GetBoard(), scene.board);
        EXPECT_EQ(static_cast<int>(scene.gamePlay->GetGamePlayType()), c.type);
    }
    EXPECT_EQ(Lines("Unrecognisable Gameplay mode !!!"), c.unrecognised ? 1u : 0u);
    // Expected for the types without a match too: a missing match must not cut the scene's start
    // short.
    EXPECT_TRUE(HasBreadcrumb("gameScene_END_Start"));
    EXPECT_EQ(Board::isMultiplayer, c.multiplayer);
    EXPECT_EQ(scene.freestyleHint->activeSelf(), c.freestyleHint);
    EXPECT_EQ(scene.rewardRoot->activeSelf(), c.rewardShown);
    EXPECT_EQ(scene.burgerMenuImg->gameObject().activeSelf(), c.burgerShown);
    EXPECT_EQ(scene.opponentStrickerHolder->activeSelf(), c.opponentHolderShown);
    // The scene runs the match each frame: nothing breaks without one.
    engine().Step(3);
}

// The Rush and story rows log the error until their match classes join the table.
// The bot row logs the error until its match class joins the table. The online matches hide the
// opponent's striker holder until the room starts.
INSTANTIATE_TEST_SUITE_P(Types, gameSceneTypeTest,
                         ::testing::Values(
                             // type, match, unrecognised, multiplayer, hint, reward, burger, opponent holder
                             TypeCase{0, "LocalOfflineGamePlay", false, false, false, false, true, true},
                             TypeCase{1, "none", true, false, true, true, true, true},
                             TypeCase{2, "LocalOfflineDevilGamePlay", false, false, false, false, true, false},
                             TypeCase{3, "LocalOfflineBotGamePlay", false, false, false, false, true, true},
                             TypeCase{4, "OnlineGamePlay", false, true, false, true, true, false},
                             TypeCase{5, "none", false, true, false, true, true, true},
                             TypeCase{6, "OnlineGamePlay", false, true, false, true, true, false},
                             TypeCase{7, "FreestyleGamePlay", false, true, true, true, true, false},
                             TypeCase{8, "FreestyleGamePlay", false, true, true, true, true, false},
                             TypeCase{9, "LocalOfflneProgressionGameplay", false, false, false, false, true, false},
                             TypeCase{10, "LocalOfflineDeepeningGameplay", false, false, false, false, true, true},
                             TypeCase{11, "LocalOfflineLuckyShotGameplay", false, false, false, false, false, true},
                             TypeCase{12, "none", true, false, true, true, true, true},
                             TypeCase{40, "none", true, false, true, true, true, true}));

TEST_F(gameSceneTest, TheBoardStartsBeforeTheSceneBuildsItsMatch) {
    std::vector<std::string> calls;
    // Installed before Load, because the calls whose order is checked are made during the first
    // step.
    CarromPlugin::SetCallRecorder([&](const CarromPlugin::SolverCall& call) { calls.emplace_back(call.entryPoint); });
    gameScene& scene = Load(T::OFFLINE_DEEPENING);
    ASSERT_TRUE(scene.gamePlay);
    // The board is created before the scene component, and its start has to come first in the same
    // way.
    EXPECT_LT(scene.board->creationIndex(), scene.creationIndex());
    // The board registered itself as the solver's listener before the match reset the solver, so
    // the answers to the match's set-up reached it.
    const auto reset = std::find(calls.begin(), calls.end(), "PluginCarrom_forceReset");
    ASSERT_NE(reset, calls.end());
    // The search ends at the reset, and find returns that end when nothing matches. Inequality
    // therefore means that the listener was set before the first reset, not merely at some time.
    EXPECT_NE(std::find(calls.begin(), reset, "PluginCarrom_setListener"), reset);
    // The holes are filled from the solver's answers, so an empty list would mean that the board
    // was not listening yet.
    EXPECT_FALSE(scene.board->holes.empty());
}

TEST_F(gameSceneTest, AnOfflineMatchStartsOnTheLaidOutScene) {
    CacheReply("{}");
    gameScene& scene = Load(T::OFFLINE);
    engine().Step(5);
    auto* match = dynamic_cast<LocalOfflineGamePlay*>(scene.gamePlay.get());
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(scene.board->CoinsOnBoard().size(), 19u);
    EXPECT_TRUE(scene.board->ingameTopHUD->gameObject().activeSelf());
    // The match reached the scene's popups and ribbon.
    EXPECT_TRUE(PopupController::instance->popupDebug->IsCreated());
    ASSERT_NE(RibbonText::instance, nullptr);
    EXPECT_EQ(RibbonText::instance->message, "Player 1's Turn");
    // The laid-out scene lacks nothing the match reaches for; the test has no logged-in player.
    for (const auto& text : log().texts(engine::LogLevel::Error)) {
        if (text.find("Logger is not configured") == std::string::npos &&
            text.find("Reading the player's equipment failed") == std::string::npos)
            ADD_FAILURE() << text;
    }
}

TEST_F(gameSceneTest, ScreenTouchesMapOntoTheBoardInBoardUnits) {
    // Set before Load, so that the scene is laid out for this size and its middle lies at 540,
    // 960.
    engine::Screen::SetResolution(1080, 1920);
    gameScene& scene = Load(T::OFFLINE);
    struct Case {
        engine::Vector2 screen;
        engine::Vector2 board;
    };
    // At this size one pixel is one board unit, counted from the middle of the screen: 810 - 540
    // gives x 270, and 690 - 960 gives y -270. The last case moves both axes at once, in opposite
    // directions.
    for (const Case& c : {Case{{540, 960}, {0, 0}}, Case{{810, 960}, {270, 0}}, Case{{540, 690}, {0, -270}},
                          Case{{440, 1060}, {-100, 100}}}) {
        const auto local = scene.board->GetMousePos(c.screen);
        ASSERT_TRUE(local.has_value());
        EXPECT_NEAR(local->x, c.board.x, 1e-3) << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(local->y, c.board.y, 1e-3) << c.screen.x << "," << c.screen.y;
    }
}

TEST_F(gameSceneTest, TheBotMatchPlaysItsTurnThroughTheScenesOneRunner) {
    std::vector<std::string> calls;
    CarromPlugin::SetCallRecorder([&](const CarromPlugin::SolverCall& call) { calls.emplace_back(call.entryPoint); });
    gameScene& scene = Load(T::OFFLINE_BOT);
    auto* bot = dynamic_cast<LocalOfflineBotGamePlay*>(scene.gamePlay.get());
    ASSERT_NE(bot, nullptr);
    ASSERT_NE(AIScriptor::instance, nullptr);
    // The component found in the scene and the one the static points to must be the same object; a
    // second runner would show up here as two different pointers.
    EXPECT_EQ(engine().FindComponent<AIScriptor>("AIScriptor"), AIScriptor::instance);
    EXPECT_GT(AIScriptor::instance->ExecutionOrder(), scene.ExecutionOrder());
    // Hand the turn to the bot as a finished bottom turn would.
    CarromPlayer* bottom = scene.board->GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = scene.board->GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    // The flags are switched on both players before the solver is asked for the top player's turn,
    // so at no point do both hold the turn.
    bottom->SetMyTurn(false);
    top->SetMyTurn(true);
    CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_TOP, 1);
    // Asks for exactly one shot: a bot that fired twice within a single step would never meet the
    // condition.
    const auto fired = [&] { return std::count(calls.begin(), calls.end(), "PluginCarrom_remoteFirex") == 1; };
    // The limit of 5 * 60 = 300 makes a bot that never shoots fail the test instead of hanging it.
    ASSERT_TRUE(engine().StepUntil(fired, 5 * 60));
    EXPECT_EQ(bot->botState, LocalOfflineBotGamePlay::AISTATE::HOLD_BACK);
    Unload();
    // The static must be cleared along with the object, or the next match would reach for a
    // destroyed runner.
    EXPECT_EQ(AIScriptor::instance, nullptr);
}

// ---- Delayed connection and the room code's server -------------------------------------------------

TEST_F(gameSceneTest, AnOnlineMatchConnectsToTheRoomsServerAfterThreeTenthsOfASecond) {
    // A closed loopback port: the connection attempt fails at once.
    CacheReply(R"({"gsCount": 3, "gsRoot": "ws://127.0.0.1:1"})");
    // With three servers, room code "7" belongs to server 7 % 3 = 1, the id expected at the end.
    Load(T::ONLINE_PVT_PLAY, "7");
    // One step of 0.29 s stays just short of the delay. The next adds 0.06 s, which makes 0.35 s
    // and passes it.
    engine().StepWith(0.29, 1);
    EXPECT_EQ(Globals::GetMg()->mgSocket, nullptr);
    engine().StepWith(0.06, 1);
    ASSERT_NE(Globals::GetMg()->mgSocket, nullptr);
    EXPECT_EQ(Globals::GetMg()->mgSocket->requestedServerHashId(), 1);
}

TEST_F(gameSceneTest, MatchesWithoutAServerNeverConnect) {
    // ONLINE_BOT is listed on purpose: despite its name it is played without a game server.
    for (T type : {T::OFFLINE_DEEPENING, T::ONLINE_BOT}) {
        Load(type);
        // Well past the 0.3 s after which an online match would have connected.
        engine().StepSeconds(1);
        EXPECT_EQ(Globals::GetMg()->mgSocket, nullptr) << static_cast<int>(type);
        Unload();
    }
}

TEST_F(gameSceneTest, ServerIdOfARoomCode) {
    struct Case {
        // A missing code is a case of its own, different from the empty string, though both give
        // -1.
        std::optional<std::string> code;
        std::optional<int> gsCount;  // none: no cached reply
        int expected;
    };
    // A valid code gives its remainder by the server count: 7 % 3 = 1, and 7 % -3 is 1 as well,
    // since the sign follows the code. A count of 0, or no reply at all, gives the code itself.
    // The smallest int with a count of -1 must give 0, although that remainder overflows in plain
    // int arithmetic. Text that is no whole number, such as "12x", or that does not fit an int
    // gives -1, as does "-7".
    const std::vector<Case> cases = {
        {std::nullopt, 3, -1}, {"default", 3, -1},     {"2100006", 0, 2100006},  {"2100006", -1, 0}, {"7", 3, 1},
        {"-7", 3, -1},         {"7", -3, 1},           {"-2147483648", -1, 0},   {"abc", 3, -1},     {"12x", 3, -1},
        {"", 3, -1},           {"99999999999", 3, -1}, {"42", std::nullopt, 42},
    };
    for (const Case& c : cases) {
        // The reply is kept in a global, so it is dropped for every case; otherwise the case
        // without a reply would still see the count of the one before.
        Globals::setCarromPlayerLoadResponse(nullptr);
        if (c.gsCount) CacheReply(R"({"gsCount": )" + std::to_string(*c.gsCount) + "}");
        EXPECT_EQ(gameScene::GetServerId(c.code), c.expected) << c.code.value_or("<null>");
    }
}

// ---- Leaving ---------------------------------------------------------------------------------

TEST_F(gameSceneTest, TheMatchsExitLoadsTheLobbyAndForgetsTheRoomCode) {
    gameScene& scene = Load(T::OFFLINE_DEEPENING, "2100006");
    ASSERT_TRUE(scene.gamePlay);
    // Calls what the match itself would call on leaving; the argument ends up at the end of the
    // breadcrumb.
    scene.gamePlay->onExitToLobbyCallback("_left");
    // The code is forgotten at once, while the lobby only becomes active in the step below.
    EXPECT_EQ(gameScene::roomCode, "default");
    EXPECT_TRUE(HasBreadcrumb("gameScene_GENERIC_CallbackExitToLobby_left"));
    engine().Step();
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "lobbyScene");
    // The next selection that sets only the type plays in any room.
    gameScene::selectedGamePlayType = T::ONLINE_PLAY;
    // "default" gives -1, no particular server. Had the old code stayed, it would give 2100006
    // here, as no server count is cached.
    EXPECT_EQ(gameScene::GetServerId(gameScene::roomCode), -1);
}

TEST_F(gameSceneTest, DestroyingTheSceneReportsAndDropsItsMatch) {
    // A picture cached for somebody else, to see that the scene's end clears it.
    Globals::SetFbProfilePic(engine::Sprite::Create("other"), "other-pid");
    gameScene& scene = Load(T::OFFLINE_DEEPENING);
    ASSERT_NE(Gameplay::GetInstance(), nullptr);
    // Destroys without waiting for a step, so the static instance, the cached picture and the
    // stats row can be checked straight away.
    engine::GameObject::DestroyImmediate(&scene.gameObject());
    EXPECT_EQ(Gameplay::GetInstance(), nullptr);
    EXPECT_EQ(Globals::GetFbProfilePic("other-pid"), nullptr);
    const auto rows = RowsOf("gameplay.c.scene_destroy");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].counter, "debug");
    EXPECT_EQ(rows[0].family, "gameplay_screen");
}

TEST_F(gameSceneTest, UnloadingTheWholeSceneWithItsBoardIsSafe) {
    Load(T::OFFLINE_DEEPENING);
    // The test above destroys only the scene's own object. Here the board that the match points to
    // goes in the same unload.
    engine::SceneManager::LoadScene("lobbyScene");
    engine().Step();
    EXPECT_EQ(engine().Find("gameScene"), nullptr);
    EXPECT_EQ(Gameplay::GetInstance(), nullptr);
}

// ---- Focus and quit --------------------------------------------------------------------------

class FocusMatch : public GameplayHooks {
  public:
    // Passes OFFLINE although the scene is loaded as ONLINE_BOT. The rows checked below still say
    // "online_random", so they follow the scene's selection and not this match.
    FocusMatch(Board* board, std::vector<std::string>& journal)
        : GameplayHooks(board, T::OFFLINE, nullptr), journal_(journal) {}
    void OnApplicationBGFG(bool isBg) override { journal_.push_back(isBg ? "bg" : "fg"); }

  private:
    // Held by reference, so the journal must outlive the match. In the test below Unload drops the
    // match at the end of each pass, before that pass's journal goes.
    std::vector<std::string>& journal_;
};

TEST_F(gameSceneTest, FocusChangesReachTheMatchAfterTheDeepLinks) {
    struct Case {
        bool focus;
        int count;
        std::vector<std::string> journal;
    };
    // Losing focus tells the match and leaves the link alone; gaining it handles the link first,
    // so that the match hears of its return only afterwards.
    for (const Case& c : {Case{false, 0, {"bg"}}, Case{true, 1, {"link", "fg"}}}) {
        auto intent = std::make_shared<platform::LocalLaunchIntent>();
        TW::TWSDK::SetLaunchIntent(intent);
        std::vector<std::string> journal;
        TW::TWSDK::RegisterURIHandler("/join", [&](const auto&) { journal.push_back("link"); });
        gameScene& scene = Load(T::ONLINE_BOT);
        // Takes the place of the match the scene has just built, so that the focus event reaches
        // the journal.
        scene.gamePlay = std::make_unique<FocusMatch>(scene.board, journal);
        // Delivering only leaves the link waiting: when focus is lost, the journal ends without a
        // "link".
        intent->deliver("/join?roomCode=1234567");
        // Counted beforehand, so that the check below measures this one focus change even if
        // loading has already sent such a row.
        const std::size_t before = RowsOf("gameplay.c.onapp_focus").size();
        engine().RaiseFocus(c.focus);
        EXPECT_EQ(journal, c.journal) << c.focus;
        const auto rows = RowsOf("gameplay.c.onapp_focus");
        ASSERT_EQ(rows.size(), before + 1);
        EXPECT_EQ(rows.back().count, c.count);
        EXPECT_EQ(rows.back().counter, "debug");
        EXPECT_EQ(rows.back().phylum, "online_random");
        EXPECT_EQ(rows.back().family, "gameplay_screen");
        EXPECT_TRUE(HasBreadcrumb(std::string("OnApplicationFocus ") + (c.focus ? "True" : "False")));
        Unload();
    }
}

TEST_F(gameSceneTest, QuittingReportsIt) {
    Load(T::ONLINE_BOT);
    engine::Application::RaiseQuit();
    const auto rows = RowsOf("gameplay.c.onapp_quit");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].count, 1);
    EXPECT_TRUE(HasBreadcrumb("OnApplicationQuit"));
    // The quit request is static and would still be set in a later test that reads quitRequested.
    engine::Application::ClearQuit();
}

// ---- Background ------------------------------------------------------------------------------

TEST_F(gameSceneTest, WithoutBoardArtTheDefaultBackgroundShows) {
    gameScene& scene = Load(T::OFFLINE_DEEPENING);
    // Deepening can have a background of its own, so the default shows only when neither that
    // picture nor one of the room's board is found.
    EXPECT_EQ(scene.gameBg->sprite, scene.defaultGameBg);
    EXPECT_EQ(Lines("Loading default gamebg"), 1u);
    EXPECT_TRUE(HasBreadcrumb("gameScene_START_LoadGameBGIfAvailable"));
    EXPECT_TRUE(HasBreadcrumb("gameScene_END_LoadGameBGIfAvailable"));
}

// ---- Wide screens and menus ------------------------------------------------------------------

TEST_F(gameSceneTest, WideScreensMoveThePlayerAreasAndMenus) {
    struct Case {
        int width, height;
        bool wide;
    };
    // Width by height gives 0.56, 0.6 and 0.75; only the last counts as wide, so the limit lies
    // somewhere between 0.6 and 0.75.
    for (const Case& c : {Case{1080, 1920, false}, Case{600, 1000, false}, Case{1536, 2048, true}}) {
        // Must come before Load, because the areas are moved while the scene starts.
        engine::Screen::SetResolution(c.width, c.height);
        gameScene& scene = Load(T::ONLINE_BOT);
        const auto p1 = scene.player1Rect->localPosition();
        const auto p2 = scene.player2Rect->localPosition();
        // Comparing with c.wide checks both ways: on a wide screen both coordinates must match, on
        // the others at least one must differ.
        EXPECT_EQ(p1.x == -210 && p1.y == 45, c.wide) << c.width;
        EXPECT_EQ(p2.x == 210 && p2.y == 45, c.wide) << c.width;
        const auto burger = scene.burgerMenuImg->gameObject().rectTransform();
        // Exact comparison of floats works here because the anchors are set to these very values
        // and not calculated.
        EXPECT_EQ(burger->anchorMin().x == 0.85f && burger->anchorMax().y == 0.1f, c.wide) << c.width;
        EXPECT_EQ(scene.emojiMenu->rectTransform()->anchorMin().x == 0.02f, c.wide) << c.width;
        EXPECT_EQ(scene.freestyleHint->transform().localPosition().y == 190, c.wide) << c.width;
        Unload();
    }
}

TEST_F(gameSceneTest, TheOpenBurgerListIsPlacedByOptionsAndScreen) {
    struct Case {
        bool wide;
        std::vector<std::string> options;
        std::optional<float> y;  // none: the laid-out position stays
        std::optional<float> height;
    };
    // Number of options and width of the screen act together. Three options make the list 210 high
    // on either screen, but its y is 240 on a narrow and 200 on a wide one. Two options keep their
    // height, and are moved, to 140, only on a wide screen.
    const std::vector<Case> cases = {
        {false, {"Settings", "Exit"}, std::nullopt, std::nullopt},
        {false, {"Settings", "Exit", "Levels"}, 240, 210},
        {true, {"Settings", "Exit", "Levels"}, 200, 210},
        {true, {"Settings", "Exit"}, 140, std::nullopt},
    };
    for (const Case& c : cases) {
        engine::Screen::SetResolution(c.wide ? 1536 : 1080, c.wide ? 2048 : 1920);
        gameScene& scene = Load(T::ONLINE_BOT);
        auto* dropdown = scene.burgerMenuImg->gameObject().GetComponent<engine::ui::Dropdown>();
        // The laid-out entries are replaced before Show, so that the open list has the number of
        // rows the case asks for.
        dropdown->ClearOptions();
        dropdown->AddOptions(c.options);
        dropdown->Show();
        auto* list = dropdown->list()->GetComponent<DropdownController>();
        ASSERT_NE(list, nullptr);
        // Position and height are taken before the handler runs; they are the expected values
        // wherever the case names none.
        const auto before = list->gameObject().rectTransform()->anchoredPosition();
        const auto sizeBefore = list->gameObject().rectTransform()->rect().height;
        // Called after Show, since it places the list that is already open.
        scene.OnClickBurgerMenu();
        const auto* rect = list->gameObject().rectTransform();
        EXPECT_EQ(rect->anchoredPosition().y, c.y.value_or(before.y)) << c.options.size() << c.wide;
        // The x position is set only together with y, so it is checked just for the cases that
        // move the list.
        if (c.y) {
            EXPECT_EQ(rect->anchoredPosition().x, -15);
        }
        EXPECT_EQ(rect->rect().height, c.height.value_or(sizeBefore));
        // The Deepening menu's two extra rows.
        EXPECT_EQ(RowsOf("options_popup").size(), c.options.size() == 3 ? 2u : 1u);
        EXPECT_EQ(RowsOf("options").size(), c.options.size() == 3 ? 2u : 1u);
        Unload();
    }
}

TEST_F(gameSceneTest, ClosingAMenuWithItsCrossReportsAndClosesTheList) {
    struct Case {
        bool burger;
        const char* family;
        const char* breadcrumb;
    };
    for (const Case& c : {Case{true, "options_popup_gameplay_screen", "CloseBurgerMenu"},
                          Case{false, "emoji_panel_popup_gameplay_screen", "CloseEmojiMenu"}}) {
        gameScene& scene = Load(T::ONLINE_BOT);
        // Both menus are dropdowns with the same kind of list, so one test covers them and only
        // the handler and the reported names differ.
        auto* dropdown = c.burger ? scene.burgerMenuImg->gameObject().GetComponent<engine::ui::Dropdown>()
                                  : scene.emojiMenu->GetComponent<engine::ui::Dropdown>();
        scene.emojiMenu->SetActive(true);
        dropdown->Show();
        engine::Ref<DropdownController> list(dropdown->list()->GetComponent<DropdownController>());
        ASSERT_TRUE(list);
        if (c.burger) {
            scene.CloseBurgerMenu();
        } else {
            scene.CloseEmojiMenu();
        }
        EXPECT_FALSE(dropdown->IsExpanded()) << c.breadcrumb;
        const auto rows = RowsOf("cross");
        ASSERT_EQ(rows.size(), 1u) << c.breadcrumb;
        EXPECT_EQ(rows[0].counter, "button");
        EXPECT_EQ(rows[0].phylum, "online_random");
        EXPECT_EQ(rows[0].family, c.family);
        // Closing the burger menu also reports the popup itself; the emoji menu sends nothing to
        // this kingdom.
        EXPECT_EQ(RowsOf("options_popup").size(), c.burger ? 1u : 0u);
        EXPECT_TRUE(HasBreadcrumb(c.breadcrumb));
        Unload();
    }
}

TEST_F(gameSceneTest, TheOpenEmojiListMovesOnWideScreens) {
    for (bool wide : {false, true}) {
        engine::Screen::SetResolution(wide ? 1536 : 1080, wide ? 2048 : 1920);
        gameScene& scene = Load(T::ONLINE_BOT);
        scene.emojiMenu->SetActive(true);
        auto* dropdown = scene.emojiMenu->GetComponent<engine::ui::Dropdown>();
        dropdown->Show();
        const auto* rect = dropdown->list()->rectTransform();
        // A copy, so it keeps the old position while rect goes on following the same list.
        const auto before = rect->anchoredPosition();
        scene.OnClickEmojiMenu();
        const auto after = rect->anchoredPosition();
        EXPECT_EQ(after.x, wide ? 12 : before.x);
        EXPECT_EQ(after.y, wide ? 362 : before.y);
        ASSERT_EQ(RowsOf("emoji_pannel").size(), 1u);
        EXPECT_EQ(RowsOf("emoji_pannel")[0].family, "gameplay_screen");
        Unload();
    }
}

TEST_F(gameSceneTest, BurgerMenuRowsNameTheModeAndRoom) {
    // Load sets only the type and the room code, so mode and room stay as chosen here and show up
    // as "4_3" in the rows.
    gameScene::SetModeId("4");
    gameScene::SetRoomId("3");
    gameScene& scene = Load(T::ONLINE_PVT_PLAY);
    scene.OnClickBurgerMenu();
    const auto button = RowsOf("options");
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0].counter, "button");
    EXPECT_EQ(button[0].phylum, "online_private");
    EXPECT_EQ(button[0].classs, "4_3");
    EXPECT_EQ(button[0].family, "gameplay_screen");
    const auto popup = RowsOf("options_popup");
    ASSERT_EQ(popup.size(), 1u);
    EXPECT_EQ(popup[0].family, "show_gameplay_screen");
    EXPECT_TRUE(HasBreadcrumb("OnClickBurgerMenu"));
}

TEST_F(gameSceneTest, ABurgerIndexOutsideTheMenuOnlyLogs) {
    gameScene& scene = Load(T::ONLINE_BOT);
    // A dropdown apart from the scene's own, with six options, so that index 5 is valid for the
    // dropdown but beyond the entries the handler knows.
    auto& object = engine::GameObject::CreateUI("Other");
    auto& dropdown = object.AddComponent<engine::ui::Dropdown>();
    dropdown.AddOptions({"a", "b", "c", "d", "e", "f"});
    dropdown.SetValue(5);
    // Loading has sent rows of its own; from here the total may not grow by even one.
    MarkRows();
    scene.OnBurgerMenuSelection(dropdown);
    EXPECT_EQ(Lines("Burger menu - Invalid index !!!"), 1u);
    EXPECT_TRUE(HasBreadcrumb("OnBurgerMenuSelection5"));
    EXPECT_EQ(Rows().size(), rowsMark_);
}

TEST_F(gameSceneTest, BurgerSettingsShowsTheMiniSettings) {
    gameScene& scene = Load(T::ONLINE_BOT);
    auto* dropdown = scene.burgerMenuImg->gameObject().GetComponent<engine::ui::Dropdown>();
    // Sets the index without calling the listeners, so the handler runs once, through the call
    // below, and sends its rows only once.
    dropdown->SetValueWithoutNotify(0);
    scene.OnBurgerMenuSelection(*dropdown);
    EXPECT_TRUE(engine().Find("Canvas/PopupController/PopupMiniSettings")->activeSelf());
    ASSERT_EQ(RowsOf("settings_popup").size(), 1u);
    EXPECT_EQ(RowsOf("settings").at(0).family, "options_popup_gameplay_screen");
    EXPECT_TRUE(HasBreadcrumb("OnBurgerMenuSelection0"));
}

TEST_F(gameSceneTest, BurgerExitOpensTheMatchsExitDialog) {
    // Set before Load, as the match takes its level from this static; it comes back as the count
    // of 12 in the second exit row.
    DeepeningHelper::levelToPlay = "12";
    gameScene& scene = Load(T::OFFLINE_DEEPENING);
    auto* dropdown = scene.burgerMenuImg->gameObject().GetComponent<engine::ui::Dropdown>();
    dropdown->SetValueWithoutNotify(1);
    scene.OnBurgerMenuSelection(*dropdown);
    auto* dialog = PopupGeneric::popupInstance;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsViewVisible());
    EXPECT_EQ(dialog->msgText->text, Gameplay::ExitConfirmationMessage(T::OFFLINE_DEEPENING));
    // Choosing Exit is reported twice, first by the menu and then by the Deepening match, so index
    // 1 below is the match's row.
    ASSERT_EQ(RowsOf("exit_popup").size(), 2u);  // the burger's and the Deepening's
    // The Deepening row with the level's progress, stars and level type.
    const auto exit = RowsOf("exit");
    ASSERT_EQ(exit.size(), 2u);
    EXPECT_EQ(exit[1].counter, "button");
    EXPECT_EQ(exit[1].count, 12);
    EXPECT_EQ(exit[1].phylum, "0.00");
    EXPECT_EQ(exit[1].classs, "0");
    EXPECT_EQ(exit[1].genus, "options_popup");
    // The chosen level is static and would otherwise be the next test's level as well.
    DeepeningHelper::Reset();
}

// ---- The quit dialog -------------------------------------------------------------------------

TEST_F(gameSceneTest, TheQuitDialogAsksAndItsButtonsReport) {
    struct Case {
        bool exit;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        gameScene& scene = Load(T::OFFLINE_DEEPENING);
        // Leaves out what loading sent, so the single exit_popup row below can only come from the
        // dialog.
        MarkRows();
        scene.ShowQuitPopup();
        auto* dialog = PopupGeneric::popupInstance;
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->IsViewVisible());
        EXPECT_EQ(dialog->title, "Exit");
        EXPECT_EQ(dialog->msgText->text, "Do you want to exit from Brinzel?");
        // The positive button is the one that stays and the negative one quits, so exit is tested
        // through OnNegativeBtnClick.
        EXPECT_EQ(PopupGeneric::LabelOf(dialog->positiveBtn), "Cancel");
        EXPECT_EQ(PopupGeneric::LabelOf(dialog->negativeBtn), "Exit");
        EXPECT_FALSE(dialog->closeOnBlackOverlayclick);
        EXPECT_TRUE(dialog->controlUpdateLoop);
        EXPECT_TRUE(dialog->closeBtn->gameObject().activeSelf());
        if (c.exit) {
            dialog->OnNegativeBtnClick();
        } else {
            dialog->OnPositiveBtnClick();
        }
        // Both buttons send the same "hide" row. What tells them apart is the quit request and the
        // breadcrumb, checked after it.
        const auto rows = RowsOf("exit_popup");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].counter, "popup");
        EXPECT_EQ(rows[0].phylum, "offline_singleplayer");
        EXPECT_EQ(rows[0].classs, "2_0");
        EXPECT_EQ(rows[0].family, "hide");
        EXPECT_EQ(rows[0].genus, "gameplay_screen");
        EXPECT_EQ(engine::Application::quitRequested(), c.exit);
        EXPECT_EQ(HasBreadcrumb("lobby_screen_gameScene_BUTTON_ExitConfirmation"), c.exit);
        // Without this the quit requested in the exit case would still be pending after the loop.
        engine::Application::ClearQuit();
        Unload();
    }
}

TEST_F(gameSceneTest, StartingClearsWaitingChallengesAndLoadsTheFriends) {
    // The challenge and the flag are static and set before Load, as if they were left from the
    // lobby; the scene's start has to clear them.
    FriendsManager::OnIncomingChallenge(Challenge{"friend", "2100006", "play?"});
    FriendsManager::isChallengeGoingOn = true;
    Load(T::ONLINE_BOT);
    EXPECT_TRUE(FriendsManager::allChallenges.empty());
    EXPECT_FALSE(FriendsManager::isChallengeGoingOn);
    ASSERT_NE(PopupController::instance->popupFriends, nullptr);
    // Exactly one load: a second start of the friends' list would show here as 2.
    EXPECT_EQ(PopupController::instance->popupFriends->loadsStarted, 1);
    EXPECT_TRUE(HasBreadcrumb("gameScene_START_Start"));
}

// ---- Debug view ------------------------------------------------------------------------------

TEST_F(gameSceneTest, TheDebugViewStartsHiddenAndFollowsItsToggle) {
    gameScene& scene = Load(T::ONLINE_BOT);
    EXPECT_FALSE(scene.debugViewRoot->activeSelf());
    EXPECT_FALSE(scene.debugViewToggle->gameObject().activeSelf());
    EXPECT_FALSE(scene.debugViewToggle->isOn());
    // The toggle is hidden at the start, so it is shown first and then switched, the way a player
    // would meet it.
    scene.debugViewToggle->gameObject().SetActive(true);
    scene.debugViewToggle->SetIsOn(true);
    EXPECT_TRUE(scene.debugViewRoot->activeSelf());
    scene.debugViewToggle->SetIsOn(false);
    EXPECT_FALSE(scene.debugViewRoot->activeSelf());
    auto* popup = PopupController::instance->popupDebug;
    scene.CallbackOpenDebugView();
    EXPECT_TRUE(popup->IsViewVisible());
    // The same callback opens and closes: a second call hides the popup that the first one showed.
    scene.CallbackOpenDebugView();
    EXPECT_FALSE(popup->IsViewVisible());
}

// ---- Reward effects --------------------------------------------------------------------------

TEST_F(gameSceneTest, TheRewardEffectsAreLaidOutAndGoWithTheScene) {
    Load(T::ONLINE_BOT);
    auto* factory = ItemEffectFactory::GetInstance();
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(CoinVFXController::GetInstance(), nullptr);
    auto& from = engine::GameObject::Create("RewardSource");
    auto& to = engine::GameObject::Create("RewardCounter");
    // Captured by reference in the arrival callback, so it has to live until the flight is over;
    // the three seconds below leave time for that.
    int arrived = 0;
    factory->GenerateItemFlyAnimation(ItemEffectFactory::GetNoOfCoinsForFlyAnimation(50), "coins", &from, &to, 50,
                                      [&arrived](FlyObject&) { ++arrived; }, {1, 1, 1});
    CoinVFXController::GetInstance()->ShowCoinVfx(engine::Vector3{0, 0, 0}, engine::Vector3{0, 100, 0});
    engine().StepSeconds(3);
    // The callback runs once for each object that lands, not once for the whole reward: an amount
    // of 50 makes five of them fly.
    EXPECT_EQ(arrived, 5);
    Unload();
    // Both instances must be cleared when the scene goes, or the next scene would be handed
    // destroyed objects.
    EXPECT_EQ(ItemEffectFactory::GetInstance(), nullptr);
    EXPECT_EQ(CoinVFXController::GetInstance(), nullptr);
}

}  // namespace
