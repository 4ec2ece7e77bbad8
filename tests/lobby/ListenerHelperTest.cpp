// The lobby's pending-action queue: it runs only in the lobby scene, one action at a time in its
// priority order, removing an entry before running it; Init takes a push-accepted challenge only
// while the pending check is set, and the challenge entry hands it to the accept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SceneManager.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "lobby/ListenerHelper.h"
#include "social/FriendsManager.h"
#include "story/PlayerProgressionManager.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class ListenerHelperTest : public sdktest::SdkTest {
  protected:
    ListenerHelperTest() {
        Reset();
        for (const char* scene : {"lobbyScene", "gameScene"}) engine::SceneManager::RegisterScene(scene, [] {});
    }
    ~ListenerHelperTest() override { Reset(); }
    static void Reset() {
        ListenerHelper::ResetState();
        FriendsManager::ResetState();
        PlayerProgressionManager::ResetState();
        Globals::ResetState();
        Utils::listenerCheckPending = false;
    }
    void LoadScene(const std::string& name) {
        engine::SceneManager::LoadScene(name);
        engine().Step();
    }
    std::size_t Lines(const std::string& text) {
        std::size_t count = 0;
        for (const auto& line : log().lines())
            if (line.text.find(text) != std::string::npos) ++count;
        return count;
    }
};

TEST_F(ListenerHelperTest, ActionsRunOneAtATimeInPriorityOrderAndOnlyInTheLobby) {
    std::vector<std::string> ran;
    EXPECT_TRUE(ListenerHelper::AddAction("ln", [&] { ran.push_back("ln"); }));
    EXPECT_TRUE(ListenerHelper::AddAction("ftue", [&] {
        ran.push_back("ftue");
        // Removed before it ran: a nested Execute takes the next entry.
        EXPECT_FALSE(ListenerHelper::HasAction("ftue"));
    }));
    EXPECT_TRUE(ListenerHelper::AddAction("challengePn", [&] { ran.push_back("challengePn"); }));
    EXPECT_FALSE(ListenerHelper::AddAction("unknown", [] {}));

    LoadScene("gameScene");
    ListenerHelper::Execute();
    EXPECT_EQ(Lines("Not In Lobby Scene"), 1u);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(ListenerHelper::PendingCount(), 3u);

    LoadScene("lobbyScene");
    for (const char* expected : {"challengePn", "ftue", "ln"}) {
        ListenerHelper::Execute();
        EXPECT_EQ(ListenerHelper::currentAction, expected);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"challengePn", "ftue", "ln"}));
    ListenerHelper::Execute();
    EXPECT_EQ(ListenerHelper::currentAction, "");
}

TEST_F(ListenerHelperTest, APushAcceptedChallengeIsQueuedOnlyWhileThePendingCheckIsSet) {
    FriendsManager::pnAcceptedChallenge = AcceptedChallenge{"p1", "2000001"};
    ListenerHelper::Init();
    EXPECT_FALSE(ListenerHelper::HasAction("challengePn"));

    Utils::listenerCheckPending = true;
    ListenerHelper::Init();
    EXPECT_FALSE(Utils::listenerCheckPending);
    ASSERT_TRUE(ListenerHelper::HasAction("challengePn"));

    // No room table here: the entry reaches the accept, which finds no room whose fee it could check.
    LoadScene("lobbyScene");
    ListenerHelper::Execute();
    EXPECT_FALSE(FriendsManager::pnAcceptedChallenge);
    EXPECT_EQ(Lines("Challenge room not found : 2000001"), 1u);
}

}  // namespace
