// Turns and input: the striker's glide to its bar, placing it by touch (slide on the strip, aim by pulling, fire
// or cancel on release) in every seat's frame, replayed remote input, and the forced end of a turn.
#include "tests/plugin/SolverHarness.h"

using namespace solvertest;

namespace {

constexpr int32_t U = kUnit;

std::vector<std::string> after(const std::vector<std::string>& lines, size_t from) {
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end()};
}

// The striker parts of the log: state changes, moves, aims, overlap and shots.
std::vector<std::string> strikerLines() {
    return Recorder::Get().Only({"OnStricker_StateChangeTo_Grab", "OnStricker_StateChangeTo_ReleaseGrab",
                                 "OnStricker_StateChangeTo_Aim", "OnStricker_StateChangeTo_Move",
                                 "OnStricker_StateChangeTo_Shoot", "OnStricker_Move", "OnStricker_Aim",
                                 "OnStricker_OverlapWithCoinStateChange", "OnStricker_StateChangeTo_PlaceStricker"});
}

}  // namespace

TEST(SolverTurn, StrikerGlidesFromItsHolderToTheBarThenPlacing) {
    FreshBoard();
    ApplyDefaultPhysics();
    PluginCarrom_tryTurnForPlayer(0, 1);
    EXPECT_EQ(Recorder::Get().lines, (std::vector<std::string>{"OnStrickerToBoardPit(ST,P,0,-729088)"}));
    EXPECT_EQ(PluginCarrom_getBoardState(), 2);
    std::vector<int> ratios;
    while (PluginCarrom_getBoardState() == 2 && ratios.size() < 100) {
        const size_t before = Recorder::Get().lines.size();
        PluginCarrom_update();
        for (const auto& l : after(Recorder::Get().lines, before)) {
            if (l.rfind("OnStricker_Move(P,", 0) == 0) ratios.push_back(std::stoi(l.substr(l.rfind(',') + 1)));
        }
    }
    ASSERT_FALSE(ratios.empty());
    for (size_t k = 1; k < ratios.size(); ++k) EXPECT_GT(ratios[k], ratios[k - 1]);
    EXPECT_EQ(ratios.back(), 4096);
    EXPECT_EQ(PluginCarrom_getBoardState(), 3);
    EXPECT_EQ(Recorder::Get().lines.back(), "OnStricker_StateChangeTo_PlaceStricker(P)");
    EXPECT_EQ(StrikerPosAndForce(0), (std::vector<int32_t>{0, -178 * U, 0, 0}));
    EXPECT_NE(PluginCarrom_isMyTurn(), 0);
}

TEST(SolverTurn, ArrivingOnACoinReportsTheOverlapBeforePlacing) {
    FreshBoard(2, 0);
    PluginCarrom_addCoinToBoardWithPosx(5, 10 * U, -170 * U);
    TakeTurn(0);
    const auto& lines = Recorder::Get().lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "OnStricker_OverlapWithCoinStateChange(P,1)");
    EXPECT_EQ(lines.back(), "OnStricker_StateChangeTo_PlaceStricker(P)");
}

TEST(SolverTurn, UnforcedTurnIsRefusedWhileAGlideOrShotRuns) {
    FreshBoard();
    ApplyDefaultPhysics();
    PluginCarrom_tryTurnForPlayer(0, 1);
    PluginCarrom_update();
    Recorder::Get().Clear();
    PluginCarrom_tryTurnForPlayer(1, 0);  // during the glide
    EXPECT_TRUE(Recorder::Get().lines.empty());
    TakeTurn(0);
    PluginCarrom_remoteFirex(0, 0, -178 * U, 0, 1000 * U);
    PluginCarrom_update();
    Recorder::Get().Clear();
    PluginCarrom_tryTurnForPlayer(1, 0);  // during the shot
    EXPECT_TRUE(Recorder::Get().lines.empty());
    EXPECT_EQ(PluginCarrom_getBoardState(), 4);
    PluginCarrom_tryTurnForPlayer(1, 1);  // forced: the shot stops, TOP gets the turn
    EXPECT_EQ(PluginCarrom_getBoardState(), 2);
    EXPECT_EQ(Recorder::Get().lines.back(), "OnStrickerToBoardPit(ST,O,0,729088)");
    EXPECT_GE(Recorder::Get().Count("OnStricker_CameToHalt"), 1);
}

TEST(SolverTouch, ScriptedSlideAimAndReleaseRaiseTheDocumentedSequence) {
    FreshBoard();
    ApplyDefaultPhysics();
    TakeTurn(0);
    Recorder::Get().Clear();
    PluginCarrom_touchBegan(0, -327);  // on the strip
    PluginCarrom_touchMove(30, -327);
    PluginCarrom_touchMove(40, -320);
    PluginCarrom_touchMove(400, -320);  // clamped at the bar's end
    PluginCarrom_touchMove(40, -320);
    PluginCarrom_touchEnd(40, -320);
    PluginCarrom_touchBegan(45, -180);  // on the striker: the pull is measured from its centre
    PluginCarrom_touchMove(40, -200);
    PluginCarrom_touchMove(40, -278);
    PluginCarrom_touchEnd(40, -278);
    const std::vector<std::string> expected = {
        "OnStricker_StateChangeTo_Grab(P)",
        "OnStricker_StateChangeTo_Move(P)",
        "OnStricker_Move(P,122880,-729088,0,6144000,0)",
        "OnStricker_Move(P,163840,-729088,0,6144000,0)",
        "OnStricker_Move(P,655360,-729088,0,6144000,0)",
        "OnStricker_Move(P,163840,-729088,0,6144000,0)",
        "OnStricker_StateChangeTo_ReleaseGrab(P)",
        "OnStricker_StateChangeTo_Grab(P)",
        "OnStricker_StateChangeTo_Aim(P,0)",
        "OnStricker_Aim(P,0.00,0.38,22.00)",
        "OnStricker_Aim(P,0.00,1.70,100.00)",
        "OnStricker_StateChangeTo_Shoot(P)",
    };
    EXPECT_EQ(Recorder::Get().lines, expected);
    EXPECT_EQ(PluginCarrom_getBoardState(), 4);
    // Power = min + (scale - 1) * (max - min) straight up the board.
    const auto shot = StrikerPosAndForce(0);
    EXPECT_EQ(shot[0], 40 * U);
    EXPECT_EQ(shot[1], -178 * U);
    EXPECT_EQ(shot[2], 0);
    EXPECT_NEAR(shot[3], (150 + 0.705 * 1350) * U, 0.002 * 1350 * U);

    // The release never follows a shot, and the shot runs to one turn end.
    PluginCarrom_touchEnd(40, -278);
    PluginCarrom_touchMove(40, -300);
    ASSERT_GT(RunToRest(), 0);
    EXPECT_EQ(Recorder::Get().Count("OnStricker_StateChangeTo_ReleaseGrab"), 1);
    EXPECT_EQ(Recorder::Get().Count("OnFinishTurn"), 1);
    EXPECT_EQ(Recorder::Get().Only({"OnFinishTurn"}).front(), "OnFinishTurn(0)");
}

TEST(SolverTouch, WeakPullOrOverlapCancelsInsteadOfShooting) {
    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    PluginCarrom_addCoinToBoardWithPosx(3, 100 * U, -178 * U);
    TakeTurn(0);
    Recorder::Get().Clear();
    // Too weak: inside the power circle.
    PluginCarrom_touchBegan(0, -100);
    PluginCarrom_touchMove(0, -130);
    PluginCarrom_touchEnd(0, -130);
    // Slid onto the coin, then a full pull.
    PluginCarrom_touchBegan(0, -327);
    PluginCarrom_touchMove(95, -327);
    PluginCarrom_touchEnd(95, -327);
    PluginCarrom_touchBegan(95, -178);
    PluginCarrom_touchMove(95, -300);
    PluginCarrom_touchEnd(95, -300);
    const std::vector<std::string> expected = {
        "OnStricker_StateChangeTo_Grab(P)",           "OnStricker_StateChangeTo_Aim(P,0)",
        "OnStricker_Aim(P,0.00,0.51,30.00)",          "OnStricker_StateChangeTo_Aim(P,1)",
        "OnStricker_StateChangeTo_ReleaseGrab(P)",    "OnStricker_StateChangeTo_Grab(P)",
        "OnStricker_StateChangeTo_Move(P)",           "OnStricker_Move(P,389120,-729088,0,6144000,0)",
        "OnStricker_OverlapWithCoinStateChange(P,1)", "OnStricker_StateChangeTo_ReleaseGrab(P)",
        "OnStricker_StateChangeTo_Grab(P)",           "OnStricker_StateChangeTo_Aim(P,0)",
        "OnStricker_Aim(P,0.00,2.00,117.30)",         "OnStricker_StateChangeTo_Aim(P,1)",
        "OnStricker_StateChangeTo_ReleaseGrab(P)",
    };
    EXPECT_EQ(Recorder::Get().lines, expected);
    EXPECT_EQ(PluginCarrom_getBoardState(), 3);
    EXPECT_EQ(StrikerPosAndForce(0)[3], 0);
}

TEST(SolverTouch, StrayMovesAndEndsAreIgnoredAndANewTouchClosesTheOpenOne) {
    FreshBoard();
    ApplyDefaultPhysics();
    // Not yet the player's turn: touches do nothing.
    PluginCarrom_touchBegan(0, -327);
    PluginCarrom_touchMove(20, -327);
    PluginCarrom_touchEnd(20, -327);
    EXPECT_TRUE(Recorder::Get().lines.empty());
    TakeTurn(0);
    Recorder::Get().Clear();
    PluginCarrom_touchMove(20, -327);  // no gesture open
    PluginCarrom_touchEnd(20, -327);
    EXPECT_TRUE(Recorder::Get().lines.empty());
    PluginCarrom_touchBegan(0, -100);  // aim ...
    PluginCarrom_touchMove(0, -140);
    PluginCarrom_touchBegan(0, -327);  // ... its end was swallowed: a new touch cancels it first
    EXPECT_EQ(strikerLines(), (std::vector<std::string>{
                                  "OnStricker_StateChangeTo_Grab(P)",
                                  "OnStricker_StateChangeTo_Aim(P,0)",
                                  "OnStricker_Aim(P,0.00,0.68,40.00)",
                                  "OnStricker_StateChangeTo_Aim(P,1)",
                                  "OnStricker_StateChangeTo_ReleaseGrab(P)",
                                  "OnStricker_StateChangeTo_Grab(P)",
                              }));
}

struct FrameCase {
    const char* name;
    int32_t seats;
    int32_t order;           // the local seat's play order
    int32_t stripX, stripY;  // what the client sends for a touch at the middle of its own strip
    int32_t movedX, movedY;  // ... and for the same touch 30 units to the player's right
    int32_t wantX, wantY;    // the striker afterwards, board frame (units)
};

TEST(SolverTouch, EverySeatSlidesAlongItsOwnBar) {
    const FrameCase cases[] = {
        {"two seats, first", 2, 1, 0, -327, 30, -327, 30, -178},
        // The client turns the second player's view by a quarter (its rotation table), its board by a half.
        {"two seats, second", 2, 2, -327, 0, -327, -30, -30, 178},
        {"four seats, first", 4, 1, 0, -327, 30, -327, 30, -178},
        {"four seats, second (left)", 4, 2, 0, -327, 30, -327, -178, -30},
        {"four seats, third (top)", 4, 3, 0, -327, 30, -327, -30, 178},
        {"four seats, fourth (right)", 4, 4, 0, -327, 30, -327, 178, 30},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshBoard(c.seats, 0, true);
        ApplyDefaultPhysics(c.seats);
        PluginCarrom_setPlayerPlayOrder(c.order);
        TakeTurn(0);
        Recorder::Get().Clear();
        PluginCarrom_touchBegan(c.stripX, c.stripY);
        PluginCarrom_touchMove(c.movedX, c.movedY);
        PluginCarrom_touchEnd(c.movedX, c.movedY);
        EXPECT_EQ(Recorder::Get().Count("OnStricker_StateChangeTo_Move"), 1);
        const auto at = StrikerPosAndForce(0);
        EXPECT_EQ(at[0], c.wantX * U);
        EXPECT_EQ(at[1], c.wantY * U);
    }
}

TEST(SolverTouch, OnlineTouchesDriveOnlyTheLocalSeatOnItsTurn) {
    FreshBoard(2, 0, true);
    ApplyDefaultPhysics();
    TakeTurn(1);  // the remote player's turn
    Recorder::Get().Clear();
    PluginCarrom_touchBegan(0, 327);
    PluginCarrom_touchBegan(0, -327);
    PluginCarrom_touchMove(30, -327);
    EXPECT_TRUE(Recorder::Get().lines.empty());
    EXPECT_EQ(PluginCarrom_isMyTurn(), 0);
}

TEST(SolverTouch, OfflineTouchesDriveWhicheverSeatHasTheTurn) {
    FreshBoard();
    ApplyDefaultPhysics();
    TakeTurn(1);
    Recorder::Get().Clear();
    // The bot's strip is at the top of the screen: y = +312 is inside it.
    PluginCarrom_touchBegan(0, 312);
    PluginCarrom_touchMove(1, 312);
    PluginCarrom_touchEnd(1, 312);
    EXPECT_EQ(strikerLines(),
              (std::vector<std::string>{"OnStricker_StateChangeTo_Grab(O)", "OnStricker_StateChangeTo_Move(O)",
                                        "OnStricker_Move(O,4096,729088,0,6144000,0)",
                                        "OnStricker_StateChangeTo_ReleaseGrab(O)"}));
}

TEST(SolverRemote, ReplayedInputMovesTheTurnSeatOnly) {
    FreshBoard(2, 0, true);
    ApplyDefaultPhysics();
    PluginCarrom_addCoinToBoardWithPosx(2, -60 * U, 178 * U);
    TakeTurn(1);
    Recorder::Get().Clear();
    PluginCarrom_remoteGrabx(0, 10 * U, -178 * U);  // not the turn seat: ignored
    PluginCarrom_remoteGrabx(1, 0, 178 * U);
    PluginCarrom_remoteMovex(1, -20 * U, 178 * U);
    PluginCarrom_remoteMovex(1, -60 * U, 170 * U);   // onto the coin, pulled back onto the bar
    PluginCarrom_remoteMovex(1, -900 * U, 178 * U);  // clamped at the bar's end
    PluginCarrom_remoteReleaseGrabx(1, -100 * U, 178 * U);
    PluginCarrom_remoteAimx(1, -100 * U, 178 * U);
    EXPECT_EQ(strikerLines(), (std::vector<std::string>{
                                  "OnStricker_StateChangeTo_Grab(O)",
                                  "OnStricker_StateChangeTo_Move(O)",
                                  "OnStricker_Move(O,-81920,729088,0,6144000,0)",
                                  "OnStricker_Move(O,-245760,729088,0,6144000,0)",
                                  "OnStricker_OverlapWithCoinStateChange(O,1)",
                                  "OnStricker_Move(O,-655360,729088,0,6144000,0)",
                                  "OnStricker_OverlapWithCoinStateChange(O,0)",
                                  "OnStricker_StateChangeTo_ReleaseGrab(O)",
                                  "OnStricker_StateChangeTo_Aim(O,0)",
                                  // As a touch aim: the replayed view draws the aim from the seat's bar.
                                  "OnStricker_Aim(O,180.00,0.00,0.00)",
                              }));
    EXPECT_EQ(StrikerPosAndForce(1)[0], -100 * U);
}

TEST(SolverFinishTurn, AnswersAtOnceWithTheSameFlagFromAnyState) {
    struct Case {
        const char* name;
        int setup;  // 0 after init, 1 gliding, 2 placing, 3 shot in motion
        int32_t flag;
    };
    const Case cases[] = {{"after init", 0, 0}, {"gliding", 1, 1}, {"placing", 2, 1}, {"shot in motion", 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshBoard();
        ApplyDefaultPhysics();
        if (c.setup == 1) PluginCarrom_tryTurnForPlayer(0, 1);
        if (c.setup >= 2) TakeTurn(0);
        if (c.setup == 3) {
            PluginCarrom_remoteFirex(0, 0, -178 * U, 0, 1500 * U);
            for (int k = 0; k < 30; ++k) PluginCarrom_update();
        }
        Recorder::Get().Clear();
        PluginCarrom_tryFinishTurn(c.flag);
        const auto& lines = Recorder::Get().lines;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "OnFinishTurn(" + std::to_string(c.flag) + ")");
        EXPECT_EQ(Recorder::Get().Count("OnFinishTurn"), 1);
        if (c.setup == 3) {
            EXPECT_GT(Recorder::Get().Count("OnCoin_CameToHalt"), 0);
        }
        EXPECT_EQ(PluginCarrom_getBoardState(), 5);
        // Nothing moves afterwards, and no second turn end follows.
        for (int k = 0; k < 5; ++k) PluginCarrom_update();
        EXPECT_EQ(Recorder::Get().Count("OnFinishTurn"), 1);
        // The board the listener reads now is complete: a rebuild from it lands on the same checksum.
        const auto coins = CoinInfos();
        const int64_t checksum = PluginCarrom_getCurrentCheckSum();
        PluginCarrom_clearAllCoins();
        for (const CoinInfo& ci : coins) PluginCarrom_addCoinToBoardWithPosx(ci.id, ci.x, ci.y);
        EXPECT_EQ(PluginCarrom_getCurrentCheckSum(), checksum);
    }
}

TEST(SolverTurn, StopAllStrikersParksThemAndReturnsToTheStart) {
    FreshBoard();
    TakeTurn(0);
    PluginCarrom_touchBegan(0, -327);
    Recorder::Get().Clear();
    PluginCarrom_stopAllSticker();
    EXPECT_EQ(PluginCarrom_getBoardState(), 1);
    PluginCarrom_touchMove(30, -327);  // the gesture went with it
    EXPECT_TRUE(Recorder::Get().lines.empty());
    EXPECT_EQ(StrikerPosAndForce(0)[1], -327 * U);  // back in its holder
}

TEST(SolverTurn, StartGameOnlyLeavesTheInitState) {
    PluginCarrom_forceReset();
    PluginCarrom_tryStartGame();
    EXPECT_EQ(PluginCarrom_getBoardState(), 1);
    FreshBoard();
    TakeTurn(0);
    PluginCarrom_tryStartGame();
    EXPECT_EQ(PluginCarrom_getBoardState(), 3);
    PluginCarrom_setPlayerPlayOrder(7);  // out of range: kept at 1
    EXPECT_EQ(PluginCarrom_getPlayerPlayOrder(), 1);
}

TEST(SolverFinishTurn, ForcedEndMidShotLeavesABoardItsCoinListRebuildsExactly) {
    // A break cut short mid-motion, then a second shot; and the same second shot on a board rebuilt from the
    // coin list the cut left. Both must end on the same checksum: the cut leaves no hidden sub-grid positions.
    auto secondShot = [] {
        TakeTurn(0);
        PluginCarrom_remoteFirex(0, 40 * U, -178 * U, -200 * U, 1400 * U);
        EXPECT_GT(RunToRest(), 0);
        return PluginCarrom_getCurrentCheckSum();
    };
    for (int cutAfter : {3, 7, 12}) {
        SCOPED_TRACE(cutAfter);
        FreshBoard();
        ApplyDefaultPhysics();
        TakeTurn(0);
        PluginCarrom_remoteFirex(0, 0, -178 * U, 37 * U, 1500 * U);
        for (int k = 0; k < cutAfter; ++k) PluginCarrom_update();
        PluginCarrom_tryFinishTurn(0);
        const auto cut = CoinInfos();
        const int64_t played = secondShot();

        FreshBoard();
        ApplyDefaultPhysics();
        PluginCarrom_clearAllCoins();
        for (const CoinInfo& c : cut) PluginCarrom_addCoinToBoardWithPosx(c.id, c.x, c.y);
        ASSERT_EQ(CoinInfos(), cut);
        EXPECT_EQ(secondShot(), played);
    }
}

TEST(SolverFinishTurn, AnUpdateFinishesOnlyTheShotItRan) {
    // The listener fires again (a zero shot) from inside the halt of the last moving body: that new shot is
    // not finished by the update that ran the old one, but by the next.
    FreshBoard(2, 0);
    ApplyDefaultPhysics();
    TakeTurn(0);
    PluginCarrom_remoteFirex(0, 0, -178 * U, 0, 100 * U);
    Recorder& r = Recorder::Get();
    bool fired = false;
    r.hooks["OnStricker_CameToHalt"] = [&](const std::string&) {
        if (fired) return;
        fired = true;
        PluginCarrom_remoteFirex(0, 0, -178 * U, 0, 0);
    };
    for (int k = 0; k < 200 && !fired; ++k) {
        r.Clear();
        PluginCarrom_update();
    }
    ASSERT_TRUE(fired);
    EXPECT_EQ(r.Count("OnFinishTurn"), 0);
    EXPECT_EQ(PluginCarrom_getBoardState(), 4);
    r.Clear();
    PluginCarrom_update();
    EXPECT_EQ(r.Count("OnFinishTurn"), 1);
    EXPECT_EQ(PluginCarrom_getBoardState(), 5);
    r.hooks.clear();
}
