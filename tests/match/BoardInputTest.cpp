// The board's frame step and touch input against the real solver: screen touches reach the solver
// in the local seat's frame as whole units, one finger is tracked, a popup or a pending result
// stops the step, the debug coin; the striker presentation (tools, holder fade, ghosts on the bar,
// aim arrow); and the collision sounds with their volume and the Deepening restitution rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/AudioOutput.h"
#include "engine/AudioSource.h"
#include "engine/Input.h"
#include "frame/AudioController.h"
#include "levels/DeepeningHelper.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "levels/LocalOfflineLuckyShotGameplay.h"
#include "tests/match/MatchScene.h"

namespace {

using matchtest::kUnit;
using Type = Gameplay::GAMEPLAY_TYPE;
using engine::Input;
using engine::Vector2;

// The board's centre on the screen (overlay: no camera, world units are pixels).
constexpr Vector2 kCentre{540, 960};

// A match whose holders fade to a floor of its choosing.
class FadeMatch : public matchtest::RecordingMatch {
  public:
    using RecordingMatch::RecordingMatch;
    // The floor can be changed by a test and is returned for either value of the flag, so the
    // expected alphas follow from this one number.
    float minimumAlpha = 0.2f;
    float GetHolderMinimumAlphaValue(bool) override { return minimumAlpha; }
    std::vector<float> aims;
    // Only the angle is kept, because the tests check which aims reach the match and in what frame
    // of reference.
    void OnStrickerAiming(CarromPlayer*, float angle, float, float) override { aims.push_back(angle); }
    std::vector<CarromPlayer*> placed;
    void OnStateChangeToPlaceStricker(CarromPlayer* p) override { placed.push_back(p); }
};

// The fixture puts the board at a known screen point, feeds touches through the engine's input and
// reads back the recorded solver calls. Most checks note the length of calls first and look only
// at what was added after it.
class BoardInputTest : public matchtest::MatchScene {
  protected:
    BoardInputTest() { board->gameObject().transform().SetLocalPosition({kCentre.x, kCentre.y, 0}); }
    // The pause flag is static, so it is cleared here even when a test fails halfway; left set, it
    // would block touches in later tests.
    ~BoardInputTest() override { DeepeningHelper::isGamePaused = false; }

    FadeMatch& StartFade(Type type = Type::OFFLINE) {
        // The old match is destroyed before the new one is built on the same board, so the two do
        // not exist together.
        match.reset();
        auto fade = std::make_unique<FadeMatch>(board, type, nullptr);
        FadeMatch& m = *fade;
        // Moving the pointer passes on ownership and leaves the object where it is, so the
        // reference taken above stays valid.
        match = std::move(fade);
        m.PreInitGamePlay(Gameplay::FORMATION::FORMATION0, 0);
        return m;
    }

    // The recorded calls of one entry point (without its "PluginCarrom_" prefix) since index from.
    std::vector<std::vector<std::int64_t>> Calls(const std::string& name, std::size_t from = 0) const {
        std::vector<std::vector<std::int64_t>> found;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].entryPoint == "PluginCarrom_" + name) found.push_back(calls[i].args);
        }
        return found;
    }

    // A screen point at a board-local offset from the centre.
    static Vector2 Screen(float x, float y) { return {kCentre.x + x, kCentre.y + y}; }

    // The play order of the local seat decides how board coordinates are turned before they reach
    // the solver.
    void SetSelfOrder(int order) { board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->playerPlayOrder = order; }

    // A tool sprite of its own under the striker, so its visibility can be read.
    static void GiveTools(Stricker& s) {
        for (auto* tool : {&s.moveToolInActionSprite, &s.aimToolSprite}) {
            auto& object = engine::GameObject::Create("Tool", &s.gameObject());
            // The tools start hidden, so a visible one was shown by the call under test.
            object.SetActive(false);
            *tool = &object.AddComponent<engine::SpriteRenderer>();
        }
    }
};

// ---- Touches ---------------------------------------------------------------------------------------------------

TEST_F(BoardInputTest, ScreenTouchesReachTheSolverInTheLocalSeatsFrameTruncatedTowardZero) {
    // The order sets a turn in quarter steps: 1 keeps (x, y), 2 gives (-y, x), 3 gives (-x, -y)
    // and 4 gives (y, -x). So (10, -20) becomes (20, 10) for order 2 and (-20, -10) for order 4.
    // Order 0 is treated like 1.
    struct Case {
        int order;
        Vector2 local;
        std::vector<std::int64_t> sent;
    };
    Start(Type::OFFLINE);
    // The fractions show the rounding: -0.7 becomes 0 and not -1, and 3.9 becomes 3. For order 3
    // the point is turned to (0.7, -3.9) and sent as (0, -3).
    for (const Case& c : {Case{1, {10, -20}, {10, -20}}, Case{2, {10, -20}, {20, 10}}, Case{3, {10, -20}, {-10, 20}},
                          Case{4, {10, -20}, {-20, -10}}, Case{0, {10, -20}, {10, -20}}, Case{1, {-0.7f, 3.9f}, {0, 3}},
                          Case{3, {-0.7f, 3.9f}, {0, -3}}}) {
        SCOPED_TRACE(std::to_string(c.order) + " at " + std::to_string(c.local.x) + ", " + std::to_string(c.local.y));
        SetSelfOrder(c.order);
        const std::size_t from = calls.size();
        Input::BeginTouch(3, Screen(c.local.x, c.local.y));
        // Each phase gets a frame of its own, so the board sees the begin, the move and the end
        // one after another.
        engine().Step();
        Input::MoveTouch(3, Screen(c.local.x, c.local.y + 1));
        engine().Step();
        Input::EndTouch(3, Screen(c.local.x, c.local.y));
        engine().Step();
        ASSERT_EQ(Calls("touchBegan", from).size(), 1u);
        EXPECT_EQ(Calls("touchBegan", from)[0], c.sent);
        EXPECT_EQ(Calls("touchEnd", from), (std::vector<std::vector<std::int64_t>>{c.sent}));
        EXPECT_EQ(Calls("touchMove", from).size(), 1u);
        // The value -1 stands for no tracked finger, and the next case relies on the board being
        // back in that state.
        EXPECT_EQ(board->touchID, -1);
        EXPECT_FALSE(board->mousePressed);
    }
}

TEST_F(BoardInputTest, ASecondFingerIsIgnoredUntilTheFirstEnds) {
    Start(Type::OFFLINE);
    Input::BeginTouch(1, Screen(5, 5));
    engine().Step();
    EXPECT_EQ(board->touchID, 1);
    EXPECT_TRUE(board->mousePressed);
    // The first finger's begin lies before this index, so a begin found after it could only be the
    // second finger's.
    const std::size_t from = calls.size();
    Input::BeginTouch(2, Screen(50, 50));
    engine().Step();
    Input::MoveTouch(2, Screen(60, 60));
    engine().Step();
    EXPECT_TRUE(Calls("touchBegan", from).empty());
    EXPECT_TRUE(Calls("touchMove", from).empty());

    Input::EndTouch(1, Screen(7, 5));
    engine().Step();
    // The end carries the point of the lift, x 7, and not the point 5 where the touch began.
    EXPECT_EQ(Calls("touchEnd", from), (std::vector<std::vector<std::int64_t>>{{7, 5}}));
    EXPECT_EQ(board->touchID, -1);
    // With no finger tracked, the held second finger's moves go through as they come (the solver
    // has no gesture open for them), and it cannot start one: it began while the first was held.
    Input::MoveTouch(2, Screen(70, 60));
    engine().Step();
    EXPECT_EQ(Calls("touchMove", from), (std::vector<std::vector<std::int64_t>>{{70, 60}}));
    Input::EndTouch(2, Screen(70, 60));
    engine().Step();
    EXPECT_TRUE(Calls("touchBegan", from).empty());
    EXPECT_EQ(board->touchID, -1);
}

TEST_F(BoardInputTest, NoMatchOrAPendingResultStopsTouchesAndTheSolver) {
    Input::BeginTouch(0, Screen(1, 1));
    engine().Step();
    EXPECT_TRUE(Calls("touchBegan").empty()) << "no match yet";
    EXPECT_TRUE(Calls("update").empty());
    // The finger is lifted before the match starts, so no held touch runs into the second half of
    // the test.
    Input::EndTouch(0, Screen(1, 1));
    engine().Step();

    auto& m = Start(Type::OFFLINE);
    std::size_t from = calls.size();
    engine().Step();
    // One engine step gives exactly one solver update.
    EXPECT_EQ(Calls("update", from).size(), 1u);

    // The flag is set by hand in place of a finished match; from then on neither the solver nor
    // the touches are served.
    m.resultGenerated = true;
    from = calls.size();
    Input::BeginTouch(0, Screen(1, 1));
    engine().Step(3);
    EXPECT_TRUE(Calls("update", from).empty());
    EXPECT_TRUE(Calls("touchBegan", from).empty());
}

TEST_F(BoardInputTest, ABlockedFrameStillStepsTheSolverAndAFingerLostUnderThePopupIsNotKeptForever) {
    Start(Type::OFFLINE);
    Input::BeginTouch(4, Screen(1, 1));
    engine().Step();
    // The finger has to be tracked before the pause starts, as the test is about losing it during
    // the pause.
    ASSERT_EQ(board->touchID, 4);

    DeepeningHelper::isGamePaused = true;
    std::size_t from = calls.size();
    Input::MoveTouch(4, Screen(30, 1));
    engine().Step();
    Input::EndTouch(4, Screen(30, 1));
    engine().Step();
    // Two frames passed under the popup and both updated the solver, so the board keeps moving
    // while input is blocked.
    EXPECT_EQ(Calls("update", from).size(), 2u);
    EXPECT_TRUE(Calls("touchMove", from).empty());
    // A release under the popup is not a shot.
    EXPECT_TRUE(Calls("touchEnd", from).empty());
    EXPECT_EQ(board->touchID, -1);
    EXPECT_FALSE(board->mousePressed);

    DeepeningHelper::isGamePaused = false;
    from = calls.size();
    // A different finger id is used here; it is accepted only because finger 4 was forgotten
    // during the pause.
    Input::BeginTouch(5, Screen(2, 2));
    engine().Step();
    EXPECT_EQ(Calls("touchBegan", from), (std::vector<std::vector<std::int64_t>>{{2, 2}}));
    EXPECT_EQ(board->touchID, 5);
}

TEST_F(BoardInputTest, TheDebugCoinTakesTheFirstFreeNumberOnTheNextTouchInsideTheBoard) {
    // Positions are given in board units and expected in solver units, which are kUnit times
    // larger. An empty list means that no coin may be added.
    struct Case {
        Vector2 local;
        std::vector<std::vector<std::int64_t>> added;
    };
    // Coins 0, 2 and 3 are missing at the start; each added coin is on the board for the next touch.
    Start(Type::OFFLINE, 2, 0x7FFF2);
    // A coordinate of 269 is inside and 270 is outside, on either axis and with either sign.
    // Numbers 0, 2 and 3 are handed out in that order, so the last touch, though inside, finds no
    // free number and adds nothing.
    for (const Case& c :
         {Case{{20, -30}, {{0, 20 * kUnit, -30 * kUnit}}}, Case{{-269, 0}, {{2, -269 * kUnit, 0}}}, Case{{270, 0}, {}},
          Case{{0, -270}, {}}, Case{{0, 269}, {{3, 0, 269 * kUnit}}}, Case{{1, 1}, {}}}) {
        SCOPED_TRACE(std::to_string(c.local.x) + ", " + std::to_string(c.local.y));
        // The request holds for one touch, so it is made anew for each case.
        match->DebugAddACoinOnNextTouch();
        const std::size_t from = calls.size();
        Input::BeginTouch(0, Screen(c.local.x, c.local.y));
        engine().Step();
        Input::EndTouch(0, Screen(c.local.x, c.local.y));
        engine().Step();
        EXPECT_EQ(Calls("addCoinToBoardWithPosx", from), c.added);
        // The request is used up even when the touch added no coin.
        EXPECT_FALSE(board->debugTouchToAddACoin);
    }
    // The 16 coins of the start and the three added ones make up the full 19.
    EXPECT_EQ(board->CoinsOnBoard().size(), 19u);
}

TEST_F(BoardInputTest, AModeThatRefusesTheSpotIgnoresTheTouchBegin) {
    class Fenced : public matchtest::RecordingMatch {
      public:
        using RecordingMatch::RecordingMatch;
        // Only points right of the centre are accepted, so the sign of x alone decides between the
        // two touches below.
        bool IsStrikerMovementEnabled(engine::Vector3 p) override { return p.x > 0; }
    };
    match.reset();
    match = std::make_unique<Fenced>(board, Type::OFFLINE, nullptr);
    match->PreInitGamePlay(Gameplay::FORMATION::FORMATION0, 0);
    const std::size_t from = calls.size();
    Input::BeginTouch(0, Screen(-5, 0));
    engine().Step();
    EXPECT_EQ(board->touchID, -1);
    // The refused finger is lifted so that the same id can begin a new touch.
    Input::EndTouch(0, Screen(-5, 0));
    engine().Step();
    Input::BeginTouch(0, Screen(5, 0));
    engine().Step();
    // One begin in the whole list proves both halves: the touch at -5 was dropped and the later
    // one at 5 was not.
    EXPECT_EQ(Calls("touchBegan", from), (std::vector<std::vector<std::int64_t>>{{5, 0}}));
}

TEST_F(BoardInputTest, LuckyShotTakesTouchBeginsOnlyWithinTheBoardsHeight) {
    // The fixture's match is removed first, so the level built below is the only match on the
    // board.
    match.reset();
    board->boardRectTransform->SetSizeDelta({540, 540});
    LocalOfflineLuckyShotGameplay level(board, nullptr, Type::OFFLINE_LUCKY_SHOT, nullptr);
    struct Case {
        Vector2 local;
        bool taken;
    };
    // Half of the height 540 is 270, which still counts as inside, while -271 and 300 do not. An x
    // of 400 lies beyond the half width and is taken all the same, since only y is compared.
    for (const Case c : {Case{{0, 270}, true}, Case{{0, -271}, false}, Case{{0, 300}, false}, Case{{400, 0}, true},
                         Case{{-400, -100}, true}}) {
        SCOPED_TRACE(std::to_string(c.local.x) + ", " + std::to_string(c.local.y));
        const std::size_t from = calls.size();
        Input::BeginTouch(0, Screen(c.local.x, c.local.y));
        engine().Step();
        EXPECT_EQ(Calls("touchBegan", from).size(), c.taken ? 1u : 0u);
        Input::EndTouch(0, Screen(c.local.x, c.local.y));
        engine().Step();
    }
}

// ---- Striker presentation ----------------------------------------------------------------------------------------

TEST_F(BoardInputTest, WithStrikerTouchDisabledOnlyTheTopStrikerShowsItsTools) {
    auto& m = Start(Type::OFFLINE);
    m.disableStrikerTouch = true;
    GiveTurn(CarromPlugin::PLAYER_SELF);
    for (const char* name : {"P", "O"}) {
        SCOPED_TRACE(name);
        Stricker* s = board->strickers[name].get();
        ASSERT_NE(s, nullptr);
        GiveTools(*s);
        // "O" names the top striker and "P" the bottom one, so tools are expected for "O" alone.
        const bool shows = std::string(name) == "O";
        // The calls follow the order of a real shot: grabbing shows the move tool, moving keeps
        // it, releasing swaps it for the aim tool and shooting hides that.
        board->OnStricker_StateChangeTo_Grab(name);
        EXPECT_EQ(s->isMoveToolInAction(), shows);
        board->OnStricker_StateChangeTo_Move(name);
        EXPECT_EQ(s->isMoveToolInAction(), shows);
        board->OnStricker_StateChangeTo_ReleaseGrab(name);
        EXPECT_FALSE(s->isMoveToolInAction());
        EXPECT_EQ(s->isAimToolVisible(), shows);
        board->OnStricker_StateChangeTo_Shoot(name);
        EXPECT_FALSE(s->isAimToolVisible());
    }
    // With the flag cleared, the same grab shows the bottom striker's tool, so it was the flag
    // that held it back.
    m.disableStrikerTouch = false;
    Stricker* p = board->strickers["P"].get();
    board->OnStricker_StateChangeTo_Grab("P");
    EXPECT_TRUE(p->isMoveToolInAction());
}

TEST_F(BoardInputTest, TheGlideFadesHolderAndStrikerAndShowsTheGhostFromAQuarterOn) {
    StartFade();
    auto& holderObject = engine::GameObject::Create("Holder");
    auto* holder = &holderObject.AddComponent<engine::SpriteRenderer>();
    auto* art = &engine::GameObject::Create("Art", &holderObject).AddComponent<engine::SpriteRenderer>();
    // The hidden child is there to show that the fade passes over inactive objects.
    auto& hiddenObject = engine::GameObject::Create("Hidden", &holderObject);
    auto* hidden = &hiddenObject.AddComponent<engine::SpriteRenderer>();
    hiddenObject.SetActive(false);
    board->sholders["P"] = holder;
    // The top seat has no holder here, so its moves must fade the striker and the ghost without
    // one.
    board->sholders["O"] = nullptr;
    // The turn is given both to the board's player and to the solver, because the fade direction
    // depends on who is on turn.
    board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->SetMyTurn(true);
    CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_SELF, true);
    ASSERT_EQ(CarromPlugin::PluginCarrom_getBoardState(), 2);

    // The ratio counts in 4096ths. For "P", 1024 is a share of 0.25, giving alpha 0.2 + 0.25 * 0.8
    // = 0.4 and a ghost of 0.25. For "O" the same ratio becomes 0.75, giving alpha 0.8. The ratio
    // 1000 is just below a quarter, so the ghost stays at 0 while the striker already fades.
    struct Case {
        const char* name;
        std::int32_t ratio;
        float alpha;
        float ghost;
    };
    // a = 0.2 + b * 0.8, with b the ratio for the striker on turn and 1 - ratio for the other.
    for (const Case c : {Case{"P", 1024, 0.4f, 0.25f}, Case{"P", 1000, 0.2f + 0.8f * 1000 / 4096, 0.0f},
                         Case{"P", 4096, 1.0f, 1.0f}, Case{"O", 1024, 0.8f, 0.75f}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.ratio));
        board->OnStricker_Move(c.name, 0, 0, 0, 0, c.ratio);
        Stricker* s = board->strickers[c.name].get();
        EXPECT_NEAR(s->strickerSprite->color.a, c.alpha, 1e-5f);
        engine::SpriteRenderer* ghost =
            std::string(c.name) == "P" ? board->dupePlayerStricker : board->dupeOpponentStricker;
        EXPECT_NEAR(ghost->color.a, c.ghost, 1e-5f);
        if (std::string(c.name) == "P") {
            EXPECT_NEAR(holder->color.a, c.alpha, 1e-5f);
            EXPECT_NEAR(art->color.a, c.alpha, 1e-5f);
        }
    }
    EXPECT_EQ(hidden->color.a, 1.0f) << "an inactive child keeps its colour";
}

TEST_F(BoardInputTest, TheGhostFollowsTheStrikerAlongItsBarWithinTheSolversMargins) {
    struct Case {
        const char* name;
        float x;
        float boardZ;
        float ghostX;
    };
    Start(Type::OFFLINE);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    // The margins come in solver units and are divided by kUnit to compare them with positions on
    // the board.
    const float right = static_cast<float>(CarromPlugin::PluginCarrom_getStrickerBarMarginRightX()) / kUnit;
    const float left = static_cast<float>(CarromPlugin::PluginCarrom_getStrickerBarMarginLeftX()) / kUnit;
    ASSERT_LT(left, right);
    // "P" at 300 and -300 is held at the right and left margin. For "O" the board is turned by 180
    // degrees, so x changes its sign: 40 becomes -40, and -250 becomes 250, which is held at the
    // right margin.
    for (const Case c : {Case{"P", 40, 0, 40}, Case{"P", 300, 0, right}, Case{"P", -300, 0, left},
                         Case{"O", 40, 180, -40}, Case{"O", -250, 180, right}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.x));
        board->gameObject().transform().SetEulerAngles({0, 0, c.boardZ});
        engine::SpriteRenderer* ghost =
            std::string(c.name) == "P" ? board->dupePlayerStricker : board->dupeOpponentStricker;
        // The y of 7 and the z of 2 are values the move does not supply, so they show that only x
        // is written.
        ghost->gameObject().transform().SetLocalPosition({0, 7, 2});
        board->OnStricker_Move(c.name, static_cast<std::int32_t>(c.x * kUnit), -178 * kUnit, 0, 0, 0);
        const auto at = ghost->gameObject().transform().localPosition();
        EXPECT_FLOAT_EQ(at.x, c.ghostX);
        EXPECT_FLOAT_EQ(at.y, 7) << "the ghost keeps its own y";
        EXPECT_FLOAT_EQ(at.z, 2);
    }
}

TEST_F(BoardInputTest, InFourSeatsTheBottomGhostRunsAlongTheLocalSeatsOwnBar) {
    // Orders 1 and 3 use the striker's x, -178, which is held at -160. Orders 2 and 4 use its y of
    // 40, with the sign turned for order 2 and kept for order 4.
    struct Case {
        int order;
        float ghostX;
    };
    Start(Type::OFFLINE, 4);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    // The bottom striker at (-178, 40): a bar along y when the local seat is even in order.
    for (const Case c : {Case{1, -160}, Case{3, -160}, Case{2, -40}, Case{4, 40}}) {
        SCOPED_TRACE(c.order);
        SetSelfOrder(c.order);
        board->OnStricker_Move("P", -178 * kUnit, 40 * kUnit, 0, 0, 0);
        EXPECT_FLOAT_EQ(board->dupePlayerStricker->gameObject().transform().localPosition().x, c.ghostX);
    }
}

TEST_F(BoardInputTest, PlacingShowsTheStrikerWithItsAimToolOnlyForTheSeatOnTurn) {
    auto& m = StartFade();
    GiveTurn(CarromPlugin::PLAYER_SELF);
    // Starting the match and giving the turn may already have placed strikers, so the record is
    // emptied first.
    m.placed.clear();
    Stricker* p = board->strickers["P"].get();
    Stricker* o = board->strickers["O"].get();
    GiveTools(*p);
    GiveTools(*o);
    // The top striker is hidden beforehand, so that wrongly showing it would be noticed.
    o->hideStricker();
    board->OnStricker_StateChangeTo_PlaceStricker("O");
    EXPECT_FALSE(o->gameObject().activeSelf());
    EXPECT_FALSE(o->isAimToolVisible());
    EXPECT_TRUE(m.placed.empty()) << "the top seat does not have the turn";
    board->OnStricker_StateChangeTo_PlaceStricker("P");
    EXPECT_TRUE(p->gameObject().activeSelf());
    EXPECT_TRUE(p->isAimToolVisible());
    EXPECT_EQ(m.placed, (std::vector<CarromPlayer*>{board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)}));
    EXPECT_TRUE(log().Contains("OnStricker_StateChangeTo_PlaceStricker called"));
}

TEST_F(BoardInputTest, AStrikerNameTheBoardDoesNotKnowChangesNothingAndLogsOnlyWhereTheLogComesFirst) {
    Start(Type::OFFLINE);
    GiveTurn(CarromPlugin::PLAYER_SELF);
    // One pocketed coin is put on the list so that the final check has something to see emptied.
    board->OnPocketed("c4", 0, 100);
    struct Case {
        std::string line;
        std::function<void()> call;
        // True marks the handlers that log before they look up the name; the others look it up
        // first and return without a line.
        bool logs;
    };
    const std::vector<Case> cases = {
        {"OnStricker_StateChangeTo_Grab called", [&] { board->OnStricker_StateChangeTo_Grab("Q"); }, false},
        {"OnStricker_StateChangeTo_ReleaseGrab called", [&] { board->OnStricker_StateChangeTo_ReleaseGrab("Q"); },
         false},
        {"OnStricker_StateChangeTo_PlaceStricker called", [&] { board->OnStricker_StateChangeTo_PlaceStricker("Q"); },
         false},
        {"OnStricker_StateChangeTo_Aim called False", [&] { board->OnStricker_StateChangeTo_Aim("Q", false); }, true},
        {"OnStricker_StateChangeTo_Move called", [&] { board->OnStricker_StateChangeTo_Move("Q"); }, true},
        {"OnStricker_StartedMoving called", [&] { board->OnStricker_StartedMoving("Q"); }, true},
        {"OnStricker_CameToHalt called", [&] { board->OnStricker_CameToHalt("Q"); }, true},
        {"OnStricker_OverlapWithCoinStateChange called", [&] { board->OnStricker_OverlapWithCoinStateChange("Q", 1); },
         true},
        {"OnStricker_StateChangeTo_Shoot called", [&] { board->OnStricker_StateChangeTo_Shoot("Q"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The setup may have logged the same line already, so only the growth of the count is
        // compared.
        const std::size_t before = Lines(c.line);
        c.call();
        EXPECT_EQ(Lines(c.line), before + (c.logs ? 1 : 0));
    }
    // Shoot empties the shot's pocketed list whoever it names.
    EXPECT_TRUE(board->pocketedCoins.empty());
}

TEST_F(BoardInputTest, TheAimArrowIsDrawnForTheLocalTurnAndEveryAimReachesTheMatch) {
    auto& m = StartFade();
    GiveTurn(CarromPlugin::PLAYER_SELF);
    Stricker* p = board->strickers["P"].get();
    // The board's own turn is added to the solver's angle: 10 + 90 gives the 100 expected on the
    // arrow and in the match.
    board->gameObject().transform().SetEulerAngles({0, 0, 90});
    board->OnStricker_Aim("P", 10, 1.5f, 80);
    EXPECT_FLOAT_EQ(p->aimAngle, 100);
    EXPECT_FLOAT_EQ(p->powerScale, 1.5f);
    ASSERT_EQ(m.aims.size(), 1u);
    EXPECT_FLOAT_EQ(m.aims[0], 100);

    // Online, a remote player's aim reaches the match but draws nothing here.
    Board::isMultiplayer = true;
    board->GetCarromPlayer(CarromPlugin::PLAYER_SELF)->SetSelf(false);
    // This aim becomes 20 + 90 = 110 for the match, while the striker keeps the 100 of the earlier
    // local aim.
    board->OnStricker_Aim("P", 20, 1.8f, 90);
    // The flag is static, so it is put back at once, before the checks.
    Board::isMultiplayer = false;
    EXPECT_FLOAT_EQ(p->aimAngle, 100);
    ASSERT_EQ(m.aims.size(), 2u);
    EXPECT_FLOAT_EQ(m.aims[1], 110);
}

TEST_F(BoardInputTest, TheNameLabelsHighlightOneSeat) {
    // The labels are collected in seat order from 0 to 3, because the loop below compares their
    // index with the seat number.
    std::vector<engine::ui::Text*> labels;
    for (auto** slot : {&board->playerNameOnStrickerArea, &board->playerTopNameOnStrickerArea,
                        &board->playerLeftNameOnStrickerArea, &board->playerRightNameOnStrickerArea}) {
        *slot = &engine::GameObject::CreateUI("Label").AddComponent<engine::ui::Text>();
        labels.push_back(*slot);
    }
    board->DisablePlayerNameOnBoard();
    for (auto* label : labels) EXPECT_FALSE(label->gameObject().activeSelf());
    board->EnablePlayerNameOnBoard();
    // Seat 2 matches the third label. Seat 7 matches none, so all four take the colour of a seat
    // not on turn and no index is overrun.
    for (std::int32_t seat : {2, 7}) {
        board->HighlightPlayerNameOnBoard(seat);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(labels[i]->gameObject().activeSelf());
            EXPECT_EQ(labels[i]->color,
                      static_cast<std::int32_t>(i) == seat ? board->playerTurnColor : board->playerNonTurnColor)
                << seat << " " << i;
        }
    }
}

// ---- Collision sounds --------------------------------------------------------------------------------------------

class CollisionSoundTest : public BoardInputTest {
  protected:
    CollisionSoundTest() {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(LogInWithSound());
        auto& audio = engine::GameObject::Create("Audio").AddComponent<AudioController>();
        // Each source gets a clip with its own name, so the journal tells which source was played.
        // The returned component is owned by its game object.
        const auto source = [](const std::string& clip) {
            auto& s = engine::GameObject::Create(clip).AddComponent<engine::AudioSource>();
            s.clip = engine::AudioClip::Create(clip, 0.1);
            return &s;
        };
        audio.puckHitWall = {source("puckWall")};
        audio.puckHitWallHard = {source("puckWallHard")};
        audio.strickerHitWall = {source("strikerWall")};
        audio.strickerHitWallHard = {source("strikerWallHard")};
        // The obstacle sources carry a clip of their own, so hearing "sticky" or "bouncy" proves
        // that the obstacle clip was chosen and not the source's default.
        for (int i = 0; i < 4; ++i) audio.DestructibleObstacleSources.push_back(source("obstacle"));
        audio.stickyObstacleHitClip = engine::AudioClip::Create("sticky", 0.1);
        audio.woodenCoinObstacleHitClip = engine::AudioClip::Create("woodenCoin", 0.1);
        audio.woodenLineObstacleHitClip = engine::AudioClip::Create("woodenLine", 0.1);
        audio.bouncyObstacleHitClip = engine::AudioClip::Create("bouncy", 0.1);
        engine().Step();
        AudioController::gameAudioController = &audio;
    }
    // The static pointer is cleared before the base fixture takes the scene down, so it does not
    // outlive the controller.
    ~CollisionSoundTest() override { AudioController::gameAudioController = nullptr; }

    struct Played {
        std::string clip;
        float volume;
        // The volumes are compared exactly, so an expected value has to be the very float that the
        // board computes.
        bool operator==(const Played&) const = default;
    };
    // The sounds started since the journal was last cleared (one-shots and plays).
    static std::vector<Played> Sounds() {
        std::vector<Played> played;
        for (const auto& e : engine::AudioOutput::journal()) {
            // Stop events are left out, since they start no sound and would upset the comparison.
            if (e.kind != engine::AudioEvent::Kind::Stop) played.push_back({e.clip, e.volume});
        }
        return played;
    }
};

TEST_F(CollisionSoundTest, VolumeIsTheSpeedShareHeldBetweenATenthAndOne) {
    // A share of 5 / 100 is raised to 0.1, 300 / 100 is cut to 1, and a negative speed also ends
    // at 0.1. With a maximum of 0 nothing is divided and the volume is 1, even for speed 0.
    struct Case {
        std::int32_t v;
        std::int32_t vmax;
        float volume;
    };
    for (const Case c : {Case{5, 100, 0.1f}, Case{300, 100, 1.0f}, Case{10, 100, 0.1f}, Case{50, 100, 0.5f},
                         Case{100, 100, 1.0f}, Case{-50, 100, 0.1f}, Case{0, 0, 1.0f}, Case{7, 0, 1.0f}}) {
        EXPECT_FLOAT_EQ(Board::CollisionVolume(c.v, c.vmax), c.volume) << c.v << " / " << c.vmax;
    }
}

TEST_F(CollisionSoundTest, OutsideDeepeningEveryColliderPlaysAWallSound) {
    struct Case {
        bool striker;
        std::int32_t v;
        std::string colliders;
        std::vector<Played> sounds;
    };
    Start(Type::OFFLINE);
    // The threshold itself still counts as a soft hit; one above it gives the hard sound.
    const std::int32_t hard = Board::HIGH_VELOCITY_THERSHOLD;
    // Each named collider gives a sound of its own, so two names give two sounds. Empty pieces
    // between the bars give none, and neither does an empty list.
    for (const Case& c : {Case{false, 50, "c3|c7", {{"puckWall", 0.5f}, {"puckWall", 0.5f}}},
                          Case{false, 5, "w1", {{"puckWall", 0.1f}}}, Case{true, hard, "c2", {{"strikerWall", 1.0f}}},
                          Case{true, hard + 1, "w0|c4", {{"strikerWallHard", 1.0f}, {"strikerWallHard", 1.0f}}},
                          Case{false, hard + 1, "|c101||", {{"puckWallHard", 1.0f}}}, Case{false, 50, "", {}}}) {
        SCOPED_TRACE(c.colliders);
        engine::AudioOutput::Clear();
        // The maximum is raised to the speed for fast hits, which gives them volume 1, while 50
        // against 100 gives 0.5.
        board->PlayCollisionSound(c.striker, c.v, c.v > 100 ? c.v : 100, c.colliders);
        EXPECT_EQ(Sounds(), c.sounds);
    }
}

TEST_F(CollisionSoundTest, InDeepeningAnObstaclesRestitutionPicksStickyWoodenOrBouncy) {
    match.reset();
    auto deepening = std::make_unique<LocalOfflineDeepeningGameplay>(board, nullptr, Type::OFFLINE_DEEPENING, nullptr);
    LocalOfflineDeepeningGameplay& level = *deepening;
    // Below 3000 the obstacle sounds sticky, from 3000 to 4095 wooden and at 4096 bouncy. The
    // first letter matters as well: "l" takes the line version of the wooden sound, "w" stays a
    // wall whatever its restitution, and "x" is silent.
    struct Case {
        std::string colliders;
        int restitution;
        std::vector<Played> sounds;
    };
    for (const Case& c :
         {Case{"c101", 2048, {{"sticky", 0.5f}}}, Case{"c101", 2999, {{"sticky", 0.5f}}},
          Case{"c101", 3000, {{"woodenCoin", 0.5f}}}, Case{"c101", 4095, {{"woodenCoin", 0.5f}}},
          Case{"c101", 4096, {{"bouncy", 0.5f}}}, Case{"l201", 4095, {{"woodenLine", 0.5f}}},
          Case{"w201", 2048, {{"puckWall", 0.5f}}}, Case{"x201", 2048, {}}, Case{"c5", 2048, {{"puckWall", 0.5f}}}}) {
        SCOPED_TRACE(c.colliders + " " + std::to_string(c.restitution));
        // Both numbers get the same restitution, so differences between "l201", "w201" and "x201"
        // come from the letter alone. The coin "c5" has no entry and falls back to the wall sound.
        level.restitutions = {{101, c.restitution}, {201, c.restitution}};
        engine::AudioOutput::Clear();
        board->PlayCollisionSound(false, 50, 100, c.colliders);
        EXPECT_EQ(Sounds(), c.sounds);
    }
}

TEST_F(CollisionSoundTest, CoinCollisionsSoundThenReachTheMatchAndWarnOfAnUnknownCoin) {
    Start(Type::OFFLINE);
    // The board's own log is off, so the warning checked below does not depend on that switch.
    Board::enableBoardLog = false;
    engine::AudioOutput::Clear();
    board->OnCoin_Collide("c9", 50, 100, "c3", 0);
    board->OnCoin_Collide("c99", 50, 100, "c3", 2);
    board->OnStricker_Collide("P", 50, 100, "c3|w2", 0);
    // The coins give one sound each and the striker two, one per collider. The unknown coin is
    // among them, so its sound is played although the lookup fails.
    EXPECT_EQ(Sounds().size(), 4u);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "couldn't find coin c99 in the map. Ignore this warning if this is a stricker."));
    EXPECT_FALSE(log().Contains("couldn't find coin c9 "));
}

// ---- Text helpers ------------------------------------------------------------------------------------------------

TEST(BoardText, SliceStringDropsEmptyPiecesAndNameToIdReadsTheNumberFromTheFirstDigit) {
    // The order of the pieces is kept, and a bar at either end or a double bar leaves no empty
    // entry.
    EXPECT_EQ(Board::SliceString("c1|w2|l3", '|'), (std::vector<std::string>{"c1", "w2", "l3"}));
    EXPECT_EQ(Board::SliceString("|c1||w2|", '|'), (std::vector<std::string>{"c1", "w2"}));
    EXPECT_TRUE(Board::SliceString("", '|').empty());
    EXPECT_TRUE(Board::SliceString("|||", '|').empty());
    EXPECT_EQ(Board::SliceString("c1", '|'), (std::vector<std::string>{"c1"}));

    // The text from the first digit to the end must be one number that fits an int: "ob7" gives 7,
    // while "c1x" and the overlong number give -1, as does a name without digits.
    struct Case {
        std::string name;
        int id;
    };
    for (const Case& c : {Case{"c12", 12}, Case{"w205", 205}, Case{"c0", 0}, Case{"P", -1}, Case{"", -1},
                          Case{"ob7", 7}, Case{"c1x", -1}, Case{"c99999999999", -1}}) {
        EXPECT_EQ(Board::NameToId(c.name), c.id) << c.name;
    }
}

}  // namespace
