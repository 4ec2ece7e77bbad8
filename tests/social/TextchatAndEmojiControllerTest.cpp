// The room chat panel: relayed lines kept in order (a record without its chat ignored), typing
// indications per sender, closing on the turn change, emptying, and the instance with its object.
#include <gtest/gtest.h>

#include <memory>

#include "engine/GameObject.h"
#include "engine/testing/TestEngine.h"
#include "social/TextchatAndEmojiController.h"

namespace {

// Feeds messages straight into the chat panel's handlers and reads back its public lists, without
// a server. Text messages append to textChats, while typing messages set one entry per sender in
// typingIndications; both stay until ClearAllTextChat. The panel registers itself as the static
// instance when it is added to an object.
class TextchatAndEmojiControllerTest : public ::testing::Test {
  protected:
    engine::testing::TestEngine engine_{[] {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }()};
};

mg::common::STextChat Line(const std::string& pid, const std::string& text) {
    mg::common::STextChat message;
    message.textChat = std::make_shared<mg::common::CTextChat>();
    message.textChat->srcPid = pid;
    message.textChat->encodedText = text;
    return message;
}

TEST_F(TextchatAndEmojiControllerTest, KeepsLinesAndIndicationsUntilCleared) {
    auto& object = engine::GameObject::CreateUI("TextChat");
    auto& chat = object.AddComponent<TextchatAndEmojiController>();
    EXPECT_EQ(TextchatAndEmojiController::instance, &chat);
    chat.HandleTextMsg(Line("7", "aGk="));
    // A default message has a null textChat, unlike those made by Line, and must add no entry.
    chat.HandleTextMsg(mg::common::STextChat{});
    chat.HandleTextMsg(Line("8", "eW8="));
    chat.HandleTextTypeMsg("typing", "7");
    chat.HandleTextTypeMsg("stopped", "7");
    using Line_ = TextchatAndEmojiController::ChatLine;
    EXPECT_EQ(chat.textChats, (std::vector<Line_>{{"7", "aGk="}, {"8", "eW8="}}));
    // The later indication from the same sender replaces "typing".
    EXPECT_EQ(chat.typingIndications.at("7"), "stopped");

    chat.ShowView();
    // The panel is shown first, so that being hidden afterwards is the effect of this call.
    chat.ClosePanelOnPlayersTurn();
    EXPECT_FALSE(chat.IsViewVisible());
    chat.ClearAllTextChat();
    EXPECT_TRUE(chat.textChats.empty());
    EXPECT_TRUE(chat.typingIndications.empty());

    engine::GameObject::DestroyImmediate(&object);
    EXPECT_EQ(TextchatAndEmojiController::instance, nullptr);
}

}  // namespace
