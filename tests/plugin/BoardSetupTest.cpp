// Building the board: the init answer order, bodies' names and tags, the formation, checksums, the coin-info
// array and its rebuild, the reset, and callbacks that call back into the solver while the board is built.
#include <cmath>
#include <set>

#include "tests/plugin/SolverHarness.h"

using namespace solvertest;

namespace {

std::string argAt(const std::string& line, int index) {
    const size_t open = line.find('(');
    std::string args = line.substr(open + 1, line.size() - open - 2);
    for (int k = 0; k < index; ++k) args = args.substr(args.find(',') + 1);
    return args.substr(0, args.find(','));
}

void freshRegistered() {
    PluginCarrom_forceReset();
    Recorder::Get().hooks.clear();
    Recorder::RegisterAll();
    Recorder::Get().Clear();
}

}  // namespace

TEST(SolverInit, AnswersInTheDocumentedOrder) {
    freshRegistered();
    PluginCarrom_setFormation(0x7FFFF);
    PluginCarrom_setDebugVariant(0);
    PluginCarrom_init(0, 2, 540, 540, 0x7FFFF);

    std::vector<std::string> expected = {"onInit", "OnBoardBeginInit"};
    for (int k = 0; k < 4; ++k) expected.push_back("OnHoleInitOnBoard");
    for (int k = 0; k < 19; ++k) expected.push_back("OnCoinAddToBoard");
    expected.insert(expected.end(),
                    {"OnStrickerAddToBoard", "OnStrickerAddToBoard", "OnBoardEndInit", "OnBoardCoinReset"});
    const Recorder& r = Recorder::Get();
    EXPECT_EQ(r.Names(), expected);
    EXPECT_EQ(r.lines.front(), "onInit(0,2,540,540,524287)");
    EXPECT_EQ(PluginCarrom_getBoardState(), 1);

    const auto coins = r.Only({"OnCoinAddToBoard"});
    ASSERT_EQ(coins.size(), 19u);
    for (int id = 0; id < 19; ++id) {
        const std::string tag = id == 0 ? "CQ" : (id % 2 ? "CW" : "CB");
        EXPECT_EQ(argAt(coins[id], 0), tag) << coins[id];
        EXPECT_EQ(argAt(coins[id], 1), std::string("c").append(std::to_string(id))) << coins[id];
    }
    EXPECT_EQ(coins[0], "OnCoinAddToBoard(CQ,c0,0,0)");
    const auto strikers = r.Only({"OnStrickerAddToBoard"});
    EXPECT_EQ(strikers[0], "OnStrickerAddToBoard(ST,P,0,-1339392)");  // the holder under the bottom bar
    EXPECT_EQ(strikers[1], "OnStrickerAddToBoard(ST,O,0,1339392)");
    EXPECT_EQ(r.Only({"OnHoleInitOnBoard"}),
              (std::vector<std::string>{"OnHoleInitOnBoard(0,-983040,-983040)", "OnHoleInitOnBoard(1,983040,-983040)",
                                        "OnHoleInitOnBoard(2,-983040,983040)", "OnHoleInitOnBoard(3,983040,983040)"}));
}

TEST(SolverInit, FourSeatsAnnounceFourStrikers) {
    freshRegistered();
    PluginCarrom_init(1, 4, 540, 540, 0x7FFFF);
    const auto strikers = Recorder::Get().Only({"OnStrickerAddToBoard"});
    ASSERT_EQ(strikers.size(), 4u);
    // Seats 0..3 are bottom, top, left and right of the local screen for play order 1.
    EXPECT_EQ(strikers[0], "OnStrickerAddToBoard(ST,P,0,-1339392)");
    EXPECT_EQ(strikers[1], "OnStrickerAddToBoard(ST,O,0,1339392)");
    EXPECT_EQ(strikers[2], "OnStrickerAddToBoard(ST,O2,-1339392,0)");
    EXPECT_EQ(strikers[3], "OnStrickerAddToBoard(ST,O3,1339392,0)");
}

TEST(SolverInit, ForceResetIsSilentAndEmptiesTheBoard) {
    FreshBoard();
    PluginCarrom_addObstacleCoinToBoardWithPosx(100, 4096, 0, 200 * kUnit, 20 * kUnit);
    PluginCarrom_reInitLineObstacleWithIndexx(200, -1, 0, 0, 10 * kUnit, 0);
    Recorder::Get().Clear();
    PluginCarrom_forceReset();
    EXPECT_TRUE(Recorder::Get().lines.empty());
    EXPECT_EQ(PluginCarrom_getBoardState(), 0);
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 0);
    EXPECT_EQ(PluginCarrom_checkCollision(5, 0, 200 * kUnit), -1);
    EXPECT_EQ(PluginCarrom_getCoinSetStartAngle(), 0);
    // The observers outlive the reset.
    PluginCarrom_init(0, 2, 540, 540, 1);
    EXPECT_EQ(Recorder::Get().Count("OnLineObstacleInitOnBoard"), 0);
    EXPECT_EQ(Recorder::Get().Count("OnCoinAddToBoard"), 1);
}

TEST(SolverInit, InitOnALiveBoardRaisesOnInitThenTakesTheOldCoinsAway) {
    FreshBoard(2, 0x7);
    Recorder::Get().Clear();
    PluginCarrom_init(0, 2, 540, 540, 0x3);
    const auto& lines = Recorder::Get().lines;
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "onInit(0,2,540,540,3)");
    EXPECT_EQ(lines[1], "OnCoin_Destroy(c0)");
    EXPECT_EQ(lines[2], "OnCoin_Destroy(c1)");
    EXPECT_EQ(lines[3], "OnCoin_Destroy(c2)");
    EXPECT_EQ(lines[4], "OnBoardBeginInit()");
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 2);
}

TEST(SolverFormation, FullSetIsAClosePackedHexagonWithoutOverlaps) {
    FreshBoard(2, (int64_t{1} << 37) - 1);
    const auto coins = CoinInfos();
    ASSERT_EQ(coins.size(), 37u);
    EXPECT_EQ(coins[0], (CoinInfo{0, 0, 0}));
    double nearest = 1e9;
    for (size_t i = 0; i < coins.size(); ++i) {
        for (size_t j = i + 1; j < coins.size(); ++j) {
            const double d = std::hypot(coins[i].x - coins[j].x, coins[i].y - coins[j].y) / kUnit;
            nearest = std::min(nearest, d);
        }
    }
    EXPECT_GT(nearest, 28.0);  // two coin radii: nothing touches
    EXPECT_LT(nearest, 28.6);  // and the gap is small
    // Rings: ids 1-6 at one spacing, 7-12 at two, 19-24 at three.
    auto radius = [&](int id) { return std::hypot(coins[id].x, coins[id].y) / kUnit; };
    EXPECT_NEAR(radius(1), 28.5, 0.01);
    EXPECT_NEAR(radius(7), 57.0, 0.01);
    EXPECT_NEAR(radius(13), 28.5 * std::sqrt(3.0), 0.01);
    EXPECT_NEAR(radius(19), 85.5, 0.01);
    EXPECT_NEAR(radius(25), 28.5 * std::sqrt(7.0), 0.01);
}

TEST(SolverFormation, StartAngleRotatesTheResetLayout) {
    FreshBoard();
    const auto straight = CoinInfos();
    PluginCarrom_setCoinSetStartAngle(-30);
    EXPECT_EQ(PluginCarrom_getCoinSetStartAngle(), -30);
    PluginCarrom_resetCoins();
    const auto turned = CoinInfos();
    ASSERT_EQ(turned.size(), straight.size());
    for (size_t k = 1; k < turned.size(); ++k) {
        const double a0 = std::atan2(straight[k].y, straight[k].x) * 180 / M_PI;
        const double a1 = std::atan2(turned[k].y, turned[k].x) * 180 / M_PI;
        EXPECT_NEAR(std::remainder(a1 - a0 + 30, 360.0), 0.0, 0.01) << "coin " << k;
        EXPECT_NEAR(std::hypot(straight[k].x, straight[k].y), std::hypot(turned[k].x, turned[k].y), 2.0);
    }
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), PluginCarrom_getBoardResetChecksum());
}

TEST(SolverChecksum, EqualsTheResetChecksumExactlyInTheResetLayout) {
    FreshBoard();
    const int64_t reset = PluginCarrom_getBoardResetChecksum();
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), reset);

    // One coin one grid step off is a different board.
    PluginCarrom_removeCoinFromBoard(5);
    const auto before = CoinInfos();
    PluginCarrom_addCoinToBoardWithPosx(5, 200 * kUnit + 1, 0);
    EXPECT_NE(PluginCarrom_getCurrentCheckSum(), reset);

    Recorder::Get().Clear();
    PluginCarrom_resetCoins();
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), reset);
    EXPECT_EQ(PluginCarrom_getBoardResetChecksum(), reset);
    const auto names = Recorder::Get().Names();
    ASSERT_EQ(names.size(), 19u + 19u + 1u);
    for (int k = 0; k < 19; ++k) EXPECT_EQ(names[k], "OnCoin_Destroy");
    for (int k = 19; k < 38; ++k) EXPECT_EQ(names[k], "OnCoinAddToBoard");
    EXPECT_EQ(names.back(), "OnBoardCoinReset");
    EXPECT_EQ(Recorder::Get().Count("OnStrickerAddToBoard"), 0);  // strikers are not announced again
}

TEST(SolverChecksum, IgnoresObstaclesStrikersAndAddOrder) {
    FreshBoard(2, 0);
    PluginCarrom_addCoinToBoardWithPosx(3, 10 * kUnit, 20 * kUnit);
    PluginCarrom_addCoinToBoardWithPosx(1, -50 * kUnit, 5 * kUnit);
    const int64_t a = PluginCarrom_getCurrentCheckSum();
    PluginCarrom_addObstacleCoinToBoardWithPosx(100, 4096, 100 * kUnit, 100 * kUnit, 10 * kUnit);
    TakeTurn(0);
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), a);

    FreshBoard(2, 0);
    PluginCarrom_addCoinToBoardWithPosx(1, -50 * kUnit, 5 * kUnit);
    PluginCarrom_addCoinToBoardWithPosx(3, 10 * kUnit, 20 * kUnit);
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), a);
}

TEST(SolverCoinInfo, HoldsThreeIntsPerPuckInAscendingIdAndRebuildsTheSameBoard) {
    FreshBoard();
    PluginCarrom_addObstacleCoinToBoardWithPosx(150, 4096, 200 * kUnit, 0, 14 * kUnit);  // not a puck
    int32_t slot = -1;
    int32_t* raw = PluginCarrom_getCoinInfoArray();
    const int32_t count = PluginCarrom_getCoinCountOnBoard();
    EXPECT_EQ(count, 19);
    EXPECT_EQ(3 * count + 1, 58);
    PluginCarrom_releaseIntArray(raw);
    const auto coins = CoinInfos(&slot);
    EXPECT_EQ(slot, 19);
    std::set<int32_t> ids;
    for (size_t k = 0; k < coins.size(); ++k) {
        EXPECT_EQ(coins[k].id, static_cast<int32_t>(k));
        ids.insert(coins[k].id);
    }
    EXPECT_EQ(ids.size(), 19u);

    const int64_t checksum = PluginCarrom_getCurrentCheckSum();
    PluginCarrom_clearAllCoins();
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 0);
    Recorder::Get().Clear();
    for (const CoinInfo& c : coins) PluginCarrom_addCoinToBoardWithPosx(c.id, c.x, c.y);
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), checksum);
    EXPECT_EQ(CoinInfos(), coins);
    EXPECT_EQ(Recorder::Get().Count("OnCoinAdjustedOnOverlap"), 0);
}

TEST(SolverReentrancy, ListenerCallsBackIntoTheSolverWhileTheBoardIsBuilt) {
    freshRegistered();
    Recorder& r = Recorder::Get();
    int64_t checksumSeen = 0;
    int32_t countSeen = -1;
    r.hooks["OnStrickerAddToBoard"] = [](const std::string&) { PluginCarrom_setStrickerRadiusx(0, 0x13000); };
    r.hooks["OnBoardCoinReset"] = [&](const std::string&) {
        ApplyDefaultPhysics();
        checksumSeen = PluginCarrom_getBoardResetChecksum();
        countSeen = PluginCarrom_getCoinCountOnBoard();
        PluginCarrom_tryTurnForPlayer(0, 1);  // offline matches start the first turn right here
    };
    r.hooks["OnCoinAddToBoard"] = [&](const std::string& line) {
        if (line.find(",c18,") != std::string::npos) countSeen = PluginCarrom_getCoinCountOnBoard();
    };
    PluginCarrom_init(0, 2, 540, 540, 0x7FFFF);
    EXPECT_EQ(countSeen, 19);
    EXPECT_EQ(checksumSeen, PluginCarrom_getCurrentCheckSum());
    EXPECT_EQ(PluginCarrom_getBoardState(), 2);
    EXPECT_EQ(r.Names().back(), "OnStrickerToBoardPit");
    EXPECT_EQ(PluginCarrom_getStrickerMassx(0), 8 * kUnit);

    // A handler that removes coins while the reset announces them does not upset the reset.
    r.hooks.clear();
    r.hooks["OnCoinAddToBoard"] = [](const std::string& line) {
        if (line.find(",c3,") != std::string::npos) PluginCarrom_removeCoinFromBoard(3);
    };
    PluginCarrom_resetCoins();
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 18);
    EXPECT_EQ(PluginCarrom_getBoardState(), 1);
}
