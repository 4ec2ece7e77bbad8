// The play driver on the headless match scene with the real solver: its screen points come back
// through the board's touch path as the whole units it meant (through a camera, a scaled and turned
// board and every local play order); it pockets a coin of an easy layout for the bottom seat and
// plays a shot for the top seat, each within a bounded number of frames and through the board's
// touches only; and a driver that follows the live match plays whichever board that match has.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "tests/match/MatchScene.h"
#include "tools/playdriver/PlayDriver.h"

namespace {

using matchtest::kUnit;
using playdriver::PlayDriver;
using playdriver::Vec;
using Type = Gameplay::GAMEPLAY_TYPE;

class PlayDriverTest : public matchtest::MatchScene {
  protected:
    PlayDriverTest() { board->gameObject().transform().SetLocalPosition({540, 960, 0}); }

    PlayDriver& MakeDriver() { return engine::GameObject::Create("Driver").AddComponent<PlayDriver>(); }

    // The recorded calls of one entry point since index from.
    std::vector<std::vector<std::int64_t>> Calls(const std::string& name, std::size_t from = 0) const {
        std::vector<std::vector<std::int64_t>> found;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].entryPoint == "PluginCarrom_" + name) found.push_back(calls[i].args);
        }
        return found;
    }

    // An empty board with these coins (id, x, y in board units).
    void Layout(const std::vector<std::array<int, 3>>& coins) {
        CarromPlugin::PluginCarrom_clearAllCoins();
        for (const auto& [id, x, y] : coins)
            CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(id, x * kUnit, y * kUnit);
    }

    // Steps frames until the turn has ended (the solver reports it), at most maxFrames.
    bool PlayUntilTurnEnds(int maxFrames) {
        const std::size_t before = match->turnEnds.size();
        return engine().StepUntil([&] { return match->turnEnds.size() > before; }, maxFrames);
    }
};

TEST_F(PlayDriverTest, ItsScreenPointsComeBackThroughTheBoardAsTheWholeUnitsMeant) {
    auto& cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject.tag = engine::Camera::kMainCameraTag;
    cameraObject.AddComponent<engine::Camera>();
    cameraObject.transform().SetPosition({0, 0, -10});
    // A board of 540 units a little over five world units wide, turned as an online match turns it.
    auto& t = board->gameObject().transform();
    t.SetLocalPosition({0.3f, -0.2f, 0});
    t.SetLocalScale({0.01f, 0.01f, 0.01f});
    Start(Type::OFFLINE);
    for (float z : {0.0f, 180.0f, 90.0f}) {
        t.SetEulerAngles({0, 0, z});
        for (int order : {1, 2, 3, 4}) {
            board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->playerPlayOrder = order;
            for (const Vec p : {Vec{10, -20}, Vec{-160, -327}, Vec{0, 0}, Vec{-1, 1}, Vec{269, 178}, Vec{-3, -300}}) {
                SCOPED_TRACE("z " + std::to_string(z) + " order " + std::to_string(order) + " at " +
                             std::to_string(p.x) + ", " + std::to_string(p.y));
                const auto local = board->GetMousePos(PlayDriver::ScreenPointOfBoardPoint(*board, p));
                ASSERT_TRUE(local);
                const engine::Vector2 q = board->GetTransformedLocalPos(local->xy());
                // What the board sends is the board point in the local seat's frame: the solver turns it back.
                const engine::Vector2 expected =
                    board->GetTransformedLocalPos({static_cast<float>(p.x), static_cast<float>(p.y)});
                EXPECT_EQ(Board::TouchUnits(q.x), static_cast<std::int32_t>(expected.x));
                EXPECT_EQ(Board::TouchUnits(q.y), static_cast<std::int32_t>(expected.y));
            }
        }
    }
}

TEST_F(PlayDriverTest, TheBarFrameOfAStrikerIsFoundFromWhereItStands) {
    struct Case {
        Vec at;
        int quarters;
    };
    for (const Case c : {Case{{12, -178}, 0}, Case{{-40, 178}, 2}, Case{{178, 100}, 1}, Case{{-178, -160}, 3},
                         Case{{0, 0}, -1}, Case{{200, -178}, -1}}) {
        EXPECT_EQ(PlayDriver::QuartersOfBarPoint(c.at), c.quarters) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(PlayDriverTest, ItPocketsAnOwnCoinOfAnEasyLayoutThroughTheBoardsTouches) {
    Start(Type::OFFLINE, 2, 0);
    // A white coin (the bottom seat's colour) near the top right pocket, a black one out of the way.
    Layout({{1, 180, 180}, {2, -150, 60}});
    GiveTurn(CarromPlugin::PLAYER_SELF);
    PlayDriver& driver = MakeDriver();
    driver.Attach(*board, {CarromPlugin::PLAYER_SELF});
    const std::size_t from = calls.size();

    ASSERT_TRUE(PlayUntilTurnEnds(900));
    EXPECT_EQ(driver.shotsPlayed(), 1);
    EXPECT_EQ(driver.fallbackShots(), 0);
    EXPECT_EQ(driver.missedGestures(), 0);
    ASSERT_TRUE(driver.lastShot());
    EXPECT_EQ(driver.lastShot()->coin, 1);
    EXPECT_EQ(driver.lastShot()->tier, 0);
    ASSERT_EQ(match->turnEnds.size(), 1u);
    EXPECT_EQ(match->turnEnds[0], (std::vector<std::string>{"c1"}));
    // Only touches moved the striker: a slide on the strip, then a pull from the striker.
    EXPECT_TRUE(Calls("remoteFirex", from).empty());
    EXPECT_TRUE(Calls("testPlayerFirex", from).empty());
    const auto begins = Calls("touchBegan", from);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0][1], -327);
    EXPECT_EQ(begins[1][1], -178);
    EXPECT_EQ(Calls("touchEnd", from).size(), 2u);
}

TEST_F(PlayDriverTest, WithARestTheFingerStaysStillThatLongBeforeThePullAndBeforeTheFire) {
    // Game seconds of rest; the gaps are measured between the frames that delivered the touches.
    for (const double rest : {0.0, 0.5, 1.25}) {
        SCOPED_TRACE(rest);
        Start(Type::OFFLINE, 2, 0);
        Layout({{1, 180, 180}, {2, -150, 60}});
        GiveTurn(CarromPlugin::PLAYER_SELF);
        PlayDriver& driver = MakeDriver();
        driver.Attach(*board, {CarromPlugin::PLAYER_SELF});
        driver.SetRest(rest);
        std::vector<std::pair<std::string, double>> touches;
        std::size_t seen = calls.size();
        const std::size_t before = match->turnEnds.size();
        ASSERT_TRUE(engine().StepUntil(
            [&] {
                for (; seen < calls.size(); ++seen) {
                    const std::string name(calls[seen].entryPoint);
                    if (name.rfind("PluginCarrom_touch", 0) == 0)
                        touches.emplace_back(name.substr(18), engine::Time::timeAsDouble());
                }
                return match->turnEnds.size() > before;
            },
            900));
        EXPECT_EQ(driver.shotsPlayed(), 1);
        EXPECT_EQ(driver.missedGestures(), 0);
        ASSERT_TRUE(driver.lastShot());
        EXPECT_EQ(driver.lastShot()->coin, 1);
        // Strip: began, moves, end; pull: began, moves, end (the fire).
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < touches.size(); ++i)
            if (touches[i].first == "End") ends.push_back(i);
        ASSERT_EQ(ends.size(), 2u);
        ASSERT_LT(ends[0] + 1, touches.size());
        ASSERT_EQ(touches[ends[0] + 1].first, "Began");
        ASSERT_GT(ends[1], ends[0] + 1);
        const double beforePull = touches[ends[0] + 1].second - touches[ends[0]].second;
        const double beforeFire = touches[ends[1]].second - touches[ends[1] - 1].second;
        // Never shorter than asked, and no more than a few frames longer.
        EXPECT_GE(beforePull, rest);
        EXPECT_LT(beforePull, rest + 0.2);
        EXPECT_GE(beforeFire, rest);
        EXPECT_LT(beforeFire, rest + 0.2);
        engine::GameObject::Destroy(&driver.gameObject());
        engine().Step();
    }
}

TEST_F(PlayDriverTest, ItPlaysTheTopSeatFromTheTopBar) {
    Start(Type::OFFLINE);
    GiveTurn(CarromPlugin::PLAYER_TOP);
    PlayDriver& driver = MakeDriver();
    driver.Attach(*board, {CarromPlugin::PLAYER_TOP});
    const std::size_t from = calls.size();

    ASSERT_TRUE(PlayUntilTurnEnds(1500));
    EXPECT_EQ(driver.shotsPlayed(), 1);
    EXPECT_EQ(driver.lastSeat(), CarromPlugin::PLAYER_TOP);
    // Its touches began on the top strip or at the top striker (the local seat is the bottom one).
    const auto begins = Calls("touchBegan", from);
    ASSERT_FALSE(begins.empty());
    for (const auto& b : begins) EXPECT_TRUE(b[1] == 327 || b[1] == 178) << b[0] << ", " << b[1];
    // The striker went across the board toward the formation: some coin was hit.
    EXPECT_FALSE(Calls("touchMove", from).empty());
}

TEST_F(PlayDriverTest, WithTheLocalSeatAtPlayOrderThreeItsTouchesStillStartOnTheLocalStrip) {
    // Four seats, the local seat third in order: its bar lies at the top of the solver's board and
    // the board's touches turn half round on their way there.
    Start(Type::OFFLINE, 4);
    board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->playerPlayOrder = 3;
    CarromPlugin::PluginCarrom_setPlayerPlayOrder(3);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    const auto at = CarromPlugin::CopyStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF);
    ASSERT_EQ(PlayDriver::QuartersOfBarPoint({at[0] / double(kUnit), at[1] / double(kUnit)}), 2);
    PlayDriver& driver = MakeDriver();
    driver.Attach(*board, {CarromPlugin::PLAYER_SELF});
    const std::size_t from = calls.size();

    ASSERT_TRUE(PlayUntilTurnEnds(1500));
    EXPECT_EQ(driver.shotsPlayed(), 1);
    EXPECT_EQ(driver.missedGestures(), 0);
    const auto begins = Calls("touchBegan", from);
    ASSERT_FALSE(begins.empty());
    for (const auto& b : begins) EXPECT_TRUE(b[1] == -327 || b[1] == -178) << b[0] << ", " << b[1];
}

TEST_F(PlayDriverTest, WithNoClearLineItStillHitsACoinSoTheTurnEnds) {
    // The closed formation: every coin is walled in by its neighbours.
    Start(Type::OFFLINE);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    std::map<std::string, engine::Vector3> before;
    for (Coin* coin : board->CoinsOnBoard()) before[coin->id] = coin->gameObject().transform().localPosition();
    PlayDriver& driver = MakeDriver();
    driver.Attach(*board, {CarromPlugin::PLAYER_SELF});

    ASSERT_TRUE(PlayUntilTurnEnds(1500));
    EXPECT_EQ(driver.shotsPlayed(), 1);
    EXPECT_EQ(driver.fallbackShots(), 1);
    ASSERT_TRUE(driver.lastShot());
    EXPECT_EQ(driver.lastShot()->tier, 3);
    const std::string target = "c" + std::to_string(driver.lastShot()->coin);
    ASSERT_TRUE(before.count(target));
    Coin* hit = board->GetCoin(target);
    const bool moved = !hit || hit->gameObject().transform().localPosition().x != before[target].x ||
                       hit->gameObject().transform().localPosition().y != before[target].y;
    EXPECT_TRUE(moved) << target;
}

// The bottom seat plays white (odd coins), the top seat black; the queen is c0.
TEST_F(PlayDriverTest, ItRanksTheCoinsByWhatPocketingThemMeansUnderTheClassicRules) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> coins;
        int bottomQueenStatus;  // the bottom seat's redCoveredStatus: 1 to cover, 2 won
        std::map<int, int> tiers;
    };
    const int F = playdriver::kForbidden;
    const std::vector<Case> cases{
        {"last coins with the queen standing", {{0, 0, 0}, {15, 60, 0}, {10, -60, 0}}, 0, {{0, 1}, {15, F}, {10, F}}},
        {"several of each with the queen",
         {{0, 0, 0}, {1, 60, 0}, {3, 90, 0}, {10, -60, 0}, {12, -90, 0}},
         0,
         {{0, 1}, {1, 0}, {3, 0}, {10, 2}, {12, 2}}},
        {"the queen won: the own last coin wins",
         {{15, 60, 0}, {10, -60, 0}, {12, -90, 0}},
         2,
         {{15, 0}, {10, 2}, {12, 2}}},
        {"the queen to cover: the own last coin covers and wins", {{15, 60, 0}, {10, -60, 0}}, 1, {{15, 0}, {10, F}}},
        {"the queen won: the opponent's last coin hands them the match",
         {{1, 60, 0}, {3, 90, 0}, {10, -60, 0}},
         2,
         {{1, 0}, {3, 0}, {10, F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Type::OFFLINE, 2, 0);
        Layout(c.coins);
        board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->redCoveredStatus = c.bottomQueenStatus;
        std::map<int, int> tiers;
        for (const playdriver::Target& t : PlayDriver::Targets(*board, CarromPlugin::PLAYER_SELF, 0))
            tiers[t.id] = t.tier;
        EXPECT_EQ(tiers, c.tiers);
    }
}

// Boards where the easiest shot would foul: the driver takes another coin, or touches one it may pocket.
TEST_F(PlayDriverTest, ItNeverShootsAtACoinWhosePocketingFouls) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> coins;
        int coin;  // the coin it plays at
        int tier;
    };
    const std::vector<Case> cases{
        // The opponent's last coin sits at the lip of a pocket; two own coins and the queen are open.
        {"the opponent's last coin at a pocket", {{10, 215, 215}, {0, 0, 40}, {15, -200, 100}, {13, -100, 100}}, 15, 0},
        // The own last coin at the lip, the queen standing: the queen first.
        {"the own last coin at a pocket", {{15, 215, 215}, {0, 0, 40}, {10, -200, 100}, {12, -100, 100}}, 0, 1},
        // Nothing it may pocket has a way in: the queen lies on the bottom cushion, both last coins at the lips.
        {"only fouls could go in", {{0, 0, -251}, {15, 215, 215}, {10, -215, 215}}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(Type::OFFLINE, 2, 0);
        Layout(c.coins);
        GiveTurn(CarromPlugin::PLAYER_SELF);
        // A striker of the usual size, which cannot reach a coin on the cushion from the far side.
        CarromPlugin::PluginCarrom_setStrickerRadiusx(CarromPlugin::PLAYER_SELF, 19 * kUnit);
        PlayDriver& driver = MakeDriver();
        driver.Attach(*board, {CarromPlugin::PLAYER_SELF});
        ASSERT_TRUE(PlayUntilTurnEnds(1500));
        ASSERT_TRUE(driver.lastShot());
        EXPECT_EQ(driver.lastShot()->coin, c.coin);
        EXPECT_EQ(driver.lastShot()->tier, c.tier);
        driver.Detach();
    }
}

// Own coins behind the bar by the bottom pockets have no straight way in: they go in off the far cushion,
// before the open queen.
TEST_F(PlayDriverTest, ACoinBehindTheBarIsPlayedOffTheFarCushion) {
    Start(Type::OFFLINE, 2, 0);
    Layout({{1, -232, -195}, {3, 232, -195}, {0, 0, 100}, {2, 100, 100}, {4, 150, 150}});
    GiveTurn(CarromPlugin::PLAYER_SELF);
    CarromPlugin::PluginCarrom_setStrickerRadiusx(CarromPlugin::PLAYER_SELF, 19 * kUnit);
    PlayDriver& driver = MakeDriver();
    driver.Attach(*board, {CarromPlugin::PLAYER_SELF});
    ASSERT_TRUE(PlayUntilTurnEnds(1500));
    ASSERT_TRUE(driver.lastShot());
    EXPECT_TRUE(driver.lastShot()->coin == 1 || driver.lastShot()->coin == 3) << driver.lastShot()->coin;
    EXPECT_EQ(driver.lastShot()->tier, 0);
    EXPECT_EQ(driver.lastShot()->cushion, 2);
}

// Runs are replayable: the plan reads nothing but the board.
TEST_F(PlayDriverTest, TheSameBoardGivesTheSameShot) {
    std::vector<playdriver::Shot> shots;
    for (int run = 0; run < 2; ++run) {
        Start(Type::OFFLINE, 2, 0);
        Layout({{1, -120, 60}, {3, 90, -40}, {0, 10, 20}, {2, 150, 150}, {4, -60, -90}});
        GiveTurn(CarromPlugin::PLAYER_SELF);
        PlayDriver& driver = MakeDriver();
        driver.Attach(*board, {CarromPlugin::PLAYER_SELF});
        ASSERT_TRUE(PlayUntilTurnEnds(1500));
        ASSERT_TRUE(driver.lastShot());
        shots.push_back(*driver.lastShot());
        driver.Detach();
    }
    EXPECT_EQ(shots[0].coin, shots[1].coin);
    EXPECT_EQ(shots[0].pocket, shots[1].pocket);
    EXPECT_EQ(shots[0].cushion, shots[1].cushion);
    EXPECT_EQ(shots[0].barX, shots[1].barX);
    EXPECT_EQ(shots[0].direction.x, shots[1].direction.x);
    EXPECT_EQ(shots[0].direction.y, shots[1].direction.y);
    EXPECT_EQ(shots[0].powerScale, shots[1].powerScale);
}

TEST_F(PlayDriverTest, ItLeavesSeatsItDoesNotPlayAlone) {
    Start(Type::OFFLINE);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    PlayDriver& driver = MakeDriver();
    driver.Attach(*board, {CarromPlugin::PLAYER_TOP});
    const std::size_t from = calls.size();
    engine().Step(60);
    EXPECT_EQ(driver.shotsPlayed(), 0);
    EXPECT_TRUE(Calls("touchBegan", from).empty());
    EXPECT_FALSE(engine::Input::HasPendingInput());
}

TEST_F(PlayDriverTest, FollowingTheLiveMatchItPlaysTheBoardOfWhicheverMatchIsCurrent) {
    Start(Type::OFFLINE);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    PlayDriver& driver = MakeDriver();
    driver.SetSeats({CarromPlugin::PLAYER_SELF, CarromPlugin::PLAYER_TOP});
    ASSERT_TRUE(PlayUntilTurnEnds(1500));
    EXPECT_EQ(driver.shotsPlayed(), 1);

    // Without a match there is nothing to play, and nothing breaks.
    match.reset();
    engine().Step(5);
    EXPECT_EQ(driver.shotsPlayed(), 1);
}

// The match here has no rules: the test hands the turn over (a miss or a foul passes it) and takes
// pocketed coins off, as the classic rules would, so the driver meets the layouts of a whole rack.
TEST_F(PlayDriverTest, OverAWholeRackEveryTurnEndsAndTheBoardIsCleared) {
    Start(Type::OFFLINE);
    PlayDriver& driver = MakeDriver();
    driver.Attach(*board, {CarromPlugin::PLAYER_SELF, CarromPlugin::PLAYER_TOP});
    std::int32_t seat = CarromPlugin::PLAYER_SELF;
    int turns = 0;
    for (; turns < 60 && CarromPlugin::PluginCarrom_getCoinCountOnBoard() > 0; ++turns) {
        GiveTurn(seat);
        ASSERT_TRUE(PlayUntilTurnEnds(3000)) << "turn " << turns;
        bool keepsTurn = false;
        for (const std::string& name : match->turnEnds.back()) {
            if (name[0] != 'c') {
                keepsTurn = false;
                break;
            }
            keepsTurn = true;
            CarromPlugin::PluginCarrom_removeCoinFromBoard(std::stoi(name.substr(1)));
        }
        board->GetCarromPlayer(seat)->SetMyTurn(false);
        if (!keepsTurn) seat = seat == CarromPlugin::PLAYER_SELF ? CarromPlugin::PLAYER_TOP : CarromPlugin::PLAYER_SELF;
    }
    EXPECT_EQ(CarromPlugin::PluginCarrom_getCoinCountOnBoard(), 0) << "after " << turns << " turns";
    EXPECT_EQ(driver.shotsPlayed(), turns);
    EXPECT_EQ(driver.missedGestures(), 0);
}

}  // namespace
