// The bot's script runner: waits end strictly after their time on the manual clock, a one-frame
// action hands over to the next in the same frame, the refusals leave a running script alone, a
// forced end keeps the queue, and the striker actions touch the top striker's strip and land it
// where they were told (against the real solver).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "match/AIAction.h"
#include "match/AIScriptor.h"
#include "tests/match/MatchScene.h"

namespace {

using Type = Gameplay::GAMEPLAY_TYPE;
using engine::LogLevel;

// The tests queue actions on one runner, begin it and step the manual clock, then compare which
// marks were written, in which frame, and what is left in the queue. The runner works on the head
// of aiActions: when an action ends, its stop callback drops it and starts the next one, and when
// the queue runs empty the end callback fires. The marks and the log are the record that the
// checks read.
class AIScriptorTest : public matchtest::MatchScene {
  protected:
    AIScriptorTest() {
        runner = &engine::GameObject::Create("AIScriptor").AddComponent<AIScriptor>();
        // One step lets the component start, which is what sets the shared instance.
        engine().Step();
    }

    // The count is of lines that contain the text, not of occurrences. The cast is there because
    // this helper is const while engine() is called on a non-const fixture.
    std::size_t CountLines(std::string_view text) const {
        const auto lines = const_cast<AIScriptorTest*>(this)->engine().log().lines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const auto& l) { return l.text.find(text) != std::string::npos; }));
    }

    // A function action that writes its tag and the frame it ran in.
    std::shared_ptr<AIScript_Function> Mark(const std::string& tag) {
        // The tag is captured by value because the action runs long after this call returns. The
        // fixture is captured by pointer, so the action may not run once the fixture is gone.
        return std::make_shared<AIScript_Function>(
            nullptr, [this, tag] { marks.push_back(tag + "@" + std::to_string(engine::Time::frameCount())); });
    }

    AIScriptor* runner = nullptr;
    std::vector<std::string> marks;
};

TEST_F(AIScriptorTest, TheRunnerIsTheInstanceFromItsStartUntilItGoes) {
    EXPECT_EQ(AIScriptor::instance, runner);
    EXPECT_EQ(AIScriptor::GetInstance(), runner);
    // The runner is destroyed at once, not at the end of the frame, so its pointer dangles from
    // here on and only the static instance is checked.
    engine::GameObject::DestroyImmediate(&runner->gameObject());
    EXPECT_EQ(AIScriptor::instance, nullptr);
}

TEST_F(AIScriptorTest, AWaitEndsInTheFirstFrameWhoseTimeIsStrictlyPastItsLength) {
    struct Case {
        double frame;
        // With frames of 0.5 s the time reads 0.5, 1.0 and 1.5, so the third frame is the first
        // one past the wait. With 0.3 s it reads 0.9 after three frames and 1.2 after four.
        int framesToEnd;
    };
    // Frame lengths that add up to exactly 1.0 s in floats: at exactly 1.0 the wait goes on.
    for (const Case c : {Case{0.5, 3}, Case{0.25, 5}, Case{0.125, 9}, Case{0.3, 4}}) {
        SCOPED_TRACE(c.frame);
        marks.clear();
        runner->AddAIScript(std::make_shared<AIScript_Wait>(nullptr, 1.0f));
        runner->AddAIScript(Mark("after"));
        runner->BeginExecution();
        int frames = 0;
        // The queue shrinks from two entries to one when the wait ends. The bound of 20 frames
        // turns a wait that does not end into a failed check instead of a hang.
        while (runner->aiActions.size() == 2 && frames < 20) {
            engine().StepWith(c.frame);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToEnd);
        // The wait's end has already started the mark, but its first update comes a frame later,
        // so one more frame is needed to run it and empty the queue.
        engine().StepWith(c.frame);
        EXPECT_EQ(marks.size(), 1u);
        EXPECT_FALSE(runner->executeScript);
    }
}

TEST_F(AIScriptorTest, EachEndStartsTheNextInTheSameFrameAndItRunsInTheNext) {
    int ends = 0;
    // The callback belongs to the whole script: three actions end below, but it is counted once.
    runner->aIScriptorEndCallback = [&] { ++ends; };
    runner->AddAIScript(Mark("a"));
    runner->AddAIScript(Mark("b"));
    runner->AddAIScript(Mark("c"));
    runner->BeginExecution();
    EXPECT_TRUE(runner->executeScript);
    // Beginning starts the head immediately, while its first update waits for the next step.
    EXPECT_TRUE(runner->aiActions.front()->IsActive());
    // This is the number of the coming frame, in which "a" gets its first update.
    const int first = engine::Time::frameCount() + 1;

    engine().Step();
    // "a" ended and "b" already runs, though its first update waits for the next frame.
    ASSERT_EQ(runner->aiActions.size(), 2u);
    EXPECT_TRUE(runner->aiActions.front()->IsActive());
    // Two frames would do for "b" and "c"; the extra ones would expose a repeated mark or a second
    // end callback.
    engine().Step(4);

    EXPECT_EQ(marks, (std::vector<std::string>{"a@" + std::to_string(first), "b@" + std::to_string(first + 1),
                                               "c@" + std::to_string(first + 2)}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(runner->executeScript);
    EXPECT_TRUE(runner->aiActions.empty());
    EXPECT_EQ(CountLines("--------- END OF SCRIPTOR ---------"), 1u);
    EXPECT_TRUE(engine().log().Contains("Script : AIScript_Function --> Start"));
    EXPECT_TRUE(engine().log().Contains("Script : AIScript_Function --> Stop"));
}

TEST_F(AIScriptorTest, BeginningAnEmptyRunnerOnlyLogs) {
    int ends = 0;
    runner->aIScriptorEndCallback = [&] { ++ends; };
    // The log is emptied so that the warning count at the end covers this begin alone.
    engine().log().Clear();
    runner->BeginExecution();
    engine().Step(3);
    EXPECT_TRUE(engine().log().Contains(LogLevel::Info, "Nothing to execute. Cancelling !!!"));
    EXPECT_FALSE(runner->executeScript);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(engine().log().Count(LogLevel::Warning), 0u);
}

TEST_F(AIScriptorTest, ASecondBeginIsRefusedAndTheRunningScriptGoesOn) {
    // The short wait keeps the script running while the second begin is tried.
    runner->AddAIScript(std::make_shared<AIScript_Wait>(nullptr, 0.05f));
    runner->AddAIScript(Mark("first"));
    runner->BeginExecution();
    runner->AddAIScript(Mark("second"));
    runner->BeginExecution();
    EXPECT_TRUE(engine().log().Contains(LogLevel::Warning, "Already Scriptor in execution. Cancelling !!!"));

    engine().Step(10);
    // The later entry was queued behind the running script and played after it.
    ASSERT_EQ(marks.size(), 2u);
    // The frame number after the @ depends on how long the wait took, so only the tag is compared.
    EXPECT_EQ(marks[0].substr(0, 6), "first@");
    EXPECT_EQ(marks[1].substr(0, 7), "second@");
    EXPECT_FALSE(runner->executeScript);
}

TEST_F(AIScriptorTest, AHeadThatIsAlreadyActiveIsNotStartedAgain) {
    auto wait = std::make_shared<AIScript_Wait>(nullptr, 1.0f);
    // Starting the wait by hand makes it active before the runner sees it, and a runner does not
    // begin on an active head.
    wait->StartAction(nullptr, false);
    runner->AddAIScript(wait);
    runner->BeginExecution();
    EXPECT_TRUE(engine().log().Contains(LogLevel::Warning, "Scrip in active state. Cancelling !!!"));
    EXPECT_FALSE(runner->executeScript);
}

TEST_F(AIScriptorTest, AForcedEndStopsWithoutCallbacksAndKeepsTheQueueForALaterBegin) {
    int ends = 0;
    runner->aIScriptorEndCallback = [&] { ++ends; };
    runner->AddAIScript(std::make_shared<AIScript_Wait>(nullptr, 1.0f));
    runner->AddAIScript(Mark("after"));
    runner->BeginExecution();
    engine().StepWith(0.5);

    runner->ForceEndExecution();
    // The runner's own end callback does fire. It is the stopped action's callback that stays
    // silent, and that is why the head is not dropped and both entries remain.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(runner->executeScript);
    EXPECT_TRUE(engine().log().Contains("--------- FORCE END OF SCRIPTOR ---------"));
    ASSERT_EQ(runner->aiActions.size(), 2u);
    // The head must be inactive again, or the later begin would refuse it as already active.
    EXPECT_FALSE(runner->aiActions.front()->IsActive());
    // Three seconds are well past the wait's length, so an empty list shows that a stopped runner
    // no longer updates its head.
    engine().StepWith(1.0, 3);
    EXPECT_TRUE(marks.empty());

    // Begun again, the wait starts from zero.
    runner->BeginExecution();
    engine().StepWith(0.5, 2);
    EXPECT_TRUE(marks.empty());
    // The four frames bring the restarted wait to 0.5, 1.0 and 1.5 s; it ends in the third, and
    // the mark runs in the fourth.
    engine().StepWith(0.5, 2);
    EXPECT_EQ(marks.size(), 1u);
    EXPECT_EQ(ends, 2);
}

TEST_F(AIScriptorTest, AnEndedActionCalledBackOutOfTurnStillDropsTheHead) {
    runner->AddAIScript(Mark("a"));
    runner->AddAIScript(Mark("b"));
    // The runner was not begun and null is not the head, so both warnings appear, yet the queue
    // still loses its first entry.
    runner->StopActionCallbackHandler(nullptr);
    EXPECT_TRUE(
        engine().log().Contains(LogLevel::Warning, "StopActionCallbackHandler called. But scriptor is not active !!!"));
    EXPECT_TRUE(engine().log().Contains(LogLevel::Warning, "action not the top. But top will be removed !!!"));
    EXPECT_EQ(runner->aiActions.size(), 1u);
    runner->aiActions.clear();
    runner->StopActionCallbackHandler(nullptr);
    EXPECT_TRUE(engine().log().Contains(LogLevel::Warning, "List is empty. Cancelling !!!"));
}

TEST_F(AIScriptorTest, ActionStartsAndStopsFollowTheirForceRules) {
    int calls = 0;
    AIScript_Wait wait(nullptr, 1.0f);
    // The three callbacks add 1, 10 and 100, so the total tells which of them was stored when the
    // stop came.
    wait.StartAction([&](AIAction*) { ++calls; }, false);
    // The time is set by hand so that a restart has something to reset.
    wait.elapsed = 0.5f;
    // An unforced start of an active action changes nothing; a forced one restarts it.
    wait.StartAction([&](AIAction*) { calls += 10; }, false);
    EXPECT_EQ(wait.elapsed, 0.5f);
    wait.StartAction([&](AIAction*) { calls += 100; }, true);
    EXPECT_EQ(wait.elapsed, 0.0f);
    EXPECT_EQ(calls, 0);
    wait.StopAction(false);
    // A total of exactly 100 shows that the forced start replaced the first callback and that the
    // unforced one was not taken.
    EXPECT_EQ(calls, 100);
    // The callback is used once.
    wait.StopAction(false);
    EXPECT_EQ(calls, 100);
    EXPECT_EQ(wait.ToString(), "Script : AIScript_Wait");
}

// With a null match each striker action still has to end by itself, or the queue behind it would
// be stuck.
TEST_F(AIScriptorTest, WithoutAMatchTheStrikerActionsEndWithoutTouching) {
    runner->AddAIScript(std::make_shared<AIScript_selectStricker>(nullptr));
    runner->AddAIScript(std::make_shared<AIScript_moveStricker>(nullptr, engine::Vector2(10, 0)));
    runner->AddAIScript(std::make_shared<AIScript_aimtricker>(nullptr));
    // Solver calls recorded before this index come from the setup and are not examined.
    const std::size_t from = calls.size();
    runner->BeginExecution();
    engine().StepWith(0.25, 6);
    EXPECT_TRUE(runner->aiActions.empty());
    for (std::size_t i = from; i < calls.size(); ++i) {
        EXPECT_NE(calls[i].entryPoint, "PluginCarrom_touchBegan");
    }
}

// ---- The striker actions against the solver ---------------------------------------------------

class StrikerActionsTest : public AIScriptorTest {
  protected:
    // The match and the turn are set up first, since the striker is looked up on the board of the
    // running match.
    StrikerActionsTest() {
        Start(Type::OFFLINE_BOT);
        GiveTurn(CarromPlugin::PLAYER_TOP);
        top = board->GetStricker(CarromPlugin::PLAYER_TOP);
    }

    std::vector<CarromPlugin::SolverCall> Touches(std::size_t from) const {
        std::vector<CarromPlugin::SolverCall> out;
        for (std::size_t i = from; i < calls.size(); ++i) {
            // The prefix takes in the began, move and end calls and leaves out the others, such as
            // the solver's frame update.
            if (calls[i].entryPoint.find("PluginCarrom_touch") == 0) out.push_back(calls[i]);
        }
        return out;
    }

    engine::Vector3 TopAt() const { return top->gameObject().transform().localPosition(); }

    Stricker* top = nullptr;
};

TEST_F(StrikerActionsTest, SelectMoveAndAimTouchTheTopStripAndLandTheStrikerOnTheTarget) {
    ASSERT_NE(top, nullptr);
    const engine::Vector3 before = TopAt();
    const float target = -60.0f;
    runner->AddAIScript(std::make_shared<AIScript_selectStricker>(match.get()));
    // The 999 is there to be ignored: the drag keeps y at 312 and takes only x from the target.
    auto move = std::make_shared<AIScript_moveStricker>(match.get(), engine::Vector2(target, 999));
    runner->AddAIScript(move);
    runner->AddAIScript(std::make_shared<AIScript_aimtricker>(match.get()));
    // Both ends are fixed when the action is built, before the runner begins. Each is one unit
    // right of the striker's position there, so the target -60 gives an end x of -59.
    EXPECT_EQ(move->startTouch.x, before.x + 1);
    EXPECT_EQ(move->startTouch.y, 312);
    EXPECT_EQ(move->endTouch.x, target + 1);
    EXPECT_EQ(move->endTouch.y, 312);

    const std::size_t from = calls.size();
    runner->BeginExecution();
    // These 1.2 s hold the selection, a drag of a little over half a second and the tap.
    engine().StepWith(0.1, 12);
    ASSERT_TRUE(runner->aiActions.empty());

    const auto touches = Touches(from);
    // Five is the least that can occur: the drag's begin, one move and its lift, then the tap's
    // begin and end. The indices from the back rely on it.
    ASSERT_GE(touches.size(), 5u);
    EXPECT_EQ(touches.front().entryPoint, "PluginCarrom_touchBegan");
    EXPECT_EQ(touches.front().args, (std::vector<std::int64_t>{static_cast<std::int64_t>(before.x + 1), 312}));
    // The drag: moves only, the last one exactly on the end point, the lift at the same point.
    const auto& lastMove = touches[touches.size() - 4];
    // Counted from the back, the last two calls are the tap, the third is the lift and the fourth
    // is the final move.
    const auto& lift = touches[touches.size() - 3];
    EXPECT_EQ(lastMove.entryPoint, "PluginCarrom_touchMove");
    EXPECT_EQ(lastMove.args, (std::vector<std::int64_t>{static_cast<std::int64_t>(target + 1), 312}));
    EXPECT_EQ(lift.entryPoint, "PluginCarrom_touchEnd");
    EXPECT_EQ(lift.args, lastMove.args);
    // Adding 4 to the index avoids subtracting from an unsigned size, which would wrap round if
    // the list were short.
    for (std::size_t i = 1; i + 4 < touches.size(); ++i) EXPECT_EQ(touches[i].entryPoint, "PluginCarrom_touchMove");
    // The tap on the striker where the drag left it.
    const engine::Vector3 after = TopAt();
    // Start and end of the drag share the same offset of one unit, so it cancels out: the finger
    // lifts at -59 but the striker stands at -60.
    EXPECT_FLOAT_EQ(after.x, target);
    const std::vector<std::int64_t> on = {static_cast<std::int64_t>(after.x), static_cast<std::int64_t>(after.y)};
    EXPECT_EQ(touches[touches.size() - 2].entryPoint, "PluginCarrom_touchBegan");
    EXPECT_EQ(touches[touches.size() - 2].args, on);
    EXPECT_EQ(touches.back().entryPoint, "PluginCarrom_touchEnd");
    EXPECT_EQ(touches.back().args, on);
    // A tap without a pull does not shoot.
    EXPECT_EQ(CarromPlugin::PluginCarrom_getBoardState(), 3);
}

TEST_F(StrikerActionsTest, TheDragEndsInTheFirstFrameWhereTwiceItsTimeExceedsOne) {
    // With frames of 0.25 s, twice the time reads 0.5, 1.0 and 1.5, and since 1.0 does not exceed
    // one the drag lasts three frames. With 0.125 s it reads 1.0 after four frames and 1.25 after
    // five.
    struct Case {
        double frame;
        int frames;
    };
    for (const Case c : {Case{0.5, 2}, Case{0.25, 3}, Case{0.125, 5}}) {
        SCOPED_TRACE(c.frame);
        // The action reads the striker's position when it is built, so each case needs a new one
        // after the previous drag has moved it.
        auto move = std::make_shared<AIScript_moveStricker>(match.get(), engine::Vector2(40, 0));
        runner->AddAIScript(move);
        runner->BeginExecution();
        int frames = 0;
        while (move->IsActive() && frames < 100) {
            engine().StepWith(c.frame);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
    }
}

}  // namespace
