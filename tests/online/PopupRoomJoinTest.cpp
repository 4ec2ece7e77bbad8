// The matchmaking popup in a headless game scene: the entry fee at every showing, the two- and
// four-seat layouts, seats bound as players join (own second of two, own third of four, a table
// still filling), the reveal ending the popup, the private table's waiting dots and its
// invitations (the link of the attribution stand-in, a silent one given up at its limit), leaving.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "frame/GameModeConfig.h"
#include "frame/Utils.h"
#include "lobby/CopyToClipBoard.h"
#include "match/CarromPlayer.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/PlayerSearchAnimScroller.h"
#include "online/PopupRoomJoin.h"
#include "platform/device/InstallAttribution.h"
#include "platform/device/ShareSheet.h"
#include "sdk/AttributionManager.h"
#include "sdk/TWSDK.h"
#include "social/FriendsManager.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using Seat = CarromPlugin::PLAYER_POSITION_ID;
using mg::common::PlayerDisplayInfo;

// Both go into the room that the tests open, so results can be worked out by hand: two showings
// cost 200 coins, and the amount on the popup is the 180 reward, not the fee.
constexpr std::int64_t kFee = 100;
constexpr std::int64_t kReward = 180;

PlayerDisplayInfo Player(const std::string& pid, const std::string& name) {
    PlayerDisplayInfo info;
    info.pid = pid;
    info.name = name;
    return info;
}

// The attribution SDK as the popup's shares meet it: records the link requests and answers one
// when told to, or stays silent.
class FakeAttributionSdk : public platform::InstallAttribution {
  public:
    void setIsDebug(bool) override {}
    void initSDK(const std::string&, const std::string&, platform::AttributionMessageSink) override {}
    void setDeepLinkListener(platform::DeepLinkListener) override {}
    void startSDK() override {}
    std::string getAttributionId() const override { return "fake"; }
    void sendEvent(const std::string&, const platform::AttributionValues&) override {}
    void setAppInviteOneLinkID(const std::string& templateId) override { this->templateId = templateId; }
    void generateUserInviteLink(const platform::AttributionValues& parameters,
                                platform::AttributionMessageSink callbackObject) override {
        // Requests are kept in order, but the sink is replaced by each new one, so Answer replies
        // to the latest request.
        requests.push_back(parameters);
        sink = std::move(callbackObject);
    }
    // Does nothing before the first request. The sink is kept after use, so a test can also
    // deliver a link long after the popup stopped waiting.
    void Answer(const std::string& link) {
        if (sink) sink("onInviteLinkGenerated", link);
    }

    std::string templateId;
    std::vector<platform::AttributionValues> requests;
    platform::AttributionMessageSink sink;
};

class PopupRoomJoinTest : public popuptest::PopupSceneTest {
  protected:
    PopupRoomJoinTest() {
        // Cached coins, friend state and the attribution manager are static, so they are cleared
        // here and again in the destructor. Otherwise a fee taken or a challenge left pending in
        // one test would show up in the next.
        PopupRoomJoin::ResetCachedCoin();
        FriendsManager::ResetState();
        TW::AttributionManager::Reset();
        // attribution_ has a default member initializer, so it already exists when this body runs,
        // although it is declared further down.
        TW::AttributionManager::SetAttributionSdk(attribution_);
        LogInWithProgression(false, "-1");
        RoomConfig room;
        room.roomid = "1";
        room.reward = kReward;
        room.betamount = kFee;
        std::vector<ModeConfig> modes;
        // Both modes get the same room "1", the id that Open selects, so fee and reward are equal
        // at the two- and four-seat tables.
        for (const char* id : {"2", "4"}) {
            ModeConfig mode;
            mode.modeId = id;
            mode.rooms = std::vector<RoomConfig>{room};
            modes.push_back(mode);
        }
        // Has to come before Open, since a showing looks up the room's fee and reward.
        GameModeConfig::init(modes);
        sheet_ = std::make_shared<platform::LocalShareSheet>();
        TW::TWSDK::SetShareSheet(sheet_);
    }
    ~PopupRoomJoinTest() override {
        TW::TWSDK::SetShareSheet(nullptr);
        TW::AttributionManager::Reset();
        TW::AttributionManager::SetAttributionSdk(nullptr);
        GameModeConfig::Reset();
        FriendsManager::ResetState();
        PopupRoomJoin::ResetCachedCoin();
        gameScene::ResetSelection();
    }

    // Mode and room are chosen before the load because an online match shows the popup itself as
    // it is made. The explicit ShowRoomJoin then shows it again with the test's exit callback and
    // rematch flag, so for ONLINE_PLAY the returned popup has already been shown twice.
    PopupRoomJoin& Open(T type, const std::string& modeId, bool rematch = false, const std::string& code = "default") {
        gameScene::SetModeId(modeId);
        gameScene::SetRoomId("1");
        LoadGame(type);
        // Set after the load and before the showing below, so that this showing displays the
        // test's code.
        gameScene::roomCode = code;
        PopupRoomJoin& popup = *Popups().popupRoomJoin;
        popup.ShowRoomJoin([this] { ++exits; }, rematch);
        return popup;
    }

    // A seat of the game itself, not one of the popup's views. A join has to fill both, and the
    // tests check them separately.
    static CarromPlayer* GameSeat(std::int32_t seat) { return Gameplay::GetInstance()->GetCarromPlayer(seat); }
    static std::string Name(const CarromPlayer* view) { return view->playerNameNormal->text; }
    static bool Searching(const CarromPlayer* view) { return view->searchingAnimation->gameObject().activeSelf(); }

    std::shared_ptr<platform::LocalShareSheet> sheet_;
    std::shared_ptr<FakeAttributionSdk> attribution_ = std::make_shared<FakeAttributionSdk>();
    int exits = 0;
};

// ---- Fee and layouts --------------------------------------------------------------------------

TEST_F(PopupRoomJoinTest, EveryShowingTakesTheFeeAndTheFirstReadTakesTheCachedCoins) {
    PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "2");
    // Shown twice: by the online match when it is made, then by the test.
    EXPECT_EQ(PopupRoomJoin::CachedCoin(), Globals::GetUserDataFromCache().coins - 2 * kFee);
    // From a known 1000, two more showings leave 800. Both are rematches, so a rematch pays the
    // fee like a first match.
    PopupRoomJoin::SetCachedCoin(1000);
    popup.ShowRoomJoin(nullptr, true);
    popup.ShowRoomJoin(nullptr, true);
    EXPECT_EQ(PopupRoomJoin::CachedCoin(), 1000 - 2 * kFee);
    EXPECT_EQ(popup.gameBootAmountText->text, Utils::getINCurencyFormatString(kReward, false));
    const auto visits = RowsOf("match_making_screen");
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits.back().counter, "visit");
    // The mode id and the room id joined by an underscore.
    EXPECT_EQ(visits.back().classs, "2_1");
}

TEST_F(PopupRoomJoinTest, TwoAndFourSeatLayouts) {
    PopupRoomJoin& two = Open(T::ONLINE_PLAY, "2");
    EXPECT_TRUE(two.IsViewVisible());
    EXPECT_EQ(two.state, PopupRoomJoin::ROOM_JOIN_STATE::SERCHING);
    EXPECT_FALSE(two.playerTop->gameObject().activeSelf());
    EXPECT_FALSE(two.playerBottom->gameObject().activeSelf());
    // With two seats the own player sits on the left, so just the right view searches. With four
    // the own seat is the bottom one and the other three search.
    EXPECT_TRUE(two.playerLeft->IsSelf());
    EXPECT_FALSE(Searching(two.playerLeft));
    EXPECT_TRUE(Searching(two.playerRight));
    EXPECT_EQ(Name(two.playerRight), PopupRoomJoin::kSearchingText);
    EXPECT_FALSE(two.privateTableGo->activeSelf());
    EXPECT_TRUE(two.totalAmountBootHolder->activeSelf());

    // A new load with the other mode. The checks from here on use the popup looked up after it.
    PopupRoomJoin& four = Open(T::ONLINE_PLAY, "4");
    EXPECT_TRUE(four.playerTop->gameObject().activeSelf());
    EXPECT_TRUE(four.playerBottom->gameObject().activeSelf());
    EXPECT_TRUE(four.playerBottom->IsSelf());
    EXPECT_EQ(four.playerLeft->teamViewTxt->text, "Partner");
    EXPECT_EQ(four.playerTop->teamViewTxt->text, "Opponent");
    EXPECT_EQ(four.playerBottom->teamViewTxt->text, "You");
    EXPECT_FALSE(Searching(four.playerBottom));
    for (auto* view : {four.playerLeft, four.playerTop, four.playerRight}) {
        EXPECT_TRUE(Searching(view));
        EXPECT_EQ(Name(view), PopupRoomJoin::kSearchingText);
    }
    EXPECT_EQ(four.numberOfPlayer, 4);
    // Smaller seats at four.
    EXPECT_LT(four.playerParentTransform->transform().localScale().x, 1.0f);
}

TEST_F(PopupRoomJoinTest, ARandomRematchShowsNoSearchAndKeepsTheOpponentsName) {
    PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "2");
    const std::vector<PlayerDisplayInfo> players = {Player("42", "Me"), Player("7", "Alexandrovich Smith")};
    // Binds the opponent first, so that the rematch showing below has a name to keep instead of
    // going back to the searching text.
    popup.OnPlayerMatch(players[1], players);
    popup.ShowRoomJoin(nullptr, true);
    EXPECT_FALSE(Searching(popup.playerRight));
    // The name is cut to its first word, and a word longer than 12 letters to 12 plus dots:
    // "Alexandrovich" has 13 and loses its last letter.
    EXPECT_EQ(Name(popup.playerRight), "Alexandrovic...");
    EXPECT_TRUE(popup.playerRight->playerNameNormal->gameObject().activeSelf());
}

// ---- Joins and seat lookup ----------------------------------------------------------------------

TEST_F(PopupRoomJoinTest, OwnSecondOfTwoSitsLeftAndTheFirstRight) {
    PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "2");
    const std::vector<PlayerDisplayInfo> players = {Player("7", "Ann Lee"), Player("42", "Bob")};
    // Joins arrive one at a time with a growing list. In this first call the own player "42" is
    // not in the list yet, and the popup has to cope with that.
    popup.OnPlayerMatch(players[0], {players[0]});
    popup.OnPlayerMatch(players[1], players);

    // The own player is on the left whatever the join order; here "42" came second and still gets
    // that view.
    EXPECT_EQ(popup.GetCPlayerInstanceOfRoomJoinScreen("42", false), popup.playerLeft);
    EXPECT_EQ(popup.GetCPlayerInstanceOfRoomJoinScreen("7", false), popup.playerRight);
    EXPECT_EQ(popup.GetRightCarromPlayer(), popup.playerRight);
    EXPECT_EQ(Name(popup.playerRight), "Ann");
    EXPECT_FALSE(Searching(popup.playerRight));
    // The game seats: own SELF with play order 2, the other TOP with 1.
    EXPECT_TRUE(GameSeat(Seat::PLAYER_SELF)->IsMe("42"));
    // The play order is the place in the join list counted from 1, so it stays 2 even though the
    // own player takes the SELF seat.
    EXPECT_EQ(GameSeat(Seat::PLAYER_SELF)->playerPlayOrder, 2);
    EXPECT_TRUE(GameSeat(Seat::PLAYER_TOP)->IsMe("7"));
    EXPECT_EQ(GameSeat(Seat::PLAYER_TOP)->playerPlayOrder, 1);
    EXPECT_EQ(popup.GetCPlayerInstanceOfRoomJoinScreen("99", true), nullptr);
}

TEST_F(PopupRoomJoinTest, FourPlayerSeatsAndTeamsByOwnPosition) {
    struct Case {
        std::vector<std::string> pids;  // join order; "42" is the own player
        // pid expected on the left (partner), top, right and bottom views; "" unbound
        std::string left, top, right, bottom;
        CarromPlayer::TEAMID ownTeam;
    };
    using TEAM = CarromPlayer::TEAMID;
    // Seats go round from the own place in the join order: the next player is on top, the one two
    // places on is the partner on the left, and the one before is on the right. With "42" second
    // of "1", "42", "3", "4", that puts "3" on top, "4" left and "1" right. Own third place gives
    // BLUE, own second RED.
    const std::vector<Case> cases = {
        {{"1", "2", "42", "4"}, "1", "4", "2", "42", TEAM::BLUE},
        {{"1", "42", "3", "4"}, "4", "3", "1", "42", TEAM::RED},
        // Still filling: the missing fourth seat stays empty and nobody has a team yet.
        {{"1", "2", "42"}, "1", "", "2", "42", TEAM::NOTEAM},
    };
    for (const auto& c : cases) {
        // The table is opened anew for each case, so no view keeps a player from the case before.
        PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "4");
        std::vector<PlayerDisplayInfo> players;
        for (const auto& pid : c.pids) players.push_back(Player(pid, "P" + pid));
        // One call with the whole list is enough to seat everybody; the earlier joins need not
        // have been reported one by one.
        popup.OnPlayerMatch(players.back(), players);
        // Turns a view with no player into an empty string, so an unfilled seat can be compared
        // with the "" in the table.
        const auto bound = [](CarromPlayer* view) { return view->sdkPlayer ? view->sdkPlayer->pid : std::string(); };
        EXPECT_EQ(bound(popup.playerLeft), c.left) << c.pids.size();
        EXPECT_EQ(bound(popup.playerTop), c.top);
        EXPECT_EQ(bound(popup.playerRight), c.right);
        EXPECT_EQ(bound(popup.playerBottom), c.bottom);
        const bool blue = c.ownTeam == TEAM::BLUE, red = c.ownTeam == TEAM::RED;
        // The left view is the partner and shares the own colour, while the right view is an
        // opponent, so its red dot goes with an own BLUE. With NOTEAM both flags are false and
        // these dots must all be off.
        EXPECT_EQ(popup.playerLeft->teamViewBlueDot->gameObject().activeSelf(), blue);
        EXPECT_EQ(popup.playerBottom->teamViewRedDot->gameObject().activeSelf(), red);
        EXPECT_EQ(popup.playerRight->teamViewRedDot->gameObject().activeSelf(), blue);
        EXPECT_EQ(popup.GetCPlayerInstanceOfRoomJoinScreen(c.right, false), popup.playerRight);
        // The top view goes on searching exactly when no player was expected there, which is the
        // third case.
        EXPECT_TRUE(Searching(popup.playerTop) == c.top.empty());
    }
}

TEST_F(PopupRoomJoinTest, ARelayedPictureAddressIsFetchedOnlyOverHttps) {
    PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "2");
    // Stored under the pid before the join, so the address is already known when "7" is seated and
    // its picture is wanted.
    Globals::SetFbProfilePicUrl("http://pictures.example/7.png", "7");
    const std::vector<PlayerDisplayInfo> players = {Player("42", "Me"), Player("7", "Ann")};
    popup.OnPlayerMatch(players[1], players);
    // The refusal shows up as a single log line, which is what the test counts.
    EXPECT_EQ(Lines("is not https, not fetched"), 1u);
}

// ---- Table complete and reveal ------------------------------------------------------------------

TEST_F(PopupRoomJoinTest, TheRevealOfARandomTableEndsThePopup) {
    PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "2");
    int ended = 0;
    popup.onMatchmakingEnd.AddListener([&] { ++ended; });
    // Both are set so the test can tell them apart afterwards: the end of matchmaking clears the
    // pending type but keeps the room code.
    FriendsManager::CHALLENGE_PENDING_TYPE = "challenge";
    FriendsManager::CHALLENGE_ROOM_CODE = "2100001";
    popup.OnMatchMakingEnd("Ann");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(popup.state, PopupRoomJoin::ROOM_JOIN_STATE::MATCH_FOUND);
    // At a random table the animation trigger fires within the call itself; a private table delays
    // it.
    EXPECT_EQ(popup.allPlayerFoundTriggers, 1);
    EXPECT_EQ(FriendsManager::CHALLENGE_PENDING_TYPE, "");
    EXPECT_EQ(FriendsManager::CHALLENGE_ROOM_CODE, "2100001");
    // Checks both sides of the limit: still visible 0.2 s before it, hidden 0.2 s after.
    engine().StepSeconds(PopupRoomJoin::kRevealSeconds - 0.2);
    EXPECT_TRUE(popup.IsViewVisible());
    engine().StepSeconds(0.4);
    EXPECT_FALSE(popup.IsViewVisible());
    EXPECT_TRUE(popup.totalAmountBootHolder->activeSelf());
}

TEST_F(PopupRoomJoinTest, APrivateTableWaitsWithDotsThenShowsThePotAndReveals) {
    PopupRoomJoin& popup = Open(T::ONLINE_PVT_PLAY, "2", false, "2100004");
    EXPECT_TRUE(popup.privateTableGo->activeSelf());
    EXPECT_EQ(popup.shareRoomCode->text(), "2100004");
    EXPECT_FALSE(popup.totalAmountBootHolder->activeSelf());
    // No challenge is pending, so the waiting panel is used in place of the friends panel.
    EXPECT_FALSE(popup.friendsPanel->activeSelf());
    ASSERT_TRUE(popup.waitingPanel->activeSelf());
    // The first entry is read before any time passes, then one after each of three intervals. The
    // dots grow to three and wrap back to one.
    std::vector<std::string> dots = {popup.waitText->text};
    for (int i = 0; i < 3; ++i) {
        engine().StepSeconds(PopupRoomJoin::kWaitingDotSeconds);
        dots.push_back(popup.waitText->text);
    }
    EXPECT_EQ(dots, (std::vector<std::string>{".", "..", "...", "."}));

    popup.OnMatchMakingEnd("Ann");
    EXPECT_FALSE(popup.privateTableGo->activeSelf());
    EXPECT_FALSE(popup.waitingPanel->activeSelf());
    EXPECT_TRUE(popup.totalAmountBootHolder->activeSelf());
    // The panels change at once, but the trigger has to wait for the private delay, which the next
    // step passes by 0.1 s.
    EXPECT_EQ(popup.allPlayerFoundTriggers, 0);
    engine().StepSeconds(PopupRoomJoin::kPrivateRevealDelaySeconds + 0.1);
    EXPECT_EQ(popup.allPlayerFoundTriggers, 1);
    // The dots stopped with their panel.
    EXPECT_EQ(popup.waitText->text, ".");
    // The reveal time runs from the delayed trigger, so a private popup stays up for the delay
    // plus the reveal.
    engine().StepSeconds(PopupRoomJoin::kRevealSeconds);
    EXPECT_FALSE(popup.IsViewVisible());
}

TEST_F(PopupRoomJoinTest, APrivateRematchShowsThePotAndNoCodePanel) {
    // Differs from the waiting table above in the rematch flag alone, and that swaps the result:
    // the pot is shown at once and the code panel stays hidden.
    PopupRoomJoin& popup = Open(T::ONLINE_PVT_PLAY, "2", true, "2100004");
    EXPECT_FALSE(popup.privateTableGo->activeSelf());
    EXPECT_TRUE(popup.totalAmountBootHolder->activeSelf());
}

TEST_F(PopupRoomJoinTest, APendingChallengeShowsTheFriendsPanelAndItsRows) {
    // The challenge and the friend's status must be in place before Open, because the showing
    // picks the panel and writes the "waiting" row from them.
    FriendsManager::CHALLENGE_PENDING_TYPE = "challenge";
    FriendsManager::CHALLENGE_PID = "77";
    FriendsManager::UpdateFriendStatus({{"77", true}});
    PopupRoomJoin& popup = Open(T::ONLINE_PVT_PLAY, "2", false, "2100004");
    EXPECT_TRUE(popup.friendsPanel->activeSelf());
    EXPECT_TRUE(popup.orBg->activeSelf());
    const auto waiting = RowsOf("waiting");
    ASSERT_EQ(waiting.size(), 1u);
    // The row carries the challenged pid, the status set above for that pid, and the room code.
    EXPECT_EQ(waiting[0].classs, "77");
    EXPECT_EQ(waiting[0].family, "online");
    EXPECT_EQ(waiting[0].genus, "2100004");
    popup.CopyTextToClipBoard();
    EXPECT_EQ(engine::Application::clipboard(), "2100004");
    const auto copy = RowsOf("copy");
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].family, "friends_waiting");
}

// ---- Invitations and leaving ---------------------------------------------------------------------

TEST_F(PopupRoomJoinTest, TheShareTextCarriesTheAttributionLinkAndTheCode) {
    Open(T::ONLINE_PVT_PLAY, "2", false, "2100004");
    // The share runs as a task: it asks for a link, waits for the reply, then opens the sheet. The
    // task is kept so that its end can be checked.
    auto task = Popups().popupRoomJoin->OnCommonShare();
    engine().StepSeconds(0.2);
    // The request is out but unanswered, and the sheet must not open without a link.
    EXPECT_TRUE(sheet_->shown().empty());
    ASSERT_EQ(attribution_->requests.size(), 1u);
    const auto& request = attribution_->requests[0];
    EXPECT_EQ(attribution_->templateId, "bzjn");
    EXPECT_EQ(request.at("deep_link_value"), "2100004");
    EXPECT_EQ(request.at("media_source"), "organic");
    EXPECT_EQ(request.at("c"), "private_room");
    EXPECT_EQ(request.at("af_ad_type"), "join_common");
    // The reply reaches the waiting share through the stored sink; the step after it gives the
    // task time to resume and open the sheet.
    attribution_->Answer("https://invite.example/abc");
    engine().StepSeconds(0.2);
    ASSERT_EQ(sheet_->shown().size(), 1u);
    EXPECT_EQ(sheet_->shown()[0].message,
              "Hey! Come join my game in Brinzel. Tap on https://invite.example/abc or enter my Code:2100004");
    EXPECT_EQ(sheet_->shown()[0].subject, "");
    EXPECT_EQ(RowsOf("native").size(), 1u);
    EXPECT_TRUE(task.IsCompleted());
}

TEST_F(PopupRoomJoinTest, ASilentAttributionGivesUpAtItsLimitAndNothingIsShared) {
    Open(T::ONLINE_PVT_PLAY, "2", false, "2100004");
    // Shortened so the test can check both sides of it: 0.4 s is still inside the 500 ms, and 0.3
    // s more makes 0.7 s, which is past it.
    TW::AttributionManager::getInstance()->SetInviteLinkTimeout(std::chrono::milliseconds(500));
    auto task = Popups().popupRoomJoin->OnWatsappShare();
    engine().StepSeconds(0.4);
    EXPECT_FALSE(task.IsCompleted());
    engine().StepSeconds(0.3);
    // Giving up still completes the task, so whoever waits on it is not left hanging.
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(sheet_->shown().empty());
    EXPECT_EQ(Lines("nothing shared"), 1u);
    // A link arriving late shares nothing either.
    attribution_->Answer("https://invite.example/late");
    engine().StepSeconds(0.2);
    EXPECT_TRUE(sheet_->shown().empty());
}

TEST_F(PopupRoomJoinTest, LeavingCallsTheExitAndCountsOnlyTheButton) {
    PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "2");
    // This call and the back key below both run the exit callback, giving 2 exits, but between
    // them they write just one "back" row.
    popup.OnExitToLobby(false);
    popup.OnDeviceBackButtonPressed();
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(RowsOf("back").size(), 1u);
    // Leaving with no callback set must be harmless and leave the count where it was.
    popup.callbackExitToLobby = nullptr;
    popup.OnExitToLobby(false);
    EXPECT_EQ(exits, 2);
}

TEST_F(PopupRoomJoinTest, TheSearchStripScrollsBySpeedAndStartsAgainAtTheEnd) {
    PopupRoomJoin& popup = Open(T::ONLINE_PLAY, "2");
    auto& strip = *popup.playerRight->searchingAnimation;
    // The strip moves by frame updates, which an inactive object does not get, so the timing below
    // would mean nothing if it were hidden.
    ASSERT_TRUE(strip.gameObject().activeInHierarchy());
    // Speed is the share of the strip covered in one second, so 0.25 needs 4 s from start to end.
    strip.speed = 0.25f;
    auto& bar = *strip.scrollRect->verticalScrollbar;
    // The strip has been running since the popup was shown, so it is put back to 0 to give the
    // timing a known start.
    bar.SetValue(0);
    engine().StepSeconds(1.0);
    EXPECT_NEAR(bar.value(), 0.25f, 0.02f);
    engine().StepSeconds(3.5);  // past the end at 4 s: started again from 0
    // 4.5 s have passed in all: 4 s to reach the end and 0.5 s of the new run, which at 0.25 a
    // second gives 0.125. The tolerance allows for the restart falling on a whole frame.
    EXPECT_NEAR(bar.value(), 0.125f, 0.03f);
}

}  // namespace
