// The scripted input driver: what a script reads as, and that its actions reach the game on the
// frames they name.
#include <gtest/gtest.h>

#include <map>

#include "UiBuilder.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/ScriptDriver.h"
#include "engine/Time.h"
#include "engine/testing/TestEngine.h"

namespace {

using engine::GameObject;
using engine::Input;
using engine::ScriptDriver;
using engine::TouchPhase;
using engine::testing::TestEngine;

TEST(ScriptDriver, ReadsActionsInFrameOrder) {
    ScriptDriver driver;
    ASSERT_TRUE(
        driver.Parse("# a flow\n"
                     "\n"
                     "  20 back\n"
                     "12 press Canvas/Main Camera View/Ok\r\n"
                     "12 tap 540 960.5\n"
                     "30 drag 1 2 3 4 7\n"));
    const auto& actions = driver.actions();
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].verb, "press");
    EXPECT_EQ(actions[0].rest, "Canvas/Main Camera View/Ok");
    EXPECT_EQ(actions[0].line, 4);
    EXPECT_EQ(actions[1].verb, "tap");
    EXPECT_EQ(actions[2].verb, "back");
    EXPECT_EQ(actions[3].frame, 30);
}

TEST(ScriptDriver, CarriageReturnsInsideALineSeparateWordsLikeSpaces) {
    ScriptDriver driver;
    auto read = driver.Parse("5 \r\rback\n7\rpress\r Canvas/Ok\r\n9 \rtap 1\r2\n");
    ASSERT_TRUE(read) << read.error();
    const auto& actions = driver.actions();
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].verb, "back");
    EXPECT_EQ(actions[1].verb, "press");
    EXPECT_EQ(actions[1].rest, "Canvas/Ok");
    EXPECT_EQ(actions[2].args, (std::vector<std::string>{"1", "2"}));
    auto unknown = driver.Parse("5 \r\r\rjump 1\n");
    EXPECT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("unknown action 'jump'"), std::string::npos) << unknown.error();
}

TEST(ScriptDriver, RefusesAScriptWithABadLineAndSaysWhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"x press A", "line 1: the frame must be a whole number from 1, not 'x'"},
        {"0 back", "line 1: the frame must be a whole number from 1"},
        {"-3 back", "line 1: the frame must be a whole number from 1"},
        {"5", "line 1: no action after the frame"},
        {"5 press", "line 1: press needs an object path"},
        {"5 tap 1", "line 1: tap needs a point"},
        {"5 tap 1 nan", "line 1: tap needs a point"},
        {"5 tap 1e300 2", "line 1: tap needs a point"},
        {"5 drag 1 2 3 -1e39", "line 1: drag needs two points"},
        {"5 tap 1 2 3", "line 1: tap needs a point"},
        {"5 drag 1 2 3", "line 1: drag needs two points"},
        {"5 drag 1 2 3 4 0", "line 1: drag needs two points"},
        {"5 back now", "line 1: back takes no arguments"},
        {"1 back\n5 dialog 1", "line 2: unknown action 'dialog'"},
        {"5 wait 10 scene", "line 1: wait needs a bound and what to wait for"},
        {"5 wait 0 scene lobby", "line 1: a wait's bound must be frames from 1"},
        {"5 wait 0s scene lobby", "line 1: a wait's bound in seconds must be above 0"},
        {"5 wait -2s scene lobby", "line 1: a wait's bound in seconds must be above 0"},
        {"5 wait soon scene lobby", "line 1: a wait's bound must be frames from 1"},
        {"5 wait 10 mood happy", "line 1: a wait is for a scene, an object or a log line, not 'mood'"},
        {"5 wait 10 scene a b", "line 1: wait for a scene needs one scene name"},
        {"5 wait 10 log Won||Lost", "line 1: a wait for a log line has an empty text between its '|'"},
        {"5 wait 10 log Won|", "line 1: a wait for a log line has an empty text"},
        {"9 back\n5 wait 10 scene lobby", "line 2: the wait starts at frame 5, before an earlier line's frame 9"},
        {"5 quit now", "line 1: quit takes no arguments"},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        ScriptDriver driver;
        ASSERT_TRUE(driver.Parse("1 back"));
        auto read = driver.Parse(script);
        EXPECT_TRUE(read.is(engine::ScriptError::Syntax));
        EXPECT_NE(read.error().find(error), std::string::npos) << read.error();
        EXPECT_EQ(driver.actions().size(), 1u);  // the earlier script stays
    }
}

TEST(ScriptDriver, AScriptPressesAButtonOnTheFrameItNames) {
    TestEngine t;
    auto& canvas = engine_test::MakeCanvas();
    auto& ok = engine_test::MakeButton("Ok", canvas, {540, 960});
    std::vector<int> clickFrames;
    ok.onClick.AddListener([&] { clickFrames.push_back(engine::Time::frameCount()); });
    ScriptDriver driver;
    ASSERT_TRUE(driver.Parse("3 press Canvas/Ok\n5 press Ok\n"));
    driver.Attach(t.engine());
    t.Step(6);
    EXPECT_EQ(clickFrames, (std::vector<int>{3, 5}));
    EXPECT_EQ(driver.performed(), 2u);
    EXPECT_EQ(driver.failures(), 0u);
    EXPECT_EQ(driver.pending(), 0u);
}

TEST(ScriptDriver, APressOnACoveredOrMissingButtonFailsAndTheScriptGoesOn) {
    TestEngine t;
    auto& canvas = engine_test::MakeCanvas();
    auto& play = engine_test::MakeButton("Play", canvas, {540, 960});
    int clicks = 0;
    play.onClick.AddListener([&] { ++clicks; });
    engine_test::MakeFullScreen("Popup", canvas);
    ScriptDriver driver;
    ASSERT_TRUE(driver.Parse("1 press Canvas/Play\n2 press Canvas/Gone\n3 back\n"));
    driver.Attach(t.engine());
    t.Step(3);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(driver.failures(), 2u);
    EXPECT_EQ(driver.performed(), 1u);
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error,
                                 "Script line 1 (frame 1, press): Canvas/Play is covered by Canvas/Popup"));
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "Script line 2 (frame 2, press): no object Canvas/Gone"));
}

// Writes down the touches and back-key presses every frame sees.
class InputLog : public engine::Component {
  public:
    std::vector<std::string> seen;
    void Update() override {
        if (Input::GetBackKeyDown()) seen.push_back(std::to_string(engine::Time::frameCount()) + " back");
        for (const auto& touch : Input::touches()) {
            const char* names[] = {"began", "moved", "stationary", "ended", "canceled"};
            seen.push_back(std::to_string(engine::Time::frameCount()) + " " + names[static_cast<int>(touch.phase)] +
                           " " + std::to_string(static_cast<int>(touch.position.x)));
        }
    }
};

TEST(ScriptDriver, TapsDragsAndTheBackKeyArriveAsTheDeviceWouldSendThem) {
    TestEngine t;
    auto& log = GameObject::Create("Log").AddComponent<InputLog>();
    ScriptDriver driver;
    ASSERT_TRUE(driver.Parse("2 tap 10 20\n4 back\n5 drag 100 0 400 0 3\n"));
    driver.Attach(t.engine());
    t.Step(10);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"2 began 10", "3 ended 10", "4 back", "5 began 100", "6 moved 200",
                                                  "7 moved 300", "8 moved 400", "9 ended 400"}));
}

TEST(ScriptDriver, RegisteredActionsRunOnTheirFrameAndMayFail) {
    TestEngine t;
    ScriptDriver driver;
    std::vector<std::string> answers;
    driver.RegisterAction("dialog", [&](const engine::ScriptAction& action) -> std::string {
        if (action.args.size() != 1) return "dialog needs a button index";
        answers.push_back(std::to_string(engine::Time::frameCount()) + ":" + action.args[0]);
        return "";
    });
    ASSERT_TRUE(driver.Parse("2 dialog 1\n3 dialog\n"));
    driver.Attach(t.engine());
    t.Step(3);
    EXPECT_EQ(answers, (std::vector<std::string>{"2:1"}));
    EXPECT_EQ(driver.failures(), 1u);
    EXPECT_TRUE(
        t.log().Contains(engine::LogLevel::Error, "Script line 2 (frame 3, dialog): dialog needs a button index"));
}

TEST(ScriptDriver, ActionsForFramesAlreadyRunAreFailures) {
    TestEngine t;
    t.Step(5);
    ScriptDriver driver;
    ASSERT_TRUE(driver.Parse("3 back\n7 back\n"));
    driver.Attach(t.engine());
    t.Step(2);
    EXPECT_EQ(driver.failures(), 1u);
    EXPECT_EQ(driver.performed(), 1u);
    EXPECT_TRUE(t.log().Contains("its frame 3 had passed when the script started"));
}

// A line the test code writes, as the game would.
class Logger : public engine::Component {
  public:
    std::map<int, std::string> lines;  // frame -> text
    void Update() override {
        if (auto it = lines.find(engine::Time::frameCount()); it != lines.end()) engine::Log::Info(it->second);
    }
};

TEST(ScriptDriverWait, TheLinesAfterAWaitCountTheirFramesFromItsEnd) {
    TestEngine t;
    auto& log = GameObject::Create("Log").AddComponent<InputLog>();
    auto& game = GameObject::Create("Game").AddComponent<Logger>();
    game.lines[6] = "Show Ribbon - Player 2 Won";
    ScriptDriver driver;
    ASSERT_TRUE(
        driver.Parse("2 back\n"
                     "3 wait 100 log Player 1 Won | Player 2 Won\n"
                     "1 back\n"
                     "3 back\n"));
    driver.Attach(t.engine());
    t.Step(12);
    // Logged in frame 6, seen at the start of frame 7: that frame is frame 1 of the next part.
    EXPECT_EQ(log.seen, (std::vector<std::string>{"2 back", "7 back", "9 back"}));
    EXPECT_EQ(driver.performed(), 4u);
    EXPECT_EQ(driver.failures(), 0u);
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_TRUE(t.log().Contains("Script line 2: waited 4 frames (0.07 s) for log line \"Player 2 Won\""));
}

TEST(ScriptDriverWait, WaitsForASceneOrAnObjectThatIsThereNowOrComesLater) {
    TestEngine t;
    engine::SceneManager::RegisterScene("lobbyScene", [] { GameObject::Create("LobbyRoot"); });
    auto& log = GameObject::Create("Log").AddComponent<InputLog>();
    GameObject::DontDestroyOnLoad(&log.gameObject());
    auto& popup = GameObject::Create("Popup");
    GameObject::DontDestroyOnLoad(&popup);
    auto& ok = GameObject::Create("Ok", &popup);
    ok.SetActive(false);
    ScriptDriver driver;
    // The scene is there from frame 3; the button shows from frame 7; the popup is there already.
    ASSERT_TRUE(
        driver.Parse("1 wait 50 scene lobbyScene\n"
                     "1 back\n"
                     "1 wait 50 object Popup/Ok\n"
                     "2 back\n"
                     "2 wait 50 object Popup\n"
                     "1 tap 5 5\n"));
    driver.Attach(t.engine());
    t.Step(2);
    engine::SceneManager::LoadScene("lobbyScene");
    t.Step(4);
    ok.SetActive(true);
    t.Step(4);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"3 back", "8 back", "8 began 5", "9 ended 5"}));
    EXPECT_EQ(driver.failures(), 0u);
    EXPECT_EQ(driver.pending(), 0u);
}

TEST(ScriptDriverWait, AWaitThatRunsOutFailsStopsTheScriptAndAsksToQuit) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 wait 5 scene gameScene\n1 back\n", "waited 5 frames (0.08 s) for scene gameScene; it did not come"},
        {"1 wait 0.25s log Player 1 Won\n1 back\n",
         "waited 15 frames (0.25 s) for a log line with Player 1 Won; it did not come"},
        {"1 wait 3 object Canvas/Nowhere\n1 back\n", "waited 3 frames (0.05 s) for object Canvas/Nowhere"},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        TestEngine t;
        auto& log = GameObject::Create("Log").AddComponent<InputLog>();
        ScriptDriver driver;
        ASSERT_TRUE(driver.Parse(script));
        driver.Attach(t.engine());
        t.Step(60);
        EXPECT_TRUE(log.seen.empty());
        EXPECT_EQ(driver.failures(), 1u);
        EXPECT_EQ(driver.pending(), 1u);  // the back key after the wait never ran
        EXPECT_TRUE(driver.stopped());
        EXPECT_TRUE(engine::Application::quitRequested());
        EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, error)) << error;
    }
}

TEST(ScriptDriverWait, ALogLineWrittenBeforeTheWaitStartsDoesNotCount) {
    TestEngine t;
    auto& game = GameObject::Create("Game").AddComponent<Logger>();
    game.lines[3] = "Player 1 Won";
    ScriptDriver driver;
    ASSERT_TRUE(driver.Parse("4 wait 0.25s log Player 1 Won\n1 back\n"));
    driver.Attach(t.engine());
    t.Step(30);
    EXPECT_EQ(driver.failures(), 1u);
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error,
                                 "waited 15 frames (0.25 s) for a log line with Player 1 Won; it did not come"));
}

TEST(ScriptDriverWait, ARunThatStopsDuringAWaitCountsItAsPendingAndQuitEndsTheRun) {
    {
        TestEngine t;
        ScriptDriver driver;
        ASSERT_TRUE(driver.Parse("1 wait 1000 scene gameScene\n1 back\n"));
        driver.Attach(t.engine());
        t.Step(3);
        driver.Detach();
        EXPECT_EQ(driver.pending(), 2u);
        EXPECT_EQ(driver.failures(), 0u);
    }
    TestEngine t;
    ScriptDriver driver;
    ASSERT_TRUE(driver.Parse("3 quit\n"));
    driver.Attach(t.engine());
    EXPECT_EQ(t.engine().Run({100, std::nullopt}), 3);
    EXPECT_EQ(driver.performed(), 1u);
}

TEST(ScriptDriverWait, RegisteredActionsAreCheckedWhenTheScriptIsRead) {
    ScriptDriver driver;
    driver.RegisterAction(
        "match", [](const engine::ScriptAction&) { return std::string(); },
        [](const engine::ScriptAction& action) {
            return action.args.size() == 1 ? std::string() : std::string("match needs one type");
        });
    EXPECT_TRUE(driver.Parse("1 match OFFLINE\n"));
    auto read = driver.Parse("1 back\n2 match\n");
    EXPECT_FALSE(read);
    EXPECT_NE(read.error().find("line 2: match needs one type"), std::string::npos) << read.error();
}

}  // namespace
