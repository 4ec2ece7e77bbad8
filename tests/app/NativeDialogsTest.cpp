// The scripted driver's "dialog" action answers the platform's open native dialogs.
#include <gtest/gtest.h>

#include "app/NativeDialogs.h"
#include "engine/Time.h"
#include "engine/testing/TestEngine.h"

namespace {

// Scripted "dialog" lines and direct answers are played against a local native alert, which keeps
// the shown dialogs open until a button is chosen. An answer goes to the oldest open dialog, runs
// its callback with the button's index and closes it. An answer with an index the dialog lacks is
// refused and leaves it open. The alert must outlive the frames stepped, as the registered action
// works on it.
TEST(DialogAction, PressesAButtonOfTheOldestOpenDialogOnItsFrame) {
    engine::testing::TestEngine t;
    platform::LocalNativeAlert alert;
    std::vector<std::string> answers;
    auto show = [&](const std::string& title) {
        // The title is captured by value because the callback runs frames after this call has
        // returned.
        auto shown = alert.show({title, "Do you want to exit?", {"Cancel", "Exit"}}, [&answers, title](int button) {
            answers.push_back(title + ":" + std::to_string(button) + "@" + std::to_string(engine::Time::frameCount()));
        });
        ASSERT_TRUE(shown.ok());
    };
    show("first");
    show("second");
    engine::ScriptDriver driver;
    app::RegisterDialogAction(driver, alert);
    // Frame 2 answers "first" with 1. Frame 3 asks "second" for button 5, which it lacks, so it is
    // still there for frame 4 to answer with 0.
    ASSERT_TRUE(driver.Parse("2 dialog 1\n3 dialog 5\n4 dialog 0\n5 dialog 0\n"));
    driver.Attach(t.engine());
    t.Step(5);
    EXPECT_EQ(answers, (std::vector<std::string>{"first:1@2", "second:0@4"}));
    EXPECT_EQ(driver.failures(), 2u);  // no button 5; no dialog left at frame 5
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "Script line 4 (frame 5, dialog): no dialog is open"));
}

TEST(DialogLog, TheAppsAlertLogsEachDialogShownAndTheButtonChosen) {
    engine::testing::TestEngine t;
    platform::LocalNativeAlert alert(app::DeviceLoggedAlert());
    std::vector<int> answers;
    auto shown =
        alert.show({"Login using Facebook", "- Play with friends\n- Get coins", {"Login", "Continue as Guest"}},
                   [&answers](int button) { answers.push_back(button); });
    ASSERT_TRUE(shown.ok());
    const std::string id = std::to_string(*shown);
    // The raw strings hold a backslash and an n, so the message's line break must be logged
    // escaped, on one line.
    EXPECT_TRUE(
        t.log().Contains(engine::LogLevel::Info, "Native alert " + id +
                                                     R"( shown: "Login using Facebook" "- Play with friends\n- )"
                                                     R"(Get coins", buttons 0 "Login" 1 "Continue as Guest")"));
    EXPECT_FALSE(t.log().Contains("answered"));  // shown is not answered
    // The callback runs within this call, so answers already holds 1 when it is compared below.
    ASSERT_TRUE(alert.answerOldest(1));
    EXPECT_TRUE(
        t.log().Contains(engine::LogLevel::Info, "Native alert " + id + R"( answered: button 1 "Continue as Guest")"));
    EXPECT_EQ(answers, std::vector<int>{1});
    // A refused answer names nothing as chosen.
    ASSERT_TRUE(alert.show({"t", "m", {"Only"}}, [](int) {}).ok());
    EXPECT_FALSE(alert.answerOldest(3));
    EXPECT_FALSE(t.log().Contains("answered: button 3"));
}

}  // namespace
