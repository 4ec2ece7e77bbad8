// The profile view: the in-match card of a seat's player in the game scene (the opponent's record
// scripted) with its friend buttons against the stand-in backend on loopback, the report rule,
// the figures read from other players' game data, and the referral code of the own page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/ui/Text.h"
#include "frame/Globals.h"
#include "lobby/GameScenePlayerStatsDisplay.h"
#include "lobby/RibbonText.h"
#include "lobby/UserProfileView.h"
#include "match/gameScene.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/FriendsManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

// The tests run the real game scene against a local server: log in, load the scene, open a
// player's card, then read the view's widgets, the requests the server received or the statistic
// rows. Friend data is static and shared, so it is reset both before and after each test.
// LogInAndStartMatch has to come before Card, View or Open, since those look the card up in the
// loaded scene.
class UserProfileViewTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    UserProfileViewTest() : backend(server) {
        // The settings carry the base address of this test's own server, so the client's requests
        // end at the routes held in backend.
        UseSettings(R"({"TWSDK": {"game_id": "brinzel"}, "TW_Brem": {"CurrentServerDetails": ")" + server.baseUrl() +
                    R"(", "RequestTimeoutMs": "3000"}})");
        sdktest::ResetBackendClient();
        FriendsManager::ResetState();
        // LoadScene finds a scene by its name, so the layout builder is registered before any test
        // loads it.
        engine::SceneManager::RegisterScene("gameScene", &gameScene::BuildLayout);
        Stats();  // rows sent before the controller exists would be lost
    }
    ~UserProfileViewTest() override { FriendsManager::ResetState(); }

    void LogInAndStartMatch() {
        // The login is asynchronous, so frames are stepped until it completes, and the match is
        // set up only once there is a user.
        auto login = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        ASSERT_TRUE(engine().StepUntil([&] { return login.IsCompleted(); }));
        ASSERT_NE(login.Result(), nullptr);
        // The play type is chosen before the scene loads, because the scene builds its match while
        // loading.
        gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT, "default");
        engine::SceneManager::LoadScene("gameScene");
        engine().Step(2);
    }
    GameScenePlayerStatsDisplay& Card() {
        return *engine::GameObject::Find("Canvas/PlayerCard")->GetComponent<GameScenePlayerStatsDisplay>();
    }
    UserProfileView& View() { return *Card().view; }
    // This reads the object's own flag and not its parents', so a button's state can be told apart
    // from whether the card is open.
    static bool Shown(const engine::GameObject* object) { return object->activeSelf(); }
    // Opens the card of a player and lets its friend check finish.
    void Open(const mg::common::PlayerDisplayInfo& player) {
        Card().OnClick(player);
        engine().Step(30);
    }
    std::size_t Requests(const std::string& path) {
        std::size_t count = 0;
        // The count covers everything the server has received in this test, so it adds up over
        // several opened cards.
        for (const auto& request : server.requests()) count += request.path == path;
        return count;
    }

    devserver::BackendRoutes backend;
};

// The id is fixed because the tests use the same one as the key in friendsData and as the reported
// player in the statistic row.
mg::common::PlayerDisplayInfo Opponent(std::map<std::string, std::string> gameData = {}) {
    return {"2000777", "Rival", 0, std::move(gameData)};
}

TEST_F(UserProfileViewTest, TheOwnCardHidesAddAndReport) {
    LogInAndStartMatch();
    Open({Globals::getPlayerPID(), "Me", 0, {}});
    EXPECT_TRUE(View().gameObject().activeSelf());
    EXPECT_FALSE(Shown(View().addFriendButton));
    EXPECT_FALSE(Shown(View().reportButton));
    // Opening the own card asks the server for no friends, so the single request counted further
    // down belongs to the opponent's card.
    EXPECT_EQ(Requests("/fetchFriends"), 0u);

    Open(Opponent());
    EXPECT_TRUE(Shown(View().addFriendButton));
    EXPECT_TRUE(Shown(View().reportButton));
    EXPECT_FALSE(Shown(View().removeFriendButton));
    EXPECT_TRUE(engine().StepUntil([&] { return Requests("/fetchFriends") == 1; }, 600));
    EXPECT_EQ(View().playerNameText->text, "Rival");

    Card().OnHide();
    EXPECT_FALSE(View().gameObject().activeSelf());
}

TEST_F(UserProfileViewTest, AddFriendSendsTheRequestAndShowsRequestSent) {
    LogInAndStartMatch();
    Open(Opponent());
    auto pressed = View().AddFriendButtonPressed();
    EXPECT_TRUE(engine().StepUntil([&] { return pressed.IsCompleted(); }, 600));
    EXPECT_EQ(Requests("/sendFriendRequest"), 1u);
    // The stand-in knows no such player and refuses: a sent request still shows as sent.
    EXPECT_TRUE(Shown(View().requestSentButton));
    EXPECT_FALSE(Shown(View().addFriendButton));
    EXPECT_FALSE(Shown(View().removeFriendButton));
}

TEST_F(UserProfileViewTest, FriendsOfTheGameAndOfTheSocialNetworkShowTheirButtons) {
    LogInAndStartMatch();
    // The position is read before any card opens, while the button still stands where the layout
    // put it.
    const auto laidOut = View().reportButton->rectTransform()->anchoredPosition();
    // An entry stored under the opponent's id makes the friend check answer locally, which is why
    // no fetch request is expected below.
    FriendsManager::friendsData["2000777"] = {"2000777", "Rival", true, false};
    Open(Opponent());
    EXPECT_FALSE(Shown(View().addFriendButton));
    EXPECT_FALSE(Shown(View().removeFriendButton));
    const auto* rect = View().reportButton->rectTransform();
    // With neither friend button shown, the report button moves to the middle of the card: both
    // anchors at the centre, 148 units below it.
    EXPECT_EQ(rect->anchorMin(), (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(rect->anchorMax(), (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{0, -148}));
    EXPECT_EQ(Requests("/fetchFriends"), 0u);

    // A friend made in the game can be removed; the report button is back in its place.
    FriendsManager::friendsData["2000777"].isFbFriend = false;
    Open(Opponent());
    EXPECT_TRUE(Shown(View().removeFriendButton));
    // The same view serves one card after another, so the move made for the previous player has to
    // be undone here.
    EXPECT_EQ(View().reportButton->rectTransform()->anchoredPosition(), laidOut);
}

// The arguments are whether four play, the ids of the own team and the id of the reported player.
// A team mate gives 1, while a rival gives -1 in a match of either size.
TEST_F(UserProfileViewTest, TheReportValueIsOneOnlyForATeamMateOfAFourPlayerMatch) {
    const std::vector<std::string> team = {"me", "mate"};
    EXPECT_EQ(UserProfileView::ReportValueFor(true, team, "mate"), 1);
    EXPECT_EQ(UserProfileView::ReportValueFor(true, team, "rival"), -1);
    EXPECT_EQ(UserProfileView::ReportValueFor(false, {"me"}, "rival"), -1);
}

TEST_F(UserProfileViewTest, ReportingIsOneStatisticRow) {
    LogInAndStartMatch();
    Open(Opponent());
    View().OnReportButtonPressed();
    std::vector<TW::StatsRow> reports;
    // Only rows of the report kingdom are kept, so other statistics sent during the match do not
    // disturb the count.
    for (const auto& row : Rows())
        if (row.kingdom == "report_server") reports.push_back(row);
    ASSERT_EQ(reports.size(), 1u);
    // The opponent is no team mate, so the row carries -1, the value ReportValueFor gives for a
    // rival; the family field names the reported player.
    EXPECT_EQ(reports[0].count, -1);
    EXPECT_EQ(reports[0].family, "2000777");
}

TEST_F(UserProfileViewTest, OtherPlayersFiguresAreReadAsIntegersOrSkipped) {
    LogInAndStartMatch();
    struct Case {
        std::map<std::string, std::string> data;
        const char* winRate;
        const char* played;
        const char* won;
    };
    // 3 of 4 gives 75%. Zero or negative games played give 0% instead of a division, though -3
    // itself is still shown. Text such as "abc" or "5x" is refused whole and reads as 0, not as 5,
    // and 99999999999 does not fit a 32-bit integer, so it reads as 0 too.
    const Case cases[] = {
        {{{"gamesWon", "3"}, {"gamesPlayed", "4"}}, "75%", "4", "3"},
        {{{"gamesWon", "0"}, {"gamesPlayed", "0"}}, "0%", "0", "0"},
        {{{"gamesWon", "2"}, {"gamesPlayed", "abc"}}, "0%", "0", "2"},
        {{{"gamesWon", "2"}, {"gamesPlayed", "-3"}}, "0%", "-3", "2"},
        {{{"gamesWon", "5x"}, {"gamesPlayed", "10"}}, "0%", "10", "0"},
        {{{"gamesPlayed", "99999999999"}}, "0%", "0", "0"},
        {{}, "0%", "0", "0"},
    };
    // A player with figures first, so that a later card shows none of them.
    Open(Opponent({{"gamesWon", "7"}, {"gamesPlayed", "8"}, {"bestWinStreak", "4"}, {"totalWinnings", "1234567"}}));
    EXPECT_EQ(View().bestStreakTxt->text, "4");
    EXPECT_NE(View().totalWinningsTxt->text, "0");
    for (const Case& c : cases) {
        Open(Opponent(c.data));
        EXPECT_EQ(View().winRateTxt->text, c.winRate);
        EXPECT_EQ(View().gamesPlayedTxt->text, c.played);
        EXPECT_EQ(View().gamesWonTxt->text, c.won);
        // None of the cases carries a streak, so the 4 left by the first card must be replaced by
        // 0.
        EXPECT_EQ(View().bestStreakTxt->text, "0");
    }
    // A null player is answered with a log line and no access to the data.
    View().UpdateViewWithPlayerInfo(nullptr);
    EXPECT_EQ(Lines("Player info in NULL"), 1u);
}

TEST_F(UserProfileViewTest, TheReferralCodeShowsItsCopyButtonOnlyWhenThereIsOne) {
    LogInAndStartMatch();
    UserProfileView& view = View();
    // An empty code counts as having none, so the title is hidden together with the button.
    view.SetRefCode("");
    EXPECT_FALSE(Shown(view.copyButton));
    EXPECT_FALSE(Shown(view.RefCodeTitle));
    view.SetRefCode("BRZ42");
    EXPECT_TRUE(Shown(view.copyButton));
    EXPECT_TRUE(Shown(view.RefCodeTitle));
    view.CopyTextToClipBoard();
    EXPECT_EQ(engine::Application::clipboard(), "BRZ42");
}

}  // namespace
