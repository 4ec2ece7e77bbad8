// Golden determinism: fixed call sequences whose final checksums are pinned. They must come out the same in
// every build flavour (-O0, -O2, sanitizers) and on every machine. When a pinned number has to change, it
// changes on purpose, in its own commit, with the reason.
#include "tests/plugin/SolverHarness.h"

using namespace solvertest;

TEST(SolverGolden, ContentSequenceEndsOnThePinnedChecksum) {
    FreshBoard(2, 0x7FFFF);
    PluginCarrom_setCoinSetStartAngle(17);
    PluginCarrom_resetCoins();
    PluginCarrom_addCoinToBoard(19);                                // spiral search around the centre
    PluginCarrom_addCoinToBoardWithPosx(20, 5 * kUnit, 7 * kUnit);  // pushed out of the queen
    PluginCarrom_addCoinToBoardWithPosx(21, -123456, 654321);       // off the grid of whole units
    PluginCarrom_removeCoinFromBoard(3);
    PluginCarrom_addObstacleCoinToBoardWithPosx(100, 4096, -20 * kUnit, 90 * kUnit, 12 * kUnit);
    PluginCarrom_addCoinToBoard(3);
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 22);
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), INT64_C(-5845814043195065788));

    // A rematch on the live board, rotated, with a coin dropped onto the queen.
    PluginCarrom_setCoinSetStartAngle(-45);
    PluginCarrom_init(0, 4, 540, 540, 0x1FFF);
    PluginCarrom_addCoinToBoardWithPosx(30, 0, 0);

    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 14);
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), INT64_C(-8877409678742994299));
}

TEST(SolverGolden, BreakAndReplyRunToThePinnedRest) {
    FreshBoard(2, 0x7FFFF);
    ApplyDefaultPhysics();
    TakeTurn(0);
    PluginCarrom_remoteFirex(0, 7 * kUnit, -178 * kUnit, -91234, 1500 * kUnit);
    const int breakUpdates = RunToRest();
    const int64_t afterBreak = PluginCarrom_getCurrentCheckSum();

    // The reply: a force shot from the top seat, with the acceleration factor of a faster table.
    PluginCarrom_setFireMethod(1, 0, 60000 * kUnit, 450000 * kUnit);
    PluginCarrom_setAccelerationFactor(3 * kUnit);
    TakeTurn(1);
    PluginCarrom_remoteFirex(1, -33 * kUnit, 178 * kUnit, 120000 * kUnit, -400000 * kUnit);
    const int replyUpdates = RunToRest();

    EXPECT_EQ(breakUpdates, 82);
    EXPECT_EQ(afterBreak, INT64_C(-8384267499343466179));
    EXPECT_EQ(replyUpdates, 21);
    EXPECT_EQ(PluginCarrom_getCoinCountOnBoard(), 19);
    EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), INT64_C(5359410708806576146));
}

// Every callback of a fan of breaks and their replies, in order and with its values, folded into one number: any change to which
// contacts are found, or when, shows here even where the boards end alike. Velocities are whole units, so no
// floating point goes into what is pinned.
TEST(SolverGolden, FanOfBreaksRaisesThePinnedCallbacks) {
    // The parameters other tests change that the boards below do not set (the solver keeps them across boards).
    PluginCarrom_setCoinSetStartAngle(0);
    PluginCarrom_setCoinMaxVelocityLimit(2000 * kUnit);
    PluginCarrom_setPlayerPlayOrder(1);
    for (int32_t s = 0; s < 2; ++s) PluginCarrom_setStrickerRadiusx(s, 19 * kUnit);
    uint64_t hash = 1469598103934665603ull;  // FNV-1a 64 over the recorded lines
    int updates = 0;
    for (int32_t k = 0; k < 21; ++k) {
        FreshBoard(2, 0x7FFFF);
        ApplyDefaultPhysics();
        TakeTurn(0);
        Recorder::Get().Clear();
        PluginCarrom_remoteFirex(0, (k % 7 - 3) * 9 * kUnit, -178 * kUnit, (k - 10) * 40 * kUnit, 1450 * kUnit);
        updates += RunToRest();
        // And a reply on the board the break left.
        TakeTurn(1);
        PluginCarrom_remoteFirex(1, (3 - k % 5) * 20 * kUnit, 178 * kUnit, (10 - k) * 25 * kUnit, -1100 * kUnit);
        updates += RunToRest();
        for (const std::string& line : Recorder::Get().lines) {
            for (const char c : line) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
    }
    EXPECT_EQ(updates, 3005);
    EXPECT_EQ(hash, UINT64_C(589821464309556176));
}
