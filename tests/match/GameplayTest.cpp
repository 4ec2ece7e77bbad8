// The match-mode base class with a headless scene and the real solver: the result delay, the turn
// timer with its tick and single expiry, the pocket streaks, the board checksum, teams, the exit
// dialog and the way back to the lobby.
#include <gtest/gtest.h>

#include "frame/AudioController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "tests/match/MatchScene.h"

namespace {

using Type = Gameplay::GAMEPLAY_TYPE;
using matchtest::kUnit;

// Runs a match by hand: each Frame moves the engine by a chosen time and then calls the match's
// own update, so a test decides exactly how much time the match has seen.
class GameplayTest : public matchtest::MatchScene {
  protected:
    AudioController& MakeAudio() {
        auto& audio = engine::GameObject::Create("Audio").AddComponent<AudioController>();
        auto& tick = engine::GameObject::Create("Tick").AddComponent<engine::AudioSource>();
        // The clip is far longer than the frames stepped here, so the ticking cannot end by
        // running out; only the match can stop it.
        tick.clip = engine::AudioClip::Create("tick", 100);
        audio.tickTickClock = &tick;
        engine().Step();
        return audio;
    }
    void Frame(double seconds = 1.0 / 60) {
        // The engine goes first, so the match's update works with this frame's time.
        engine().StepWith(seconds);
        match->UpdateGamePlay();
    }
};

TEST_F(GameplayTest, TheResultIsHandedOverOnlyAfterMoreThanTwoSeconds) {
    auto& m = Start(Type::OFFLINE);
    m.ResultGenerated(board->GetCarromPlayer(0), nullptr, Gameplay::WINTYPE::NORMAL);
    EXPECT_TRUE(m.isGameEnded);
    // Four halves add up to exactly 2.0, which is not yet enough: the limit has to be exceeded,
    // and the extra 0.01 below does that.
    for (int i = 0; i < 4; ++i) Frame(0.5);
    EXPECT_FLOAT_EQ(m.elapsedSinceResultGeneration, 2.0f);
    EXPECT_EQ(m.resultExpiries, 0);
    Frame(0.01);
    EXPECT_EQ(m.resultExpiries, 1);
    // The handover also clears the stored result, so a later frame cannot deliver it a second
    // time.
    EXPECT_FALSE(m.resultGenerated);
    EXPECT_EQ(m.winner, nullptr);
    // The timer stays off until the next board reset.
    EXPECT_FALSE(m.shouldTimerBeRunning());
}

TEST_F(GameplayTest, TheTurnTimerRunsOnlyInTheTimedTypesWhileATurnIsSetUp) {
    struct Case {
        Type type;
        bool runs;
    };
    // Of the types listed, the offline ones never run the timer, while Rush and both online types
    // do.
    for (const Case c : {Case{Type::OFFLINE, false}, Case{Type::OFFLINE_BOT, false},
                         Case{Type::OFFLINE_PLAYER_PROGRESSION, false}, Case{Type::OFFLINE_DEEPENING, false},
                         Case{Type::OFFLINE_LUCKY_SHOT, false}, Case{Type::Rush, true}, Case{Type::ONLINE_PLAY, true},
                         Case{Type::ONLINE_PVT_FREE_STYLE_PLAY, true}}) {
        SCOPED_TRACE(Gameplay::TypeName(c.type));
        auto& m = Start(c.type);
        Frame();
        EXPECT_EQ(m.elapsedTurnTimer, 0.0f) << "no turn set up yet";
        GiveTurn(CarromPlugin::PLAYER_SELF);
        Frame(0.25);
        EXPECT_EQ(m.elapsedTurnTimer > 0, c.runs);
        EXPECT_EQ(m.IsTurnTimerEnabled(), c.runs);
        // Takes the turn back so that the next row again begins with no turn set up.
        board->GetCarromPlayer(0)->SetMyTurn(false);
    }
}

TEST_F(GameplayTest, TheTickStartsAboveTheShareAndTheTimerExpiresOnceAtItsMaximum) {
    ASSERT_TRUE(LogInWithSound());
    auto& audio = MakeAudio();
    auto& m = Start(Type::Rush);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    // With a maximum of 100 and frames of a set length, the shares are plain to read: 78 is a
    // share of exactly 0.78, where the tick is still silent, and 79 starts it.
    m.maxTurnTime = 100;
    m.frameMs = 78;
    Frame();
    EXPECT_FALSE(audio.isTickTick()) << "exactly 0.78 of the turn";
    // The seat's dial shows the time left and not the time used: 1 - 0.78 = 0.22.
    EXPECT_NEAR(board->GetCarromPlayer(0)->timer->fillAmount(), 0.22f, 1e-6);
    m.frameMs = 1;
    Frame();
    EXPECT_TRUE(audio.isTickTick());

    // 79 + 30 would be 109, so the elapsed time is held at the maximum of 100. The same frame
    // expires the turn and stops the tick.
    m.frameMs = 30;
    Frame();
    EXPECT_EQ(m.elapsedTurnTimer, 100.0f);
    EXPECT_EQ(m.expiries, 1);
    EXPECT_FALSE(audio.isTickTick());
    // Another frame, still 30 long, must not expire the turn again, and neither may a direct call,
    // which only logs an error.
    Frame();
    EXPECT_EQ(m.expiries, 1);
    m.ExpireTurnTimer();
    EXPECT_EQ(m.expiries, 1);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Timer already expired !!!. Ignoring the call."));
}

TEST_F(GameplayTest, PocketStreaksShowTheirTextsAndGoodOncePerSeat) {
    gameScene::modeId = "2";
    auto& ribbon = engine::GameObject::Create("Ribbon").AddComponent<RibbonText>();
    auto& m = Start(Type::OFFLINE_BOT);
    CarromPlayer* self = board->GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = board->GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    self->SetMyTurn(true);
    // The ribbon is closed before each pocket, so the text returned belongs to this coin alone and
    // is empty when the pocket showed nothing.
    const auto pocket = [&](const std::string& name) {
        ribbon.closeGraphiti();
        m.CoinPocketedImmidiate(name, 0, 100);
        return ribbon.graphitiMessage;
    };
    // White seat: odd coins count, even ones, the queen and strikers do not.
    EXPECT_EQ(pocket("c2"), "");
    EXPECT_EQ(pocket("P"), "");
    // Indexed by the length of the streak: the first pocket gives "Good!", the second nothing, the
    // third to sixth their own texts, and the seventh nothing again although it is still counted.
    const std::vector<std::string> expected = {"Good!", "", "Great", "Amazing", "Unstoppable", "You are on fire", ""};
    const std::vector<std::string> coins = {"c1", "c3", "c5", "c7", "c9", "c11", "c13"};
    for (std::size_t i = 0; i < coins.size(); ++i) EXPECT_EQ(pocket(coins[i]), expected[i]) << coins[i];
    EXPECT_EQ(m.noOfPocketsInCurrentTurn, 7);

    // The streak survives the local seat's own turns and ends with the top seat's.
    m.Gameplay::FinishTurn(self, false);
    EXPECT_EQ(m.noOfPocketsInCurrentTurn, 7);
    // Naming the base class in the call goes straight to its FinishTurn and past any override in
    // the match under test.
    m.Gameplay::FinishTurn(top, false);
    EXPECT_EQ(m.noOfPocketsInCurrentTurn, 0);
    EXPECT_EQ(pocket("c15"), "") << "Good! only once until the match variables reset";

    // In the two-player offline game the queen counts for whichever seat has the turn.
    auto& offline = Start(Type::OFFLINE);
    self = board->GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    top = board->GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    // The turn is moved to the top seat by hand, so the queen must be credited to the second
    // player.
    self->SetMyTurn(false);
    top->SetMyTurn(true);
    ribbon.closeGraphiti();
    offline.CoinPocketedImmidiate("c0", 0, 100);
    EXPECT_EQ(offline.noOfCoinsPottedByP2, 1);
    EXPECT_EQ(ribbon.graphitiMessage, "Good!");
}

TEST_F(GameplayTest, TheBoardChecksumIsOkayUntilTheBoardMoves) {
    auto& m = Start(Type::OFFLINE);
    // As long as the board's checksum equals the one taken at the reset, this fixed word stands in
    // for the number.
    EXPECT_EQ(Gameplay::GetBoardChecksum(), "CARROM_OKEY");
    GiveTurn(CarromPlugin::PLAYER_SELF);
    const auto* striker = board->GetStricker(0);
    const auto at = striker->gameObject().transform().localPosition();
    // The shot starts from the striker's own place, with scene coordinates multiplied by kUnit to
    // get the solver's whole-number units.
    CarromPlugin::PluginCarrom_remoteFirex(0, static_cast<std::int32_t>(at.x * kUnit),
                                           static_cast<std::int32_t>(at.y * kUnit), 0, 1500 * kUnit);
    // The solver is stepped until the turn ends. The cap of 3000 steps turns a shot that never
    // settles into a failed assertion and not an endless loop.
    for (int k = 0; k < 3000 && m.turnEnds.empty(); ++k) CarromPlugin::PluginCarrom_update();
    ASSERT_EQ(m.turnEnds.size(), 1u);
    const std::int64_t now = CarromPlugin::PluginCarrom_getCurrentCheckSum();
    // Without this guard, a shot that left the checksum as it was would make the last comparison
    // test the wrong case.
    ASSERT_NE(now, CarromPlugin::PluginCarrom_getBoardResetChecksum());
    EXPECT_EQ(Gameplay::GetBoardChecksum(), std::to_string(now));
}

TEST_F(GameplayTest, OpponentTeamsByTableSize) {
    gameScene::modeId = "2";
    auto& m = Start(Type::OFFLINE);
    CarromPlayer* self = board->GetCarromPlayer(0);
    // With two players, seats 0 and 1 face each other, and so do seats 2 and 3.
    EXPECT_EQ(m.GetOpponentTeam(self), std::vector<CarromPlayer*>{board->GetCarromPlayer(1)});
    EXPECT_EQ(m.GetOpponentTeam(board->GetCarromPlayer(2)), std::vector<CarromPlayer*>{board->GetCarromPlayer(3)});
    EXPECT_TRUE(m.IsMyTeam(self));
    EXPECT_FALSE(m.IsMyTeam(board->GetCarromPlayer(1)));
    // An empty seat gives an empty team and not a list holding a null pointer, so callers may use
    // the entries without checking them.
    board->playerPositions[1] = nullptr;
    EXPECT_TRUE(m.GetOpponentTeam(self).empty());

    gameScene::modeId = "4";
    // With four players the play order decides the sides: 1 and 3 play together against 2 and 4. A
    // player's own team includes that player.
    hud->vsType2x2_Player1->playerPlayOrder = 1;
    hud->vsType2x2_Player2->playerPlayOrder = 2;
    hud->vsType2x2_Player3->playerPlayOrder = 3;
    hud->vsType2x2_Player4->playerPlayOrder = 4;
    auto& four = Start(Type::OFFLINE, 4);
    EXPECT_EQ(four.GetOpponentTeam(hud->vsType2x2_Player1),
              (std::vector<CarromPlayer*>{hud->vsType2x2_Player2, hud->vsType2x2_Player4}));
    EXPECT_EQ(four.GetMyTeam(hud->vsType2x2_Player1),
              (std::vector<CarromPlayer*>{hud->vsType2x2_Player1, hud->vsType2x2_Player3}));
    EXPECT_TRUE(four.IsMyTeam(hud->vsType2x2_Player3));
}

TEST_F(GameplayTest, TheExitDialogAsksByTypeAndLeavingRunsTheScenesCallback) {
    // Only the lucky shot asks the plain question; the types in the loop warn that leaving loses
    // the game.
    EXPECT_EQ(Gameplay::ExitConfirmationMessage(Type::OFFLINE_LUCKY_SHOT), "Are you sure you want to exit?");
    for (Type type : {Type::OFFLINE, Type::ONLINE_PLAY, Type::OFFLINE_DEEPENING, Type::Rush}) {
        EXPECT_EQ(Gameplay::ExitConfirmationMessage(type), "You will lose the game if you leave.");
    }
    auto& dialog = PopupGeneric::Build(nullptr);
    std::vector<std::string> exits;
    auto& m = Start(Type::OFFLINE, 2, 0x7FFFF, [&](const std::string& extras) { exits.push_back(extras); });
    m.ShowExitConfirmationPopup();
    EXPECT_EQ(dialog.title, "Exit");
    EXPECT_EQ(dialog.msgText->text, "You will lose the game if you leave.");
    // The positive button keeps the match going and the negative one leaves it. Swapping their
    // handlers would end matches by mistake.
    EXPECT_EQ(PopupGeneric::LabelOf(dialog.positiveBtn), "Keep Playing");
    EXPECT_EQ(PopupGeneric::LabelOf(dialog.negativeBtn), "Leave Game");
    EXPECT_TRUE(dialog.positiveBtn->gameObject().activeSelf());
    EXPECT_TRUE(dialog.negativeBtn->gameObject().activeSelf());
    // The board must not take input while the question is open; keeping on playing lifts the block
    // again.
    EXPECT_TRUE(m.IsIngameInputBlockedByUI());

    dialog.OnPositiveBtnClick();  // keep playing
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(Gameplay::IsGameplayObjectLive());
    EXPECT_FALSE(m.IsIngameInputBlockedByUI());

    // Asking again after an earlier refusal must work, and only this second answer reaches the
    // callback, once.
    m.ShowExitConfirmationPopup();
    dialog.OnNegativeBtnClick();  // leave
    EXPECT_EQ(exits, std::vector<std::string>{""});
    EXPECT_FALSE(Gameplay::IsGameplayObjectLive());
}

TEST_F(GameplayTest, WithoutAnExitCallbackTheLobbyIsLoadedDirectly) {
    auto& m = Start(Type::OFFLINE);
    // A missing callback is logged as an error but does not keep the player in the match: the
    // gameplay object is gone afterwards all the same.
    m.ExitToLobby();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "this.onExitToLobbyCallback is null !!!"));
    EXPECT_FALSE(Gameplay::IsGameplayObjectLive());
}

TEST_F(GameplayTest, TheCurrentMatchIsForgottenWhenItIsDestroyed) {
    auto& m = Start(Type::OFFLINE);
    EXPECT_EQ(Gameplay::GetInstance(), &m);
    EXPECT_EQ(board->gameplay, &m);
    // From here on m refers to a destroyed object and must not be used. Both the static instance
    // and the board's pointer have to be cleared by the destruction, or the next solver callback
    // would reach freed memory.
    match.reset();
    EXPECT_EQ(Gameplay::GetInstance(), nullptr);
    EXPECT_EQ(board->gameplay, nullptr);
    // A late solver callback finds no match and is ignored.
    board->OnFinishTurn(false);
}

TEST_F(GameplayTest, CoinQueriesSkipStrikersWithAnError) {
    auto& m = Start(Type::OFFLINE);
    CarromPlayer* white = board->GetCarromPlayer(0);
    CarromPlayer* black = board->GetCarromPlayer(1);
    EXPECT_EQ(m.getNumberOfPlayersCoinsInBoard(white), 9);
    EXPECT_EQ(m.getNumberOfPlayersCoinsInBoard(black), 9);
    // The queen, a striker and a white coin go down, so the list asked for below has one entry to
    // leave out.
    board->OnPocketed("c0", 0, 100);
    board->OnPocketed("P", 0, 100);
    board->OnPocketed("c3", 0, 100);
    std::vector<Coin*> potted;
    m.getAllOfPlayersCoinsPotted(white, potted, false);
    // The white seat gets the queen as well as its own c3. The striker, whose value is -1, is
    // skipped and reported in the log.
    ASSERT_EQ(potted.size(), 2u);
    EXPECT_EQ(potted[0]->id, "c0");
    EXPECT_EQ(potted[1]->id, "c3");
    EXPECT_TRUE(m.isStrickerPotted());
    ASSERT_NE(m.isQueenPotted(), nullptr);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Coin Value is -1 !!!"));
    // Still true after c0 went down, so this query alone does not tell whether the queen has been
    // pocketed; isQueenPotted does.
    EXPECT_TRUE(m.IsQueenAvilableOnBoard());
}

}  // namespace
