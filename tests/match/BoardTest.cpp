// The board against the real solver: the set-up builds the views and the seats, the solver sees
// the match's calls in their order and the physics per seat, a shot fills the pocketed list in
// order, and the pocket speed picks the ordinary or the hard ending.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/match/MatchScene.h"

namespace {

using matchtest::kUnit;
using Type = Gameplay::GAMEPLAY_TYPE;

class BoardTest : public matchtest::MatchScene {};

// Seats 0 to 3 are all queried here, not just the two in play: a seat without a player has no
// striker, yet its panel lookup must still return an object.
TEST_F(BoardTest, TwoSeatSetUpBuildsEveryViewAndLeavesTheFourSeatPanelsOff) {
    auto& m = Start(Type::OFFLINE);

    EXPECT_EQ(board->CoinsOnBoard().size(), 19u);
    EXPECT_EQ(board->strickers.size(), 2u);
    EXPECT_NE(board->GetStricker(CarromPlugin::PLAYER_SELF), nullptr);
    EXPECT_NE(board->GetStricker(CarromPlugin::PLAYER_TOP), nullptr);
    EXPECT_EQ(board->GetStricker(CarromPlugin::PLAYER_LEFT), nullptr);
    EXPECT_EQ(board->holes.size(), 4u);
    // Both counters live in the recording match, so one Start must reach the init hook and the
    // reset hook exactly once each; a set-up that ran twice would show here even if the final
    // views looked right.
    EXPECT_EQ(m.inits, 1);
    EXPECT_EQ(m.resets, 1);

    EXPECT_EQ(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF), hud->vsType1x1_Player1);
    EXPECT_EQ(board->GetCarromPlayer(CarromPlugin::PLAYER_TOP), hud->vsType1x1_Player2);
    EXPECT_EQ(hud->vsType1x1_Player1->playerPlayOrder, 1);
    EXPECT_TRUE(hud->vsType1x1_Player1->IsWhitePlayer());
    EXPECT_EQ(hud->vsType1x1_Player2->playerPlayOrder, 2);
    EXPECT_FALSE(hud->vsType1x1_Player2->IsWhitePlayer());
    // An unused seat keeps play order 0, which marks it as outside the turn order, but it still
    // gets its seat number written. Only the panel's activity separates it on screen from the
    // seats in play.
    for (std::int32_t seat : {CarromPlugin::PLAYER_LEFT, CarromPlugin::PLAYER_RIGHT}) {
        CarromPlayer* panel = board->GetCarromPlayer(seat);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->playerPlayOrder, 0);
        EXPECT_EQ(panel->whichPlayer, seat);
        EXPECT_FALSE(panel->gameObject().activeInHierarchy());
    }
    EXPECT_TRUE(hud->vsType1x1_Player1->gameObject().activeInHierarchy());
    // Views sit where the solver put them, as children of their roots.
    Coin* queen = board->GetCoin("c0");
    ASSERT_NE(queen, nullptr);
    EXPECT_EQ(queen->tagName, "CQ");
    EXPECT_EQ(queen->gameObject().parent(), board->coinsRoot);
}

TEST_F(BoardTest, TheSolverSeesTheMatchCallsInOrder) {
    Start(Type::OFFLINE);
    std::vector<std::string> order;
    for (const auto& name : CallNames()) {
        // Other solver calls are dropped before neighbours are compared, so repeats of one name
        // collapse even when unrelated calls sat between them. For example setFormation, some
        // other call, setFormation, init is recorded as setFormation, init.
        if (name == "forceReset" || name == "setFormation" || name == "getSolverVersion" ||
            name == "setDebugVariant" || name == "init") {
            if (order.empty() || order.back() != name) order.push_back(name);
        }
    }
    // The registration at the board's start read the version before the match existed.
    const std::vector<std::string> expected = {"forceReset", "setFormation", "getSolverVersion", "setDebugVariant",
                                               "init"};
    // The size must be asserted first, because end() - 5 on a shorter vector would point before
    // its beginning. Only the last five entries are compared, which leaves room for earlier calls
    // such as the version read at registration.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.end() - 5, order.end()), expected);
}

TEST_F(BoardTest, ASeatCountOtherThanTwoOrFourStopsBeforeTheSolverIsInitialised) {
    // The match is built by hand so that InitBoard can be given a seat count of 3 directly.
    // Clearing the calls afterwards means the count of init below covers InitBoard alone.
    match = std::make_unique<matchtest::RecordingMatch>(board, Type::OFFLINE, nullptr);
    calls.clear();
    board->InitBoard(match.get(), false, 3, 0x7FFFF, 0);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "invalid this.maxPlayerCount 3"));
    const auto names = CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "init"), 0);
    // Stopping early must leave no half-built state: neither player positions nor coins may exist
    // after the rejected count.
    EXPECT_TRUE(board->GetPlayerPositions().empty());
    EXPECT_TRUE(board->CoinsOnBoard().empty());
}

// The physics block of one board reset: the three board values, eight calls per active seat and
// the coin values only after the seat with play order 1.
std::vector<std::string> PhysicsBlock(const std::vector<std::string>& names) {
    std::vector<std::string> block;
    // Only the first block in the list is returned, running up to but not including getFireMethod,
    // or to the end if that name never comes. Callers therefore clear the recorded calls before
    // the reset they want to examine. Without a starting call the result is empty.
    auto start = std::find(names.begin(), names.end(), "setStrickerPenitrationDepth");
    for (auto it = start; it != names.end() && *it != "getFireMethod"; ++it) block.push_back(*it);
    return block;
}

// The order inside this list and the next matters, since the test joins them into one sequence and
// compares it element by element.
const std::vector<std::string> kSeatCalls = {
    "setStrickerMassx",  "setStrickerFrictionThresholdx",           "setStrickerBounceFactorx",
    "setStrickerStrikePowerx", "setStrickerSaticFrictionVelocityThreshold", "setStrickerStaticFrictionCoefficient",
    "setStrickerKineticFrictionCoefficient", "setFireMethod"};
const std::vector<std::string> kCoinCalls = {
    "setCoinSaticFrictionVelocityThreshold", "setCoinStaticFrictionCoefficient", "setCoinKineticFrictionCoefficient",
    "setCoinMassx", "setCoinFrictionThresholdx", "setCoinBounceFactorx", "setSolverFlag"};

TEST_F(BoardTest, PhysicsArePushedPerSeatWithTheCoinValuesOfTheFirstInOrder) {
    struct Case {
        int seats;
        std::array<int, 4> orders;  // play orders set before the set-up (four seats only)
        int firstSeat;              // the seat whose block carries the coin values; -1 none
    };
    // With orders 2, 1, 4, 3 the seat at index 1 plays first, so its eight calls are followed by
    // the seven coin calls: 3 + 4 * 8 + 7 = 42 names. With four zero orders no seat qualifies and
    // the block is 3 + 32 = 35. Two seats give 3 + 16 + 7 = 26, their orders coming from the
    // set-up itself.
    for (const Case c : {Case{2, {0, 0, 0, 0}, 0}, Case{4, {2, 1, 4, 3}, 1}, Case{4, {0, 0, 0, 0}, -1}}) {
        SCOPED_TRACE(std::to_string(c.seats) + " seats, first seat " + std::to_string(c.firstSeat));
        if (c.seats == 4) {
            const std::array<CarromPlayer*, 4> panels = {hud->vsType2x2_Player1, hud->vsType2x2_Player2,
                                                          hud->vsType2x2_Player3, hud->vsType2x2_Player4};
            // The orders must be on the panels before Start, because the set-up already pushes the
            // physics and picks the coin values by play order.
            for (int i = 0; i < 4; ++i) panels[i]->playerPlayOrder = c.orders[i];
        }
        calls.clear();
        Start(Type::OFFLINE, c.seats);

        std::vector<std::string> expected = {"setStrickerPenitrationDepth", "setCoinPenitrationDepth",
                                             "setAccelerationFactor"};
        for (int seat = 0; seat < c.seats; ++seat) {
            expected.insert(expected.end(), kSeatCalls.begin(), kSeatCalls.end());
            if (seat == c.firstSeat) expected.insert(expected.end(), kCoinCalls.begin(), kCoinCalls.end());
        }
        EXPECT_EQ(PhysicsBlock(CallNames()), expected);

        // The seat number of each block is the panel's seat.
        std::vector<std::int64_t> seatsOfMass;
        for (const auto& call : calls) {
            if (call.entryPoint == "PluginCarrom_setStrickerMassx") seatsOfMass.push_back(call.args.at(0));
        }
        ASSERT_GE(seatsOfMass.size(), static_cast<std::size_t>(c.seats));
        // Reading from the back compares the latest push only. With four seats and eight recorded
        // masses, indexes 4 to 7 are checked against seats 0 to 3.
        for (int seat = 0; seat < c.seats; ++seat) EXPECT_EQ(seatsOfMass[seatsOfMass.size() - c.seats + seat], seat);
        match.reset();
    }
}

TEST_F(BoardTest, TheCoinValuesAndFlagWordComeFromThePlayOrderOneSeat) {
    hud->vsType2x2_Player1->playerPlayOrder = 2;
    hud->vsType2x2_Player2->playerPlayOrder = 1;
    hud->vsType2x2_Player3->playerPlayOrder = 4;
    hud->vsType2x2_Player4->playerPlayOrder = 3;
    Start(Type::OFFLINE, 4);
    for (int seat = 0; seat < 4; ++seat) {
        CarromPlayer* panel = board->GetCarromPlayer(seat);
        // Each seat gets its own values, so the result names its source: masses run from 1000 to
        // 1003 and flags from 0x10000 to 0x40000. Seat 1 holds play order 1, hence 1001 and
        // 0x20000 below. The one-element vectors also prove that no other seat pushed coin values.
        panel->myPuckPhysics.cmass = 1000 + seat;
        panel->myStrickerPhysics.flag = 0x10000 * (seat + 1);
    }
    calls.clear();
    board->ApplyPhysicsSolverConfigs();
    std::vector<std::int64_t> masses;
    std::vector<std::int64_t> flags;
    for (const auto& call : calls) {
        if (call.entryPoint == "PluginCarrom_setCoinMassx") masses.push_back(call.args.at(0));
        if (call.entryPoint == "PluginCarrom_setSolverFlag") flags.push_back(call.args.at(0));
    }
    EXPECT_EQ(masses, std::vector<std::int64_t>{1001});
    EXPECT_EQ(flags, std::vector<std::int64_t>{0x20000});
}

TEST_F(BoardTest, AShotFillsThePocketedListInPocketingOrder) {
    auto& m = Start(Type::OFFLINE);
    // One coin laid on the line from the striker to the top right pocket, fired at full power.
    ASSERT_TRUE(board->holes.count(1) || board->holes.count(0));
    // The start value lies far below any hole on the board, so the first hole replaces it and the
    // largest x + y wins.
    engine::Vector3 pocket{-1e9f, -1e9f, 0};
    for (const auto& [index, hole] : board->holes) {
        if (hole.x + hole.y > pocket.x + pocket.y) pocket = hole;
    }
    // The formation is removed so that no other coin can deflect the shot or be pocketed by it
    // before c3.
    CarromPlugin::PluginCarrom_clearAllCoins();
    GiveTurn(CarromPlugin::PLAYER_SELF);
    const auto* striker = board->GetStricker(CarromPlugin::PLAYER_SELF);
    ASSERT_NE(striker, nullptr);
    const auto from = striker->gameObject().transform().localPosition();
    const auto dir = (pocket - from).normalized();
    // The coin sits 60 units short of the pocket on the striker's own line, so a straight hit
    // drives it in. Positions are scaled by kUnit and cut to whole numbers for the solver.
    const auto coinAt = pocket - dir * 60.0f;
    CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(3, static_cast<std::int32_t>(coinAt.x * kUnit),
                                                      static_cast<std::int32_t>(coinAt.y * kUnit));
    ASSERT_NE(board->GetCoin("c3"), nullptr);

    // The direction has length 1, so the velocity has a magnitude of 1500 units whatever the angle
    // to the pocket.
    CarromPlugin::PluginCarrom_remoteFirex(CarromPlugin::PLAYER_SELF, static_cast<std::int32_t>(from.x * kUnit),
                                           static_cast<std::int32_t>(from.y * kUnit),
                                           static_cast<std::int32_t>(dir.x * 1500 * kUnit),
                                           static_cast<std::int32_t>(dir.y * 1500 * kUnit));
    // The limit of 3000 updates keeps a shot that never settles from hanging the test; the
    // assertion after the loop then fails instead.
    for (int k = 0; k < 3000 && m.turnEnds.empty(); ++k) CarromPlugin::PluginCarrom_update();
    ASSERT_EQ(m.turnEnds.size(), 1u);

    ASSERT_FALSE(m.pocketHooks.empty());
    EXPECT_EQ(m.pocketHooks.front().first, "c3");
    std::vector<std::string> pocketed;
    // The expected list is rebuilt as the hooks are replayed: the first hook must have seen an
    // empty list, the second just c3, and so on.
    for (const auto& [name, seen] : m.pocketHooks) {
        // The hook sees the bodies before this one, never itself.
        EXPECT_EQ(seen, pocketed) << name;
        pocketed.push_back(name);
    }
    EXPECT_EQ(m.turnEnds.front(), pocketed);
    // Emptied once the match has read it.
    EXPECT_TRUE(board->pocketedCoins.empty());
}

TEST_F(BoardTest, PocketSpeedAboveTheThresholdJumpsTheCoinToTheHole) {
    Start(Type::OFFLINE);
    // A speed equal to the threshold still takes the ordinary ending and leaves holeIndex at -1;
    // one more takes the hard ending, which stores hole 2 and moves the view there at once. Each
    // speed uses a fresh coin, as both endings start the pocketing animation.
    for (const auto& [velocity, hard] : {std::pair{Board::HIGH_VELOCITY_THERSHOLD, false},
                                         std::pair{Board::HIGH_VELOCITY_THERSHOLD + 1, true}}) {
        const std::string name = hard ? "c4" : "c5";
        Coin* coin = board->GetCoin(name);
        ASSERT_NE(coin, nullptr);
        board->OnPocketed(name, 2, velocity);
        EXPECT_EQ(coin->holeIndex, hard ? 2 : -1) << velocity;
        if (hard) {
            const auto at = coin->gameObject().transform().localPosition();
            EXPECT_FLOAT_EQ(at.x, board->holes[2].x);
            EXPECT_FLOAT_EQ(at.y, board->holes[2].y);
        }
        EXPECT_TRUE(coin->startedPocketingAnimation);
    }
    EXPECT_EQ(board->GetPocketedCoinAsStringArray(), (std::vector<std::string>{"c5", "c4"}));
}

TEST_F(BoardTest, APocketedStrikerIsListedAndGreyed) {
    Start(Type::OFFLINE);
    board->OnPocketed("c1", 0, 100);
    // The name O matches no coin, so the lookup logs its warning, but the name is still appended
    // after c1 and the top seat's striker takes its foul colour.
    board->OnPocketed("O", 1, 100);
    EXPECT_EQ(board->GetPocketedCoinAsStringArray(), (std::vector<std::string>{"c1", "O"}));
    Stricker* top = board->GetStricker(CarromPlugin::PLAYER_TOP);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->strickerSprite->color, top->foulColor);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "couldn't find coin O in the map. Ignore this warning if this is a stricker."));
    EXPECT_TRUE(match->isStrickerPotted());
}

TEST_F(BoardTest, ACoinViewGoneThroughItsOwnEndingIsForgottenWithoutASecondDestroy) {
    Start(Type::OFFLINE);
    Coin* coin = board->GetCoin("c7");
    ASSERT_NE(coin, nullptr);
    board->OnPocketed("c7", 0, 100);  // its pocketing animation owns its end now
    board->OnCoin_Destroy("c7");
    EXPECT_EQ(board->coins.count("c7"), 0u);
    // The first call removed the map entry, so this one finds nothing and must end in the warning
    // alone.
    board->OnCoin_Destroy("c7");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "couldn't find coin c7 in the map. Ignore this warning if this is a stricker."));
    // A reset destroys the views and the solver re-announces the formation.
    board->ResetBoard();
    engine().Step();
    // Both counts must agree: a leftover view would raise the number of children under the root,
    // even though the board's own list was already right.
    EXPECT_EQ(board->CoinsOnBoard().size(), 19u);
    EXPECT_EQ(board->coinsRoot->children().size(), 19u);
}

TEST_F(BoardTest, CoinViewsFollowTheSolversLatestAnnouncementsNotTheirNames) {
    Start(Type::OFFLINE);
    const auto names = [&] {
        std::vector<std::string> out;
        for (Coin* coin : board->CoinsOnBoard()) out.push_back(coin->id);
        return out;
    };
    std::vector<std::string> formation;
    for (int n = 0; n < 19; ++n) formation.push_back("c" + std::to_string(n));
    // This order rules out sorting by text, which would put c10 ahead of c2.
    EXPECT_EQ(names(), formation);

    CarromPlugin::PluginCarrom_clearAllCoins();
    CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(10, 0, 60 * kUnit);
    CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(2, 0, -60 * kUnit);
    // Here c10 comes first because it was announced first, which rules out sorting by number.
    // Together with the formation check, only the order of announcement fits both.
    EXPECT_EQ(names(), (std::vector<std::string>{"c10", "c2"}));
    // Laid out again, the old names take this round's places.
    board->ResetBoard();
    engine().Step();
    // c10 and c2 held the first two places a moment ago; after the reset they must be back at
    // eleventh and third, with no place remembered from the earlier round.
    EXPECT_EQ(names(), formation);
}

}  // namespace
