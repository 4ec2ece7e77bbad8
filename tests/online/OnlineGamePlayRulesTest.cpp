// The online match's rules that need no second player: the shown names, the seat tables, the
// server of a finished room, reading the start context, the seats' pucks and strikers, and what a
// room end makes of the positions (winner, level-up, chest reward).
#include "OnlineMatchTestSupport.h"
#include "economy/EquipmentConfig.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/solver/CarromPlugin.h"
#include "online/BrinzelClientBridge.h"
#include "story/PlayerProgressionManager.h"

namespace {

using namespace onlinetest;
using mg::common::PlayerDisplayInfo;
using Seat = CarromPlugin::PLAYER_POSITION_ID;

// Checks the rules in two steps: first calls that need no scene, fed from tables of cases, then
// rules that need a started match. For the second step BindTwo starts the scene and seats two
// players by hand, and the tests hand SetPlayerEquipment and OnRoomEnd records built by Entry,
// Position and End. Several rules read shared state, namely the selected mode, the cached load
// reply and the cached user level, so a test sets that state before the call it checks. The
// closing login test counts the requests that reach the local server and then stops it to make a
// login fail.
std::vector<PlayerDisplayInfo> Players(std::initializer_list<const char*> pids) {
    std::vector<PlayerDisplayInfo> out;
    for (const char* pid : pids) out.push_back({pid, pid, 0, {}});
    return out;
}

TEST(CarromGameRoomNames, TheShownNameIsTheFirstNameCutToTwelveCharacters) {
    struct Case {
        PlayerDisplayInfo player;
        std::size_t joined;
        const char* shown;
    };
    // "Alexandrovich" has thirteen letters, so it loses the last one and gains three dots, while
    // "Twelve_chars" has exactly twelve and stays whole. An empty name falls back to the pid, and
    // when both are empty the name is "Player" plus the joined number, here 3.
    const Case cases[] = {
        {{"p1", "Alexandrovich Smith", 0, {}}, 2, "Alexandrovic..."},
        {{"p1", "Ann Lee", 0, {}}, 2, "Ann"},
        {{"p1", "Twelve_chars", 0, {}}, 2, "Twelve_chars"},
        {{"1000007", "", 0, {}}, 2, "1000007"},
        {{"", "", 0, {}}, 3, "Player3"},
        // Thirteen two-byte letters: cut after the twelfth letter, never inside one.
        {{"p1", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 0, {}},
         2,
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9..."},
    };
    for (const auto& c : cases) EXPECT_EQ(CarromGameRoom::DisplayName(c.player, c.joined), c.shown) << c.player.name;
}

class JoinerPictureTest : public frametest::GlobalsFixture<sdktest::SdkTest> {};

TEST_F(JoinerPictureTest, OnlyAnHttpsPictureAddressOfAJoinerIsKept) {
    CarromGameRoom room(nullptr);
    const std::pair<const char*, bool> cases[] = {{"https://pics.example/a.png", true},
                                                  {"http://pics.example/a.png", false},
                                                  {"file:///etc/passwd", false},
                                                  {"https://", false},
                                                  {"", false}};
    int n = 0;
    for (const auto& [url, kept] : cases) {
        // A fresh pid per case, p1 to p5, keeps the picture stored for the first case from being
        // read back as the answer for a later one.
        const std::string pid = "p" + std::to_string(++n);
        room.OnPlayerJoin({pid, "Name", 0, {{"fbPicUrl", url}}}, {});
        EXPECT_EQ(Globals::GetFbProfilePicUrl(pid).has_value(), kept) << url;
    }
    // Refusing a picture does not refuse its owner: all five joiners are in the room although one
    // address was kept.
    EXPECT_EQ(room.joinedPlayers.size(), 5u);
}

class SeatOrderTest : public ::testing::Test {
  protected:
    // The mode is shared beyond one test. Resetting it in the destructor puts it back even when a
    // check fails midway.
    ~SeatOrderTest() override { gameScene::ResetSelection(); }
};

TEST_F(SeatOrderTest, TheTableIsReadCyclicallyFromTheOwnPlace) {
    struct Case {
        const char* mode;
        std::vector<PlayerDisplayInfo> players;
        // The own place in the table, counted from 1.
        std::int32_t order;
        std::map<std::string, std::int32_t> seats;
    };
    // With order 3 in a, b, me, d the reading starts at "me", goes on to d (left), wraps round to
    // a (top) and ends at b (right). At a two-player table the other player sits on top, not left.
    // An order past the end of the table, 3 of 2 or 5 of 4, gives an empty map instead of
    // wrapping.
    const Case cases[] = {
        {"2", Players({"a", "me"}), 2, {{"me", Seat::PLAYER_SELF}, {"a", Seat::PLAYER_TOP}}},
        {"2", Players({"me", "a"}), 1, {{"me", Seat::PLAYER_SELF}, {"a", Seat::PLAYER_TOP}}},
        {"4",
         Players({"a", "b", "me", "d"}),
         3,
         {{"me", Seat::PLAYER_SELF}, {"d", Seat::PLAYER_LEFT}, {"a", Seat::PLAYER_TOP}, {"b", Seat::PLAYER_RIGHT}}},
        {"2", Players({"me", "a"}), 3, {}},
        {"4", Players({"a", "b", "c", "d"}), 5, {}},
    };
    for (const auto& c : cases) {
        gameScene::modeId = c.mode;
        EXPECT_EQ(OnlineGamePlay::GetCPViewOrder(c.order, c.players), c.seats) << c.mode << " " << c.order;
    }
}

class SeatOrderLogTest : public sdktest::SdkTest {};

TEST_F(SeatOrderLogTest, ATableOfTheWrongSizeGivesNoSeatsAndTheError) {
    gameScene::modeId = "4";
    EXPECT_TRUE(OnlineGamePlay::GetCPViewOrder(1, Players({"me", "a", "b"})).empty());
    bool logged = false;
    // The text is matched letter for letter, so a change in the wording of the log line has to be
    // made here as well.
    for (const auto& line : log().lines())
        logged |=
            line.text.find("GetCPViewOrder validation failed 2, is4player : True, lenght : 3") != std::string::npos;
    EXPECT_TRUE(logged);
    // While the table fills, the seats that exist are handed out.
    const auto filling = OnlineGamePlay::GetCPViewOrderForIncompleteList(1, Players({"me", "a", "b"}));
    // This variant keys the seats by index in the list, not by pid. From place 1 the indexes 0, 1
    // and 2 get self, left and top, and the right seat is absent until a fourth player exists.
    EXPECT_EQ(filling, (std::map<std::size_t, std::int32_t>{
                           {0, Seat::PLAYER_SELF}, {1, Seat::PLAYER_LEFT}, {2, Seat::PLAYER_TOP}}));
    // This fixture does not reset the mode itself. The checks above are EXPECTs, which let the
    // test run on, so a failed one does not skip this line.
    gameScene::ResetSelection();
}

class ServerHashTest : public frametest::GlobalsFixture<sdktest::SdkTest> {};

TEST_F(ServerHashTest, AFinishedRoomsIdNamesItsServerByTheServerCount) {
    struct Case {
        std::int32_t gsCount;
        const char* code;
        std::int32_t hash;
    };
    // With a count of 10 the room id 1234 gives 1234 % 10 = 4. A count of 0 gives the id itself,
    // so there is no division by zero, and -1 gives 0 as the plain remainder does. A code that is
    // not a number gives -1 whatever the count, the empty code with count 0 included.
    const Case cases[] = {{0, "1234", 1234},   {-1, "1234", 0},    {10, "1234", 4},
                          {10, "default", -1}, {10, "room-7", -1}, {0, "", -1}};
    for (const auto& c : cases) {
        // ServerHashOfRoom is passed the code alone and takes the server count from the cached
        // reply, so the reply is replaced before each call.
        CacheReply(R"({"gsCount": )" + std::to_string(c.gsCount) + "}");
        EXPECT_EQ(OnlineGamePlay::ServerHashOfRoom(c.code), c.hash) << c.gsCount << " " << c.code;
    }
}

class StartContextTest : public sdktest::SdkTest {};

TEST_F(StartContextTest, TheContextReadsAsAPeersReplyAndAnythingElseCountsAsAbsent) {
    mg::common::SGameStartMg start;
    // No entry under the key at all also counts as absent.
    EXPECT_FALSE(CarromGameStartContext::FromGameStart(start).has_value());
    start.gameStartInfo.gameData[CarromGameStartContext::kGameDataKey] =
        R"({"solverVersion": 3, "spenitrationdepth": "40", "playerSpecificInfo": {"p1": {
            "strikerID": {"strikerId": "s2", "strikerLevel": 2}, "puckID": {"puckId": "pk3", "puckLevel": 1},
            "strikerSize": 77824, "strikerAimLength": 12}}})";
    auto context = CarromGameStartContext::FromGameStart(start);
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->solverVersion, 3);
    // The depth was sent as the quoted text "40" and still arrives as a number, so quoted numbers
    // are accepted.
    EXPECT_EQ(context->spenitrationdepth, 40);
    const auto& p1 = context->playerSpecificInfo.at("p1");
    EXPECT_EQ(p1.strikerID->strikerId, "s2");
    EXPECT_EQ(p1.strikerID->strikerLevel, 2);
    EXPECT_EQ(p1.puckID->puckId, "pk3");
    EXPECT_EQ(p1.strikerSize, 77824);
    // The empty text is not JSON, while null and 7 are JSON but not objects. The last two are
    // objects with one field of the wrong kind, and that single field discards the whole context
    // instead of falling back to a default.
    for (const char* bad : {"", "null", "7", "{\"playerSpecificInfo\": []}", "{\"solverVersion\": {}}"}) {
        start.gameStartInfo.gameData[CarromGameStartContext::kGameDataKey] = bad;
        EXPECT_FALSE(CarromGameStartContext::FromGameStart(start).has_value()) << bad;
    }
}

// ---- Seats' equipment and the room end, on a started scene -------------------------------------------

class OnlineSeatsTest : public OnlineMatchTest {
  protected:
    // Binds the two seats of a one-against-one table by hand (no second player needed).
    void BindTwo(const std::string& opponent = "opp") {
        // The seats belong to the match, so the scene has to be started before they can be
        // fetched.
        Start();
        auto* self = Match()->GetCarromPlayer(Seat::PLAYER_SELF);
        auto* top = Match()->GetCarromPlayer(Seat::PLAYER_TOP);
        // The display record and the play order are what a real room start would put on a seat.
        // Setting both here lets the equipment and room end rules find the players by pid.
        self->SetSDKPlayer(PlayerDisplayInfo{ownPid, "Me", 0, {}});
        self->playerPlayOrder = 1;
        top->SetSDKPlayer(PlayerDisplayInfo{opponent, "Opp", 0, {}});
        top->playerPlayOrder = 2;
    }
    // An empty puck or striker leaves its identifier unset, which is how a case says that the peer
    // sent none. The size and the aim length are filled in regardless, and a given striker gets
    // level 2, the value the equipment test looks for.
    static CarromPlayerGameStartContext Entry(const std::string& puck, const std::string& striker = "") {
        CarromPlayerGameStartContext entry;
        if (!puck.empty()) entry.puckID = PuckIdentifier{puck, 1};
        if (!striker.empty()) entry.strikerID = StrikerIdentifier{striker, 2};
        entry.strikerSize = 0x12000;
        entry.strikerAimLength = 11;
        return entry;
    }
    std::string DefaultPuck() const { return EquipmentConfig::GetInstance().GetDefaultPuckID().puckId.value_or(""); }
};

TEST_F(OnlineSeatsTest, TheOtherSideShowsItsOwnPuckOnlyWhenItDiffersFromBothTheDefaultAndTheOwn) {
    BindTwo();
    struct Case {
        const char* own;
        const char* opponent;
        const char* shownOpponent;  // "" = the default
    };
    // When both sides bring pk_a the opponent is shown with the default, so the two sides do not
    // look alike. In the last row the own side sent no puck and plays the default, and pk_b
    // differs from that, so it is shown.
    const Case cases[] = {{"pk_a", "pk_a", ""}, {"pk_a", "pk_b", "pk_b"}, {"", "pk_b", "pk_b"}};
    for (const auto& c : cases) {
        CarromGameStartContext context;
        context.solverVersion = 9;
        context.playerSpecificInfo[ownPid] = Entry(c.own, "st_a");
        // The opponent's entry names no striker, yet its size and aim length must still reach the
        // seat, as checked below.
        context.playerSpecificInfo["opp"] = Entry(c.opponent);
        Match()->SetPlayerEquipment(context);
        auto* self = Match()->GetCarromPlayer(Seat::PLAYER_SELF);
        auto* top = Match()->GetCarromPlayer(Seat::PLAYER_TOP);
        // The star reads the first character, so an empty string in the table selects the default
        // puck.
        EXPECT_EQ(self->myPuckID, *c.own ? c.own : DefaultPuck()) << c.own << "/" << c.opponent;
        EXPECT_EQ(top->myPuckID, *c.shownOpponent ? c.shownOpponent : DefaultPuck()) << c.own << "/" << c.opponent;
        EXPECT_EQ(self->myStrickerID, "st_a");
        EXPECT_EQ(self->myStrickerLevel, 2);
        EXPECT_EQ(top->strikerSize, 0x12000);
        EXPECT_EQ(top->strikerAimLength, 11);
        EXPECT_EQ(Match()->GetBoard()->solverVersion, 9);
    }
}

TEST_F(OnlineSeatsTest, ASeatWithoutAnEntryPlaysTheDefaultsAndNoContextChangesNothing) {
    BindTwo();
    auto* top = Match()->GetCarromPlayer(Seat::PLAYER_TOP);
    // A marker that no real equipment would produce: if it survives the call, the seat was not
    // written.
    top->myPuckID = "kept";
    Match()->SetPlayerEquipment(std::nullopt);
    EXPECT_EQ(top->myPuckID, "kept");
    EXPECT_EQ(Lines("SetPlayerEquipment gameStartContext==null"), 1u);

    CarromGameStartContext context;
    // Just the own seat gets an entry. The opponent's seat must then drop the marker and take the
    // default puck, striker and striker physics.
    context.playerSpecificInfo[ownPid] = Entry("pk_a");
    Match()->SetPlayerEquipment(context);
    auto& equipment = EquipmentConfig::GetInstance();
    const auto striker = equipment.GetDefaultStrickerID();
    EXPECT_EQ(top->myPuckID, DefaultPuck());
    EXPECT_EQ(top->myStrickerID, striker.strikerId.value_or(""));
    EXPECT_EQ(top->myStrickerPhysics, equipment.GetStrickerPhysicsConfig(*striker.strikerId, striker.strikerLevel));
    // One line, not two, because the own seat did have its entry.
    EXPECT_EQ(Lines("CarromPlayerGameStartContext context == null, overriding with default."), 1u);
}

// The order of the list matters to callers, since the winner is taken from its first place.
mg::common::SGameEndMg End(std::initializer_list<mg::common::PlayerPositon> positions) {
    mg::common::SGameEndMg end;
    end.result.playerPositions = positions;
    return end;
}

mg::common::PlayerPositon Position(const std::string& pid, std::int64_t level, std::int64_t bonus = 0,
                                   const std::string& chest = "") {
    mg::common::PlayerPositon p;
    p.player.pid = pid;
    p.level = level;
    p.levelUpBonus = bonus;
    p.chestRewardType = chest;
    return p;
}

TEST_F(OnlineSeatsTest, TheRoomEndsWinnerIsTheFirstPositionAndALevelAboveTheCachedOneLevelsUp) {
    BindTwo();
    // One below the level 5 reported for the own player, so the room end makes a level-up to 5
    // with the bonus of 300 and moves the cached level along. The opponent's level 9 must have no
    // part in it.
    Globals::SetUserLevelToCache(4);
    // The positions' "pos" values are not read: the first position won.
    auto end = End({Position("opp", 9), Position(ownPid, 5, 300, "silver")});
    end.result.playerPositions[0].pos = 2;
    Match()->OnRoomEnd(end);
    ASSERT_TRUE(Match()->IsResultGenerated());
    EXPECT_EQ(Match()->winner, Match()->GetCarromPlayer(Seat::PLAYER_TOP));
    ASSERT_NE(Match()->info, nullptr);
    EXPECT_EQ(Match()->info->newLevel, 5);
    EXPECT_EQ(Match()->info->rewardAmount, 300);
    EXPECT_EQ(Globals::GetUserDataFromCache().level, 5);
    // Lost, and no chest-first rule: the chest is not taken.
    EXPECT_FALSE(Match()->gameEndChestRewardType.has_value());
}

TEST_F(OnlineSeatsTest, TheSameLevelGivesNoLevelUpAndTheChestFirstRuleTakesTheChestAfterALoss) {
    BindTwo();
    // Equal to the level in the own position below, so no level-up is made even though a bonus of
    // 300 comes with it.
    Globals::SetUserLevelToCache(5);
    // The trainer chest's tutorial running enables the story's chest.
    auto& reply = *Globals::carromPlayerLoadResponse;
    // The experiment table is optional in the reply and has to exist before values can be written
    // into it.
    if (!reply.bz_experiment) reply.bz_experiment.emplace();
    (*reply.bz_experiment)["bz_chest_trainer_v0"] = 2;
    (*reply.bz_experiment)["bz_progression_chest_first"] = 2;
    reply.trainerChestFtueStatus = "init";
    // Checks the set-up first: if the story's chest were not enabled, a missing chest below would
    // say nothing about the room end.
    ASSERT_TRUE(PlayerProgressionManager::IsProgressionChestEnable());
    // The opponent is first, so this is a loss as in the test before. The chest is now taken
    // because the chest-first rule is on.
    Match()->OnRoomEnd(End({Position("opp", 1), Position(ownPid, 5, 300, "gold")}));
    EXPECT_EQ(Match()->info, nullptr);
    EXPECT_EQ(Match()->gameEndChestRewardType, "gold");
}

TEST_F(OnlineSeatsTest, AnEmptyResultOnlyCountsAndAWinnerWithoutASeatAsksToLeave) {
    BindTwo();
    Match()->OnRoomEnd(End({}));
    EXPECT_FALSE(Match()->IsResultGenerated());
    EXPECT_EQ(Lines("RESULT IS EMPTY !!!"), 1u);
    EXPECT_TRUE(HasRow("debug", "gameplay.c.roomend", "empty_result"));

    // This pid matches neither bound seat. Unlike the empty result, it opens a dialog whose button
    // leads to the lobby, and in both cases no result is generated.
    Match()->OnRoomEnd(End({Position("nobody", 1)}));
    EXPECT_FALSE(Match()->IsResultGenerated());
    ASSERT_TRUE(Dialog()->IsViewVisible());
    EXPECT_EQ(Dialog()->title, "Oopz !!!");
    EXPECT_EQ(Dialog()->msgText->text, "No RESULT !!!");
    EXPECT_TRUE(HasRow("popup", "no_result_popup", "2_1"));
    Dialog()->OnPositiveBtnClick();
    engine().Step(2);
    EXPECT_EQ(Scene(), "lobbyScene");
    EXPECT_TRUE(HasRow("debug", "gameplay.c.exittolobby", "reason.resultpopup_noresult1"));
}

}  // namespace

namespace {

class ClientBridgeLoginTest : public onlinetest::OnlineMatchTest {};

TEST_F(ClientBridgeLoginTest, ARefusedTokenLogsInAgainInTheCurrentModeAndAFailedLoginKeepsTheOldToken) {
    LogIn();
    BrinzelClientBridge bridge;
    const std::string before = bridge.GetAccessToken();
    ASSERT_FALSE(before.empty());
    // Counts the login requests the server has received so far. The comparison is evaluated before
    // the addition, so each matching request adds one.
    const auto logins = [&] {
        std::size_t n = 0;
        for (const auto& request : server.requests()) n += request.target.find("userLoadOrCreate") != std::string::npos;
        return n;
    };
    // The log-in above has its own requests, so the reload is measured against this count instead
    // of zero.
    const std::size_t first = logins();

    std::vector<std::optional<std::string>> answers;
    // The answer comes through a callback, so the test pumps until it has arrived. The token
    // handed over must be the one the bridge returns from then on.
    bridge.ReloadAccessToken([&](std::optional<std::string> token) { answers.push_back(token); });
    ASSERT_TRUE(Pump([&] { return answers.size() == 1; }));
    EXPECT_EQ(logins(), first + 1);
    EXPECT_EQ(TW::TWSDK::GetUserMgr()->GetLoginMode(), TW::LoginModes::LOGIN_ANONYMOUS);
    EXPECT_EQ(answers[0], bridge.GetAccessToken());

    const std::string current = bridge.GetAccessToken();
    // With the server gone the next login cannot succeed. The callback must still be called, and
    // with the token held before, not with an empty answer.
    server.stop();
    bridge.ReloadAccessToken([&](std::optional<std::string> token) { answers.push_back(token); });
    ASSERT_TRUE(Pump([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], current);
}

}  // namespace
