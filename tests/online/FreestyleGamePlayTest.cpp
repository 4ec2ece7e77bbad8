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
    void StartFreestyle() {
        Start(T::ONLINE_FREE_STYLE_PLAY, "1", "1");
        opponent = &AddScripted("device-b", "Opponent");
        Join(*opponent);
        ASSERT_TRUE(Started());
        match = dynamic_cast<FreestyleGamePlay*>(Gameplay::GetInstance());
        ASSERT_NE(match, nullptr);
    }
    CarromPlayer* SeatOf(std::int32_t seat) const { return match->GetCarromPlayer(seat); }

    rttest::Player* opponent = nullptr;
    FreestyleGamePlay* match = nullptr;
};

TEST(FreestyleCoinPoints, TheQueenWhiteAndBlackCoinsAndNoCoin) {
    const std::pair<const char*, int> cases[] = {{"c0", 50},  {"c1", 20}, {"c17", 20}, {"c2", 10},
                                                 {"c18", 10}, {"P", -1},  {"O2", -1}};
    for (auto [name, points] : cases) EXPECT_EQ(FreestyleGamePlay::CoinPoints(name), points) << name;
}

TEST_F(FreestyleGamePlayTest, TheMaximumIsTheSumOfTheCoinsOnTheBoardAndBothSeatsShowItsMark) {
    StartFreestyle();
    ASSERT_EQ(match->board->CoinsOnBoard().size(), 19u);
    EXPECT_EQ(match->GetFreestyleMaxScore(), 320);
    match->OnBoardCoinReseted();
    for (auto seat : {Seat::PLAYER_SELF, Seat::PLAYER_TOP})
        EXPECT_EQ(SeatOf(seat)->freestyleMaxScore->text, CarromPlayer::FreestyleMaxScoreLabel(320)) << seat;

    // The queen and one black coin left.
    for (int n = 1; n <= 18; ++n)
        if (n != 2) match->board->OnCoin_Destroy("c" + std::to_string(n));
    EXPECT_EQ(match->GetFreestyleMaxScore(), 60);
}

TEST_F(FreestyleGamePlayTest, TheFirstTurnsRibbonNamesTheGoalOnlyForTheOwnTeamAndTheTooltipStaysFiveSeconds) {
    StartFreestyle();
    struct Case {
        std::int32_t turn;
        const char* message;
        const char* second;
    };
    for (const Case c : {Case{Seat::PLAYER_TOP, "Opponents Turn", ""},
                         Case{Seat::PLAYER_SELF, "Your Turn", "Score maximum point to win"}}) {
        match->OnHandleStateRibbonMsg(SeatOf(c.turn), true);
        EXPECT_EQ(RibbonText::instance->message, c.message);
        EXPECT_EQ(RibbonText::instance->secondaryMessage, c.second);
    }
    Tooltip* tooltip = SeatOf(Seat::PLAYER_SELF)->tooltip;
    match->OnHandleStateTooltip();
    EXPECT_EQ(tooltip->message, "Score maximum point to win");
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
    context.playerSpecificInfo[ownPid] = own;
    match->SetPlayerEquipment(context);

    CarromPlayer* self = SeatOf(Seat::PLAYER_SELF);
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

}  // namespace
