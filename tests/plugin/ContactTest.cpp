// Contacts at their exact times: a cut sends the coin off along the line of centres at contact wherever the
// contact falls within an update, a head-on hit keeps the momentum and the configured restitution, the speed
// ceiling keeps the momentum of the pair, and over many breaks no coin moves without its move callback and no
// pair of bodies ever overlaps deeper than rounding.
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <random>

#include "tests/plugin/SolverHarness.h"

using namespace solvertest;

namespace {

constexpr int32_t U = kUnit;

int argInt(const std::string& line, int index) {
    std::string args = line.substr(line.find('(') + 1);
    for (int k = 0; k < index; ++k) args = args.substr(args.find(',') + 1);
    return std::stoi(args.substr(0, args.find_first_of(",)")));
}

// An empty two-seat board without friction, seat 0 holding the turn, with the given bounces.
void frictionlessBoard(int32_t strikerBounce, int32_t coinBounce) {
    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    for (int32_t s = 0; s < 2; ++s) {
        PluginCarrom_setStrickerStaticFrictionCoefficient(s, 0);
        PluginCarrom_setStrickerKineticFrictionCoefficient(s, 0);
        PluginCarrom_setStrickerFrictionThresholdx(s, 0);
        PluginCarrom_setStrickerBounceFactorx(s, strikerBounce);
    }
    PluginCarrom_setCoinStaticFrictionCoefficient(0);
    PluginCarrom_setCoinKineticFrictionCoefficient(0);
    PluginCarrom_setCoinFrictionThresholdx(0);
    PluginCarrom_setCoinBounceFactorx(coinBounce);
    PluginCarrom_setCoinMaxVelocityLimit(10000 * U);
    TakeTurn(0);
}

// Leaves the parameters of the board as the packaged configuration has them (the solver keeps parameters
// across boards).
void defaultBoard() {
    FreshBoard();
    ApplyDefaultPhysics();
    PluginCarrom_setCoinMaxVelocityLimit(2000 * U);
    TakeTurn(0);
}

struct Move {
    int32_t x, y, speed;
};
// The last move reported for a body in the recorded lines.
bool lastMove(const std::string& prefix, Move& m) {
    const auto& lines = Recorder::Get().lines;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->rfind(prefix, 0) != 0) continue;
        m = {argInt(*it, 1), argInt(*it, 2), argInt(*it, 3)};
        return true;
    }
    return false;
}

}  // namespace

TEST(SolverContacts, CutShotsLeaveAlongTheLineOfCentresWhereverTheContactFallsInAStep) {
    constexpr double kReach = 33.0;  // striker 19 + coin 14
    for (int offset = 5; offset <= 31; ++offset) {
        for (int speed : {300, 800, 1500}) {
            for (int k = 0; k < 10; ++k) {
                SCOPED_TRACE(testing::Message() << "offset " << offset << " speed " << speed << " start " << k);
                frictionlessBoard(3277, 3482);
                PluginCarrom_addCoinToBoardWithPosx(1, 0, 0);
                // Ten starts a tenth of an update's travel apart.
                const double travel = speed / 60.0;
                const double start = 40.0 + travel * k / 10.0;
                PluginCarrom_remoteFirex(0, offset * U, static_cast<int32_t>(-start * U), 0, speed * U);
                Recorder::Get().Clear();
                Move coin{};
                for (int u = 0; u < 200 && !(lastMove("OnCoin_Move(c1,", coin) && std::hypot(coin.x, coin.y) > 20.0 * U);
                     ++u) {
                    PluginCarrom_update();
                }
                ASSERT_GT(std::hypot(coin.x, coin.y), 20.0 * U);
                ASSERT_EQ(Recorder::Get().Count("OnWallCollision"), 0);
                // The coin runs straight from where it was hit, along the line from the striker's centre at
                // contact to its own: angle asin(b / reach) off the shot, away from the striker's side.
                const double expected = std::asin(offset / kReach) * 180.0 / M_PI;
                const double actual =
                    std::atan2(-static_cast<double>(coin.x), static_cast<double>(coin.y)) * 180.0 / M_PI;
                EXPECT_NEAR(actual, expected, 0.5);
            }
        }
    }
}

TEST(SolverContacts, AStrikerPassingARestingCoinHitsItExactlyWhenItComesWithinReach) {
    // Lateral offsets (1/4096 units) just inside and just outside the reach of 33 units, each from starts spread
    // over an update's travel, so the closest approach falls early, late and between updates.
    struct Case {
        int32_t offset, speed;
        bool hits;
    };
    for (const Case c : {Case{33 * U - 400, 300, true}, Case{33 * U - 400, 1500, true}, Case{33 * U - 40, 800, true},
                         Case{33 * U + 40, 800, false}, Case{33 * U + 400, 300, false}, Case{33 * U + 400, 1500, false},
                         Case{40 * U, 800, false}}) {
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(testing::Message() << "offset " << c.offset << " speed " << c.speed << " start " << k);
            frictionlessBoard(3277, 3482);
            PluginCarrom_addCoinToBoardWithPosx(1, 0, 0);
            const double start = 40.0 + c.speed / 60.0 * k / 10.0;
            PluginCarrom_remoteFirex(0, c.offset, static_cast<int32_t>(-start * U), 0, c.speed * U);
            Recorder::Get().Clear();
            Move striker{};
            // Until the striker is well past the coin (and not yet at the cushion).
            for (int u = 0; u < 400 && !(lastMove("OnStricker_Move(P,", striker) && striker.y > 60 * U); ++u) {
                PluginCarrom_update();
            }
            ASSERT_GT(striker.y, 60 * U);
            EXPECT_EQ(Recorder::Get().Count("OnCoin_Collide") > 0, c.hits);
            Move coin{};
            EXPECT_EQ(lastMove("OnCoin_Move(c1,", coin), c.hits);
        }
    }
}

// A striker fired where it overlaps a coin is pushed apart from it at once, even fired away from the coin: the pair
// does not run on overlapping.
TEST(SolverContacts, AStrikerFiredAwayFromACoinItOverlapsIsPushedApartAtOnce) {
    struct Case {
        int32_t x, y, fx, fy;  // striker position and shot, units
    };
    for (const Case c :
         {Case{0, -20, 0, -300}, Case{0, -30, 0, -800}, Case{12, -12, 600, -600}, Case{-25, 5, -1500, 300}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.fx << " " << c.fy);
        frictionlessBoard(3277, 3482);
        PluginCarrom_addCoinToBoardWithPosx(1, 0, 0);
        PluginCarrom_remoteFirex(0, c.x * U, c.y * U, c.fx * U, c.fy * U);
        Recorder::Get().Clear();
        PluginCarrom_update();
        Move coin{}, striker{};
        ASSERT_TRUE(lastMove("OnCoin_Move(c1,", coin));
        ASSERT_TRUE(lastMove("OnStricker_Move(P,", striker));
        EXPECT_GE(std::hypot(striker.x - coin.x, striker.y - coin.y), 33.0 * U - 8);
    }
}

TEST(SolverContacts, HeadOnHitKeepsMomentumAndTheConfiguredRestitution) {
    struct Case {
        int32_t strikerBounce, coinBounce, speed;
    };
    for (const Case c : {Case{3277, 3482, 300}, Case{3277, 3482, 1500}, Case{4096, 4096, 800}, Case{0, 2048, 1200}}) {
        SCOPED_TRACE(testing::Message() << c.strikerBounce << " " << c.coinBounce << " " << c.speed);
        frictionlessBoard(c.strikerBounce, c.coinBounce);
        PluginCarrom_addCoinToBoardWithPosx(1, 0, 0);
        PluginCarrom_remoteFirex(0, 0, -40 * U, 0, c.speed * U);
        Recorder::Get().Clear();
        // Until the update after the one with the hit.
        for (int u = 0; u < 20 && Recorder::Get().Count("OnCoin_Collide") == 0; ++u) PluginCarrom_update();
        PluginCarrom_update();
        ASSERT_EQ(Recorder::Get().Count("OnWallCollision"), 0);
        Move coin{}, striker{};
        ASSERT_TRUE(lastMove("OnCoin_Move(c1,", coin));
        ASSERT_TRUE(lastMove("OnStricker_Move(P,", striker));
        EXPECT_EQ(coin.x, 0);
        const double ms = 8.0, mc = 3.0, v = c.speed;
        const double vs = striker.speed / double(U), vc = coin.speed / double(U);
        // The striker (heavier) goes on forward, slower.
        EXPECT_NEAR(ms * vs + mc * vc, ms * v, ms * v * 1e-4);
        const double e = ((c.strikerBounce + c.coinBounce) / 2) / 4096.0;  // the mean, in the boundary's steps
        EXPECT_NEAR((vc - vs) / v, e, 1e-4);
    }
}

TEST(SolverContacts, SpeedCeilingAfterAContactKeepsThePairsMomentum) {
    frictionlessBoard(3277, 3482);
    PluginCarrom_setCoinMaxVelocityLimit(1800 * U);
    PluginCarrom_addCoinToBoardWithPosx(1, 0, 0);
    PluginCarrom_remoteFirex(0, 0, -40 * U, 0, 2000 * U);
    Recorder::Get().Clear();
    for (int u = 0; u < 20 && Recorder::Get().Count("OnCoin_Collide") == 0; ++u) PluginCarrom_update();
    PluginCarrom_update();
    Move coin{}, striker{};
    ASSERT_TRUE(lastMove("OnCoin_Move(c1,", coin));
    ASSERT_TRUE(lastMove("OnStricker_Move(P,", striker));
    // Unbounded, the coin would leave at 8 * 2000 * 1.825 / 11 = 2655; it leaves at its ceiling, and the
    // striker keeps what the coin could not take.
    EXPECT_LE(coin.speed, 1800 * U);
    EXPECT_GE(coin.speed, 1800 * U - 4);
    EXPECT_NEAR(8.0 * striker.speed / U + 3.0 * coin.speed / U, 8.0 * 2000, 8.0 * 2000 * 1e-4);
}

TEST(SolverContacts, OverBreaksEveryMoveIsReportedAndNoPairOverlaps) {
    std::mt19937 rng(20261226);
    std::uniform_real_distribution<double> angle(-12.0, 12.0);
    std::uniform_int_distribution<int> barX(-150, 150), speed(300, 1500);
    int moved = 0;
    for (int shot = 0; shot < 200; ++shot) {
        defaultBoard();
        const double a = angle(rng) * M_PI / 180.0;
        const int v = speed(rng);
        const int x = barX(rng);
        std::map<int32_t, CoinInfo> before;
        for (const CoinInfo& c : CoinInfos()) before[c.id] = c;
        PluginCarrom_remoteFirex(0, x * U, -178 * U, static_cast<int32_t>(-std::sin(a) * v * U),
                                 static_cast<int32_t>(std::cos(a) * v * U));
        bool finished = false;
        for (int u = 0; u < 2000 && !finished; ++u) {
            Recorder::Get().Clear();
            PluginCarrom_update();
            finished = Recorder::Get().Count("OnFinishTurn") > 0;
            // The last reported position of each coin this update.
            std::map<std::string, std::pair<int, int>> reported;
            for (const std::string& line : Recorder::Get().Only({"OnCoin_Move"})) {
                const std::string name = line.substr(12, line.find(',') - 12);
                reported[name] = {argInt(line, 1), argInt(line, 2)};
            }
            const auto coins = CoinInfos();
            for (const CoinInfo& c : coins) {
                const CoinInfo& was = before[c.id];
                if (was.x == c.x && was.y == c.y) continue;
                ++moved;
                const auto it = reported.find("c" + std::to_string(c.id));
                ASSERT_NE(it, reported.end()) << "shot " << shot << " update " << u << ": c" << c.id
                                              << " moved silently";
                EXPECT_EQ(it->second, std::make_pair(c.x, c.y)) << "shot " << shot << " update " << u;
            }
            before.clear();
            for (const CoinInfo& c : coins) before[c.id] = c;
            // Coins 28 apart, the striker 33 from a coin, less what the grid of the boundary rounds away.
            const auto s = StrikerPosAndForce(0);
            for (size_t i = 0; i < coins.size(); ++i) {
                for (size_t j = i + 1; j < coins.size(); ++j) {
                    const int64_t dx = coins[i].x - coins[j].x, dy = coins[i].y - coins[j].y;
                    const int64_t min = 28 * U - 3;
                    ASSERT_GE(dx * dx + dy * dy, min * min)
                        << "shot " << shot << " update " << u << ": c" << coins[i].id << " c" << coins[j].id;
                }
                if (s.size() >= 2) {
                    const int64_t dx = coins[i].x - s[0], dy = coins[i].y - s[1];
                    const int64_t min = 33 * U - 3;
                    if (std::abs(s[1]) < 265 * U) {
                        ASSERT_GE(dx * dx + dy * dy, min * min)
                            << "shot " << shot << " update " << u << ": striker and c" << coins[i].id;
                    }
                }
            }
        }
        ASSERT_TRUE(finished) << "shot " << shot;
    }
    EXPECT_GT(moved, 1000);  // the breaks did move coins
}

// A striker fired where the peer says it stood may overlap a coin lying against a cushion; pushing the pair
// apart must not carry the coin through the cushion (a coin that is not set moving never meets the cushion
// that would bring it back).
TEST(SolverContacts, APushOutOfAnOverlapNeverCarriesACoinOffTheBoard) {
    struct Case {
        const char* where;
        int32_t coinX, coinY, strikerX, strikerY;
    };
    const Case cases[] = {
        {"bottom cushion", 0, -250, 0, -238},
        {"left cushion", -250, 0, -238, 0},
        {"corner", -250, -250, -240, -240},
    };
    const int32_t limit = 265 - 14;  // centre of a coin touching a cushion
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        defaultBoard();
        PluginCarrom_clearAllCoins();
        PluginCarrom_addCoinToBoardWithPosx(0, c.coinX * U, c.coinY * U);
        PluginCarrom_remoteFirex(0, c.strikerX * U, c.strikerY * U, 0, 300 * U);
        for (int u = 0; u < 2000 && PluginCarrom_getBoardState() == 4; ++u) {
            PluginCarrom_update();
            for (const CoinInfo& coin : CoinInfos()) {
                ASSERT_LE(std::abs(coin.x), limit * U) << "update " << u;
                ASSERT_LE(std::abs(coin.y), limit * U) << "update " << u;
            }
        }
        EXPECT_EQ(PluginCarrom_getBoardState(), 5);
    }
}

// The same for a coin set moving along a cushion while an obstacle coin overlaps it from the board's side: the
// push out of the obstacle, across the coin's motion, must stop at the cushion.
TEST(SolverContacts, APushOutOfAnObstacleCoinNeverCarriesACoinOffTheBoard) {
    defaultBoard();
    PluginCarrom_clearAllCoins();
    PluginCarrom_addCoinToBoardWithPosx(0, 246 * U, 0);
    PluginCarrom_addObstacleCoinToBoardWithPosx(100, 4096, 236 * U, 5 * U, 9 * U);
    PluginCarrom_remoteFirex(0, 246 * U, -100 * U, 0, 300 * U);
    const int32_t limit = 265 - 14;
    bool coinMoved = false;
    for (int u = 0; u < 2000 && PluginCarrom_getBoardState() == 4; ++u) {
        PluginCarrom_update();
        for (const CoinInfo& coin : CoinInfos()) {
            coinMoved = coinMoved || coin.y != 0;
            ASSERT_LE(std::abs(coin.x), limit * U) << "update " << u;
            ASSERT_LE(std::abs(coin.y), limit * U) << "update " << u;
        }
    }
    EXPECT_TRUE(coinMoved);
    EXPECT_EQ(PluginCarrom_getBoardState(), 5);
}

// A striker fired with no speed where it overlaps resting coins or obstacle coins sets nothing moving: the end of
// the shot pushes the bodies apart (obstacle coins do not give way), reports every coin it moved, and moves nothing
// that does not overlap. The cases put the overlapping pair far apart in the order of ids and, by x, on either side
// of a coin they do not touch or beyond several.
TEST(SolverContacts, AShotEndsWithNoRestingBodiesOverlapping) {
    struct Coin {
        int32_t x, y;
    };
    struct Obstacle {
        int32_t x, y, r;
    };
    struct Case {
        const char* what;
        int32_t strikerX, strikerY;
        std::vector<Coin> coins;
        std::vector<Obstacle> obstacles;
        bool coinsMove;
    };
    const Case cases[] = {
        {"clear of every coin", 0, -150, {{0, -200}, {100, 0}}, {}, false},
        {"onto the nearer of two coins", 0, -180, {{0, -200}, {100, 0}}, {}, true},
        {"onto the last coin, another between them by x", 0, -180, {{-60, 0}, {10, 100}, {30, -180}}, {}, true},
        {"onto a coin that then meets the coin behind it", 0, -180, {{0, -200}, {0, -229}, {-100, 50}}, {}, true},
        {"onto the last of six coins, beyond four more by x",
         0,
         -180,
         {{-200, 100}, {-150, 0}, {-100, 100}, {-50, 0}, {60, 100}, {10, -185}},
         {},
         true},
        {"onto an obstacle coin", 0, -180, {{100, 0}}, {{-100, -100, 9}, {0, -160, 9}}, false},
        {"clear, beside obstacle coins that overlap each other",
         0,
         -150,
         {{0, -200}},
         {{100, 100, 9}, {110, 100, 9}},
         false},
    };
    const int32_t coinR = 14, strikerR = 19;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaultBoard();
        PluginCarrom_clearAllCoins();
        for (size_t k = 0; k < c.coins.size(); ++k) {
            PluginCarrom_addCoinToBoardWithPosx(static_cast<int32_t>(k), c.coins[k].x * U, c.coins[k].y * U);
        }
        for (size_t k = 0; k < c.obstacles.size(); ++k) {
            const Obstacle& o = c.obstacles[k];
            PluginCarrom_addObstacleCoinToBoardWithPosx(100 + static_cast<int32_t>(k), kUnit, o.x * U, o.y * U,
                                                        o.r * U);
        }
        const std::vector<CoinInfo> placed = CoinInfos();
        Recorder::Get().Clear();
        PluginCarrom_remoteFirex(0, c.strikerX * U, c.strikerY * U, 0, 0);
        ASSERT_GE(RunToRest(), 0);

        struct Disc {
            double x, y;
            int32_t r;
        };
        std::vector<Disc> discs;
        const std::vector<CoinInfo> rest = CoinInfos();
        ASSERT_EQ(rest.size(), placed.size());
        for (size_t k = 0; k < rest.size(); ++k) {
            discs.push_back({static_cast<double>(rest[k].x), static_cast<double>(rest[k].y), coinR});
            const bool moved = rest[k] != placed[k];
            const std::string name = "OnCoin_Move(c" + std::to_string(rest[k].id) + ",";
            bool reported = false;
            for (const std::string& line : Recorder::Get().lines) reported |= line.rfind(name, 0) == 0;
            EXPECT_EQ(moved, reported) << "coin " << rest[k].id;
        }
        const std::vector<int32_t> striker = StrikerPosAndForce(0);
        discs.push_back({static_cast<double>(striker[0]), static_cast<double>(striker[1]), strikerR});
        const size_t moving = discs.size();  // obstacle coins after these; they stay where they were put
        for (const Obstacle& o : c.obstacles) discs.push_back({o.x * 1.0 * U, o.y * 1.0 * U, o.r});
        for (size_t i = 0; i < moving; ++i) {
            for (size_t j = i + 1; j < discs.size(); ++j) {
                const double d = std::hypot(discs[i].x - discs[j].x, discs[i].y - discs[j].y);
                EXPECT_GE(d, (discs[i].r + discs[j].r) * U - 2.0) << i << " and " << j;
            }
        }
        EXPECT_EQ(Recorder::Get().Count("OnCoin_Move") > 0, c.coinsMove);
    }
}
