// The scripted driver's keyboard and launch-link actions: what a script types reaches the field
// the player pressed, and a link reaches the deep-link routes when the app comes to the front.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneScript.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TouchScreenKeyboard.h"
#include "engine/testing/TestEngine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "platform/device/LaunchIntent.h"
#include "sdk/TWSDK.h"
#include "sdk/URIHandler.h"
#include "tests/engine/UiBuilder.h"

namespace {

using engine::testing::TestEngine;

struct CodeField {
    engine::GameObject& canvas = engine_test::MakeCanvas();
    engine::GameObject& object = engine_test::MakePanel("Code", canvas, {540, 960}, {600, 100});
    engine::ui::InputField& field = object.AddComponent<engine::ui::InputField>();
    std::vector<std::string> ends;

    CodeField() {
        auto& text = engine::GameObject::CreateUI("Text", &object);
        field.textComponent = &text.AddComponent<engine::ui::Text>();
        field.textComponent->raycastTarget = false;
        field.onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    }
};

struct Played {
    std::string text;
    std::vector<std::string> ends;
    std::size_t failures = 0;
};

Played Play(const std::string& script, const std::string& before = "") {
    TestEngine t;
    engine::TouchScreenKeyboard::Reset();
    CodeField entry;
    entry.field.SetText(before);
    engine::ScriptDriver driver;
    app::RegisterSceneAction(driver);
    EXPECT_TRUE(driver.Parse(script)) << script;
    driver.Attach(t.engine());
    t.Step(12);
    return {entry.field.text(), entry.ends, driver.failures()};
}

TEST(KeyboardActions, WhatIsTypedAfterAPressFillsThatFieldAndDoneOrCancelEndsTheEdit) {
    struct Case {
        const char* script;
        const char* before;
        std::string text;
        std::vector<std::string> ends;
        std::size_t failures;
    };
    const Case cases[] = {
        // Typed in one go or in pieces, the field holds it all; a blank inside the text is typed.
        {"1 press Canvas/Code\n2 type 20 01\n3 type 001\n5 keyboard done\n", "", "20 01001", {"20 01001"}, 0},
        // Cancel ends the edit with what the field had before it.
        {"1 press Canvas/Code\n2 type 99\n4 keyboard cancel\n", "12", "12", {"12"}, 0},
        // Without a press no keyboard is open: nothing is typed and both actions fail.
        {"2 type 2000001\n3 keyboard done\n", "", "", {}, 2},
        // After done the keyboard is gone: what follows is not typed anywhere.
        {"1 press Canvas/Code\n2 type 7\n3 keyboard done\n5 type 8\n", "", "7", {"7"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Played played = Play(c.script, c.before);
        EXPECT_EQ(played.text, c.text);
        EXPECT_EQ(played.ends, c.ends);
        EXPECT_EQ(played.failures, c.failures);
    }
}

TEST(KeyboardActions, AScriptWithAnUnknownKeyOrNothingToTypeIsRefusedOrFails) {
    engine::ScriptDriver driver;
    app::RegisterSceneAction(driver);
    EXPECT_FALSE(driver.Parse("1 keyboard enter\n"));
    EXPECT_FALSE(driver.Parse("1 keyboard\n"));
    TestEngine t;
    ASSERT_TRUE(driver.Parse("1 type\n"));
    driver.Attach(t.engine());
    t.Step(2);
    EXPECT_EQ(driver.failures(), 1u);
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "type needs the text to type"));
}

// Stands for the lobby: on getting the focus back it looks for a launch link.
class LinkReader : public engine::Component {
  public:
    std::vector<bool>* focus = nullptr;
    void OnApplicationFocus(bool focused) override {
        focus->push_back(focused);
        if (focused) TW::TWSDK::TriggerURIHandlers();
    }
};

class LinkAction : public ::testing::Test {
  protected:
    void TearDown() override {
        TW::TWSDK::SetLaunchIntent(nullptr);
        TW::URIHandler::Reset();
    }
};

TEST_F(LinkAction, ALinkReachesItsRouteWhenTheAppComesBackToTheFront) {
    TestEngine t;
    std::vector<bool> focus;
    std::vector<std::map<std::string, std::string>> joins;
    TW::TWSDK::RegisterURIHandler("/join", [&joins](const auto& query) { joins.push_back(query); });
    engine::GameObject::Create("Lobby").AddComponent<LinkReader>().focus = &focus;
    engine::ScriptDriver driver;
    app::RegisterSceneAction(driver);
    ASSERT_TRUE(driver.Parse("2 link /join?roomCode=2000001\n"));
    driver.Attach(t.engine());
    t.Step(3);
    EXPECT_EQ(driver.failures(), 0u);
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0], (std::map<std::string, std::string>{{"roomCode", "2000001"}}));
    EXPECT_EQ(TW::TWSDK::LaunchIntentInstance()->link(), "") << "read once, then taken off the intent";
}

// An intent that is not the local stand-in cannot be handed a link; the stand-in takes its place and
// holds the link until someone reads it.
class FixedIntent : public platform::LaunchIntent {
  public:
    std::string link() const override { return {}; }
    void clearLink() override {}
    std::map<std::string, std::string> extras() const override { return {}; }
    void clearExtras() override {}
};

TEST_F(LinkAction, AnIntentThatCannotTakeALinkGivesWayToTheStandInHoldingIt) {
    TestEngine t;
    TW::TWSDK::SetLaunchIntent(std::make_shared<FixedIntent>());
    engine::ScriptDriver driver;
    app::RegisterSceneAction(driver);
    ASSERT_TRUE(driver.Parse("1 link /join?roomCode=1000001\n2 link\n"));
    driver.Attach(t.engine());
    t.Step(3);
    EXPECT_EQ(driver.failures(), 1u);  // the line without a link
    EXPECT_EQ(TW::TWSDK::LaunchIntentInstance()->link(), "/join?roomCode=1000001");
}

}  // namespace
