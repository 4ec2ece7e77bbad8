// The story chapters' practice board against the real solver: it starts without coins and with the
// turn on the local seat, the lesson coin goes where the lessons expect it, lesson 1 tells a real
// move from a wiggle, lesson 2 tells a pocketed coin from a miss and gives the turn back, and the
// touch filter refuses the two boxes the story locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "match/LocalOfflneProgressionGameplay.h"
#include "match/gameScene.h"
#include "tests/match/MatchScene.h"

namespace {

using matchtest::kUnit;
using Type = Gameplay::GAMEPLAY_TYPE;

// Runs the story match on the headless scene and judges it by the events it raises and the solver
// calls it causes. StartStory builds the match and wires its events into heard, and
// UntilPlaceState steps the solver until the local seat can act. A test then drives the striker
// through the solver's remote calls, or calls a hook of the match directly, and compares heard
// with the expected names. Since setting up also makes solver calls, tests clear heard and note
// calls.size() just before the action they judge.
class StoryBoardTest : public matchtest::MatchScene {
  protected:
    // The listeners write into heard, failedAt and pocketedAtFail, which are declared after story
    // and would be destroyed before it. Resetting here ends the match while those members, the
    // board and the call recorder still exist.
    ~StoryBoardTest() override { story.reset(); }

    // Can be called again within one test: the new match is fully constructed before the
    // assignment destroys the old one. The listeners are added after construction, so events
    // raised while constructing are not heard. The heard list is not cleared here.
    LocalOfflneProgressionGameplay& StartStory() {
        gameScene::SetGamePlayType(Type::OFFLINE_PLAYER_PROGRESSION, "default");
        story = std::make_unique<LocalOfflneProgressionGameplay>(board, Type::OFFLINE_PLAYER_PROGRESSION, nullptr);
        for (auto* event : {&story->onGrab, &story->onRelease, &story->onPlaceStriker, &story->onAim,
                            &story->onMovementEnd, &story->onCoinPocketed}) {
            // The pointer is captured by value because the loop variable changes with each pass.
            // It points into the current story and is used only to find the name.
            event->AddListener([this, event] { heard.push_back(Name(event)); });
        }
        story->onCoinPocketFailed.AddListener([this](engine::Vector2 p) {
            heard.push_back("failed");
            failedAt = p;
            // Copied inside the listener, because the rest of the solver step still runs before a
            // test can look at the board.
            pocketedAtFail = board->GetPocketedCoinAsStringArray();
        });
        return *story;
    }

    // Tells events apart by address. Whatever matches no branch is named "pocketed", so an event
    // added to the list in StartStory also needs a branch here.
    std::string Name(const engine::Event<>* event) const {
        if (event == &story->onGrab) return "grab";
        if (event == &story->onRelease) return "release";
        if (event == &story->onPlaceStriker) return "place";
        if (event == &story->onAim) return "aim";
        if (event == &story->onMovementEnd) return "movementEnd";
        return "pocketed";
    }

    // Steps the solver until the local turn is set up.
    void UntilPlaceState() {
        // The limit of 300 steps turns a solver that never reaches state 3 into a failure instead
        // of an endless loop. The ASSERT below leaves only this helper, so the calling test
        // carries on after it fails.
        for (int k = 0; k < 300 && CarromPlugin::PluginCarrom_getBoardState() != 3; ++k) {
            CarromPlugin::PluginCarrom_update();
        }
        ASSERT_EQ(CarromPlugin::PluginCarrom_getBoardState(), 3);
    }

    // Starting the story already requests a turn, so from must be taken after the set-up for the
    // count to cover just the action under test.
    std::size_t TurnRequestsFrom(std::size_t from) const {
        const auto names = CallNames(from);
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), "tryTurnForPlayer"));
    }

    std::unique_ptr<LocalOfflneProgressionGameplay> story;
    std::vector<std::string> heard;
    engine::Vector2 failedAt{-1, -1};
    std::vector<std::string> pocketedAtFail;
};

TEST_F(StoryBoardTest, TheBoardStartsEmptyWithTheTurnOnTheLocalSeat) {
    auto& m = StartStory();
    EXPECT_TRUE(board->CoinsOnBoard().empty());
    EXPECT_EQ(CarromPlugin::PluginCarrom_getCoinCountOnBoard(), 0);
    EXPECT_EQ(m.currentStory, 1);
    EXPECT_FALSE(m.IsMultiplayer());
    EXPECT_FALSE(m.IsGameStarted());

    CarromPlayer* self = board->GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = board->GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    ASSERT_NE(self, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(self->myTurn && self->isSelf);
    EXPECT_TRUE(self->IsWhitePlayer());
    EXPECT_EQ(self->GetDisplayName(), "Player1");
    EXPECT_FALSE(top->myTurn || top->isSelf);
    EXPECT_EQ(top->GetDisplayName(), "Player2");
    const auto names = CallNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "tryTurnForPlayer"), names.end());

    // Index of the first call that AddCoinToBoard makes; the ASSERT_GT below keeps calls[before]
    // within the list.
    const std::size_t before = calls.size();
    m.AddCoinToBoard();
    ASSERT_GT(calls.size(), before);
    EXPECT_EQ(calls[before].entryPoint, "PluginCarrom_addCoinToBoardWithPosx");
    // Positions go to the solver multiplied by kUnit: -200 * 4096 = -819200 and 175 * 4096 =
    // 716800. The leading 2 matches the id "c2" looked up below.
    EXPECT_EQ(calls[before].args, (std::vector<std::int64_t>{2, -819200, 716800}));
    Coin* coin = board->GetCoin("c2");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->gameObject().transform().localPosition().xy(), (engine::Vector2{-200, 175}));
}

TEST_F(StoryBoardTest, LessonOneReleaseTellsAMoveFromAWiggle) {
    struct Case {
        float toX;
        const char* event;
    };
    // The limit is 10 board units in either direction and is itself still a wiggle: 10.5 ends as a
    // movement, 10.0 as a plain release.
    for (const Case c : {Case{10.5f, "movementEnd"}, Case{-10.5f, "movementEnd"}, Case{10.0f, "release"},
                         Case{-10.0f, "release"}, Case{0.0f, "release"}}) {
        SCOPED_TRACE(c.toX);
        auto& m = StartStory();
        UntilPlaceState();
        // The striker's own y in solver units, reused in each call so that the drag runs along x
        // only.
        const std::int32_t y = m.getStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF).at(1);
        heard.clear();
        CarromPlugin::PluginCarrom_remoteGrabx(CarromPlugin::PLAYER_SELF, 0, y);
        // 10.5 * 4096 = 43008 is exact, so the conversion to an integer does not shift a case
        // across the limit. The drag passes through half of it, 21504, first.
        const auto x = static_cast<std::int32_t>(c.toX * kUnit);
        CarromPlugin::PluginCarrom_remoteMovex(CarromPlugin::PLAYER_SELF, x / 2, y);
        CarromPlugin::PluginCarrom_remoteMovex(CarromPlugin::PLAYER_SELF, x, y);
        CarromPlugin::PluginCarrom_remoteReleaseGrabx(CarromPlugin::PLAYER_SELF, x, y);
        // A drag to the right shows in maxX and one to the left in minX, so the larger magnitude
        // is the distance whichever way it went.
        EXPECT_FLOAT_EQ(std::max(std::fabs(m.minX), std::fabs(m.maxX)), std::fabs(c.toX));
        EXPECT_EQ(heard, (std::vector<std::string>{"grab", c.event}));
    }
}

TEST_F(StoryBoardTest, ReleasesInLessonTwoAndOtherLessons) {
    auto& m = StartStory();
    UntilPlaceState();
    const std::int32_t y = m.getStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF).at(1);
    m.currentStory = 2;
    heard.clear();
    CarromPlugin::PluginCarrom_remoteGrabx(CarromPlugin::PLAYER_SELF, 0, y);
    CarromPlugin::PluginCarrom_remoteMovex(CarromPlugin::PLAYER_SELF, 50 * kUnit, y);
    CarromPlugin::PluginCarrom_remoteReleaseGrabx(CarromPlugin::PLAYER_SELF, 50 * kUnit, y);
    EXPECT_EQ(heard, (std::vector<std::string>{"grab", "release"})) << "lesson 2 ignores the distance";

    // Same match and same turn: the release in lesson 2 left the striker free to be grabbed again.
    // In lesson 3 a release raises neither of the two release events.
    m.currentStory = 3;
    heard.clear();
    CarromPlugin::PluginCarrom_remoteGrabx(CarromPlugin::PLAYER_SELF, 0, y);
    CarromPlugin::PluginCarrom_remoteReleaseGrabx(CarromPlugin::PLAYER_SELF, 0, y);
    EXPECT_EQ(heard, (std::vector<std::string>{"grab"}));
}

TEST_F(StoryBoardTest, LessonOneTurnEndDoesNothing) {
    StartStory();
    UntilPlaceState();
    heard.clear();
    const std::size_t from = calls.size();
    CarromPlugin::PluginCarrom_tryFinishTurn(false);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(TurnRequestsFrom(from), 0u);
}

TEST_F(StoryBoardTest, LessonTwoTurnEndJudgesThePocketedBodies) {
    struct Case {
        std::vector<std::string> pocketed;
        bool success;
    };
    // The coin has to be in the list, before or after the striker. Two striker entries fail even
    // with the coin present, and so does an empty list.
    const std::vector<Case> cases = {
        {{"c2"}, true},
        {{"c2", "P"}, true},
        {{"P", "c2"}, true},
        {{}, false},
        {{"P"}, false},
        {{"c2", "P", "P"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pocketed));
        auto& m = StartStory();
        m.AddCoinToBoard();
        UntilPlaceState();
        m.currentStory = 2;
        Coin* coin = board->GetCoin("c2");
        ASSERT_NE(coin, nullptr);
        // Moved away from its drop point of (-200, 175), so a failure that reports (-120, 40) must
        // have read the coin's current position.
        coin->gameObject().transform().SetLocalPosition({-120, 40, 0});
        // The list is filled by hand, so each combination can be judged without playing a shot
        // that produces it.
        board->pocketedCoins.clear();
        for (const auto& name : c.pocketed) {
            if (name == "P") {
                board->pocketedCoins.emplace_back(board->GetStricker(CarromPlugin::PLAYER_SELF));
            } else {
                board->pocketedCoins.emplace_back(coin);
            }
        }
        heard.clear();
        const std::size_t from = calls.size();
        m.OnFinishTurn(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF), false);
        if (c.success) {
            EXPECT_EQ(heard, (std::vector<std::string>{"pocketed"}));
            EXPECT_EQ(TurnRequestsFrom(from), 0u) << "the next turn is the story's";
        } else {
            EXPECT_EQ(heard, (std::vector<std::string>{"failed"}));
            EXPECT_EQ(failedAt, (engine::Vector2{-120, 40}));
            EXPECT_EQ(TurnRequestsFrom(from), 1u);
        }
    }
}

TEST_F(StoryBoardTest, AStrikerAloneInAPocketFailsAndGivesTheTurnBack) {
    auto& m = StartStory();
    m.AddCoinToBoard();
    UntilPlaceState();
    m.currentStory = 2;
    // Straight from the bar into the bottom-right pocket.
    const auto pos = m.getStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF);
    const engine::Vector3 start{static_cast<float>(pos.at(0)) / kUnit, static_cast<float>(pos.at(1)) / kUnit, 0};
    const engine::Vector3* pocket = nullptr;
    // Picks the pocket by the signs of its coordinates, so the order of the holes does not matter.
    // The pointer refers into board->holes.
    for (const auto& [index, hole] : board->holes) {
        if (hole.x > 0 && hole.y < 0) pocket = &hole;
    }
    ASSERT_NE(pocket, nullptr);
    CarromPlugin::PluginCarrom_setFireMethod(CarromPlugin::PLAYER_SELF, 1,
                                           CarromPlugin::PluginCarrom_getStrickerMinStrikePowerx(CarromPlugin::PLAYER_SELF),
                                           CarromPlugin::PluginCarrom_getStrickerMaxStrikePowerx(CarromPlugin::PLAYER_SELF));
    const float dx = pocket->x - start.x, dy = pocket->y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    heard.clear();
    // The direction is scaled to a length of 1500 and cut to whole units before the conversion: a
    // share of 0.6 gives 900, then 900 * 4096 = 3686400.
    CarromPlugin::PluginCarrom_remoteFirex(CarromPlugin::PLAYER_SELF, pos[0], pos[1],
                                           static_cast<std::int32_t>(dx / length * 1500) * kUnit,
                                           static_cast<std::int32_t>(dy / length * 1500) * kUnit);
    const std::size_t from = calls.size();
    // Stops at the first event, so heard holds what that one step raised; the 2000 steps bound a
    // shot that never ends.
    for (int k = 0; k < 2000 && heard.empty(); ++k) CarromPlugin::PluginCarrom_update();
    EXPECT_EQ(heard, (std::vector<std::string>{"failed"}));
    EXPECT_EQ(pocketedAtFail, (std::vector<std::string>{"P"}));
    EXPECT_EQ(failedAt, (engine::Vector2{-200, 175})) << "the coin was not touched";
    EXPECT_GE(TurnRequestsFrom(from), 1u);
    UntilPlaceState();
    EXPECT_TRUE(board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->myTurn);
}

TEST_F(StoryBoardTest, TheLockedBoxesRefuseTouchBegins) {
    struct Case {
        engine::Vector3 at;
        bool strikerLocked, stripLocked, accepted;
    };
    // The cases sit close to the box edges: for the holder x = 174.9 is inside and 175 outside,
    // for the strip y = -328 is inside and -348 outside. Each lock refuses its own box alone, and
    // (100, -260) lies between the two, so it is accepted even with both locks on.
    const std::vector<Case> cases = {
        {{0, -178, 0}, true, false, false},     // the holder
        {{174.9f, -129, 0}, true, false, false},
        {{175, -178, 0}, true, false, true},    // the holder's edge is outside
        {{0, -228, 0}, true, false, true},
        {{0, -178, 0}, false, true, true},      // the holder while only the strip is locked
        {{0, -328, 0}, false, true, false},     // the strip
        {{-164.9f, -309, 0}, false, true, false},
        {{165, -328, 0}, false, true, true},
        {{0, -348, 0}, false, true, true},
        {{0, -328, 0}, true, false, true},      // the strip while only the holder is locked
        {{0, -178, 0}, true, true, false},
        {{0, -328, 0}, true, true, false},
        {{0, 0, 0}, true, true, true},          // the rest of the board
        {{100, -260, 0}, true, true, true},
    };
    auto& m = StartStory();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y << " locks " << c.strikerLocked << c.stripLocked);
        // One match serves all cases, so both flags are written each time; otherwise a lock would
        // carry over into the next case.
        m.disableStrikerTouch = c.strikerLocked;
        m.disableDupeStrikerTouch = c.stripLocked;
        EXPECT_EQ(m.IsStrikerMovementEnabled(c.at), c.accepted);
    }
}

}  // namespace
