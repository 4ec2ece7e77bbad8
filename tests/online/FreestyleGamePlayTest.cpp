// The freestyle match in the laid-out game scene against the stand-in servers: coin points and the
// maximum score, the seats' mark of it, the first turn's ribbon and tooltip, and the default puck
// on every seat.
#include "OnlineMatchTestSupport.h"
#include "lobby/Tooltip.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/solver/CarromPlugin.h"
#include "online/FreestyleGamePlay.h"

namespace {

using namespace onlinetest;
using Seat = CarromPlugin::PLAYER_POSITION_ID;

class FreestyleGamePlayTest : public onlinetest::OnlineMatchTest {
  protected:
    // The opponent must join before Started is awaited. The function returns void because the
    // ASSERT_ macros leave it with a plain return.
    void StartFreestyle() {
        Start(T::ONLINE_FREE_STYLE_PLAY, "1", "1");
        opponent = &AddScripted("device-b", "Opponent");
        Join(*opponent);
        ASSERT_TRUE(Started());
        match = dynamic_cast<FreestyleGamePlay*>(Gameplay::GetInstance());
        ASSERT_NE(match, nullptr);
    }
    // Needs match to be set, so it is usable only after the match has started.
    CarromPlayer* SeatOf(std::int32_t seat) const { return match->GetCarromPlayer(seat); }

    // Points at the player AddScripted returned by reference; the fixture does not own it through
    // this pointer.
    rttest::Player* opponent = nullptr;
    FreestyleGamePlay* match = nullptr;
};

// Needs no scene, since CoinPoints is static. c0 gives 50, odd numbers 20 and even numbers 10; a
// name that is not a coin gives -1 rather than 0.
TEST(FreestyleCoinPoints, TheQueenWhiteAndBlackCoinsAndNoCoin) {
    const std::pair<const char*, int> cases[] = {{"c0", 50},  {"c1", 20}, {"c17", 20}, {"c2", 10},
                                                 {"c18", 10}, {"P", -1},  {"O2", -1}};
    for (auto [name, points] : cases) EXPECT_EQ(FreestyleGamePlay::CoinPoints(name), points) << name;
}

TEST_F(FreestyleGamePlayTest, TheMaximumIsTheSumOfTheCoinsOnTheBoardAndBothSeatsShowItsMark) {
    StartFreestyle();
    ASSERT_EQ(match->board->CoinsOnBoard().size(), 19u);
    // The coins are c0 to c18: 50 for c0, nine odd ones at 20 make 180 and nine even ones at 10
    // make 90, together 320.
    EXPECT_EQ(match->GetFreestyleMaxScore(), 320);
    match->OnBoardCoinReseted();
    for (auto seat : {Seat::PLAYER_SELF, Seat::PLAYER_TOP})
        EXPECT_EQ(SeatOf(seat)->freestyleMaxScore->text, CarromPlayer::FreestyleMaxScoreLabel(320)) << seat;

    // The queen and one black coin left.
    for (int n = 1; n <= 18; ++n)
        if (n != 2) match->board->OnCoin_Destroy("c" + std::to_string(n));
    // Only c0 and c2 are left, 50 + 10 = 60, so the maximum follows the coins still on the board
    // and is not fixed at the start.
    EXPECT_EQ(match->GetFreestyleMaxScore(), 60);
}

TEST_F(FreestyleGamePlayTest, TheFirstTurnsRibbonNamesTheGoalOnlyForTheOwnTeamAndTheTooltipStaysFiveSeconds) {
    StartFreestyle();
    struct Case {
        std::int32_t turn;
        const char* message;
        const char* second;
    };
    // The opponent's turn goes first, so the goal text in the second case must have been set by
    // that call and cannot be left over from the first.
    for (const Case c : {Case{Seat::PLAYER_TOP, "Opponents Turn", ""},
                         Case{Seat::PLAYER_SELF, "Your Turn", "Score maximum point to win"}}) {
        match->OnHandleStateRibbonMsg(SeatOf(c.turn), true);
        EXPECT_EQ(RibbonText::instance->message, c.message);
        EXPECT_EQ(RibbonText::instance->secondaryMessage, c.second);
    }
    Tooltip* tooltip = SeatOf(Seat::PLAYER_SELF)->tooltip;
    match->OnHandleStateTooltip();
    EXPECT_EQ(tooltip->message, "Score maximum point to win");
    // The two steps bracket the five seconds: at 4.9 the text is still there, at 4.9 + 0.2 = 5.1
    // it is gone.
    engine().StepSeconds(4.9);
    EXPECT_EQ(tooltip->message, "Score maximum point to win");
    engine().StepSeconds(0.2);
    EXPECT_EQ(tooltip->message, "");
}

TEST_F(FreestyleGamePlayTest, EverySeatPlaysTheDefaultPuckWithItsOwnStriker) {
    StartFreestyle();
    CarromGameStartContext context;
    context.solverVersion = 10041;
    CarromPlayerGameStartContext own;
    own.strikerID = StrikerIdentifier{"comet", 2};
    own.puckID = PuckIdentifier{"ember_puck", 1};
    own.strikerSize = 0x15000;
    // Only the own player gets an entry. The opponent's absence is deliberate and leads to the
    // defaults checked below.
    context.playerSpecificInfo[ownPid] = own;
    match->SetPlayerEquipment(context);

    CarromPlayer* self = SeatOf(Seat::PLAYER_SELF);
    // The context named ember_puck, yet the seat holds the default puck; the striker, its level
    // and its size are taken over as given.
    EXPECT_EQ(self->myPuckID, "default_puck");
    EXPECT_EQ(self->myStrickerID, "comet");
    EXPECT_EQ(self->myStrickerLevel, 2);
    EXPECT_EQ(self->strikerSize, 0x15000);
    // The opponent has no entry: the defaults, logged.
    CarromPlayer* top = SeatOf(Seat::PLAYER_TOP);
    EXPECT_EQ(top->myPuckID, "default_puck");
    EXPECT_EQ(top->myStrickerID, "default_striker");
    EXPECT_GE(Lines("CarromPlayerGameStartContext context == null, overriding with default."), 1u);
    EXPECT_EQ(match->board->solverVersion, 10041);

    // Without a context at all every seat plays the defaults.
    match->SetPlayerEquipment(std::nullopt);
    EXPECT_EQ(self->myStrickerID, "default_striker");
    EXPECT_EQ(self->myPuckID, "default_puck");
    EXPECT_GE(Lines("SetPlayerEquipment gameStartContext==null"), 1u);
}

// The stand-in's own room start, built from what each player equipped at the backend: a special
// puck on either side gives way to the default puck, and each seat keeps its player's striker with
// the size the start names for it.
TEST_F(FreestyleGamePlayTest, TheRoomStartsSpecialPucksGiveWayToTheDefaultAndEachSeatKeepsItsStriker) {
    // Writes the preferences into the backend's stored profile, not into the match. It has an
    // effect only if it runs before the room start is built.
    const auto equip = [&](const std::string& pid, const char* striker, const char* puck) {
        ASSERT_TRUE(backend.players().update(pid, [&](devserver::BackendPlayer& p) {
            p.profile["preference"]["strikerID"] = striker;
            p.profile["preference"]["puckID"] = puck;
        }));
    };
    // The steps are spelled out instead of using StartFreestyle, because the preferences must be
    // stored before Join. The opponent's can be written only after AddScripted has supplied its
    // pid.
    Start(T::ONLINE_FREE_STYLE_PLAY, "1", "1");
    equip(ownPid, "Comet", "ember_puck");
    opponent = &AddScripted("device-b", "Opponent");
    equip(opponent->pid, "Nova", "frost_puck");
    Join(*opponent);
    ASSERT_TRUE(Started());
    match = dynamic_cast<FreestyleGamePlay*>(Gameplay::GetInstance());
    ASSERT_NE(match, nullptr);
    // Waits for the striker because that value shows the start's equipment has reached the seat;
    // the default puck would not tell an equipped seat from one on defaults.
    ASSERT_TRUE(Pump([&] { return SeatOf(Seat::PLAYER_SELF)->myStrickerID == "Comet"; }));

    // The start itself carried the special pucks.
    nlohmann::json start;
    // Looks through the frames sent to the own player and keeps the last start among them. The
    // is_object check must precede value(), which throws on JSON that is not an object.
    for (const auto& f : gameServer.frames())
        if (f.direction == Dir::Out && f.pid == ownPid && f.json.is_object() &&
            f.json.value("type", "") == "SGameStartMg")
            start = f.json;
    ASSERT_TRUE(start.is_object());
    // The physics context is JSON packed as a string inside the start, so it needs a second parse.
    // With exceptions switched off, bad text gives a discarded value, which the next assertion
    // catches.
    const auto context =
        nlohmann::json::parse(start["gameStartInfo"]["gameData"].value("gameStartPhysicsContext", ""), nullptr, false);
    ASSERT_TRUE(context.is_object()) << start.dump();
    // The start still names the special pucks for both players, so the default puck seen below was
    // put in place by the match, not by the server.
    EXPECT_EQ(context["playerSpecificInfo"][ownPid]["puckID"].value("puckId", ""), "ember_puck");
    EXPECT_EQ(context["playerSpecificInfo"][opponent->pid]["puckID"].value("puckId", ""), "frost_puck");

    struct Case {
        std::int32_t seat;
        const char* striker;
        std::int32_t size;
    };
    // Each striker has its own size, so swapped seats or one size shared by both would fail.
    for (const Case c : {Case{Seat::PLAYER_SELF, "Comet", 73728}, Case{Seat::PLAYER_TOP, "Nova", 86016}}) {
        CarromPlayer* seat = SeatOf(c.seat);
        EXPECT_EQ(seat->myPuckID, "default_puck") << c.striker;
        EXPECT_EQ(seat->myPuckLevel, 0) << c.striker;
        EXPECT_EQ(seat->myStrickerID, c.striker);
        EXPECT_EQ(seat->strikerSize, c.size) << c.striker;
    }
    // Both players had an entry in the context, so neither seat fell back to the defaults and the
    // default puck comes from the freestyle rule alone.
    EXPECT_EQ(Lines("CarromPlayerGameStartContext context == null"), 0u);
}

}  // namespace
