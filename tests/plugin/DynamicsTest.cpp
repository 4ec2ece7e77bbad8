// The moving board: shots run to rest with one turn end, pocketing takes the body away before it is reported,
// equal call sequences give equal boards, a replayed shot equals the touch shot it came from, bounces never
// add energy below a restitution of 1, nothing tunnels, and degenerate parameters still end the shot.
#include <cmath>
#include <functional>
#include <vector>

#include "tests/plugin/SolverHarness.h"

using namespace solvertest;

namespace {

constexpr int32_t U = kUnit;

int argInt(const std::string& line, int index) {
    std::string args = line.substr(line.find('(') + 1);
    for (int k = 0; k < index; ++k) args = args.substr(args.find(',') + 1);
    return std::stoi(args.substr(0, args.find_first_of(",)")));
}

// A full-power shot from the bottom bar at an angle (degrees from straight up, counter-clockwise).
void fireFromBar(double degrees, int32_t power = 1500, int32_t x = 0) {
    const double a = degrees * M_PI / 180.0;
    PluginCarrom_remoteFirex(0, x * U, -178 * U, static_cast<int32_t>(-std::sin(a) * power * U),
                             static_cast<int32_t>(std::cos(a) * power * U));
}

void breakBoard() {
    FreshBoard();
    ApplyDefaultPhysics();
    TakeTurn(0);
    Recorder::Get().Clear();
}

void zeroFriction(int32_t bounce) {
    PluginCarrom_setStrickerStaticFrictionCoefficient(0, 0);
    PluginCarrom_setStrickerKineticFrictionCoefficient(0, 0);
    PluginCarrom_setStrickerFrictionThresholdx(0, 0);
    PluginCarrom_setStrickerBounceFactorx(0, bounce);
}

}  // namespace

TEST(SolverDynamics, FullPowerBreakRunsToRestWithOneTurnEnd) {
    for (double angle : {0.0, -4.5, 7.0}) {
        SCOPED_TRACE(angle);
        breakBoard();
        fireFromBar(angle);
        const int updates = RunToRest();
        ASSERT_GT(updates, 30);
        const Recorder& r = Recorder::Get();
        EXPECT_EQ(r.Count("OnFinishTurn"), 1);
        EXPECT_EQ(r.lines.back(), "OnFinishTurn(0)");
        EXPECT_EQ(PluginCarrom_getBoardState(), 5);
        // The break spreads the coins: most of them moved.
        EXPECT_GE(r.Count("OnCoin_StartMoving"), 12);
        EXPECT_EQ(r.Count("OnCoin_StartMoving"), r.Count("OnCoin_CameToHalt") + r.Count("OnPocketed") -
                                                     (r.Count("OnPocketed") - r.Count("OnCoin_Destroy")));
        // Every pocketing of a coin is followed at once by its destroy; nothing rests overlapping.
        for (size_t k = 0; k < r.lines.size(); ++k) {
            if (r.lines[k].rfind("OnPocketed(c", 0) != 0) continue;
            ASSERT_LT(k + 1, r.lines.size());
            const std::string name = r.lines[k].substr(11, r.lines[k].find(',') - 11);
            EXPECT_EQ(r.lines[k + 1], "OnCoin_Destroy(" + name + ")");
        }
        const auto coins = CoinInfos();
        EXPECT_EQ(static_cast<int>(coins.size()), 19 - r.Count("OnCoin_Destroy"));
        for (size_t i = 0; i < coins.size(); ++i) {
            for (size_t j = i + 1; j < coins.size(); ++j) {
                EXPECT_GE(std::hypot(coins[i].x - coins[j].x, coins[i].y - coins[j].y), 28.0 * U - 64)
                    << coins[i].id << " " << coins[j].id;
            }
        }
        // Nothing more happens once the turn is over.
        Recorder::Get().Clear();
        for (int k = 0; k < 10; ++k) PluginCarrom_update();
        EXPECT_TRUE(Recorder::Get().lines.empty());
    }
}

TEST(SolverDynamics, CallbacksOfOneUpdateComeInTheirOrder) {
    struct Case {
        const char* board;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"the break", [] { breakBoard(); }},
        // More bodies than one machine word has bits: the moves are put in order another way.
        {"72 coins in a grid",
         [] {
             FreshBoard(2, 0);
             ApplyDefaultPhysics();
             TakeTurn(0);
             int32_t id = 1;
             for (int32_t y = -130; y <= 150; y += 40) {
                 for (int32_t x = -160; x <= 160; x += 40) PluginCarrom_addCoinToBoardWithPosx(id++, x * U, y * U);
             }
             ASSERT_EQ(PluginCarrom_getCoinCountOnBoard(), 72);
             Recorder::Get().Clear();
         }},
    };
    // Within each update: starts, walls, collisions, pockets (in order of occurrence), then moves, then halts.
    auto rank = [](const std::string& name) {
        if (name == "OnCoin_Move" || name == "OnStricker_Move") return 1;
        if (name == "OnCoin_CameToHalt" || name == "OnStricker_CameToHalt") return 2;
        if (name == "OnFinishTurn") return 3;
        return 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        c.build();
        fireFromBar(0);
        int coinMoves = 0;
        for (int u = 0; u < 2000 && PluginCarrom_getBoardState() == 4; ++u) {
            Recorder::Get().Clear();
            PluginCarrom_update();
            int last = 0;
            bool sawStriker = false;
            for (const std::string& name : Recorder::Get().Names()) {
                const int k = rank(name);
                EXPECT_GE(k, last) << name;
                last = std::max(last, k);
                if (name == "OnStricker_Move") sawStriker = true;
                if (name == "OnCoin_Move") {
                    EXPECT_FALSE(sawStriker) << "coins report before the striker";
                }
            }
            // Coin moves in ascending id, each coin once.
            int previous = -1;
            for (const std::string& l : Recorder::Get().Only({"OnCoin_Move"})) {
                const int id = std::stoi(l.substr(13));
                EXPECT_GT(id, previous);
                previous = id;
                ++coinMoves;
            }
            EXPECT_LE(Recorder::Get().Count("OnStricker_Move"), 1);
        }
        EXPECT_EQ(PluginCarrom_getBoardState(), 5);
        EXPECT_GT(coinMoves, 0);
    }
}

TEST(SolverDynamics, PocketedBodyHasLeftTheBoardWhenItIsReported) {
    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    PluginCarrom_addCoinToBoardWithPosx(1, 200 * U, 200 * U);
    PluginCarrom_addCoinToBoardWithPosx(2, -200 * U, 200 * U);
    int countSeen = -1;
    int32_t collisionSeen = 0;
    Recorder::Get().hooks["OnPocketed"] = [&](const std::string& line) {
        if (line.rfind("OnPocketed(c1,", 0) != 0) return;
        countSeen = PluginCarrom_getCoinCountOnBoard();
        collisionSeen = PluginCarrom_checkCollision(9, 200 * U, 200 * U);
    };
    PluginCarrom_remoteFirex(0, 150 * U, 150 * U, 800 * U, 800 * U);  // diagonally into coin 1, toward pocket 3
    ASSERT_GT(RunToRest(), 0);
    const auto pockets = Recorder::Get().Only({"OnPocketed"});
    ASSERT_FALSE(pockets.empty());
    EXPECT_EQ(pockets[0].substr(0, 16), "OnPocketed(c1,3,");
    EXPECT_GT(argInt(pockets[0], 2), 0);
    EXPECT_EQ(countSeen, 1);
    EXPECT_EQ(collisionSeen, -1);
    EXPECT_EQ(CoinInfos().size(), 1u);
    // A coin returned to the board afterwards is new, not a duplicate.
    PluginCarrom_addCoinToBoard(1);
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 2);
}

TEST(SolverDynamics, PocketedStrikerLeavesWithoutADestroy) {
    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    PluginCarrom_remoteFirex(0, 200 * U, -200 * U, 600 * U, -600 * U);  // straight into pocket 1
    ASSERT_GT(RunToRest(), 0);
    const auto pockets = Recorder::Get().Only({"OnPocketed"});
    ASSERT_EQ(pockets.size(), 1u);
    EXPECT_EQ(pockets[0].substr(0, 15), "OnPocketed(P,1,");
    EXPECT_EQ(Recorder::Get().Count("OnCoin_Destroy"), 0);
    // The next turn brings it back.
    TakeTurn(0);
    EXPECT_EQ(StrikerPosAndForce(0)[1], -178 * U);
}

TEST(SolverDynamics, SameCallSequenceGivesTheSameBoardAndTheSameReports) {
    std::vector<std::string> logs[2];
    int64_t checksums[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        breakBoard();
        fireFromBar(3.0);
        ASSERT_GT(RunToRest(), 0);
        TakeTurn(1);
        PluginCarrom_remoteFirex(1, 20 * U, 178 * U, -300 * U, -1400 * U);
        ASSERT_GT(RunToRest(), 0);
        logs[run] = Recorder::Get().lines;
        checksums[run] = PluginCarrom_getCurrentCheckSum();
    }
    EXPECT_EQ(checksums[0], checksums[1]);
    EXPECT_EQ(logs[0], logs[1]);
}

TEST(SolverDynamics, RemoteFireWithTheReportedShotEqualsTheTouchShot) {
    // The online invariant: the shooter's device reports its striker position and shot, the other device
    // replays them with remoteFirex, and both boards must end identical.
    for (int32_t method : {1, 0}) {
        SCOPED_TRACE(method);
        breakBoard();
        PluginCarrom_setFireMethod(0, method, method ? 150 * U : 60000 * U, method ? 1500 * U : 450000 * U);
        PluginCarrom_touchBegan(0, -327);
        PluginCarrom_touchMove(-23, -327);
        PluginCarrom_touchEnd(-23, -327);
        PluginCarrom_touchBegan(-23, -178);
        PluginCarrom_touchMove(-10, -280);
        PluginCarrom_touchEnd(-8, -281);
        ASSERT_EQ(PluginCarrom_getBoardState(), 4);
        const auto shot = StrikerPosAndForce(0);
        ASSERT_GT(RunToRest(), 0);
        const int64_t touched = PluginCarrom_getCurrentCheckSum();
        const auto touchedCoins = CoinInfos();

        breakBoard();
        PluginCarrom_setFireMethod(0, method, method ? 150 * U : 60000 * U, method ? 1500 * U : 450000 * U);
        PluginCarrom_remoteFirex(0, shot[0], shot[1], shot[2], shot[3]);
        ASSERT_GT(RunToRest(), 0);
        EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), touched);
        EXPECT_EQ(CoinInfos(), touchedCoins);
        EXPECT_NE(touched, PluginCarrom_getBoardResetChecksum());
    }
}

TEST(SolverDynamics, RebuiltBoardContinuesBitIdentically) {
    breakBoard();
    fireFromBar(-2.0);
    ASSERT_GT(RunToRest(), 0);
    const auto coins = CoinInfos();
    // Board A plays on; board B is rebuilt from A's coin list first, as online repair does.
    TakeTurn(0);
    fireFromBar(10.0, 1200, 40);
    ASSERT_GT(RunToRest(), 0);
    const int64_t a = PluginCarrom_getCurrentCheckSum();

    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    for (const CoinInfo& c : coins) PluginCarrom_addCoinToBoardWithPosx(c.id, c.x, c.y);
    EXPECT_EQ(Recorder::Get().Count("OnCoinAdjustedOnOverlap"), 0);
    TakeTurn(0);
    fireFromBar(10.0, 1200, 40);
    ASSERT_GT(RunToRest(), 0);
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), a);
}

TEST(SolverDynamics, WallBounceNeverAddsEnergyBelowRestitutionOne) {
    struct Case {
        int32_t bounce;
        double expectedRatio;
    };
    for (const Case c : {Case{0, 0.0}, Case{2048, 0.5}, Case{3277, 0.8}, Case{4095, 1.0}, Case{4096, 1.0}}) {
        SCOPED_TRACE(c.bounce);
        FreshBoard(2, 0);
        ApplyDefaultPhysics();
        zeroFriction(c.bounce);
        for (double angle : {90.0, 60.0}) {  // head-on to the right cushion, and a glancing hit
            TakeTurn(0);
            Recorder::Get().Clear();
            const double a = angle * M_PI / 180.0;
            PluginCarrom_remoteFirex(0, 0, -178 * U, static_cast<int32_t>(std::sin(a) * 700 * U),
                                     static_cast<int32_t>(std::cos(a) * 700 * U));
            int before = -1, afterHit = -1;
            for (int k = 0; k < 200 && afterHit < 0; ++k) {
                PluginCarrom_update();
                const auto walls = Recorder::Get().Only({"OnWallCollision"});
                if (walls.empty()) continue;
                before = argInt(walls[0], 1);
                const auto moves = Recorder::Get().Only({"OnStricker_Move"});
                afterHit = argInt(moves.back(), 3);
            }
            ASSERT_GT(before, 0);
            EXPECT_LE(afterHit, before);
            if (angle == 90.0) {
                EXPECT_NEAR(afterHit, before * c.expectedRatio, 0.002 * before + 2);
            }
            PluginCarrom_tryFinishTurn(0);
        }
    }
}

TEST(SolverDynamics, ShotEndsEvenWithoutFrictionOrWithBouncyWalls) {
    for (int32_t bounce : {4096, 2 * 4096}) {
        SCOPED_TRACE(bounce);
        FreshBoard(2, 0x7F);
        ApplyDefaultPhysics();
        zeroFriction(bounce);
        PluginCarrom_setCoinStaticFrictionCoefficient(0);
        PluginCarrom_setCoinKineticFrictionCoefficient(0);
        PluginCarrom_setCoinFrictionThresholdx(0);
        PluginCarrom_setCoinBounceFactorx(bounce);
        TakeTurn(0);
        fireFromBar(13.0, 1500);
        const int updates = RunToRest(1300);
        EXPECT_GT(updates, 0);
        EXPECT_LE(updates, 20 * 60 + 1);  // 20 simulated seconds at most
        EXPECT_EQ(Recorder::Get().Count("OnFinishTurn"), 1);
    }
}

TEST(SolverDynamics, AllZeroPhysicsRecordsStillGiveATurnThatEnds) {
    FreshBoard();
    for (int32_t s = 0; s < 2; ++s) {
        PluginCarrom_setStrickerMassx(s, 0);
        PluginCarrom_setStrickerFrictionThresholdx(s, 0);
        PluginCarrom_setStrickerBounceFactorx(s, 0);
        PluginCarrom_setStrickerStrikePowerx(s, 0, 0);
        PluginCarrom_setStrickerRadiusx(s, 0);
        PluginCarrom_setStrickerSaticFrictionVelocityThreshold(s, 0);
        PluginCarrom_setStrickerStaticFrictionCoefficient(s, 0);
        PluginCarrom_setStrickerKineticFrictionCoefficient(s, 0);
        PluginCarrom_setFireMethod(s, 0, 0, 0);
    }
    PluginCarrom_setCoinMassx(0);
    PluginCarrom_setCoinFrictionThresholdx(0);
    PluginCarrom_setCoinBounceFactorx(0);
    PluginCarrom_setCoinMaxVelocityLimit(0);
    PluginCarrom_setAccelerationFactor(0);
    PluginCarrom_setStrickerPenitrationDepth(0);
    PluginCarrom_setCoinPenitrationDepth(0);
    TakeTurn(0);
    // A touch shot with no power range is a zero shot: it ends at the next update.
    PluginCarrom_touchBegan(0, -178);
    PluginCarrom_touchMove(0, -300);
    PluginCarrom_touchEnd(0, -300);
    EXPECT_EQ(PluginCarrom_getBoardState(), 4);
    EXPECT_EQ(RunToRest(3), 1);
    // A force shot with zero mass moves as if the mass were one, and ends.
    TakeTurn(0);
    PluginCarrom_remoteFirex(0, 0, -178 * U, 0, 60 * 500 * U);
    EXPECT_GT(RunToRest(1300), 1);
    EXPECT_GT(Recorder::Get().Count("OnCoin_StartMoving"), 0);
}

TEST(SolverDynamics, FastBodiesDoNotTunnelThroughALineObstacle) {
    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    PluginCarrom_setAccelerationFactor(9 * U);
    PluginCarrom_setStrickerStrikePowerx(0, 150 * U, 2500 * U);
    PluginCarrom_reInitLineObstacleWithIndexx(200, -1, -265 * U, 0, 265 * U, 0);
    TakeTurn(0);
    Recorder::Get().Clear();
    fireFromBar(5.0, 2500);
    ASSERT_GT(RunToRest(), 0);
    for (const std::string& l : Recorder::Get().Only({"OnStricker_Move"})) EXPECT_LT(argInt(l, 2), 0) << l;
    const auto hits = Recorder::Get().Only({"OnStricker_Collide"});
    ASSERT_FALSE(hits.empty());
    EXPECT_NE(hits[0].find("l200"), std::string::npos);
    EXPECT_EQ(argInt(hits[0], 4) & 4, 4);
}

TEST(SolverDynamics, CollisionReportsNameWhatWasHitWithKindBits) {
    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    PluginCarrom_addCoinToBoardWithPosx(4, 0, 0);
    PluginCarrom_addObstacleCoinToBoardWithPosx(100, 4096, 0, 150 * U, 20 * U);
    TakeTurn(0);
    Recorder::Get().Clear();
    fireFromBar(0.0, 1500);
    ASSERT_GT(RunToRest(), 0);
    const auto strikerHits = Recorder::Get().Only({"OnStricker_Collide"});
    ASSERT_FALSE(strikerHits.empty());
    EXPECT_EQ(strikerHits[0].substr(0, 19), "OnStricker_Collide(");
    EXPECT_NE(strikerHits[0].find(",c4,2)"), std::string::npos) << strikerHits[0];
    const auto coinHits = Recorder::Get().Only({"OnCoin_Collide"});
    ASSERT_FALSE(coinHits.empty());
    EXPECT_NE(coinHits[0].find(",P,16)"), std::string::npos) << coinHits[0];
    bool obstacle = false, wall = false;
    for (const std::string& l : coinHits) obstacle |= l.find(",c100,8)") != std::string::npos;
    // The coin comes back off the obstacle into the striker, which it sends into the bottom cushion.
    for (const std::string& l : strikerHits) wall |= l.find(",w2,1)") != std::string::npos;
    EXPECT_TRUE(obstacle);
    EXPECT_TRUE(wall);
    EXPECT_GT(Recorder::Get().Count("OnWallCollision"), 0);
    // Obstacles never report collisions of their own.
    for (const std::string& l : coinHits) EXPECT_EQ(l.find("OnCoin_Collide(c100"), std::string::npos);
}

TEST(SolverReentrancy, HandlersInsideAShotMayChangeTheBoard) {
    breakBoard();
    PluginCarrom_addObstacleCoinToBoardWithPosx(100, 4096, 0, 200 * U, 15 * U);
    int finishes = 0;
    Recorder& r = Recorder::Get();
    // Remove every coin the striker touches at the end of that update, and a coin now from inside a report.
    r.hooks["OnStricker_Collide"] = [](const std::string& line) {
        const size_t c = line.find(",c");
        if (c != std::string::npos) PluginCarrom_addCoinToPostUpdateRemoveList(std::stoi(line.substr(c + 2)));
    };
    r.hooks["OnCoin_Collide"] = [](const std::string& line) {
        if (line.rfind("OnCoin_Collide(c9,", 0) == 0) PluginCarrom_removeCoinFromBoard(9);
    };
    // At the turn end the rules return a coin and give the next turn, all inside the callback.
    r.hooks["OnFinishTurn"] = [&](const std::string&) {
        ++finishes;
        PluginCarrom_addCoinToBoard(9);
        PluginCarrom_tryTurnForPlayer(1, 1);
    };
    fireFromBar(0.0);
    for (int k = 0; k < 2000 && finishes == 0; ++k) PluginCarrom_update();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(PluginCarrom_getBoardState(), 2);
    EXPECT_EQ(r.lines.back(), "OnStrickerToBoardPit(ST,O,0,729088)");
    // Destroys never name a coin twice, and no report names a coin after its destroy.
    std::vector<std::string> gone;
    for (const std::string& l : r.lines) {
        if (l.rfind("OnCoinAddToBoard", 0) == 0) continue;
        for (const std::string& g : gone) {
            EXPECT_EQ(l.find("(" + g + ","), std::string::npos) << l;
            EXPECT_NE(l, "OnCoin_Destroy(" + g + ")");
        }
        if (l.rfind("OnCoin_Destroy(", 0) == 0 && l != "OnCoin_Destroy(c9)")
            gone.push_back(l.substr(15, l.size() - 16));
    }
    for (int k = 0; k < 30; ++k) PluginCarrom_update();
    EXPECT_EQ(finishes, 1);
}

// A callback that takes a body off the board drops the reports of that body still queued in the same update;
// every other report of the update still comes, unchanged and in its place. The shot is run once undisturbed to
// find an update where the removal has something to drop, then again with the removal made from inside it.
TEST(SolverReentrancy, QueuedReportsOfABodyRemovedByAnEarlierCallbackAreDropped) {
    using Update = std::vector<std::string>;
    auto coinOf = [](const std::string& line, int arg) {
        std::string args = line.substr(line.find('(') + 1);
        for (int k = 0; k < arg; ++k) args = args.substr(args.find(',') + 1);
        return args.substr(0, args.find_first_of(",)"));
    };
    struct Case {
        const char* hook;
        // The line of `u` whose callback removes a coin, and that coin's name; false when `u` has none.
        std::function<bool(const Update& u, size_t& at, std::string& victim)> pick;
    };
    auto movesLater = [](const Update& u, size_t from, const std::string& coin) {
        for (size_t k = from + 1; k < u.size(); ++k) {
            if (u[k].rfind("OnCoin_Move(" + coin + ",", 0) == 0) return true;
        }
        return false;
    };
    const Case cases[] = {
        // The first coin's move report removes the last coin that reports a move after it.
        {"OnCoin_Move",
         [&](const Update& u, size_t& at, std::string& victim) {
             for (size_t k = 0; k < u.size(); ++k) {
                 if (u[k].rfind("OnCoin_Move(", 0) != 0) continue;
                 for (size_t j = u.size(); j-- > k + 1;) {
                     if (u[j].rfind("OnCoin_Move(", 0) != 0) continue;
                     at = k;
                     victim = coinOf(u[j], 0);
                     return true;
                 }
                 return false;
             }
             return false;
         }},
        // A coin's collision report removes the coin it hit, which reports again later in the update.
        {"OnCoin_Collide",
         [&](const Update& u, size_t& at, std::string& victim) {
             for (size_t k = 0; k < u.size(); ++k) {
                 if (u[k].rfind("OnCoin_Collide(", 0) != 0) continue;
                 const std::string other = coinOf(u[k], 3);
                 if (other[0] != 'c' || other == coinOf(u[k], 0) || !movesLater(u, k, other)) continue;
                 at = k;
                 victim = other;
                 return true;
             }
             return false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        Recorder& r = Recorder::Get();
        breakBoard();
        fireFromBar(0);
        std::vector<Update> undisturbed;
        for (int u = 0; u < 2000 && PluginCarrom_getBoardState() == 4; ++u) {
            r.Clear();
            PluginCarrom_update();
            undisturbed.push_back(r.lines);
        }
        size_t update = 0, at = 0;
        std::string victim;
        while (update < undisturbed.size() && !c.pick(undisturbed[update], at, victim)) ++update;
        ASSERT_LT(update, undisturbed.size()) << "no update to remove a coin in";
        const std::string hookLine = undisturbed[update][at];

        // What the update must raise: the same, with the victim's destroy right after the removing callback and
        // none of the victim's own reports after it.
        Update expected(undisturbed[update].begin(), undisturbed[update].begin() + static_cast<std::ptrdiff_t>(at) + 1);
        expected.push_back("OnCoin_Destroy(" + victim + ")");
        for (size_t k = at + 1; k < undisturbed[update].size(); ++k) {
            const std::string& l = undisturbed[update][k];
            if (coinOf(l, 0) != victim) expected.push_back(l);
        }
        ASSERT_LE(expected.size(), undisturbed[update].size()) << "nothing of " << victim << " to drop";

        breakBoard();
        fireFromBar(0);
        for (size_t u = 0; u < update; ++u) PluginCarrom_update();
        r.Clear();
        bool removed = false;
        r.hooks[c.hook] = [&](const std::string& line) {
            if (removed || line != hookLine) return;
            removed = true;
            PluginCarrom_removeCoinFromBoard(std::stoi(victim.substr(1)));
        };
        PluginCarrom_update();
        r.hooks.erase(c.hook);
        EXPECT_TRUE(removed);
        EXPECT_EQ(r.lines, expected);
    }
}

// An update that follows another with nothing called in between reuses what that one derived (materials,
// pockets, the moving list, the boxes moving bodies can cross without meeting anything that lies still);
// anything called in between, directly or from a listener, must still be seen.
TEST(SolverReentrancy, ParametersAndPocketsChangedDuringAShotTakeEffectAtTheNextUpdate) {
    struct Case {
        const char* what;
        bool fromListener;
        std::function<void()> change;
        const char* shows;  // a line that must begin within two updates of the change
        double degrees = 0;  // of the shot (0: straight into the pack; 60: up the open left of the board)
    };
    auto stopEverything = [] {
        PluginCarrom_setStrickerFrictionThresholdx(0, 5000 * U);
        PluginCarrom_setCoinFrictionThresholdx(5000 * U);
    };
    // A pocket over the whole middle of the board: the moving striker falls in.
    auto swallow = [] { PluginCarrom_reInitHoleWithIndexx(400 * U, 0, 0, 0); };
    // A coin just ahead of the striker crossing the open board, where nothing lay when it set out.
    auto block = [] { PluginCarrom_addCoinToBoardWithPosx(30, -110 * U, -114 * U); };
    const std::vector<Case> cases = {
        {"rest speed above every speed, between updates", false, stopEverything, "OnFinishTurn("},
        {"rest speed above every speed, from a listener", true, stopEverything, "OnFinishTurn("},
        {"a pocket under the striker, between updates", false, swallow, "OnPocketed(P,"},
        {"a pocket under the striker, from a listener", true, swallow, "OnPocketed(P,"},
        {"a pocket under the striker in open board, between updates", false, swallow, "OnPocketed(P,", 60},
        {"a coin in the striker's way, between updates", false, block, "OnStricker_Collide(P,", 60},
        {"a coin in the striker's way, from a listener", true, block, "OnStricker_Collide(P,", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        breakBoard();
        fireFromBar(c.degrees);
        for (int k = 0; k < 3; ++k) PluginCarrom_update();
        ASSERT_EQ(PluginCarrom_getBoardState(), 4);
        Recorder& r = Recorder::Get();
        if (c.fromListener) {
            bool done = false;
            r.hooks["OnStricker_Move"] = [&](const std::string&) {
                if (!done) c.change();
                done = true;
            };
            PluginCarrom_update();
            r.hooks.erase("OnStricker_Move");
            ASSERT_TRUE(done);
        } else {
            c.change();
        }
        r.Clear();
        for (int k = 0; k < 2; ++k) PluginCarrom_update();
        bool seen = false;
        for (const std::string& l : r.lines) seen = seen || l.rfind(c.shows, 0) == 0;
        EXPECT_TRUE(seen);
    }
}

TEST(SolverCache, RestoreBringsBackTheLayoutOfTheLastShot) {
    breakBoard();
    const auto before = CoinInfos();
    const int64_t beforeChecksum = PluginCarrom_getCurrentCheckSum();
    fireFromBar(0.0);
    ASSERT_GT(RunToRest(), 0);
    ASSERT_NE(PluginCarrom_getCurrentCheckSum(), beforeChecksum);
    Recorder::Get().Clear();
    EXPECT_EQ(PluginCarrom_restoreCoinsPositionFromCache(), beforeChecksum);
    EXPECT_EQ(CoinInfos(), before);
    EXPECT_EQ(Recorder::Get().Count("OnCoinAddToBoard"), 19);
}

TEST(SolverDebugInfo, RecordedPerTurnOnlyWhenTheDebugVariantIsSet) {
    for (int32_t variant : {0, 1}) {
        breakBoard();
        PluginCarrom_setDebugVariant(variant);
        fireFromBar(0.0);
        ASSERT_GT(RunToRest(), 0);
        const std::string names = PluginCarrom_getTurnDebugInfo(1);
        const std::string shot = PluginCarrom_getTurnDebugInfo(4);
        if (variant == 0) {
            EXPECT_EQ(names, "");
        } else {
            EXPECT_NE(names.find("P"), std::string::npos) << names;
            EXPECT_NE(names.find("c0"), std::string::npos) << names;
            EXPECT_EQ(shot, "P:0:-729088:0:6144000");
            EXPECT_FALSE(std::string(PluginCarrom_getTurnDebugInfo(2)).empty());
            EXPECT_FALSE(std::string(PluginCarrom_getTurnDebugInfo(3)).empty());
        }
        EXPECT_STREQ(PluginCarrom_getTurnDebugInfo(0), "");
        EXPECT_STREQ(PluginCarrom_getTurnDebugInfo(5), "");
    }
}
