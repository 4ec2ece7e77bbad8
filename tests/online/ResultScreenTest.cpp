// The result screen of an online match, fed by the in-process stand-in servers: which buttons a
// table gets, the winnings, the level-up with the room it unlocks, and the chest shown.
#include <algorithm>

#include "OnlineMatchTestSupport.h"
#include "frame/Utils.h"
#include "lobby/PopupLevelUp.h"
#include "lobby/PopupUnlock.h"
#include "lobby/Tooltip.h"
#include "match/CarromPlayer.h"
#include "match/solver/CarromPlugin.h"

namespace {

using namespace onlinetest;

// Each test seats a table with StartTable, ends it through EndWith or the server's own endGame,
// and then reads the popup behind Result(). StartTable has to come first, because it fills
// opponents and roomId, from which AllPids and EndWith work.
class ResultScreenTest : public onlinetest::OnlineMatchTest {
  protected:
    // Creates the experiment map when the response came without one. The response itself is not
    // checked, so call this only once StartTable has logged the player in.
    void SetExperiment(const std::string& key, std::int32_t value) {
        auto& experiments = Globals::carromPlayerLoadResponse->bz_experiment;
        if (!experiments) experiments.emplace();
        (*experiments)[key] = value;
    }

    // A table of the scene's type filled with scripted players and started.
    void StartTable(T type, const std::string& mode, const std::string& code, int others) {
        // Skipped when a response is already loaded, so a test can start several tables in a loop.
        if (!Globals::carromPlayerLoadResponse) LogIn();
        // The selection lives in gameScene's static state and is in place before BuildLayout; the
        // join awaited below follows without any further call from the test.
        gameScene::SetGamePlayType(type, code);
        gameScene::SetModeId(mode);
        gameScene::SetRoomId("1");
        gameScene::BuildLayout();
        engine().Step();
        engine().StepSeconds(0.4);
        // The own client takes its place before any scripted player is added. ASSERT_TRUE needs a
        // function that returns void, so the helper reports a failure through gtest and not
        // through a result.
        ASSERT_TRUE(Pump([&] { return FramesIn("CJoinRoomMg", ownPid) >= 1 && Room() != nullptr; }));
        for (int i = 0; i < others; ++i) {
            auto& other = AddScripted("device-" + std::to_string(devices++), "Other" + std::to_string(i));
            opponents.push_back(&other);
            Join(other, code);
        }
        ASSERT_TRUE(Started());
        // Copied, because the id is still needed when the room is over: EndWith addresses its
        // record with it and the rematch tests compare it with the next room.
        roomId = Context()->roomId;
    }

    // The room ends as the server would end it, with the own position's level, bonus and chest.
    void EndWith(const std::string& winner, std::int64_t ownLevel, std::int64_t bonus, const std::string& chest) {
        // The winner leads and the others keep the order of AllPids, so with the own player
        // winning at a table of four the opponents get positions 2, 3 and 4.
        std::vector<std::string> order = {winner};
        for (const auto& pid : AllPids())
            if (pid != winner) order.push_back(pid);
        nlohmann::json positions = nlohmann::json::array();
        int pos = 1;
        for (const auto& pid : order) {
            const bool own = pid == ownPid;
            // Only the own position carries the values passed in; the others get level 1, no bonus
            // and an empty chest. The winnings are 0 for every position, so no reward seen in a
            // test can come from that field.
            positions.push_back(
                {{"pos", pos++},
                 {"player", {{"pid", pid}, {"name", pid}, {"mgChips", 0}, {"gameData", nlohmann::json::object()}}},
                 {"winnings", 0},
                 {"xp", 0},
                 {"level", own ? ownLevel : 1},
                 {"levelUpBonus", own ? bonus : 0},
                 {"chestRewardType", own ? chest : ""}});
        }
        // The record goes straight to the own client. A test that needs the server itself to
        // finish the room calls gameServer.endGame instead.
        gameServer.sendRaw(ownPid, {{"type", "SGameEndMg"},
                                    {"gameId", "brinzel"},
                                    {"roomId", roomId},
                                    {"result", {{"playerPositions", positions}}}});
        // The result is awaited first and the clock moved afterwards, so the 2.1 seconds in which
        // the popup has to appear are counted from a generated result.
        ASSERT_TRUE(PumpStill([&] { return Match() && Match()->IsResultGenerated(); }));
        engine().StepSeconds(2.1);
        ASSERT_TRUE(Result()->IsViewVisible());
    }

    // The own pid comes first, then the opponents in the order they joined.
    std::vector<std::string> AllPids() const {
        std::vector<std::string> pids = {ownPid};
        for (auto* p : opponents) pids.push_back(p->pid);
        return pids;
    }

    // A null button counts as not shown, so the check also holds for a button that does not exist.
    static bool Shown(engine::ui::Button* button) { return button && button->gameObject().activeSelf(); }

    // Borrowed pointers to the current table's scripted players. A test that opens another table
    // clears the list first, or AllPids would still name the players of the finished one.
    std::vector<rttest::Player*> opponents;
    std::string roomId;
    // Counts on over all tables of a test, so a second table's player gets a new device id while
    // the names start again at Other0.
    int devices = 0;
};

TEST_F(ResultScreenTest, FourPlayersGetNeitherButtonAndPlayAgainThereIsNoRematch) {
    StartTable(T::ONLINE_PLAY, "4", "default", 3);
    EndWith(ownPid, 1, 0, "");
    EXPECT_FALSE(Shown(Result()->playAgainBtn));
    EXPECT_FALSE(Shown(Result()->newGameBtn));
    EXPECT_TRUE(Result()->panel2vs2->activeSelf());
    EXPECT_FALSE(Result()->panel1vs1->activeSelf());
    EXPECT_EQ(Result()->numberOfPlayer, 4);
    EXPECT_EQ(Result()->GetCPlayerInstanceOfResultScreen(ownPid), Result()->player2vs2WinnerLeft);
    // Compares only the last six characters, the length of " Coins", and leaves the amount open.
    // The text must have at least six, since the unsigned subtraction would wrap and substr would
    // throw.
    EXPECT_EQ(Result()->bootAmountTxt2vs2->text.substr(Result()->bootAmountTxt2vs2->text.size() - 6), " Coins");

    // The button is hidden at this table, so its handler is called directly. With four players it
    // must not mark a rematch request, and leads to a fresh join instead.
    Result()->OnPlayAgain(true);
    EXPECT_FALSE(Match()->playerRequestedRematch);
    // The table meets again through a new connection, joining with the finished room's id.
    ASSERT_TRUE(Pump([&] { return FramesIn("CJoinRoomMg", ownPid) == 2; }));
    // Index 0 is the join made by StartTable, index 1 the one that playing again caused.
    EXPECT_EQ(FramesOf("CJoinRoomMg", ownPid)[1].at("roomCode"), roomId);
}

TEST_F(ResultScreenTest, APrivateOneAgainstOneShowsOnlyPlayAgainInTheMiddle) {
    StartTable(T::ONLINE_PVT_PLAY, "2", "2123456", 1);
    // The opponent wins here, so the own seat is seen from the losing side.
    EndWith(opponents[0]->pid, 1, 0, "");
    EXPECT_TRUE(Shown(Result()->playAgainBtn));
    EXPECT_FALSE(Shown(Result()->newGameBtn));
    // With New Game hidden the remaining button sits at x 0, the middle.
    EXPECT_FLOAT_EQ(Result()->playAgainBtn->gameObject().rectTransform()->anchoredPosition().x, 0.0f);
    EXPECT_TRUE(Result()->playAgainBtn->interactable);
    // The right decoration marks the opponent's win; the left view is the own seat.
    EXPECT_TRUE(Result()->rightWinnerProfileDecoration->activeSelf());
    EXPECT_FALSE(Result()->leftWinnerProfileDecoration->activeSelf());
    EXPECT_EQ(Result()->GetCPlayerInstanceOfResultScreen(ownPid), Result()->playerLeft);
    EXPECT_EQ(Result()->GetCPlayerInstanceOfResultScreen(opponents[0]->pid), Result()->playerRight);
}

TEST_F(ResultScreenTest, AWinAddsTheRoomRewardToTheShownBalanceAndALossDoesNot) {
    // The field added is the expected change of the shown balance, not the new balance.
    struct Case {
        bool win;
        std::int64_t added;
    };
    for (const Case c : {Case{true, 180}, Case{false, 0}}) {
        SCOPED_TRACE(c.win);
        opponents.clear();
        if (c.win)
            StartTable(T::ONLINE_PLAY, "2", "default", 1);
        else {
            // The second pass starts from a finished match, so the game scene is left for the
            // lobby before another table is laid out.
            engine::SceneManager::LoadScene("lobbyScene");
            engine().Step(2);
            StartTable(T::ONLINE_PLAY, "2", "default", 1);
        }
        // Read once the table has started, when the entry fee is already off the shown balance.
        // The difference below is then only what the result screen adds.
        const std::int64_t before = PopupRoomJoin::CachedCoin();
        EndWith(c.win ? ownPid : opponents[0]->pid, 1, 0, "");
        // EndWith reports winnings of 0, so the 180 of the winning pass has to come from elsewhere
        // than the position's record.
        EXPECT_EQ(PopupRoomJoin::CachedCoin(), before + c.added);
        // The coin burst and the winner's pulse are laid out while the popup is hidden and start
        // with its show step.
        EXPECT_FALSE(log().Contains(engine::LogLevel::Error, "Coroutine couldn't be started"));
        // The amount is the same in both passes: the loser sees the 180 too, though nothing is
        // added to the balance.
        EXPECT_EQ(Result()->bootAmountTxt1vs1->text, Utils::getINCurencyFormatString(180, false));
        EXPECT_TRUE(Result()->gameBootRoot->activeSelf());
    }
}

TEST_F(ResultScreenTest, ALevelUpThatUnlocksARoomKeepsExitAndPlayAgainDisabledUntilTheUnlockPopup) {
    StartTable(T::ONLINE_PLAY, "2", "default", 1);
    // Value 2 is the variant under which rooms are locked by level. It is set before the end
    // arrives, so that it already holds when the result is handled.
    SetExperiment("bz_progression_v2_profile", 2);
    // Level 2 is the level at which room "2" of this mode opens.
    EndWith(ownPid, 2, 100, "");
    auto* levelUp = PopupController::instance->popupLevelUp;
    auto* unlock = PopupController::instance->popupUnlock;
    // Both buttons are off before the level-up popup appears, so the player cannot leave in the
    // gap between the two popups.
    EXPECT_FALSE(Result()->exitToLobbyBtn->interactable);
    EXPECT_FALSE(Result()->playAgainBtn->interactable);
    // The extra 0.1 second carries the clock clearly past the delay and not just up to its edge.
    engine().StepSeconds(PopupResult::kLevelUpVisibleDelay + 0.1f);
    ASSERT_TRUE(levelUp->IsViewVisible());
    // The prompt comes after its snooze; the tap plays the closing.
    engine().StepSeconds(levelUp->tapToContinueSnoozeAtStart + 0.1f);
    levelUp->TappedToContinue();
    engine().StepSeconds(PopupLevelUp::closingDuration + 0.1f);
    ASSERT_FALSE(levelUp->IsViewVisible());
    // Closing the level-up only records the unlock, in the screen's own flag and in the Globals
    // pair. The popup follows after kUnlockPopupDelay, and the buttons stay off until then.
    EXPECT_TRUE(Result()->isRoomUnlockPending);
    EXPECT_TRUE(Globals::isRoomUnlockAnimationPending);
    EXPECT_EQ(Globals::pendingUnlockRoomId, "2");
    EXPECT_FALSE(unlock->IsViewVisible());
    EXPECT_FALSE(Result()->exitToLobbyBtn->interactable);
    engine().StepSeconds(PopupResult::kUnlockPopupDelay + 0.1f);
    ASSERT_TRUE(unlock->IsViewVisible());
    EXPECT_EQ(unlock->headerText->text, "New Room Unlocked");
    EXPECT_EQ(unlock->unlockItemName->text, "Market");
    EXPECT_TRUE(Result()->exitToLobbyBtn->interactable);
    EXPECT_TRUE(Result()->playAgainBtn->interactable);
    // These are globals and would outlive the test, so a later one would begin with a room unlock
    // still pending.
    Globals::isRoomUnlockAnimationPending = false;
    Globals::pendingUnlockRoomId.clear();
}

TEST_F(ResultScreenTest, ALevelUpWithoutANewRoomEnablesTheButtonsAgainWhenTheLevelUpCloses) {
    StartTable(T::ONLINE_PLAY, "2", "default", 1);
    SetExperiment("bz_progression_v2_profile", 2);
    // No room of mode "2" opens at level 3.
    EndWith(ownPid, 3, 100, "");
    auto* levelUp = PopupController::instance->popupLevelUp;
    // One step covers both the delay of the popup and the snooze of its prompt; the 0.2 second is
    // the margin for the two together.
    engine().StepSeconds(PopupResult::kLevelUpVisibleDelay + levelUp->tapToContinueSnoozeAtStart + 0.2f);
    levelUp->TappedToContinue();
    engine().StepSeconds(PopupLevelUp::closingDuration + 0.1f);
    ASSERT_FALSE(levelUp->IsViewVisible());
    // With no unlock pending nothing follows the level-up, so the buttons are back as soon as it
    // has closed and no kUnlockPopupDelay is waited for.
    EXPECT_FALSE(Result()->isRoomUnlockPending);
    EXPECT_TRUE(Result()->exitToLobbyBtn->interactable);
    EXPECT_TRUE(Result()->playAgainBtn->interactable);
}

TEST_F(ResultScreenTest, TheChestShowsItsLabelOnlyOutsideEquipmentVariantsZeroAndOne) {
    struct Case {
        std::int32_t variant;
        const char* chest;
        bool shown;
        const char* label;
    };
    // PROGRESSION is the one chest here whose label differs from its type. Under variants 0 and 1
    // the label has to be empty too, not just hidden with its holder.
    const Case cases[] = {{2, "SILVER", true, "SILVER"},
                          {2, "PROGRESSION", true, "TRAINER"},
                          {2, "RUBY", true, "RUBY"},
                          {0, "GOLD", false, ""},
                          {1, "GOLD", false, ""}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chest) + " variant " + std::to_string(c.variant));
        if (!first) {
            engine::SceneManager::LoadScene("lobbyScene");
            engine().Step(2);
            opponents.clear();
        }
        first = false;
        StartTable(T::ONLINE_PLAY, "2", "default", 1);
        // The response is kept between the passes, so each one writes its own variant over the
        // last.
        SetExperiment("bz_equipment_varient_v0", c.variant);
        // The chest has to be known to the server before endGame, which builds the result from it;
        // EndWith is not used here.
        gameServer.setChestTypes(c.chest, "");
        gameServer.endGame(roomId, ownPid);
        ASSERT_TRUE(PumpStill([&] { return Match() && Match()->IsResultGenerated(); }));
        engine().StepSeconds(2.1);
        ASSERT_TRUE(Result()->IsViewVisible());
        EXPECT_EQ(Result()->chestHolder->activeSelf(), c.shown);
        EXPECT_EQ(Result()->chestTxt->text, c.label);
        if (c.shown) {
            // The flight ends with the shine.
            engine().StepSeconds(2.1);
            EXPECT_TRUE(Result()->chestShine->activeSelf());
        }
    }
}

TEST_F(ResultScreenTest, BothPlayingAgainMeetInANewRoomAndPayTheFeeAgain) {
    StartTable(T::ONLINE_PLAY, "2", "default", 1);
    auto& other = *opponents[0];
    const std::int64_t fee = 100;
    // Both starting balances are read after the first table has begun, when its fee is already
    // paid, so exactly one more fee may be missing at the end.
    const std::int64_t shownAtStart = PopupRoomJoin::CachedCoin();
    // Reads the wallet kept by the backend, apart from the balance the client shows. An unknown
    // pid or a missing coins entry gives -1.
    auto coins = [&](const std::string& pid) {
        auto player = backend.players().find(pid);
        return player ? player->profile["economy"].value("coins", std::int64_t{-1}) : std::int64_t{-1};
    };
    const std::int64_t ownAtStart = coins(ownPid);
    // The server's own end: its room is finished, so a join with its id asks for the rematch.
    gameServer.endGame(roomId, other.pid);
    ASSERT_TRUE(PumpStill([&] { return Match() && Match()->IsResultGenerated(); }));
    engine().StepSeconds(2.1);
    ASSERT_TRUE(Result()->IsViewVisible());

    // The opponent asks first: its seat on the result screen says so.
    other.game->RemetchCurrentroom(fee, "2", {{"roomCardId", "1"}});
    CarromPlayer* seat = nullptr;
    // The seat is looked up again on every pass, and a missing one just means waiting on. The
    // expected text has a typographic apostrophe, so a plain one would not match.
    ASSERT_TRUE(Pump([&] {
        seat = Result()->GetCPlayerInstanceOfResultScreen(other.pid);
        return seat && seat->tooltip->message == "Let\u2019s play again";
    }));
    Result()->playAgainBtn->onClick.Invoke();
    // The finished room may still be the current context for a while, so the wait asks for another
    // room id as well as for a started game.
    ASSERT_TRUE(Pump([&] { return Context() && Context()->roomId != roomId && Context()->IsGameStarted(); }));
    std::vector<std::string> seated;
    for (const auto& player : Room()->joinedPlayers) seated.push_back(player.pid);
    // Who sits first in the new room is left open, so both lists are sorted before they are
    // compared.
    std::sort(seated.begin(), seated.end());
    std::vector<std::string> both = {ownPid, other.pid};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(seated, both);
    // The shown balance lost the fee at each matchmaking; the backend took it at each start.
    EXPECT_EQ(PopupRoomJoin::CachedCoin(), shownAtStart - fee);
    EXPECT_EQ(coins(ownPid), ownAtStart - fee);
}

}  // namespace
