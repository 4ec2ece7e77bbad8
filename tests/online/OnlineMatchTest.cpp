// One client in the laid-out game scene, on the manual clock, against the stand-in game server
// with scripted players: the join it sends, matchmaking filling the table, the seats bound at the
// room's start, the room's end with its ribbon and result popup, play again, the way out, and the
// server's refusals and kick.
#include "OnlineMatchTestSupport.h"
#include "lobby/Tooltip.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/solver/CarromPlugin.h"
#include "story/PlayerProgressionManager.h"

namespace {

using namespace onlinetest;
using Seat = CarromPlugin::PLAYER_POSITION_ID;

class OnlineMatchTest : public onlinetest::OnlineMatchTest {
  protected:
    // A two-player table with a scripted opponent, started.
    void StartTwoPlayerRoom(const std::string& opponentName = "Alexandrovich Smith") {
        // The own client joins before the opponent does, which gives it place 1 and the opponent
        // place 2. Tests on play order rely on this.
        Start();
        auto& other = AddScripted("device-b", opponentName);
        opponent = &other;
        Join(other);
        // A failed ASSERT returns from this helper but not from the test that called it, and
        // roomId then stays empty.
        ASSERT_TRUE(Started());
        roomId = Context()->roomId;
    }
    // The room ends with winner first; the ribbon shows at once.
    void EndRoom(const std::string& winner) {
        gameServer.endGame(roomId, winner);
        // Match() may be null, so it is tested before use. This wait must not use up the ribbon's
        // two seconds, because the tests measure them from here.
        ASSERT_TRUE(PumpStill([&] { return Match() && Match()->IsResultGenerated(); }));
    }
    // The two seconds of the ribbon, then the result popup.
    void ToResultPopup() {
        // A little over the two seconds, so the popup is due within this step.
        engine().StepSeconds(2.1);
        ASSERT_TRUE(Result()->IsViewVisible());
    }

    // The opponent refuses the rematch while the result popup is open.
    void RefuseOnResult(bool askedFirst) {
        // This flag picks the reaction. Without an earlier request the seat says "Opponent left"
        // and play again is disabled; with one the seat apologises and the client leaves for the
        // lobby.
        Match()->playerRequestedRematch = askedFirst;
        mg::common::SRejectRematch reject;
        reject.pid = opponent->pid;
        reject.oldRoomId = roomId;
        Mg()->gameHandler->OnRematchReject(reject);
    }

    // Null, with roomId empty, until StartTwoPlayerRoom has run. EndRoom and RefuseOnResult depend
    // on these two fields and cannot come first.
    rttest::Player* opponent = nullptr;
    std::string roomId;
};

// ---- Join ---------------------------------------------------------------------------------------------

TEST_F(OnlineMatchTest, TheJoinCarriesTheMatchsLabelsSpecAndRoomCode) {
    struct Case {
        const char* mode;
        const char* spec;
    };
    for (const Case c : {Case{"2", ""}, Case{"4", "classic2x2"}}) {
        SCOPED_TRACE(c.mode);
        // Wrapping the literal in a string compares the text; two bare pointers would compare
        // addresses.
        if (c.mode == std::string("4")) {
            // A second scene on the same login: the first one's client leaves its room.
            engine::SceneManager::LoadScene("lobbyScene");
            engine().Step();
            gameScene::SetModeId("4");
            gameScene::SetGamePlayType(T::ONLINE_PLAY, "default");
            gameScene::BuildLayout();
            engine().Step();
            engine().StepSeconds(0.4);
            // The first case's join is still on record, so the second scene's join has arrived
            // when the count reaches 2, and the last frame is the one to check.
            ASSERT_TRUE(Pump([&] { return FramesIn("CJoinRoomMg", ownPid) == 2; }));
        } else {
            Start();
        }
        const auto join = FramesOf("CJoinRoomMg", ownPid).back();
        EXPECT_EQ(join.at("modeId"), c.mode);
        EXPECT_EQ(join.at("roomCode"), "default");
        EXPECT_EQ(join.at("roomJoinSpec"), c.spec);
        // A first join names no room to play again. Compare the play again test, where this field
        // holds the finished room's id.
        EXPECT_TRUE(join.at("rematchRoomId").is_null());
        const auto labels = Match()->GetConnectionLabels();
        std::vector<std::string> keys;
        // The labels are an ordered list of pairs, and the checks below go by position: solver
        // version, room card, then the chest label. The specialGameTag label comes last and just
        // for a join with a spec.
        for (const auto& [key, value] : labels) keys.push_back(key);
        std::vector<std::string> expected = {"PV" + ownPid, "roomCardId", "chestFtue_" + ownPid};
        if (*c.spec) expected.push_back("specialGameTag");
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(labels[0].second, std::to_string(CarromPlugin::PluginCarrom_getSolverVersion()));
        EXPECT_EQ(labels[1].second, "1");
        EXPECT_EQ(labels[2].second, "GAME_END");
        EXPECT_EQ(join.at("labels").at("roomCardId"), "1");
        EXPECT_EQ(OnlineGamePlay::GetRoomJoinSpecName(), c.spec);
    }
}

TEST_F(OnlineMatchTest, AStoryBotGameJoinsWithTheTutorialSpecAndLabel) {
    Start();
    // The story game is entered after the scene has started. The spec and the labels are worked
    // out when asked for, so no second join is needed to see them change.
    EnterStoryBotGame();
    EXPECT_EQ(OnlineGamePlay::GetRoomJoinSpecName(), "ftue");
    const auto labels = Match()->GetConnectionLabels();
    // In a story bot game the third place holds the "ftue_" label where an ordinary match has
    // "chestFtue_", and the special game tag follows it.
    EXPECT_EQ(labels[2], std::make_pair("ftue_" + ownPid, std::string("ftue")));
    EXPECT_EQ(labels[3], std::make_pair(std::string("specialGameTag"), std::string("ftue")));
}

// ---- Matchmaking -------------------------------------------------------------------------------------

TEST_F(OnlineMatchTest, TwoPlayerMatchmakingEndsAtTheSecondJoinWithItsShortName) {
    Start();
    ASSERT_TRUE(RoomJoin()->IsViewVisible());
    // The own player counts as joined, so at a two-player table one more join ends the search.
    EXPECT_EQ(Room()->joinedPlayers.size(), 1u);
    EXPECT_EQ(RoomJoin()->state, PopupRoomJoin::ROOM_JOIN_STATE::SERCHING);
    auto& other = AddScripted("device-b", "Alexandrovich Smith");
    Join(other);
    ASSERT_TRUE(Pump([&] { return RoomJoin()->state == PopupRoomJoin::ROOM_JOIN_STATE::MATCH_FOUND; }));
    EXPECT_EQ(Lines("Opponent pid " + other.pid), 1u);
    EXPECT_TRUE(HasRow("visit", "gameplay_screen"));
    EXPECT_TRUE(HasRow("debug", "gameplay.c.roomjoin_player"));
}

TEST_F(OnlineMatchTest, FourPlayerMatchmakingWaitsForTheFourthJoin) {
    Start(T::ONLINE_PLAY, "4");
    std::vector<rttest::Player*> others;
    for (const char* duid : {"device-b", "device-c", "device-d"}) others.push_back(&AddScripted(duid));
    // The joins are made one after another because the seats checked at the end follow the order
    // of joining.
    Join(*others[0]);
    Join(*others[1]);
    ASSERT_TRUE(Pump([&] { return Room()->joinedPlayers.size() == 3; }));
    // Three of four have joined and the search must go on; at this table a second or third joiner
    // is not enough.
    EXPECT_EQ(RoomJoin()->state, PopupRoomJoin::ROOM_JOIN_STATE::SERCHING);
    Join(*others[2]);
    ASSERT_TRUE(Pump([&] { return RoomJoin()->state == PopupRoomJoin::ROOM_JOIN_STATE::MATCH_FOUND; }));
    ASSERT_TRUE(Started());
    // Own place first in join order: the next joiner sits left, then top, then right.
    EXPECT_TRUE(Match()->GetCarromPlayer(Seat::PLAYER_SELF)->IsMe(ownPid));
    EXPECT_TRUE(Match()->GetCarromPlayer(Seat::PLAYER_LEFT)->IsMe(others[0]->pid));
    EXPECT_TRUE(Match()->GetCarromPlayer(Seat::PLAYER_TOP)->IsMe(others[1]->pid));
    EXPECT_TRUE(Match()->GetCarromPlayer(Seat::PLAYER_RIGHT)->IsMe(others[2]->pid));
}

TEST_F(OnlineMatchTest, EachShowingOfMatchmakingTakesTheEntryFeeOffTheCachedCoins) {
    // Gives the cache a known number of coins to compare with.
    Globals::RecordCurrentUserDataToCache();
    const std::int64_t before = Globals::GetUserDataFromCache().coins;
    Start();
    const std::int64_t fee = GameModeConfig::getInstance()->GetRoomConfig("2", "1")->betamount;
    // With a fee of zero the two checks below would hold even if nothing were taken.
    ASSERT_GT(fee, 0);
    EXPECT_EQ(PopupRoomJoin::CachedCoin(), before - fee);
    // A second showing takes the fee again without a new join. With 500 coins and a fee of 100 the
    // cache would read 400 and then 300, so code that shows this popup once too often leaves the
    // cached coins too low.
    RoomJoin()->ShowRoomJoin(nullptr, true);
    EXPECT_EQ(PopupRoomJoin::CachedCoin(), before - 2 * fee);
}

// ---- Room start ----------------------------------------------------------------------------------------

TEST_F(OnlineMatchTest, TheRoomStartBindsTheSeatsInPlayOrderAndTunesTheRoomIn) {
    StartTwoPlayerRoom();
    auto* self = Match()->GetCarromPlayer(Seat::PLAYER_SELF);
    auto* top = Match()->GetCarromPlayer(Seat::PLAYER_TOP);
    ASSERT_TRUE(self->IsMe(ownPid));
    ASSERT_TRUE(top->IsMe(opponent->pid));
    EXPECT_EQ(self->playerPlayOrder, 1);
    EXPECT_EQ(top->playerPlayOrder, 2);
    // The joined name goes through the same shortening as elsewhere: thirteen letters become
    // twelve and three dots.
    EXPECT_EQ(top->GetDisplayName(), "Alexandrovic...");
    // The own pid is left out of this list.
    EXPECT_EQ(Match()->otherPlayersIdsOnBoard, std::vector<std::string>{opponent->pid});
    EXPECT_EQ(Match()->wormholeChannelForRoom, roomId);
    // An earlier refusal must not carry over into a newly started room.
    EXPECT_FALSE(Match()->opponentRejectedRematchRequest);
    EXPECT_EQ(Globals::gameCount, 1);
    // Counted apart too: the lobby's rating rule asks for a number of online matches.
    EXPECT_EQ(Globals::onlineGameCount, 1);
    // The stand-in's first state follows the start (on the link's thread, so a frame or more later)
    // and opens the first turn; the quiet clock runs while the other player has the turn.
    ASSERT_TRUE(Pump([&] { return Match()->IsGameStarted(); }));
    EXPECT_EQ(Match()->runWifiBlinkTimer, !self->IsMyTurn());
    EXPECT_TRUE(HasRow("debug", "gameplay.c.roomstart", roomId));
}

TEST_F(OnlineMatchTest, AStartWithoutAReadableContextKeepsTheSeatsEquipment) {
    StartTwoPlayerRoom();
    auto* top = Match()->GetCarromPlayer(Seat::PLAYER_TOP);
    // The puck the seat holds after the regular start; none of the unreadable contexts below may
    // change it.
    const std::string puck = top->myPuckID;
    // One text that is not JSON, one that is JSON but a list, and one object whose solver version
    // is a string that does not read as a number.
    for (const char* text : {"not json", "[1,2]", R"({"solverVersion":"zq-refused"})"}) {
        SCOPED_TRACE(text);
        mg::common::SGameStartMg start;
        start.roomId = roomId;
        start.playerDisplayInfo = {Room()->joinedPlayers[0], Room()->joinedPlayers[1]};
        start.gameStartInfo.gameData[CarromGameStartContext::kGameDataKey] = text;
        // The start is delivered by hand to a match that is already running, using the joined
        // records, so the context text is what varies from pass to pass.
        Match()->OnRoomStart(*Context(), start);
        EXPECT_FALSE(Match()->cachedGameStartContext.has_value());
        // The first state is delivered by hand too, so the puck is checked after both the start
        // and the state that opens the game.
        mg::common::SGameStateMessage first;
        first.roomId = roomId;
        first.state.isFirst = true;
        Match()->OnServerMessage(first);
        EXPECT_EQ(top->myPuckID, puck);
        // Bound again from the joined records: the start completed.
        EXPECT_TRUE(top->IsMe(opponent->pid));
    }
    // One line per refused text, and it names the room so that the failure can be traced.
    EXPECT_EQ(Lines("gameStartPhysicsContext of room " + roomId), 3u);
    EXPECT_EQ(Lines("SetPlayerEquipment gameStartContext==null"), 3u);
    // The refused text is never quoted.
    EXPECT_EQ(Lines("zq-refused"), 0u);
}

TEST_F(OnlineMatchTest, AStartPlayerWhoNeverJoinedLeavesItsSeatEmpty) {
    StartTwoPlayerRoom();
    mg::common::SGameStartMg start;
    start.roomId = roomId;
    // The regular start has already bound this seat to the opponent. The second start record names
    // someone missing from the joined players, so the check also shows that the old binding is
    // cleared and not left standing.
    start.playerDisplayInfo = {Room()->joinedPlayers[0], {"stranger", "Stranger", 0, {}}};
    Match()->OnRoomStart(*Context(), start);
    EXPECT_FALSE(Match()->GetCarromPlayer(Seat::PLAYER_TOP)->sdkPlayer.has_value());
    EXPECT_EQ(Lines("Start record player stranger has not joined the room"), 1u);
}

// ---- Refusals, kick, expiry ----------------------------------------------------------------------------

TEST_F(OnlineMatchTest, ARefusedBetShowsItsDialogAndItsButtonLeavesForTheLobby) {
    struct Case {
        std::int32_t code;
        const char* card;
        const char* title;
        const char* message;
    };
    // For code -1 the message depends on the room card: card 1 says that the coins do not suffice,
    // card 2 suggests a board with a lower fee. Code -7 is neither a coin nor a rematch refusal
    // and gets the general error text.
    const Case cases[] = {
        {-1, "1", "Insufficient coins", "You do not have enough coins\nto play on the board."},
        {-1, "2", "Insufficient coins", "Please choose a board\nwith lower entry fee."},
        {-7, "1", "Error", "Server busy"},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.card);
        Match()->roomCardId = c.card;
        mg::common::SBetReject reject;
        reject.errorCode = c.code;
        Mg()->gameHandler->OnBetReject(reject);
        ASSERT_TRUE(Dialog()->IsViewVisible());
        EXPECT_EQ(Dialog()->title, c.title);
        EXPECT_EQ(Dialog()->msgText->text, c.message);
        EXPECT_EQ(PopupGeneric::LabelOf(Dialog()->singlePositiveBtn), "Exit To Lobby");
        // Hidden again so that the visibility check of the next case proves a new showing.
        Dialog()->HideView();
    }
    EXPECT_TRUE(HasRow("popup", "insufficient_popup"));
    // The button carries out the action of the last case, -7, which is why the counted reason is
    // the busy server and not the coins.
    Dialog()->OnPositiveBtnClick();
    engine().Step(2);
    EXPECT_EQ(Scene(), "lobbyScene");
    EXPECT_TRUE(HasRow("debug", "gameplay.c.exittolobby", "reason.betreject_server_busy"));
}

TEST_F(OnlineMatchTest, ARefusedRematchBetWithoutALiveMatchOnlyWarns) {
    Start();
    // Loading the lobby takes the match away, while the game handler is still there to receive the
    // refusals.
    engine::SceneManager::LoadScene("lobbyScene");
    engine().Step();
    // Taken after the scene change, so the comparison at the end shows that the refusals
    // themselves count nothing.
    const auto rowsBefore = Rows().size();
    for (std::int32_t code : {-2, -3}) {
        mg::common::SBetReject reject;
        reject.errorCode = code;
        Mg()->gameHandler->OnBetReject(reject);
    }
    EXPECT_EQ(Lines("No Gameplay available !!! - OnBetReject"), 2u);
    EXPECT_EQ(Rows().size(), rowsBefore);
}

TEST_F(OnlineMatchTest, ARefusedRematchBetApologisesOnTheSeatAndLeavesWhenTheTooltipHides) {
    Start();
    mg::common::SBetReject reject;
    // Code -2 concerns a rematch, so no dialog is expected: the apology appears as a tooltip on
    // the opponent's seat in the matchmaking popup.
    reject.errorCode = -2;
    reject.pid = "someone";
    Mg()->gameHandler->OnBetReject(reject);
    Tooltip* tooltip = RoomJoin()->GetRightCarromPlayer()->tooltip;
    EXPECT_EQ(tooltip->message, "Sorry, I can\u2019t\nplay now");
    // The lobby must not load while the tooltip is up. At 11.5 seconds the scene is unchanged, at
    // 12.5 the tooltip has gone, and two more frames let the lobby load.
    engine().StepSeconds(11.5);
    EXPECT_NE(Scene(), "lobbyScene");
    engine().StepSeconds(1.0);
    engine().Step(2);
    EXPECT_EQ(Scene(), "lobbyScene");
    EXPECT_TRUE(HasRow("debug", "gameplay.c.exittolobby", "reason.betreject_rematch_opp_reject"));
}

TEST_F(OnlineMatchTest, AKickShowsTheInactivityDialogOnlyWhileNoPopupIsUp) {
    Start();
    mg::common::SKickPlayerMg kick;
    kick.pid = ownPid;
    // Matchmaking is up: nothing.
    Mg()->gameHandler->OnKickPlayer(kick);
    // The handler was called directly, so a dialog would be visible by now. Sent through the
    // server, the kick might not have arrived yet and this check would prove nothing.
    EXPECT_FALSE(Dialog()->IsViewVisible());
    auto& other = AddScripted("device-b");
    Join(other);
    ASSERT_TRUE(Started());
    // The reveal hides matchmaking.
    engine().StepSeconds(PopupRoomJoin::kRevealSeconds + 0.1);
    ASSERT_FALSE(RoomJoin()->IsViewVisible());
    // This kick takes the whole way through the server, hence the pumping for the dialog.
    gameServer.kick(ownPid);
    ASSERT_TRUE(Pump([&] { return Dialog()->IsViewVisible(); }));
    EXPECT_EQ(Dialog()->title, "Network Error");
    EXPECT_EQ(Dialog()->msgText->text, "Your game ended due to inactivity.");
    Dialog()->OnPositiveBtnClick();
    engine().Step(2);
    EXPECT_EQ(Scene(), "lobbyScene");
    EXPECT_TRUE(HasRow("debug", "gameplay.c.exittolobby", "reason.kickPlayer"));
}

TEST_F(OnlineMatchTest, AnExpiredRoomEndsInTheLobbyExceptInAStoryBotGameWhichOnlyCounts) {
    StartTwoPlayerRoom();
    mg::common::SReconnectMg expired;
    expired.roomId = roomId;
    expired.roomExpired = true;

    // From here the running match counts as a story bot game. The expiry is then counted as a row,
    // but no dialog opens.
    EnterStoryBotGame();
    Room()->OnReconnectStateReset(expired);
    EXPECT_FALSE(Dialog()->IsViewVisible());
    EXPECT_TRUE(HasRow("popup", "no_internet_popup", "2_1"));
    // Ends the story state, so the very same record now opens the dialog and its button leads to
    // the lobby.
    PlayerProgressionManager::ResetState();
    Room()->OnReconnectStateReset(expired);
    ASSERT_TRUE(Dialog()->IsViewVisible());
    EXPECT_EQ(Dialog()->msgText->text, "Your game ended as you didn't have internet connectivity.");
    Dialog()->OnPositiveBtnClick();
    engine().Step(2);
    EXPECT_EQ(Scene(), "lobbyScene");
    EXPECT_TRUE(HasRow("debug", "gameplay.c.exittolobby", "reason.net_err"));
}

// ---- Room end, result and after -------------------------------------------------------------------------

TEST_F(OnlineMatchTest, TheRoomEndShowsTheRibbonOfTheSideThatWonAndTheResultPopupAfterTwoSeconds) {
    StartTwoPlayerRoom();
    EndRoom(opponent->pid);
    EXPECT_EQ(RibbonText::instance->message, "Opponent Won");
    EXPECT_EQ(RibbonText::instance->secondaryMessage, "Better Luck Next Time!");
    // Just short of the two seconds, so a popup that opens too early is caught here. ToResultPopup
    // then steps well past the limit.
    engine().StepSeconds(1.9);
    EXPECT_FALSE(Result()->IsViewVisible());
    ToResultPopup();
    EXPECT_TRUE(Result()->playAgainBtn->gameObject().activeSelf());
    // An ordinary end is counted with an empty last field; the rules tests expect "empty_result"
    // there when the room sends no positions.
    EXPECT_TRUE(HasRow("debug", "gameplay.c.roomend", ""));
}

TEST_F(OnlineMatchTest, AWinShowsYouWon) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    EXPECT_EQ(RibbonText::instance->message, "You Won");
    EXPECT_EQ(RibbonText::instance->secondaryMessage, "Congratulations!");
}

TEST_F(OnlineMatchTest, PlayAgainAsksOnceForTheFinishedRoomsRematch) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    ToResultPopup();
    Result()->playAgainBtn->onClick.Invoke();
    // Waits for the join that carries the finished room's id, not just for another join. The
    // object test comes first because value() works on objects only.
    ASSERT_TRUE(gameServer.waitForFrame(
        [&](const devserver::GameFrame& f) {
            return f.direction == Dir::In && f.pid == ownPid && f.json.is_object() &&
                   f.json.value("type", "") == "CJoinRoomMg" && f.json.value("roomCode", "") == roomId;
        },
        rttest::kBound));
    const auto joins = FramesOf("CJoinRoomMg", ownPid);
    // One join from the start and one for the rematch. A third would mean that the button asked
    // twice.
    ASSERT_EQ(joins.size(), 2u);
    // The finished room's id travels twice, as the room code and as the rematch room, and the
    // match takes it over as its own room code.
    EXPECT_EQ(joins[1].at("rematchRoomId"), roomId);
    EXPECT_EQ(joins[1].at("roomJoinSpec"), "");
    EXPECT_TRUE(Match()->playerRequestedRematch);
    EXPECT_EQ(Match()->roomCode, roomId);
    EXPECT_FALSE(Result()->IsViewVisible());
    EXPECT_TRUE(RoomJoin()->IsViewVisible());
    EXPECT_TRUE(RoomJoin()->remtach);
    EXPECT_TRUE(HasRow("button", "rematch", "carrom"));
}

TEST_F(OnlineMatchTest, PlayNextRefusesTheRematchAndJoinsAnyTable) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    ToResultPopup();
    // With these arguments the old room's rematch is refused and the new join asks for "default".
    // The next test passes false for the second one and keeps the finished room's id.
    ASSERT_TRUE(Match()->OnPlayAgain(false, true));
    ASSERT_TRUE(Pump([&] { return FramesIn("CJoinRoomMg", ownPid) == 2; }));
    EXPECT_EQ(FramesIn("CRejectRematch", ownPid), 1u);
    EXPECT_EQ(FramesOf("CJoinRoomMg", ownPid)[1].at("roomCode"), "default");
}

TEST_F(OnlineMatchTest, FourPlayerPlayAgainReconnectsAndJoinsWithTheFinishedRoomsId) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    ToResultPopup();
    // Remembered so that a growing number proves a new connection instead of a join over the old
    // one.
    const auto connections = gameServer.connections().size();
    ASSERT_TRUE(Match()->OnPlayAgain(false, false));
    // The stand-in's room ids are not numbers: any server (-1), so the plain root.
    ASSERT_TRUE(Pump([&] { return FramesIn("CJoinRoomMg", ownPid) == 2; }));
    EXPECT_GT(gameServer.connections().size(), connections);
    EXPECT_EQ(gameServer.connections().back().path, "/gs");
    // The refusal left on the old connection, the join on the new one: the server may read them
    // in either order.
    EXPECT_TRUE(Pump([&] { return FramesIn("CRejectRematch", ownPid) == 1; }));
    EXPECT_EQ(FramesOf("CJoinRoomMg", ownPid)[1].at("roomCode"), roomId);
    // The quiet clock must be off while no turn is being played.
    EXPECT_FALSE(Match()->runWifiBlinkTimer);
}

TEST_F(OnlineMatchTest, ExitFromTheResultRefusesTheRematchDisconnectsAndLoadsTheLobby) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    ToResultPopup();
    Result()->exitToLobbyBtn->onClick.Invoke();
    // Leaving both refuses the rematch and drops the connection. Waiting for the two together
    // shows that the refusal got out before the link was closed.
    ASSERT_TRUE(Pump([&] { return FramesIn("CRejectRematch", ownPid) == 1 && Scene() == "lobbyScene"; }));
    EXPECT_EQ(Mg()->mgSocket, nullptr);
    EXPECT_TRUE(HasRow("debug", "gameplay.c.exittolobby", "reason.resultpopup_exit"));
    // The opponent hears the refusal.
    EXPECT_TRUE(Pump([&] { return opponent->journal.has("OnRematchReject " + ownPid); }));
}

TEST_F(OnlineMatchTest, AnOpponentLeavingTheResultScreenDisablesPlayAgain) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    ToResultPopup();
    // The player has not asked for a rematch, so the refusal is shown as the opponent leaving.
    RefuseOnResult(false);
    CarromPlayer* seat = Result()->GetCPlayerInstanceOfResultScreen(opponent->pid);
    // Fatal on purpose: the seat is looked up by pid and used right after, and a null would crash
    // the test.
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->tooltip->message, "Opponent left");
    EXPECT_FALSE(Result()->playAgainBtn->interactable);
    EXPECT_TRUE(Match()->opponentRejectedRematchRequest);
    // The last value tells the two refusals apart: -1 when no rematch was asked for, -2 when it
    // was.
    EXPECT_TRUE(HasRow("popup", "rematch", "carrom", -1));
    // The tooltip clears within five seconds and the player stays on the result screen. In the
    // next test the end of the tooltip leads to the lobby.
    engine().StepSeconds(5);
    EXPECT_EQ(seat->tooltip->message, "");
    EXPECT_NE(Scene(), "lobbyScene");
}

TEST_F(OnlineMatchTest, ARefusalOfTheRematchThePlayerAskedForApologisesThenLeaves) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    ToResultPopup();
    RefuseOnResult(true);
    CarromPlayer* seat = Result()->GetCPlayerInstanceOfResultScreen(opponent->pid);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->tooltip->message, "Sorry, I can\u2019t\nplay now");
    // The button is not disabled in this case, because the client is about to leave anyway.
    EXPECT_TRUE(Result()->playAgainBtn->interactable);
    EXPECT_TRUE(HasRow("popup", "rematch", "carrom", -2));
    // The same timing as for a refused rematch bet: still here at 11.5 seconds, gone after 12.5
    // and two frames.
    engine().StepSeconds(11.5);
    EXPECT_NE(Scene(), "lobbyScene");
    engine().StepSeconds(1);
    engine().Step(2);
    EXPECT_EQ(Scene(), "lobbyScene");
    EXPECT_TRUE(HasRow("debug", "gameplay.c.exittolobby", "reason.rematchreject_oppo_reject1"));
}

TEST_F(OnlineMatchTest, AnOpponentWhoRefusedBeforeTheResultPopupLeavesNoPlayAgain) {
    StartTwoPlayerRoom();
    EndRoom(ownPid);
    mg::common::SRejectRematch reject;
    reject.pid = opponent->pid;
    // Arrives while the ribbon is showing, before there is a popup to change. The match has to
    // remember the refusal until the popup opens, which then hides the button altogether instead
    // of disabling it.
    Mg()->gameHandler->OnRematchReject(reject);
    ToResultPopup();
    EXPECT_FALSE(Result()->playAgainBtn->gameObject().activeSelf());
}

}  // namespace
