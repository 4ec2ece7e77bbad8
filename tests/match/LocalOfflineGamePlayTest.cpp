// The classic offline rules on the headless board with the real solver: the shot evaluation as a
// table of shots, the turn hand-over and its ribbons, the result and its popup, play again.
// Shots are staged as the solver reports them: the board hears the pocketing, then the solver
// drops the coin (whose view the board keeps for its animation).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDebug.h"
#include "lobby/RibbonText.h"
#include "lobby/Tooltip.h"
#include "match/LocalOfflineGamePlay.h"
#include "online/PopupResult.h"
#include "platform/json/JsonRecord.h"
#include "tests/match/MatchScene.h"

namespace {

using matchtest::MatchScene;
using Type = Gameplay::GAMEPLAY_TYPE;
using Names = std::vector<std::string>;

// Drives the live match's frame step, as the game scene does after the board.
class MatchDriver : public engine::Component {
  public:
    // The fixture's constructor steps the engine before a game exists, and Begin drops the old
    // game before making the next, so the driver has to accept a frame with no live instance.
    void Update() override {
        if (auto* live = Gameplay::GetInstance()) live->UpdateGamePlay();
    }
};

// Holds at most one game at a time over the scene's board and HUD. Tests drive it in one of two
// ways: Shot calls the evaluation directly and leaves the turn alone, while Pocket followed by
// FinishTurn goes through the hand-over and result as well.
class OfflineMatch : public MatchScene {
  protected:
    // The ribbon, tooltips and popups are built here, ahead of Begin, because starting a game
    // already writes to them: the first turn's ribbon and hint are set during construction.
    OfflineMatch() {
        Stats();
        auto& ribbonObject = engine::GameObject::CreateUI("Ribbon");
        ribbon = &ribbonObject.AddComponent<RibbonText>();
        for (CarromPlayer* seat : {hud->vsType1x1_Player1, hud->vsType1x1_Player2}) {
            seat->tooltip = &Tooltip::Build(seat->gameObject(), seat == hud->vsType1x1_Player1);
        }
        auto& popupsObject = engine::GameObject::CreateUI("PopupController");
        popups = &popupsObject.AddComponent<PopupController>();
        popups->popupResult = &PopupResult::Build(&popupsObject);
        popups->popupDebug = &PopupDebug::Build(&popupsObject);
        engine::GameObject::Create("Driver").AddComponent<MatchDriver>();
        engine().Step();
    }
    // The game goes first, while the exit counter that its callback reaches through this, the
    // popups and the base scene's board all still exist.
    ~OfflineMatch() override { game.reset(); }

    // Starts a new game on the same board and may be called several times in one test. Pointers
    // taken from the previous game must not be used afterwards.
    LocalOfflineGamePlay& Begin(Type type = Type::OFFLINE, std::int64_t formation = Gameplay::FORMATION::FORMATION0) {
        // The old game must be gone before the new one is constructed. Assigning the new pointer
        // alone would build the second game while the first was still alive, with both sharing the
        // board and the single live instance.
        game.reset();
        game = std::make_unique<LocalOfflineGamePlay>(board, type, [this](const std::string&) { ++exits; });
        // Construction already lays out the full rack, so the default needs nothing more. Another
        // formation takes effect only by setting it and then resetting the board, in that order.
        if (formation != Gameplay::FORMATION::FORMATION0) {
            game->SetFormation(formation);
            game->ResetGameBoard();
        }
        return *game;
    }

    CarromPlayer* Bottom() const { return board->GetCarromPlayer(CarromPlugin::PLAYER_SELF); }
    CarromPlayer* Top() const { return board->GetCarromPlayer(CarromPlugin::PLAYER_TOP); }
    // Anything other than the bottom seat maps to the bottom seat, so this is meant only for one
    // of the two seats.
    CarromPlayer* GetOtherSeat(const CarromPlayer* seat) const { return seat == Bottom() ? Top() : Bottom(); }

    // One body falls into pocket 0 as the solver reports it.
    void Pocket(const std::string& name) {
        board->OnPocketed(name, 0, 0);
        // The coin value doubles as the solver's coin number, so c3 removes coin 3. A negative
        // value has no coin to drop, and then only the board is told.
        if (Coin::GetCoinValue(name) >= 0) CarromPlugin::PluginCarrom_removeCoinFromBoard(Coin::GetCoinValue(name));
    }

    // A shot by seat pocketing bodies: evaluated, then the board clears its list; the flights land.
    LocalOfflineGamePlay::ShotOutcome Shot(CarromPlayer* seat, const Names& bodies) {
        // All bodies go in before one evaluation, since the rules judge the shot as a whole: c0
        // with c1 covers the queen at once, while c0 alone leaves her pending.
        for (const auto& name : bodies) Pocket(name);
        bool turnWin = false;
        bool otherWin = false;
        // The two win flags are required outputs but are dropped here, because callers read the
        // same results from the outcome. No turn is finished, so a test can let the same seat
        // shoot several times in a row.
        game->EvaluatePoints(seat, turnWin, otherWin);
        // The list has to be emptied after the evaluation and before the next shot. Cleared
        // earlier, the shot would look like a miss; left full, its coins would be there again for
        // the next shot.
        board->ClearPocketedCoinArray();
        engine().StepSeconds(1.5);
        return game->lastOutcome;
    }

    // The solver's add-coin calls from index from, by coin number.
    std::vector<std::int64_t> CoinsAdded(std::size_t from) const {
        // Callers take the size of the call log before an action and pass it as from, so additions
        // made while laying out the board are left out. The order of the calls is kept.
        std::vector<std::int64_t> ids;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].entryPoint == "PluginCarrom_addCoinToBoard") ids.push_back(calls[i].args.at(0));
        }
        return ids;
    }

    // One matching row anywhere is enough, and only these three fields are compared. It therefore
    // does not show that a row was sent once, or for which room.
    bool HasRow(const std::string& counter, const std::string& clazz, std::int32_t count) {
        for (const auto& row : Rows()) {
            if (row.counter == counter && row.classs == clazz && row.count == count) return true;
        }
        return false;
    }

    // A logged-in player with these preferences (the reply taken in as a login's would be).
    void LogIn(const platform::json::Json& preference) { ASSERT_TRUE(matchtest::LogInWithPreference(preference)); }

    RibbonText* ribbon = nullptr;
    PopupController* popups = nullptr;
    std::unique_ptr<LocalOfflineGamePlay> game;
    int exits = 0;
};

// ---- Shot evaluation as data -----------------------------------------------------------------------

struct ShotCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and use
    // only letters, digits and underscores.
    const char* name;
    // A bit mask of the coins laid out. 0x7FFFF sets bits 0 to 18, which gives the full rack of
    // 19.
    std::int64_t formation;
    // Shots by the bottom (white) seat before the one checked; each lands before the next.
    std::vector<Names> before;
    // In this table c0 is the queen, c1 and c3 belong to the bottom seat, c2 to the opponent, and
    // P is the striker. An empty list is a miss.
    Names pocketed;
    bool foul;
    bool turnWin;
    bool otherWin;
    bool keepTurn;
    // Coins handed to either seat, not just the one that shot: c2 is listed here although it
    // raises the top score. The lists are compared as vectors, so their order counts too.
    Names granted;
    // Not a full record of what came back. When the striker falls while the queen awaits cover,
    // this stays empty although the solver gets coin 0 again; the added list shows that.
    Names returned;
    // A coin collected in an earlier shot and taken back for a foul, or empty if there was none to
    // take. With 0xF, c1 is collected first and the score is 1; pocketing c3 with the queen still
    // on the board returns c3 and also takes c1, so the score ends at 0.
    std::string penalty;
    // The bottom seat's queen status: 0 when it has no claim on her, 1 while she awaits a cover, 2
    // once she is covered.
    int statusAfter;
    // Queen additions the solver saw during the checked shot (coin 0), then the other additions.
    std::vector<std::int64_t> added;
    // The queen adds nothing to a score, so collecting c0 and c1 together gives 1.
    int bottomScore;
    int topScore;
};

// Formations: bit n = coin n; 0x7 is the queen with c1 and c2, 0xF adds c3, 0x6 is c1 and c2 only.
// clang-format off
// name, formation, shots before, pocketed | foul, turn seat wins, other wins, keep turn | granted,
// returned, penalty, queen status after | solver additions, bottom and top scores.
const ShotCase kShots[] = {
    {"QueenWithOwnCoinCoversAtOnce", 0x7FFFF, {}, {"c0", "c1"},
     false, false, false, true, {"c0", "c1"}, {}, "", 2, {}, 1, 0},
    {"QueenAloneWaitsForCover", 0x7FFFF, {}, {"c0"},
     false, false, false, true, {}, {}, "", 1, {}, 0, 0},
    {"QueenAloneThenMissReturnsTheQueen", 0x7FFFF, {{"c0"}}, {},
     false, false, false, false, {}, {"c0"}, "", 0, {0}, 0, 0},
    {"QueenAloneThenOwnCoinCovers", 0x7FFFF, {{"c0"}}, {"c3"},
     false, false, false, true, {"c0", "c3"}, {}, "", 2, {}, 1, 0},
    {"OpponentCoinGoesToOpponentAndEndsTheTurn", 0x7FFFF, {}, {"c2"},
     false, false, false, false, {"c2"}, {}, "", 0, {}, 0, 1},
    {"LastOwnCoinWithQueenOnBoardIsAFoulWithPenalty", 0xF, {{"c1"}}, {"c3"},
     true, false, false, false, {}, {"c3"}, "c1", 0, {1, 3}, 0, 0},
    {"LastOwnCoinAfterTheCoverWins", 0xF, {{"c0", "c1"}}, {"c3"},
     false, true, false, true, {"c3"}, {}, "", 2, {}, 2, 0},
    {"OpponentsLastCoinWithoutQueenLetsTheOpponentWin", 0x6, {}, {"c2"},
     false, false, true, false, {"c2"}, {}, "", 0, {}, 0, 1},
    {"OpponentsLastCoinWithQueenOnBoardIsAFoul", 0x7, {}, {"c2"},
     true, false, false, false, {}, {"c2"}, "", 0, {2}, 0, 0},
    {"StrikerWhileQueenAwaitsCoverPutsTheQueenBackOnce", 0x7FFFF, {{"c0"}}, {"P"},
     true, false, false, false, {}, {}, "", 0, {0}, 0, 0},
    {"StrikerFoulWithNothingCollectedHasNoPenalty", 0x7FFFF, {}, {"P"},
     true, false, false, false, {}, {}, "", 0, {}, 0, 0},
    {"StrikerFoulGivesTheOpponentItsCoinsAndReturnsOwn", 0x7FFFF, {{"c1"}}, {"P", "c2", "c3"},
     true, false, false, false, {"c2"}, {"c3"}, "c1", 0, {1, 3}, 0, 1},
};
// clang-format on

class OfflineShotTable : public OfflineMatch, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(OfflineShotTable, EvaluatesTheShot) {
    const ShotCase& c = GetParam();
    Begin(Type::OFFLINE, c.formation);
    for (const auto& shot : c.before) Shot(Bottom(), shot);
    // Taken after the earlier shots, so that the layout's additions and any they caused are not
    // counted as the checked shot's.
    const std::size_t from = calls.size();
    const auto outcome = Shot(Bottom(), c.pocketed);

    EXPECT_EQ(outcome.foul, c.foul);
    EXPECT_EQ(outcome.turnPlayerWin, c.turnWin);
    EXPECT_EQ(outcome.opponentPlayerWin, c.otherWin);
    EXPECT_EQ(outcome.keepTurn, c.keepTurn);
    EXPECT_EQ(outcome.granted, c.granted);
    EXPECT_EQ(outcome.returned, c.returned);
    EXPECT_EQ(outcome.penalty, c.penalty);
    EXPECT_EQ(Bottom()->redCoveredStatus, c.statusAfter);
    // Compares order as well as content. For the penalty c1 with the returned c3 the solver must
    // see 1 and then 3, and a queen put back twice would show up as an extra 0.
    EXPECT_EQ(CoinsAdded(from), c.added);
    EXPECT_EQ(Bottom()->GetScore(), c.bottomScore);
    EXPECT_EQ(Top()->GetScore(), c.topScore);
    // A returned or penalised coin is back on the board with a visible view.
    for (const auto& name : c.returned) {
        Coin* back = board->GetCoin(name);
        ASSERT_NE(back, nullptr) << name;
        EXPECT_FALSE(back->startedFlyToTargetAnimation) << name;
    }
    if (!c.penalty.empty()) EXPECT_NE(board->GetCoin(c.penalty), nullptr);
    // Nothing holds the queen once no cover is pending.
    if (c.statusAfter != 1) EXPECT_FALSE(game->waitingRed) << "the held queen is released";
}

INSTANTIATE_TEST_SUITE_P(Rules, OfflineShotTable, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfflineMatch, TheHeldQueenIsAliveWhileTheCoverIsPendingAndGoneAfterAStrikerFoul) {
    Begin();
    Shot(Bottom(), {"c0"});
    ASSERT_TRUE(game->waitingRed) << "the pocketed queen's view is kept off the board";
    Coin* held = game->waitingRed.get();
    // The reference turns false when the coin is destroyed, so it can still be tested after the
    // next shot. The raw pointer would dangle by then.
    engine::Ref<Coin> watch(held);
    EXPECT_EQ(Bottom()->tooltip->message, "Pocket a coin to cover the queen.");

    Shot(Bottom(), {"P"});
    EXPECT_FALSE(watch) << "the held view destroyed itself";
    EXPECT_FALSE(game->waitingRed);
    EXPECT_NE(board->GetCoin("c0"), nullptr) << "a fresh queen is on the board";
    EXPECT_EQ(ribbon->message, "FOUL");
    EXPECT_EQ(ribbon->secondaryMessage, "Do not pot the striker");
}

// The queen's fate must follow from the seat's status and not from the view that stands for her.
// With the view gone, a miss still puts her back on the board and a cover still gives her to the
// seat.
TEST_F(OfflineMatch, AQueenWhoseHeldViewIsGoneStillChangesHands) {
    struct Case {
        const char* name;
        Names next;
        int status;
        bool collected;
        bool onBoard;
    };
    const Case cases[] = {{"miss", {}, 0, false, true}, {"cover", {"c1"}, 2, true, false}};
    for (const auto& c : cases) {
        Begin();
        Shot(Bottom(), {"c0"});
        ASSERT_TRUE(game->waitingRed) << c.name;
        // Destroyed at once and not at the end of a frame, so the next shot is certain to be
        // evaluated without the held view.
        engine::GameObject::DestroyImmediate(&game->waitingRed->gameObject());
        Shot(Bottom(), c.next);
        EXPECT_EQ(Bottom()->redCoveredStatus, c.status) << c.name;
        const auto& mine = Bottom()->GetMyCoins();
        EXPECT_EQ(std::find(mine.begin(), mine.end(), "c0") != mine.end(), c.collected) << c.name;
        EXPECT_EQ(board->GetCoin("c0") != nullptr, c.onBoard) << c.name;
    }
}

TEST_F(OfflineMatch, QueenCoverTooltipsAndFoulTexts) {
    Begin();
    Shot(Bottom(), {"c0"});
    Shot(Bottom(), {});
    EXPECT_EQ(Bottom()->tooltip->message, "Queen cover failed.");

    // With 0xF, c3 stays on the board after c0 and c1 fall, so the shot covers the queen without
    // also clearing the bottom seat's last coin.
    Begin(Type::OFFLINE, 0xF);
    Shot(Bottom(), {"c0", "c1"});
    EXPECT_EQ(Bottom()->tooltip->message, "Queen covered.");

    // With 0x7, c1 is the bottom seat's only coin, so pocketing it while the queen is on the board
    // is the foul under test.
    Begin(Type::OFFLINE, 0x7);
    Shot(Bottom(), {"c1"});
    EXPECT_EQ(ribbon->message, "FOUL");
    EXPECT_EQ(ribbon->secondaryMessage, "Pot the queen before the last puck");
    EXPECT_TRUE(HasRow("game_pocket", "player1_lastplayer", -1));
}

TEST_F(OfflineMatch, ShotRowsCountWhatEachSeatCollected) {
    Begin();
    Shot(Bottom(), {"c0", "c1", "c3", "c2"});
    const auto& id = game->roomId;
    bool shot = false;
    for (const auto& row : Rows()) {
        // The room id picks out this game's rows. The count of 3 is c0, c1 and c3; c2 belongs to
        // the opponent and appears only in its own game_pocket row.
        if (row.counter == "game_shot" && row.genus == id) {
            shot = true;
            EXPECT_EQ(row.count, 3) << "the queen and two own coins";
            EXPECT_EQ(row.classs, "1");
            EXPECT_EQ(row.phylum, "manual");
        }
    }
    EXPECT_TRUE(shot);
    EXPECT_TRUE(HasRow("game_pocket", "player1_playerfollow", 1));
    EXPECT_TRUE(HasRow("game_pocket", "player1_player", 2)) << "the covered queen is not counted twice";
    EXPECT_TRUE(HasRow("game_pocket", "player1_opponent", 1));

    // The foul's row carries class -1 and count 0, where the clean shot before it had class 1 and
    // count 3.
    Shot(Bottom(), {"P"});
    EXPECT_TRUE(HasRow("game_shot", "-1", 0));
    EXPECT_TRUE(HasRow("game_pocket", "player1_striker", -1));
}

TEST_F(OfflineMatch, AShotSendsTheBottomStrikersSpotAndAngle) {
    Begin();
    GiveTurn(CarromPlugin::PLAYER_SELF);
    // Read before the state changes to shooting, so the row is compared with the spot the striker
    // had when the shot began.
    const auto record = game->getStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF);
    ASSERT_GE(record.size(), 4u);
    game->StateChangeToShoot(Bottom());
    bool found = false;
    for (const auto& row : Rows()) {
        if (row.counter != "game_turn") continue;
        found = true;
        EXPECT_EQ(row.count, 0);
        EXPECT_EQ(row.phylum, "offline_multiplayer");
        // The comparison is exact, so the row's text must carry enough digits to parse back to the
        // same float. The solver's integer position is divided by 4096 first.
        EXPECT_EQ(std::stof(row.classs), static_cast<float>(record[0]) / 4096.0f);
        EXPECT_FALSE(row.family.empty());
        EXPECT_EQ(row.genus, game->roomId);
    }
    EXPECT_TRUE(found);
}

// Shots fired through the solver, each evaluated when the solver reports the turn's end: after
// every shot each coin is on the board, collected by a seat or held as the queen awaiting cover,
// and a seat's score counts its collected coins.
TEST_F(OfflineMatch, PlayedShotsLoseNoCoinAndScoresMatchTheCollection) {
    Begin();
    // Sideways parts of the shots, used in turn by shot number modulo 8. They are fixed, so the
    // sequence of shots fired does not depend on chance.
    const float aims[] = {0.0f, 0.35f, -0.35f, 0.15f, -0.6f, 0.6f, -0.15f, 0.05f};
    int evaluated = 0;
    for (int shot = 0; shot < 40 && !game->isGameEnded; ++shot) {
        CarromPlayer* seat = Bottom()->IsMyTurn() ? Bottom() : Top();
        ASSERT_NE(seat->IsMyTurn(), GetOtherSeat(seat)->IsMyTurn()) << "exactly one seat on turn";
        // Firing waits for board state 3. The bound on the loop turns a solver that never gets
        // there into a failed assertion instead of a hang.
        for (int k = 0; k < 300 && CarromPlugin::PluginCarrom_getBoardState() != 3; ++k) {
            CarromPlugin::PluginCarrom_update();
        }
        ASSERT_EQ(CarromPlugin::PluginCarrom_getBoardState(), 3);
        const auto* striker = board->GetStricker(seat->whichPlayer);
        ASSERT_NE(striker, nullptr);
        const auto at = striker->gameObject().transform().localPosition();
        // The seats face each other, so the top seat fires down the board. With aim 0.35 the
        // sideways part is 140000 against 400000 forward, both before scaling by the unit.
        const float up = seat == Bottom() ? 1.0f : -1.0f;
        const float aim = aims[shot % 8];
        CarromPlugin::PluginCarrom_remoteFirex(seat->whichPlayer, static_cast<std::int32_t>(at.x * matchtest::kUnit),
                                               static_cast<std::int32_t>(at.y * matchtest::kUnit),
                                               static_cast<std::int32_t>(aim * 400000 * matchtest::kUnit),
                                               static_cast<std::int32_t>(up * 400000 * matchtest::kUnit));
        const int before = game->turnCounter;
        // The turn counter rises when the game has handled the solver's end of turn, so a change
        // means that the shot is already evaluated. Exactly one step is asserted afterwards, which
        // would catch a turn finished twice.
        for (int k = 0; k < 5000 && game->turnCounter == before; ++k) CarromPlugin::PluginCarrom_update();
        ASSERT_EQ(game->turnCounter, before + 1) << "the solver reported the end of shot " << shot;
        ++evaluated;
        engine().StepSeconds(1.5);

        std::size_t held = 0;
        for (CarromPlayer* s : {Bottom(), Top()}) {
            held += s->GetMyCoins().size();
            int points = 0;
            // The queen scores 0 here but still counts as a held coin, so the coin total and the
            // points are kept apart.
            for (const auto& name : s->GetMyCoins()) points += Coin::GetCoinValue(name) == 0 ? 0 : 1;
            EXPECT_EQ(s->GetScore(), points) << "after shot " << shot;
        }
        // A queen awaiting cover is neither on the board nor in a seat's collection. Without this
        // the total would be 18 for as long as she is held.
        if (game->waitingRed) ++held;
        EXPECT_EQ(board->CoinsOnBoard().size() + held, 19u) << "after shot " << shot;
    }
    // If the loop ended before its first shot, its checks would pass without having tested
    // anything; this and the next line rule that out.
    EXPECT_GT(evaluated, 0);
    EXPECT_LT(board->CoinsOnBoard().size(), 19u) << "the shots pocketed something";
}

// ---- Start, turns and ribbons ------------------------------------------------------------------------

TEST_F(OfflineMatch, StartSeatsTheTwoPlayersAndGivesTheBottomSeatTheFirstTurn) {
    Begin();
    EXPECT_EQ(Bottom()->GetDisplayName(), "Player1");
    EXPECT_EQ(Top()->GetDisplayName(), "Player2");
    EXPECT_TRUE(Bottom()->IsMyTurn());
    EXPECT_FALSE(Top()->IsMyTurn());
    EXPECT_TRUE(Bottom()->IsWhitePlayer());
    EXPECT_FALSE(Top()->IsWhitePlayer());
    EXPECT_EQ(ribbon->message, "Player 1's Turn");
    EXPECT_EQ(ribbon->secondaryMessage, "Pot");
    // A reverse search from position 0 can match only at the start, so this is a prefix test. The
    // size check then demands something after the four characters.
    EXPECT_EQ(game->roomId.rfind("off_", 0), 0u);
    EXPECT_GT(game->roomId.size(), 4u);
    EXPECT_TRUE(HasRow("game_start", "carrom", 1));
    EXPECT_TRUE(popups->popupDebug->IsCreated());

    Begin(Type::OFFLINE_BOT);
    EXPECT_EQ(game->roomId.rfind("offbot_", 0), 0u);
}

TEST_F(OfflineMatch, ConstructionResetsTheSolverThenLaysOutTheFullRackAndCountsTheGame) {
    // The top seat's avatar is two on from the local one, 0 + 2 = 2, so its panel needs three
    // sprites for that index to be in range.
    for (const char* name : {"a0", "a1", "a2"}) {
        hud->vsType1x1_Player2->avatars.push_back(std::make_shared<engine::Sprite>(engine::Sprite{name, {}, {1, 1}}));
    }
    const std::size_t from = calls.size();
    // The counters are global and may already have been raised by other games in this process, so
    // the test compares with their values before this one.
    const auto games = Globals::gameCount;
    const auto onlineGames = Globals::onlineGameCount;
    Begin();
    const auto names = CallNames(from);
    const std::vector<std::string> order = {"forceReset", "setFormation", "getSolverVersion", "setDebugVariant",
                                            "init"};
    std::size_t next = 0;
    // Looks for the names as a subsequence: other solver calls may come between them, but next
    // moves on only when the expected name turns up, so a wrong order leaves it short of the end.
    for (const auto& name : names) {
        if (next < order.size() && name == order[next]) ++next;
    }
    EXPECT_EQ(next, order.size()) << "the solver sees reset, formation, version, debug variant, init in order";
    EXPECT_EQ(game->formation, 0x7FFFF);
    EXPECT_EQ(board->CoinsOnBoard().size(), 19u);
    EXPECT_EQ(Bottom()->avatarID, 0);
    EXPECT_EQ(Top()->avatarID, 2) << "two on from the local avatar, within the top panel's art";
    EXPECT_EQ(Globals::gameCount, games + 1);
    EXPECT_EQ(Globals::onlineGameCount, onlineGames);
    bool visit = false;
    for (const auto& row : Rows()) {
        if (row.counter == "visit" && row.kingdom == "gameplay_screen" && row.classs == "2_0") visit = true;
    }
    EXPECT_TRUE(visit);
}

TEST_F(OfflineMatch, TheFirstTurnsHintNamesThePlayersPuck) {
    EXPECT_FALSE(Bottom()) << "no seats before the board is laid out";
    Begin();
    EXPECT_FALSE(Bottom()->tooltip->IsTooltipActive()) << "no hint without a player profile";

    struct Case {
        platform::json::Json preference;
        const char* hint;
    };
    // A missing puck ID and the default puck both read as White; another ID goes into the text
    // unchanged.
    const Case cases[] = {
        {platform::json::Json::object(), "Pot all White coins to win."},
        {{{"puckID", "default_puck"}}, "Pot all White coins to win."},
        {{{"puckID", "neon_puck"}}, "Pot all neon_puck coins to win."},
    };
    for (const auto& c : cases) {
        // The preference has to be in place before the game begins, because the hint is written at
        // the start.
        LogIn(c.preference);
        Begin();
        EXPECT_EQ(Bottom()->tooltip->message, c.hint);
        EXPECT_FLOAT_EQ(Bottom()->tooltip->duration, 7.0f);
    }
}

TEST_F(OfflineMatch, TheTurnPassesOnAMissAndTheFirstHandOverIsAnnounced) {
    Begin();
    // Lets the opening ribbon run out, so that one seen later must come from a hand-over.
    engine().StepSeconds(3);
    ASSERT_FALSE(ribbon->IsShowing());

    game->FinishTurn(Bottom(), false);
    EXPECT_FALSE(Bottom()->IsMyTurn());
    EXPECT_TRUE(Top()->IsMyTurn());
    EXPECT_EQ(ribbon->message, "Player 2's Turn");
    EXPECT_EQ(game->turnCounter, 1);
    EXPECT_FALSE(game->isFirstTurn);
    const auto* turn = LastCall("PluginCarrom_tryTurnForPlayer");
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->args, (std::vector<std::int64_t>{CarromPlugin::PLAYER_TOP, 1}));

    // The announced ribbon must have gone before the next hand-overs; otherwise the final check
    // could not tell an old ribbon from a new one.
    engine().StepSeconds(3);
    game->FinishTurn(Top(), false);
    EXPECT_TRUE(Bottom()->IsMyTurn());
    game->FinishTurn(Bottom(), false);
    EXPECT_TRUE(Top()->IsMyTurn());
    EXPECT_FALSE(ribbon->IsShowing()) << "only the first hand-over of a game is announced";
}

TEST_F(OfflineMatch, TheSeatPlacingItsStrikerIsHighlighted) {
    Begin();
    GiveTurn(CarromPlugin::PLAYER_SELF);
    engine().StepSeconds(0.5);
    const engine::Color white(1, 1, 1, 1);
    EXPECT_EQ(Bottom()->playerNameNormal->color, white);
    EXPECT_NE(Top()->playerNameNormal->color, white);
    EXPECT_NEAR(Top()->playerNameNormal->color.r, 0x6F / 255.0f, 1e-3);
    EXPECT_NEAR(Bottom()->playerNameNormal->gameObject().transform().localScale().x, 1.2f, 1e-3);
    EXPECT_NEAR(Top()->playerNameNormal->gameObject().transform().localScale().x, 1.0f, 1e-3);

    // After the hand-over the seat that played dims again.
    game->FinishTurn(Bottom(), false);
    // The highlight follows the seat that is placing its striker, so the solver first has to reach
    // that state for the top seat. The half second after it gives the colour and scale time to
    // settle.
    for (int k = 0; k < 300 && CarromPlugin::PluginCarrom_getBoardState() != 3; ++k)
        CarromPlugin::PluginCarrom_update();
    engine().StepSeconds(0.5);
    EXPECT_EQ(Top()->playerNameNormal->color, white);
    EXPECT_NEAR(Bottom()->playerNameNormal->color.r, 0x6F / 255.0f, 1e-3);
    EXPECT_NEAR(Bottom()->playerNameNormal->gameObject().transform().localScale().x, 1.0f, 1e-3);
}

TEST_F(OfflineMatch, ScoringKeepsTheTurnAndAFinishForTheWrongSeatIsIgnored) {
    Begin();
    // The coin is only pocketed here, not evaluated, since FinishTurn judges the shot itself and
    // then decides who plays next.
    Pocket("c1");
    game->FinishTurn(Bottom(), false);
    board->ClearPocketedCoinArray();
    EXPECT_TRUE(Bottom()->IsMyTurn());
    const auto* turn = LastCall("PluginCarrom_tryTurnForPlayer");
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->args, (std::vector<std::int64_t>{CarromPlugin::PLAYER_SELF, 1}));

    // An unchanged call log shows that the wrong seat's finish is turned away before it reaches
    // the solver, not merely that the turn counter stays at 1.
    const auto before = calls.size();
    game->FinishTurn(Top(), false);
    EXPECT_EQ(game->turnCounter, 1) << "the top seat was not on turn";
    EXPECT_EQ(calls.size(), before);
    EXPECT_EQ(Lines("turnPlayer's turn is false !!!"), 1u);
}

// ---- Result, popup and play again ---------------------------------------------------------------------

TEST_F(OfflineMatch, AResultShowsItsRibbonAndOpensThePopupAfterTwoSeconds) {
    // With 0x6 there is no queen and each seat has one coin, so pocketing c1 wins at once.
    Begin(Type::OFFLINE, 0x6);
    Pocket("c1");
    game->FinishTurn(Bottom(), false);
    board->ClearPocketedCoinArray();
    EXPECT_TRUE(game->IsResultGenerated());
    EXPECT_EQ(ribbon->message, "Player 1 Won");
    EXPECT_EQ(ribbon->secondaryMessage, "Congratulations!");
    EXPECT_TRUE(HasRow("game_end", "1", 1)) << "one collected coin";

    PopupResult* popup = popups->popupResult;
    // Four steps of 0.5 add up to exactly 2 s with no rounding, which tests the edge of the delay.
    // The extra 0.1 s then takes it past.
    engine().StepWith(0.5, 4);
    EXPECT_FALSE(popup->IsViewVisible()) << "exactly 2 s is not yet past the delay";
    engine().StepWith(0.1, 1);
    ASSERT_TRUE(popup->IsViewVisible());
    EXPECT_TRUE(popup->playAgainBtn->gameObject().activeSelf());
    EXPECT_EQ(popup->playerLeft->playerNameNormal->text, "Player1");
    EXPECT_TRUE(popup->leftWinnerProfileDecoration->activeSelf()) << "the own seat won";

    popup->playAgainBtn->onClick.Invoke();
    EXPECT_FALSE(popup->IsViewVisible());
    EXPECT_FALSE(game->IsResultGenerated());
    EXPECT_EQ(ribbon->message, "Player 1's Turn");
    EXPECT_TRUE(Bottom()->IsMyTurn());
    EXPECT_FALSE(Top()->IsMyTurn());
    EXPECT_EQ(Bottom()->GetScore(), 0);
    EXPECT_TRUE(Bottom()->GetMyCoins().empty());
    EXPECT_NE(board->GetCoin("c1"), nullptr) << "the formation is back";

    engine().StepSeconds(3);
    // Play again must also restore the first-turn state; without that this hand-over would pass
    // without a ribbon.
    game->FinishTurn(Bottom(), false);
    EXPECT_EQ(ribbon->message, "Player 2's Turn") << "the new game announces its first hand-over again";
}

TEST_F(OfflineMatch, ResultTextsByTypeAndWinner) {
    struct Case {
        Type type;
        bool bottomWins;
        const char* text;
        const char* second;
    };
    // The remaining pairing, a bottom seat win in a plain offline game, is checked in the result
    // test above.
    const Case cases[] = {
        {Type::OFFLINE, false, "Player 2 Won", "Congratulations!"},
        {Type::OFFLINE_BOT, true, "You Won", "Congratulations!"},
        {Type::OFFLINE_BOT, false, "Opponent Won", "Better Luck Next Time!"},
    };
    for (const auto& c : cases) {
        Begin(c.type, 0x6);
        // The bottom seat pockets its own last coin (it wins) or the opponent's (the opponent wins).
        Pocket(c.bottomWins ? "c1" : "c2");
        game->FinishTurn(Bottom(), false);
        board->ClearPocketedCoinArray();
        EXPECT_EQ(ribbon->message, c.text);
        EXPECT_EQ(ribbon->secondaryMessage, c.second);
    }
}

TEST_F(OfflineMatch, LeavingFromTheResultRunsTheExitOnce) {
    Begin(Type::OFFLINE, 0x6);
    Pocket("c1");
    game->FinishTurn(Bottom(), false);
    // Five steps of 0.5 make 2.5 s, past the popup's delay of 2 s.
    engine().StepWith(0.5, 5);
    PopupResult* popup = popups->popupResult;
    ASSERT_TRUE(popup->IsViewVisible());
    popup->exitToLobbyBtn->onClick.Invoke();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(HasRow("debug", "reason.resultpopup_exit_offline", 1));
    bool gameEnd = false;
    for (const auto& row : Rows()) {
        // The result sends a game_end row of its own, with the collected coins as its class. The
        // empty class and family 0 pick out the row sent on leaving.
        if (row.counter == "game_end" && row.classs.empty() && row.family == "0" && row.genus == game->roomId) {
            gameEnd = true;
        }
    }
    EXPECT_TRUE(gameEnd) << "leaving sends its game_end row";
}

}  // namespace
