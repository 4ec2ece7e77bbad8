// Rush against the real solver with a seeded random source: the board starts with the level's
// coins, the level clock adds coins at the level's pace (also while coins move) and never beyond
// eight, a cleared board moves to the next level with its texts and statistics, the bottom seat
// keeps the turn after every shot, and clearing the last level ends the game with the banner.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/Random.h"
#include "engine/Time.h"
#include "frame/Globals.h"
#include "lobby/PopupController.h"
#include "lobby/RibbonText.h"
#include "lobby/Tooltip.h"
#include "match/GameSessionController.h"
#include "match/LocalOfflineDevilGamePlay.h"
#include "match/gameScene.h"
#include "online/PopupResult.h"
#include "tests/match/MatchScene.h"
#include "tools/playdriver/PlayDriver.h"

namespace {

using matchtest::kUnit;
using Type = Gameplay::GAMEPLAY_TYPE;

// Runs the Rush match by hand: no component in the scene updates it, so time passes for the match
// only through Frame and the helpers built on it. A test calls StartRush first, since rush is null
// until then and the helpers that use it need a live match.
class RushTest : public matchtest::MatchScene {
  protected:
    // Builds the views the tests read texts from: ribbon, tooltip and result popup. The match
    // itself is left to StartRush, so that a test can pick its seed and its exit callback.
    RushTest() {
        Stats();
        auto& ribbonObject = engine::GameObject::CreateUI("Ribbon");
        ribbon = &ribbonObject.AddComponent<RibbonText>();
        ribbon->coinImageBG = &engine::GameObject::CreateUI("CoinBG", &ribbonObject);
        auto& tipObject = engine::GameObject::CreateUI("Tooltip", &hud->vsType1x1_Player1->gameObject());
        tooltip = &tipObject.AddComponent<Tooltip>();
        tooltip->leftRoot = &engine::GameObject::CreateUI("Left", &tipObject);
        hud->vsType1x1_Player1->tooltip = tooltip;
        popups = &engine::GameObject::CreateUI("Popups").AddComponent<PopupController>();
        popups->popupResult = &PopupResult::Build(&popups->gameObject());
        engine().Step();
    }
    // The match goes first, while the board and the scene of the base fixture still exist.
    ~RushTest() override { rush.reset(); }

    // Starts a new run and may be called again within a test. The previous match is destroyed, so
    // a reference returned by an earlier call is dead afterwards. The level's coins are already on
    // the board when this returns, without a frame having run.
    LocalOfflineDevilGamePlay& StartRush(std::uint64_t seed = 7,
                                         Gameplay::CallbackDelegateToScene_OnExitToLobby onExit = nullptr) {
        // Seeding has to come before the match is made, because its constructor already drops the
        // first coins.
        engine::Random::InitState(seed);
        gameScene::SetGamePlayType(Type::Rush, "default");
        // Assigning the new match directly would construct it while the old one is still alive;
        // the reset makes sure that two matches never share the board.
        rush.reset();
        rush = std::make_unique<LocalOfflineDevilGamePlay>(board, std::move(onExit));
        return *rush;
    }

    // One frame as the game scene runs it: the board steps the solver, then the match.
    void Frame(double seconds = 1.0 / 60) {
        engine().StepWith(seconds);
        rush->UpdateGamePlay();
    }
    void RunFor(double seconds) {
        // Rounds to the nearest frame instead of cutting off, so a length such as 14.9 s gives 894
        // frames even if the product lands a hair below that.
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) Frame();
    }
    // Asks the solver rather than counting views, so it holds also while a pocketed coin's view is
    // still shown.
    static int Coins() { return CarromPlugin::PluginCarrom_getCoinCountOnBoard(); }

    // Ends the level as a shot that pocketed everything would.
    void ClearBoardAndEndShot() {
        CarromPlugin::PluginCarrom_clearAllCoins();
        // The solver ends the turn inside this call: the match has moved to its next level by the
        // time it returns, and no frame is needed.
        CarromPlugin::PluginCarrom_tryFinishTurn(false);
    }

    // Puts the striker just behind the coin on the line from the pocket nearest to it and fires it
    // at that pocket; runs frames until the shot has ended (bounded).
    void PotCoinNearestItsPocket(std::int32_t coinId, float speed = 700) {
        const auto info = rush->getBoardCoinInfox();
        engine::Vector2 coin{};
        bool found = false;
        // The list has one leading entry and then triples of id, x and y in fixed point. Testing i
        // + 2 against the size keeps the last read in range, and an empty list skips the loop
        // without an unsigned wrap.
        for (std::size_t i = 1; i + 2 < info.size(); i += 3) {
            if (info[i] == coinId) {
                coin = {static_cast<float>(info[i + 1]) / kUnit, static_cast<float>(info[i + 2]) / kUnit};
                found = true;
            }
        }
        ASSERT_TRUE(found) << "coin " << coinId;
        engine::Vector2 pocket{};
        float best = 1e9f;
        for (const auto& [index, hole] : board->holes) {
            const float d = std::hypot(hole.x - coin.x, hole.y - coin.y);
            if (d < best) best = d, pocket = hole.xy();
        }
        // Dividing by the distance gives a unit vector from the coin to the pocket. With the coin
        // at (100, 0) and the pocket at (200, 0) it is (1, 0), so the striker starts 40 behind, at
        // (60, 0).
        const float dx = (pocket.x - coin.x) / best, dy = (pocket.y - coin.y) / best;
        const float behind = 40;
        // Set again for each shot, so that the force does not depend on a fire method left behind
        // by an earlier step.
        CarromPlugin::PluginCarrom_setFireMethod(CarromPlugin::PLAYER_SELF, 1,
                                                 CarromPlugin::PluginCarrom_getStrickerMinStrikePowerx(0),
                                                 CarromPlugin::PluginCarrom_getStrickerMaxStrikePowerx(0));
        // Both counters are needed to see the end of the shot. A cleared level sets turnNumber
        // back to 0, so a first shot that clears the board leaves it at 0 as before and shows only
        // in the level.
        const std::int32_t shotsBefore = rush->turnNumber;
        const std::int32_t levelBefore = rush->currentLevel;
        // Positions are scaled before the cut and keep their fraction; the force is cut to whole
        // units first and then scaled. A share of 0.7071 at speed 700 is 494.97 and goes out as
        // 494 units.
        CarromPlugin::PluginCarrom_remoteFirex(
            CarromPlugin::PLAYER_SELF, static_cast<std::int32_t>((coin.x - dx * behind) * kUnit),
            static_cast<std::int32_t>((coin.y - dy * behind) * kUnit), static_cast<std::int32_t>(dx * speed) * kUnit,
            static_cast<std::int32_t>(dy * speed) * kUnit);
        // At most 1200 frames, which is 20 s of match time.
        for (int k = 0; k < 60 * 20 && rush->turnNumber == shotsBefore && rush->currentLevel == levelBefore; ++k) {
            Frame();
        }
        ASSERT_TRUE(rush->turnNumber != shotsBefore || rush->currentLevel != levelBefore) << "the shot never ended";
    }

    // Returns copies in the order of Rows(), which lets the tests take back() as the latest row of
    // a counter.
    std::vector<TW::StatsRow> RowsOf(const std::string& counter) {
        std::vector<TW::StatsRow> found;
        for (const auto& row : Rows())
            if (row.counter == counter) found.push_back(row);
        return found;
    }

    // The plain pointers refer to components that live in the scene; the fixture owns just the
    // match.
    RibbonText* ribbon = nullptr;
    Tooltip* tooltip = nullptr;
    PopupController* popups = nullptr;
    std::unique_ptr<LocalOfflineDevilGamePlay> rush;
};

// Looks at the state straight after construction; no frame runs in this test.
TEST_F(RushTest, TheRunStartsOnAnEmptyBoardWithLevelOnesCoins) {
    auto& m = StartRush();
    EXPECT_EQ(Coins(), 3);
    for (const char* name : {"c3", "c5", "c7"}) {
        Coin* coin = board->GetCoin(name);
        ASSERT_NE(coin, nullptr) << name;
        const auto at = coin->gameObject().transform().localPosition();
        EXPECT_LE(std::fabs(at.x), 230.0f) << name;
        EXPECT_LE(std::fabs(at.y), 230.0f) << name;
    }
    EXPECT_EQ(board->GetCoin("c1"), nullptr) << "the formation is gone";
    // Entry 0 is an empty place, so that a level's number is also its index: 200 entries hold
    // levels 1 to 199.
    EXPECT_EQ(m.allLevels.size(), 200u);
    EXPECT_EQ(m.allLevels[0], nullptr);
    EXPECT_EQ(m.allLevels[199]->level, 199);
    // The level clock counts in milliseconds: 15 s until level one's next coin.
    EXPECT_FLOAT_EQ(m.maxTurnTime, 15000.0f);

    EXPECT_EQ(ribbon->message, "Clear the Board");
    EXPECT_EQ(ribbon->secondaryMessage, "Start Potting");
    EXPECT_FALSE(ribbon->coinImageBG->activeSelf());
    EXPECT_EQ(tooltip->message, "Pot all Pucks to Level Up.");
    EXPECT_EQ(tooltip->leftRoot->transform().localPosition(), (engine::Vector3{135, 0, 0}));

    CarromPlayer* bottom = board->GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = board->GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    EXPECT_EQ(bottom->playerNameNormal->text, "Puck Left :");
    EXPECT_EQ(bottom->playerNameNormal->gameObject().transform().localPosition(), (engine::Vector3{260, -90, 0}));
    EXPECT_EQ(bottom->scoreText->gameObject().transform().localPosition(), (engine::Vector3{80, 35, 0}));
    // In Rush the score shows the coins still on the board, under the "Puck Left :" label, and not
    // points won.
    EXPECT_EQ(bottom->GetScore(), 3);
    EXPECT_TRUE(bottom->myTurn);
    EXPECT_EQ(top->playerNameNormal->text, "");
    EXPECT_EQ(top->avatarID, 99);
    EXPECT_FALSE(top->myCoinType->gameObject().activeSelf());
    EXPECT_FALSE(bottom->myCoinType->gameObject().activeSelf());

    // rfind limited to position 0 tests for a prefix: the id must begin with "rush_".
    EXPECT_EQ(m.roomId.rfind("rush_", 0), 0u);
    EXPECT_EQ(LocalOfflineDevilGamePlay::staticRoomId, m.roomId);
    const std::string mode = Globals::GetModeName();
    const auto starts = RowsOf("game_start");
    ASSERT_EQ(starts.size(), 1u);
    // The row's own country is put into the expected row, so that field compares equal whatever it
    // holds and the others are really tested.
    EXPECT_EQ(starts[0], (TW::StatsRow{"game_start", 1, "null", mode, "null", "null", m.roomId, false,
                                       starts[0].country}));
    const auto levels = RowsOf("game_level_start");
    ASSERT_EQ(levels.size(), 1u);
    // The count of a level row carries the level's number; the start of level two is sent with 2.
    EXPECT_EQ(levels[0].count, 1);
}

// Comparing the whole list covers the ids, the positions and their order at once.
TEST_F(RushTest, TheSameSeedDropsTheSameCoins) {
    StartRush(11);
    const auto first = rush->getBoardCoinInfox();
    StartRush(11);
    EXPECT_EQ(rush->getBoardCoinInfox(), first);
}

TEST_F(RushTest, ASeededRunClearsLevelOneAndShowsTheLevelTexts) {
    auto& m = StartRush();
    for (int shot = 0; shot < 12 && m.currentLevel == 1; ++shot) {
        const auto info = m.getBoardCoinInfox();
        // Four entries are the leading one and a single coin, the least that makes info[1] a coin
        // id.
        ASSERT_GE(info.size(), 4u);
        PotCoinNearestItsPocket(info[1]);
        // A failed ASSERT inside the helper leaves just the helper, so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
        EXPECT_TRUE(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->myTurn) << "the turn is always kept";
    }
    ASSERT_EQ(m.currentLevel, 2);
    EXPECT_EQ(ribbon->message, "You Won !");
    EXPECT_EQ(ribbon->secondaryMessage, "Now Level 2...!");
    EXPECT_EQ(tooltip->message, "Pot all Pucks to Level Up.");
    // Shots are counted per level, which is why the count is back at 0 although shots were played.
    EXPECT_EQ(m.turnNumber, 0);
    EXPECT_TRUE(m.currentTurnPocketedCoinsP1.empty());
    EXPECT_EQ(Coins(), 3);
    // Level two starts with a first wait of 18 s, as in the table of the pace test below.
    EXPECT_FLOAT_EQ(m.maxTurnTime, 18000.0f);
    EXPECT_EQ(LocalOfflineDevilGamePlay::finalLevel, 2);

    const auto ends = RowsOf("game_level_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].count, 1);
    // At least 3 and not exactly 3, because the level clock may have added coins while the shots
    // ran.
    EXPECT_GE(std::stoi(ends[0].kingdom), 3) << "every coin pocketed in the level";
    const auto shots = RowsOf("game_shot");
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots.back().kingdom, "1");
    EXPECT_EQ(shots.back().classs, "0") << "coins left";
    EXPECT_EQ(RowsOf("game_level_start").back().count, 2);

    // The next level's coins take the same ids again, each with a fresh view in sight.
    for (const char* name : {"c3", "c5", "c7"}) {
        Coin* coin = board->GetCoin(name);
        ASSERT_NE(coin, nullptr) << name;
        EXPECT_TRUE(coin->gameObject().activeInHierarchy()) << name;
        EXPECT_EQ(Lines(std::string("Coin ") + name + " already exist in map !!!"), 0u) << name;
    }
}

TEST_F(RushTest, ADrivenRunClearsLevelOneThroughBoardTouches) {
    board->gameObject().transform().SetLocalPosition({540, 960, 0});
    auto& m = StartRush();
    auto& driver = engine::GameObject::Create("Driver").AddComponent<playdriver::PlayDriver>();
    driver.Attach(*board, {CarromPlugin::PLAYER_SELF});
    // Marks where the driven part begins, so that the check at the end looks at the solver calls
    // made from here on.
    const std::size_t from = calls.size();
    std::vector<std::string> ribbons;
    for (int frame = 0; frame < 60 * 120 && m.currentLevel == 1; ++frame) {
        Frame();
        // Notes a ribbon when its text changes, not once for each frame it stays up.
        if (ribbon->IsShowing() && (ribbons.empty() || ribbons.back() != ribbon->message)) {
            ribbons.push_back(ribbon->message);
        }
        ASSERT_TRUE(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->myTurn) << "the turn is always kept";
    }
    ASSERT_EQ(m.currentLevel, 2) << driver.shotsPlayed() << " shots, " << Coins() << " coins left";
    EXPECT_EQ(ribbon->secondaryMessage, "Now Level 2...!");
    EXPECT_EQ(ribbons.back(), "You Won !");
    EXPECT_EQ(Coins(), 3);
    // A remote fire would bypass the touches, as PotCoinNearestItsPocket does, and the run would
    // then prove nothing about them.
    for (std::size_t i = from; i < calls.size(); ++i) {
        EXPECT_NE(calls[i].entryPoint, "PluginCarrom_remoteFirex") << "only touches played";
    }
    EXPECT_GE(driver.shotsPlayed(), 1);
}

TEST_F(RushTest, TheLevelClockAddsCoinsAtTheLevelsPace) {
    struct Case {
        std::int32_t level;
        int startCoins;
        double firstSeconds, thenSeconds;
    };
    // The first wait of a level may differ from the ones after it: level 2 adds a coin after 18 s
    // and then another 15 s later, at 33 s.
    for (const Case c : {Case{1, 3, 15, 15}, Case{2, 3, 18, 15}, Case{4, 3, 15, 12}, Case{10, 5, 13, 10}}) {
        SCOPED_TRACE(c.level);
        auto& m = StartRush();
        // Goes in through the end of the level before, so the match sets up coins and clock by its
        // normal level change.
        if (c.level > 1) {
            m.currentLevel = c.level - 1;
            ClearBoardAndEndShot();
        }
        ASSERT_EQ(m.currentLevel, c.level);
        ASSERT_EQ(Coins(), c.startCoins);
        // Each addition is checked from 0.1 s before to 0.1 s after it is due. For level 1 the
        // checks fall at 14.9 and 15.1 s, then at 29.9 and 30.1 s, which also shows that the clock
        // starts anew after an addition.
        RunFor(c.firstSeconds - 0.1);
        EXPECT_EQ(Coins(), c.startCoins);
        RunFor(0.2);
        EXPECT_EQ(Coins(), c.startCoins + 1);
        EXPECT_EQ(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->GetScore(), c.startCoins + 1);
        RunFor(c.thenSeconds - 0.2);
        EXPECT_EQ(Coins(), c.startCoins + 1);
        RunFor(0.2);
        EXPECT_EQ(Coins(), c.startCoins + 2);
    }
}

TEST_F(RushTest, TheClockRunsWhileCoinsMove) {
    auto& m = StartRush();
    const int framesBefore = engine::Time::frameCount();
    PotCoinNearestItsPocket(3, 300);
    if (HasFatalFailure()) return;
    // Every frame of the shot counted, none of which was spent placing the striker; the shot's end
    // does not reset the clock.
    const int frames = engine::Time::frameCount() - framesBefore;
    ASSERT_GT(frames, 30);
    // A frame is 16.7 ms, so the tolerance of 20 allows for little more than one frame. The sum
    // holds as long as the shot is shorter than level one's 15 s, since the clock starts again
    // there.
    EXPECT_NEAR(m.elapsedTurnTimer, frames * 1000.0f / 60, 20.0f);
}

TEST_F(RushTest, EightCoinsAddNothingAndTheClockStartsAgain) {
    auto& m = StartRush();
    LevelDefinitionDevil* level = m.CurrentLevelDefinition();
    ASSERT_NE(level, nullptr);
    while (Coins() < 8) level->AddCoinsIfNeeded();
    // The board is full already, so this further call must change nothing.
    level->AddCoinsIfNeeded();
    EXPECT_EQ(Coins(), 8);
    // Passes the 15 s mark once. The clock expires without adding a coin and starts again, which
    // leaves about 0.2 s on it, well under the second allowed below.
    RunFor(15.2);
    EXPECT_EQ(Coins(), 8);
    EXPECT_FALSE(m.timerExpired);
    EXPECT_LT(m.elapsedTurnTimer, 1000.0f);
    EXPECT_FLOAT_EQ(m.maxTurnTime, 15000.0f);
    EXPECT_EQ(LevelDefinitionDevil::maxPuckCountReachedOnBoard, 8);
}

TEST_F(RushTest, TheLastCoinPocketedWithTheStrikerStillClearsTheLevel) {
    auto& m = StartRush();
    // Takes the coins away without ending a turn, so the empty board is not taken for a cleared
    // level before the one coin is placed.
    CarromPlugin::PluginCarrom_clearAllCoins();
    // One coin at the mouth of the bottom-right pocket, the striker fired through it.
    engine::Vector2 pocket{};
    for (const auto& [index, hole] : board->holes) {
        if (hole.x > 0 && hole.y < 0) pocket = hole.xy();
    }
    const float d = 1 / std::sqrt(2.0f);
    // Puts the coin 30 from the pocket on the diagonal toward the middle, about 21.2 along each
    // axis: left of the pocket and above it.
    const engine::Vector2 coin{pocket.x - 30 * d, pocket.y + 30 * d};
    CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(3, static_cast<std::int32_t>(coin.x * kUnit),
                                                      static_cast<std::int32_t>(coin.y * kUnit));
    ASSERT_EQ(Coins(), 1);
    // Much faster than the default 700, so that the striker follows the coin into the pocket in
    // the same shot.
    PotCoinNearestItsPocket(3, 2000);
    if (HasFatalFailure()) return;
    EXPECT_EQ(m.currentLevel, 2);
    const auto shots = RowsOf("game_shot");
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots.back().family, "2") << "coin and striker in the one shot";
    EXPECT_EQ(ribbon->message, "You Won !");
    EXPECT_TRUE(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->myTurn);
}

TEST_F(RushTest, TheEarlierCoinInTheSamePocketLeavesTheView) {
    auto& m = StartRush();
    Coin* first = board->GetCoin("c3");
    Coin* second = board->GetCoin("c5");
    Coin* third = board->GetCoin("c7");
    // Reports the pocketings directly, without a shot. c3 and c5 share pocket 2, so c3 gives way
    // to c5. In pocket 1 the striker "P" follows c7 but does not hide it.
    m.CoinPocketedImmidiate("c3", 2, 0);
    m.CoinPocketedImmidiate("c5", 2, 0);
    m.CoinPocketedImmidiate("c7", 1, 0);
    m.CoinPocketedImmidiate("P", 1, 0);
    EXPECT_FALSE(first->gameObject().activeSelf());
    EXPECT_TRUE(second->gameObject().activeSelf());
    EXPECT_TRUE(third->gameObject().activeSelf());
    EXPECT_EQ(m.currentTurnPocketedCoinsP1.size(), 3u) << "the striker is no coin";
    // The striker counts here: three coins and the striker make 4.
    EXPECT_EQ(m.pocketedPuckCountInThisShot, 4);
}

TEST_F(RushTest, EveryShotKeepsTheTurnWithTheBottomSeat) {
    auto& m = StartRush();
    for (int shot = 0; shot < 3; ++shot) {
        const std::size_t from = calls.size();
        // Ends a turn in which nothing was pocketed, the case where a seat would normally lose its
        // turn.
        CarromPlugin::PluginCarrom_tryFinishTurn(false);
        bool asked = false;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].entryPoint == "PluginCarrom_tryTurnForPlayer") {
                asked = true;
                EXPECT_EQ(calls[i].args[0], CarromPlugin::PLAYER_SELF);
            }
        }
        // Without this the loop above would also pass if no seat had been asked at all.
        EXPECT_TRUE(asked);
        // The turn must still be with the bottom seat after a second of frames, not just at the
        // moment the shot ends.
        RunFor(1);
        EXPECT_TRUE(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->myTurn);
        EXPECT_FALSE(board->GetCarromPlayer(CarromPlugin::PLAYER_TOP)->myTurn);
    }
    EXPECT_EQ(m.turnNumber, 3);
    EXPECT_EQ(m.currentLevel, 1);
}

TEST_F(RushTest, ClearingTheLastLevelWinsWithTheBanner) {
    auto& m = StartRush();
    m.currentLevel = LocalOfflineDevilGamePlay::kLastLevel;
    ClearBoardAndEndShot();
    // The level number still moves one past the last level, but no coins are dropped for it and
    // the match ends instead.
    EXPECT_EQ(m.currentLevel, 151);
    EXPECT_TRUE(m.isGameEnded);
    EXPECT_TRUE(m.resultGenerated);
    EXPECT_EQ(m.winner, board->GetCarromPlayer(CarromPlugin::PLAYER_SELF));
    EXPECT_EQ(Coins(), 0) << "no level 151";
    EXPECT_EQ(popups->popupResult->rushModeLegendText->text, PopupResult::kLegendText);
    EXPECT_FALSE(m.shouldTimerBeRunning());
    // The result view is expected within 2.2 s of frames, not in the same call that ends the game.
    RunFor(2.2);
    EXPECT_TRUE(popups->popupResult->IsViewVisible());
}

TEST_F(RushTest, QuittingDuringRushSendsTheRunsEndRow) {
    auto& m = StartRush();
    auto& session = engine::GameObject::Create("Session").AddComponent<GameSessionController>();
    RunFor(3);
    CarromPlugin::PluginCarrom_tryFinishTurn(false);
    engine().RaiseQuit();
    const auto ends = RowsOf("game_end");
    ASSERT_EQ(ends.size(), 1u);
    // The "3" before "force" matches the three seconds run above. The row sent on leaving through
    // the dialog has the reason first and the seconds after it.
    EXPECT_EQ(ends[0], (TW::StatsRow{"game_end", 3, "1", "rush", "3", "force", m.roomId, false, ends[0].country}));

    // The same session object is asked again with another mode set, and the count must stay at the
    // one row already sent.
    gameScene::SetGamePlayType(Type::OFFLINE, "default");
    session.OnApplicationQuit();
    EXPECT_EQ(RowsOf("game_end").size(), 1u) << "only Rush sends it";
}

TEST_F(RushTest, LeavingThroughTheExitDialogSendsTheRunsEndRow) {
    int exits = 0;
    auto& m = StartRush(7, [&](const std::string&) { ++exits; });
    RunFor(2);
    CarromPlugin::PluginCarrom_tryFinishTurn(false);
    // No frame runs after this call, so both the exit callback and the end row have to come from
    // within it.
    m.OnLeaveGame();
    EXPECT_EQ(exits, 1);
    const auto ends = RowsOf("game_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], (TW::StatsRow{"game_end", 3, "1", "rush", "exit", "2", m.roomId, false, ends[0].country}));
}

}  // namespace
