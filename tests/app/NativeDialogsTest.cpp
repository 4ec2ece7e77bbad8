// The scripted driver's "dialog" action answers the platform's open native dialogs.
#include <gtest/gtest.h>

#include "app/NativeDialogs.h"
#include "engine/Time.h"
#include "engine/testing/TestEngine.h"

namespace {

TEST(DialogAction, PressesAButtonOfTheOldestOpenDialogOnItsFrame) {
    engine::testing::TestEngine t;
    platform::LocalNativeAlert alert;
    std::vector<std::string> answers;
    auto show = [&](const std::string& title) {
        auto shown = alert.show({title, "Do you want to exit?", {"Cancel", "Exit"}}, [&answers, title](int button) {
            answers.push_back(title + ":" + std::to_string(button) + "@" + std::to_string(engine::Time::frameCount()));
        });
        ASSERT_TRUE(shown.ok());
    };
    show("first");
    show("second");
    engine::ScriptDriver driver;
    app::RegisterDialogAction(driver, alert);
    ASSERT_TRUE(driver.Parse("2 dialog 1\n3 dialog 5\n4 dialog 0\n5 dialog 0\n"));
    driver.Attach(t.engine());
    t.Step(5);
    EXPECT_EQ(answers, (std::vector<std::string>{"first:1@2", "second:0@4"}));
    EXPECT_EQ(driver.failures(), 2u);  // no button 5; no dialog left at frame 5
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "Script line 4 (frame 5, dialog): no dialog is open"));
}

}  // namespace
