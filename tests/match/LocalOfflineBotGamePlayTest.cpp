// The offline bot against the real solver on crafted layouts: where the shot line meets the bar,
// the hit point behind the coin, the bar scan around blockers, the choice among candidates, the
// force by fire method, the fallback when nothing can be played, and the scripted turn that ends
// in a remote fire within its time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/GameObject.h"
#include "match/AIScriptor.h"
#include "match/LocalOfflineBotGamePlay.h"
#include "tests/match/MatchScene.h"

namespace {

using Bot = LocalOfflineBotGamePlay;
using engine::Vector2;
using engine::Vector3;
using matchtest::kUnit;

// What the game scene does each frame for its match.
class MatchStepper : public engine::Component {
  public:
    void Update() override {
        if (Gameplay* match = Gameplay::GetInstance()) match->UpdateGamePlay();
    }
};

struct Placed {
    int id;
    float x;
    float y;
};

class BotTest : public matchtest::MatchScene {
  protected:
    BotTest() {
        auto& scene = engine::GameObject::Create("Scene");
        scene.AddComponent<MatchStepper>();
        runner = &scene.AddComponent<AIScriptor>();
        engine().Step();
        bot = std::make_unique<Bot>(board, nullptr);
        engine().Step();
        top = board->GetStricker(CarromPlugin::PLAYER_TOP);
    }
    ~BotTest() override { bot.reset(); }

    // Only these coins on the board, at these board-local spots.
    void Layout(const std::vector<Placed>& coins) {
        CarromPlugin::PluginCarrom_clearAllCoins();
        for (const Placed& c : coins) {
            CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(c.id, static_cast<std::int32_t>(c.x * kUnit),
                                                              static_cast<std::int32_t>(c.y * kUnit));
        }
        ASSERT_EQ(board->CoinsOnBoard().size(), coins.size());
    }

    // The top seat takes the turn; the solver places its striker, which starts the bot's turn.
    void BotTurn() {
        board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->SetMyTurn(false);
        GiveTurn(CarromPlugin::PLAYER_TOP);
    }

    Vector3 StrikeAt() const { return top->gameObject().transform().localPosition(); }
    Vector3 Hole(int index) const { return board->holes.at(index); }
    Coin& CoinView(const std::string& name) const { return *board->GetCoin(name); }

    // A spot on the line from the pocket to the bar point (bar x, striker's y), a share t of the way.
    Vector2 OnLine(int hole, float barX, float t) const {
        const Vector2 from = Hole(hole).xy();
        const Vector2 to(barX, StrikeAt().y);
        return from + (to - from) * t;
    }

    std::vector<CarromPlugin::SolverCall> Calls(std::string_view entryPoint, std::size_t from = 0) const {
        std::vector<CarromPlugin::SolverCall> out;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].entryPoint == entryPoint) out.push_back(calls[i]);
        }
        return out;
    }

    AIScriptor* runner = nullptr;
    std::unique_ptr<Bot> bot;
    Stricker* top = nullptr;
};

TEST_F(BotTest, TheTopStrikerSitsOnItsBarWhenTheBotsTurnStarts) {
    ASSERT_NE(top, nullptr);
    Layout({{2, 0, 60}});
    BotTurn();
    const float lx = CarromPlugin::PluginCarrom_getStrickerBarMarginLeftX() / 4096.0f;
    EXPECT_LT(lx, 0.0f);
    EXPECT_GT(StrikeAt().y, 0.0f);
    EXPECT_EQ(bot->botState, Bot::AISTATE::DECIDE_TO_SHOOT);
    EXPECT_TRUE(engine().log().Contains("NUMBER OF CLEAR SHOTS : 0"));
    EXPECT_TRUE(engine().log().Contains("Bot state changed to DECIDE_TO_SHOOT"));
}

// ---- Where the shot line meets the bar ------------------------------------------------------------

TEST_F(BotTest, ALineThatMeetsTheBarInsideItsEndsHasNoErrorAndOneOutsideIsHeldToTheNearerEnd) {
    Layout({{2, -200, -200}});
    BotTurn();
    const Vector3 strike = StrikeAt();
    const float lx = CarromPlugin::PluginCarrom_getStrickerBarMarginLeftX() / 4096.0f;
    const float rx = CarromPlugin::PluginCarrom_getStrickerBarMarginRightX() / 4096.0f;
    struct Case {
        float barX;  // where the line through pocket 0 meets the striker's line
        float expectedError;
        float expectedX;
    };
    const float width = rx - lx;
    for (const Case c : {Case{0, 0, 0}, Case{rx - 1, 0, rx - 1}, Case{lx + 1, 0, lx + 1},
                         Case{rx + width / 4, 0.25f, rx}, Case{lx - width / 2, 0.5f, lx}}) {
        SCOPED_TRACE(c.barX);
        const Vector3 target = Hole(0);
        const Vector3 toCoin = Vector3(OnLine(0, c.barX, 0.5f)) - target;
        float error = -1;
        Vector2 pb, inRange, left, right, bar;
        ASSERT_TRUE(bot->getStrickerPBValue(strike, target, toCoin, error, pb, inRange, left, right, bar, 5.0f));
        EXPECT_NEAR(pb.x, c.barX, 0.01f);
        EXPECT_NEAR(pb.y, strike.y, 0.01f);
        EXPECT_NEAR(error, c.expectedError, 0.001f);
        EXPECT_NEAR(inRange.x, c.expectedX, 0.01f);
        EXPECT_EQ(left, Vector2(lx, strike.y));
        EXPECT_EQ(right, Vector2(rx, strike.y));
        EXPECT_EQ(bar, Vector2(rx - lx, 0));
    }
}

TEST_F(BotTest, ALineParallelToTheBarIsNoShot) {
    Layout({{2, -200, -200}});
    BotTurn();
    float error = -1;
    Vector2 pb, inRange, left, right, bar;
    EXPECT_FALSE(
        bot->getStrickerPBValue(StrikeAt(), Hole(2), Vector3(1, 0, 0), error, pb, inRange, left, right, bar, 5.0f));
}

// ---- The hit point -------------------------------------------------------------------------------------

TEST_F(BotTest, TheHitPointIs32BehindACoinNearTheStrikersLineAnd18BehindOthers) {
    Layout({{2, -200, -200}});
    BotTurn();
    const Vector3 strike = StrikeAt();
    struct Case {
        float dy;  // coin y - striker y
        int hole;  // a pocket on the coin's side of the striker's line
        float offset;
    };
    for (const Case c : {Case{-18.5f, 0, 32}, Case{-19, 0, 18}, Case{-150, 1, 18}, Case{10, 2, 32}, Case{0, 3, 32}}) {
        SCOPED_TRACE(c.dy);
        Layout({{2, 40, strike.y + c.dy}});
        Coin& coin = CoinView("c2");
        const Vector3 at = coin.gameObject().transform().localPosition();
        Vector2 hit;
        Vector3 toCoin;
        std::int32_t value = -5;
        ASSERT_TRUE(bot->getHitPointFor(coin, Hole(c.hole), strike, hit, toCoin, value, 999));
        EXPECT_EQ(value, 2);
        EXPECT_NEAR((hit - at.xy()).magnitude(), c.offset, 0.001f);
        // Behind the coin as seen from the pocket.
        const Vector2 away = (at - Hole(c.hole)).xy().normalized();
        EXPECT_NEAR(Vector2::Dot((hit - at.xy()).normalized(), away), 1.0f, 0.0001f);
    }
}

TEST_F(BotTest, AHitPointIsRefusedAcrossTheStrikersLineOrOnAnOccupiedTarget) {
    Layout({{2, 40, 0}, {4, -60, 40}});
    BotTurn();
    const Vector3 strike = StrikeAt();
    Coin& coin = CoinView("c2");
    const Vector3 other = CoinView("c4").gameObject().transform().localPosition();
    Vector2 hit;
    Vector3 toCoin;
    std::int32_t value = 0;
    // A top pocket lies beyond the striker's line from a coin below it.
    EXPECT_FALSE(bot->getHitPointFor(coin, Hole(2), strike, hit, toCoin, value, 999));
    // A target that another coin occupies, unless that coin is the one to ignore.
    EXPECT_FALSE(bot->getHitPointFor(coin, other, strike, hit, toCoin, value, 999));
    EXPECT_TRUE(bot->getHitPointFor(coin, other, strike, hit, toCoin, value, 4));
}

// ---- The connect test and the choice ----------------------------------------------------------------

TEST_F(BotTest, AFreeStraightLinePutsTheStrikerWhereTheLineMeetsTheBar) {
    Layout({{2, 0, 0}});
    BotTurn();
    const Vector2 spot = OnLine(0, 30, 0.5f);
    Layout({{2, spot.x, spot.y}});
    Vector2 strikerPos, hit;
    float error = -1;
    ASSERT_TRUE(bot->doWeHaveConnectShot(&CoinView("c2"), 0, strikerPos, hit, error, 5.0f));
    EXPECT_NEAR(error, 0, 0.0001f);
    EXPECT_NEAR(strikerPos.x, 30, 0.05f);
    EXPECT_NEAR(strikerPos.y, StrikeAt().y, 0.001f);
}

TEST_F(BotTest, ABlockedSpotMovesTheStrikerToTheNearestFreeScanPoint) {
    Layout({{2, 0, 0}});
    BotTurn();
    const float lx = CarromPlugin::PluginCarrom_getStrickerBarMarginLeftX() / 4096.0f;
    const float rx = CarromPlugin::PluginCarrom_getStrickerBarMarginRightX() / 4096.0f;
    const Vector2 spot = OnLine(0, 0, 0.5f);
    // A white coin on the shot path just below the bar point.
    const Vector2 blocker = OnLine(0, 0, 0.9f);
    Layout({{2, spot.x, spot.y}, {3, blocker.x, blocker.y}});
    Vector2 strikerPos, hit;
    float error = -1;
    ASSERT_TRUE(bot->doWeHaveConnectShot(&CoinView("c2"), 0, strikerPos, hit, error, 5.0f));
    // Upwards first, in steps of a twentieth of the bar.
    const float step = (rx - lx) * 0.05f;
    const float steps = strikerPos.x / step;
    EXPECT_GT(strikerPos.x, 0.0f);
    EXPECT_NEAR(steps, std::round(steps), 0.01f);
    EXPECT_NEAR(error, std::round(steps) * 0.05f, 0.001f);
    EXPECT_TRUE(engine().log().Contains("WE HAVE CLEAR SHOT"));
}

TEST_F(BotTest, ACoinWithEveryLineBlockedIsPlayedThroughItsBlocker) {
    Layout({{2, 0, 0}});
    BotTurn();
    const Vector2 coinAt = OnLine(0, 0, 0.5f);
    // The blocker just clear of the coin on its side toward the bar: every ray to the coin's hit
    // point meets the blocker first.
    const Vector2 away = (coinAt - Hole(0).xy()).normalized();
    const Vector2 blockerAt = coinAt + away * 28.5f;
    Layout({{2, coinAt.x, coinAt.y}, {4, blockerAt.x, blockerAt.y}});
    Vector2 strikerPos, hit;
    float error = -1;
    const std::size_t from = calls.size();
    ASSERT_TRUE(bot->doWeHaveConnectShot(&CoinView("c2"), 0, strikerPos, hit, error, 5.0f));
    // The direct scans sweep a radius of 22, the blocker's 19.
    const auto rays = Calls("PluginCarrom_checkRayCollision", from);
    ASSERT_GE(rays.size(), 2u);
    EXPECT_EQ(rays.front().args[0], 22 * kUnit);
    EXPECT_EQ(rays.back().args[0], 19 * kUnit);
    // The striker plays the blocker along the line from the coin through it, 18 behind it.
    const Vector2 blocker = CoinView("c4").gameObject().transform().localPosition().xy();
    EXPECT_NEAR((hit - blocker).magnitude(), 18, 0.01f);
    EXPECT_NEAR(Vector2::Dot((hit - blocker).normalized(), away), 1.0f, 1e-4f);
    EXPECT_NEAR(strikerPos.x, 0, 0.1f);
    EXPECT_NEAR(error, 0, 0.001f);
}

TEST_F(BotTest, OnEqualErrorsTheFirstPocketFoundIsPlayed) {
    // A coin on the middle line: pockets 0 and 1 both give error 0.
    Layout({{2, 0, 60}});
    BotTurn();
    const auto& found = bot->LastCandidates();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].holeID, 0);
    EXPECT_EQ(found[1].holeID, 1);
    EXPECT_NEAR(found[0].errorFactor, 0, 0.0001f);
    EXPECT_NEAR(found[1].errorFactor, 0, 0.0001f);
    EXPECT_NEAR(bot->decidedStrickerPosToShoot.x, found[0].strickerPos.x, 0.0001f);
    EXPECT_TRUE(engine().log().Contains("BEST CLEAR SHOT - coin : c2, strickerPos : "));
    EXPECT_TRUE(engine().log().Contains(", holeID : 0, hitPoint : "));
}

TEST_F(BotTest, OnEqualErrorsTheCoinAnnouncedFirstIsPlayedWhateverItsName) {
    Layout({{2, 0, 0}});
    BotTurn();
    // A straight line for each coin, so both have a shot with error 0; by name "c10" sorts first.
    const Vector2 left = OnLine(1, -40, 0.35f);
    const Vector2 right = OnLine(0, 40, 0.35f);
    Layout({{2, left.x, left.y}, {10, right.x, right.y}});
    BotTurn();
    const auto straight = [&](const std::string& id) {
        for (const auto& shot : bot->LastCandidates()) {
            if (shot.coin->id == id && std::abs(shot.errorFactor) < 0.0001f) return true;
        }
        return false;
    };
    ASSERT_TRUE(straight("c2"));
    ASSERT_TRUE(straight("c10"));
    EXPECT_EQ(bot->LastCandidates().front().coin->id, "c2");
    EXPECT_TRUE(engine().log().Contains("BEST CLEAR SHOT - coin : c2, strickerPos : "));
    EXPECT_NEAR(bot->decidedStrickerPosToShoot.x, -40, 0.05f);
}

TEST_F(BotTest, TheSmallestErrorWinsOverAnEarlierCandidate) {
    Layout({{2, 0, 0}});
    BotTurn();
    // c10 is announced first but only reaches the bar beyond its end; c2 lies on a line.
    const Vector2 straight = OnLine(1, -40, 0.5f);
    const Vector2 off = OnLine(0, 400, 0.4f);
    Layout({{10, off.x, off.y}, {2, straight.x, straight.y}});
    BotTurn();
    const auto& found = bot->LastCandidates();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().coin->id, "c10");
    EXPECT_GT(found.front().errorFactor, 0.1f);
    EXPECT_NEAR(bot->decidedStrickerPosToShoot.x, -40, 0.05f);
}

TEST_F(BotTest, TheQueenIsOneOfTheBotsCoins) {
    Layout({{0, 0, 60}, {1, 100, -60}});
    BotTurn();
    const auto& found = bot->LastCandidates();
    ASSERT_FALSE(found.empty());
    for (const auto& shot : found) EXPECT_EQ(shot.coin->id, "c0");
    EXPECT_TRUE(engine().log().Contains("Check coin c0"));
    EXPECT_FALSE(engine().log().Contains("Check coin c1"));
}

TEST_F(BotTest, TheForceHasTheLengthOfTheTopSeatsFireMethod) {
    struct Case {
        std::int32_t method;
        float length;
    };
    for (const Case c : {Case{1, 900}, Case{0, 440000}}) {
        SCOPED_TRACE(c.method);
        CarromPlugin::PluginCarrom_setFireMethod(CarromPlugin::PLAYER_TOP, c.method, 0, 0);
        Layout({{2, 0, 60}});
        BotTurn();
        EXPECT_NEAR(bot->decidedForceToShoot.magnitude(), c.length, c.length * 1e-5f);
        const Vector2 dir = (bot->LastCandidates()[0].hitPoint - bot->decidedStrickerPosToShoot).normalized();
        EXPECT_NEAR(Vector2::Dot(dir, bot->decidedForceToShoot.normalized()), 1.0f, 1e-5f);
        // Play the turn out; the remote fire carries the force in whole units shifted into fixed point.
        const std::size_t from = calls.size();
        engine().StepSeconds(4);
        const auto fires = Calls("PluginCarrom_remoteFirex", from);
        ASSERT_EQ(fires.size(), 1u);
        const auto& a = fires[0].args;
        EXPECT_EQ(a[0], CarromPlugin::PLAYER_TOP);
        EXPECT_EQ(a[3], static_cast<std::int64_t>(std::trunc(bot->decidedForceToShoot.x)) * 4096);
        EXPECT_EQ(a[4], static_cast<std::int64_t>(std::trunc(bot->decidedForceToShoot.y)) * 4096);
        EXPECT_NEAR(std::hypot(static_cast<double>(a[3]), static_cast<double>(a[4])) / 4096.0, c.length, 2.0);
        // Let the shot end and give the turn back to the bottom seat for the next case.
        engine().StepUntil([] { return CarromPlugin::PluginCarrom_getBoardState() == 3; }, 2000);
    }
}

// ---- A whole bot turn ------------------------------------------------------------------------------

TEST_F(BotTest, TheBotFiresWithinItsScriptedTimeAndTheTurnPasses) {
    Layout({{2, 0, 60}, {1, 120, -100}});
    BotTurn();
    const double begun = engine::Time::timeAsDouble();
    const std::size_t from = calls.size();
    double firedAt = -1;
    for (int frame = 0; frame < 600 && firedAt < 0; ++frame) {
        engine().Step();
        if (!Calls("PluginCarrom_remoteFirex", from).empty()) firedAt = engine::Time::timeAsDouble();
    }
    ASSERT_GT(firedAt, 0);
    // 1.0 s, the drag (just over 0.5 s), 1.0 s, the one-frame steps and the frame each wait
    // needs to pass its length.
    const double frame = 1.0 / 60.0;
    EXPECT_GE(firedAt - begun, 2.5);
    EXPECT_LE(firedAt - begun, 2.5 + 8 * frame);
    // The striker went to the chosen spot by the drag before the fire.
    const auto fire = Calls("PluginCarrom_remoteFirex", from)[0];
    EXPECT_EQ(fire.args[1], static_cast<std::int64_t>(std::trunc(bot->decidedStrickerPosToShoot.x)) * 4096);
    EXPECT_EQ(bot->botState, Bot::AISTATE::HOLD_BACK);
    EXPECT_TRUE(engine().log().Contains("Bot state changed to SHOOT"));
    EXPECT_TRUE(engine().log().Contains("Bot state changed to HOLD_BACK"));
    EXPECT_TRUE(engine().log().Contains("--------- END OF SCRIPTOR ---------"));

    // The shot runs to rest and the classic rules hand the turn on (or keep it after a pocket).
    ASSERT_TRUE(engine().StepUntil([&] { return bot->turnCounter == 1; }, 2000));
}

TEST_F(BotTest, ABoardWithoutAShotStillEndsTheBotsTurn) {
    Layout({{2, 0, 0}});
    BotTurn();
    struct Case {
        const char* name;
        std::vector<Placed> coins;
        const char* aimedAt;
    };
    const float row = Hole(2).y;
    // Own coin on the pockets' row (every line to a top pocket runs along the bar, the bottom ones
    // lie beyond the striker's line); then only the opponent's coin.
    for (const Case& c :
         {Case{"parallel", {{2, 0, row}, {1, 150, -150}}, "c2"}, Case{"none of its own", {{1, 30, -30}}, "c1"}}) {
        SCOPED_TRACE(c.name);
        Layout(c.coins);
        const int before = bot->turnCounter;
        BotTurn();
        EXPECT_TRUE(bot->LastCandidates().empty());
        EXPECT_EQ(bot->botState, Bot::AISTATE::DECIDE_TO_SHOOT);
        // Straight at the coin from where the striker stands.
        const Vector3 strike = StrikeAt();
        const Vector2 toward =
            (CoinView(c.aimedAt).gameObject().transform().localPosition() - strike).xy().normalized();
        EXPECT_NEAR(Vector2::Dot(bot->decidedForceToShoot.normalized(), toward), 1.0f, 1e-5f);
        EXPECT_EQ(bot->decidedStrickerPosToShoot, strike.xy());
        ASSERT_TRUE(engine().StepUntil([&] { return bot->turnCounter == before + 1; }, 2000));
    }
}

TEST_F(BotTest, WithoutItsStrikerTheBotStartsNothing) {
    Layout({{2, 0, 60}});
    BotTurn();
    runner->ForceEndExecution();
    runner->aiActions.clear();
    bot->botState = Bot::AISTATE::HOLD_BACK;
    engine::GameObject::DestroyImmediate(&top->gameObject());
    bot->OnStateChangeToPlaceStricker(board->GetCarromPlayer(CarromPlugin::PLAYER_TOP));
    EXPECT_TRUE(runner->aiActions.empty());
    EXPECT_EQ(bot->botState, Bot::AISTATE::HOLD_BACK);
    EXPECT_TRUE(engine().log().Contains(engine::LogLevel::Warning, "The bot's striker is missing"));
}

TEST_F(BotTest, WithoutARunnerTheBotFiresOnTheNextFrame) {
    engine::GameObject::DestroyImmediate(&runner->gameObject());
    ASSERT_EQ(AIScriptor::instance, nullptr);
    Layout({{2, 0, 60}});
    BotTurn();
    EXPECT_EQ(bot->botState, Bot::AISTATE::SHOOT);
    const std::size_t from = calls.size();
    auto* stepper = &engine::GameObject::Create("Stepper").AddComponent<MatchStepper>();
    (void)stepper;
    engine().Step();
    EXPECT_EQ(Calls("PluginCarrom_remoteFirex", from).size(), 1u);
    EXPECT_TRUE(engine().log().Contains("No script runner in the scene"));
}

TEST_F(BotTest, TheHumansFingerMovesNothingDuringTheBotsTurn) {
    Layout({{2, 0, 60}});
    EXPECT_TRUE(bot->IsStrikerMovementEnabled({0, -300, 0}));
    BotTurn();
    EXPECT_FALSE(bot->IsStrikerMovementEnabled({0, -300, 0}));
}

TEST_F(BotTest, AMatchThatGoesDropsItsQueuedScript) {
    Layout({{2, 0, 60}});
    BotTurn();
    ASSERT_FALSE(runner->aiActions.empty());
    bot.reset();
    EXPECT_TRUE(runner->aiActions.empty());
    EXPECT_FALSE(runner->executeScript);
    engine().Step(5);
}

TEST(BotTexts, ACandidateAndAStateReadAsTheLogWritesThem) {
    Bot::ClearShotData shot;
    shot.strickerPos = {12.5f, 178};
    shot.hitPoint = {-3.25f, 40};
    shot.holeID = 2;
    shot.errorFactor = 0.25f;
    EXPECT_EQ(shot.ToString(),
              "coin : , strickerPos : (12.50, 178.00), holeID : 2, hitPoint : (-3.25, 40.00), errorFactor : 0.25");
    EXPECT_EQ(Bot::StateName(Bot::AISTATE::DECIDE_TO_SHOOT), "DECIDE_TO_SHOOT");
    EXPECT_EQ(Bot::StateName(Bot::AISTATE::HOLD_BACK), "HOLD_BACK");
}

}  // namespace
