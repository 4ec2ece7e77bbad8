// The voice facade's set-up, forwarding to its provider and shutdown; the friends manager's
// listener registration.
#include <gtest/gtest.h>

#include "engine/testing/TestEngine.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "social/AVTalk.h"
#include "social/FriendsManager.h"

namespace {

using TW::AVTalk;

// Runs the voice facade through its static entry points and checks which calls reach the provider
// behind it, and in what order. Init has to come before instance() is used, and SetProvider before
// a call can be forwarded. FakeVoice writes each forwarded call into a journal as text, so one
// vector comparison covers both the calls and their order. The facade, logger, friends manager and
// observable are process-wide, so the fixture resets them to keep one test from seeing another's
// state.
class FakeVoice : public TW::VoiceProvider {
  public:
    void SetPid(const std::string& pid) override { journal.push_back("pid " + pid); }
    void MuteLocalMicrophone(bool muted) override { journal.push_back(muted ? "mic off" : "mic on"); }
    void MuteRemote(const std::string& pid, bool muted) override {
        journal.push_back((muted ? "mute " : "unmute ") + pid);
    }
    void DestroyEngine() override { journal.push_back("destroy"); }
    std::vector<std::string> journal;
};

class AVTalkTest : public ::testing::Test {
  protected:
    AVTalkTest() {
        // The member engine_ is built before this body runs, so the resets and the logger's Init
        // already have the test engine in place.
        AVTalk::Reset();
        TWLogger::Reset();
        TWLogger::Init(0);
    }
    ~AVTalkTest() override {
        AVTalk::Reset();
        TWLogger::Reset();
        TW::FriendsManager::Reset();
        TW::TWObservable::Instance().Reset();
    }
    engine::testing::TestEngine engine_{[] {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }()};
};

TEST_F(AVTalkTest, InitMakesTheFacadeAndALaterInitSetsThePidOnTheProvider) {
    EXPECT_EQ(AVTalk::instance(), nullptr);
    AVTalk::Init("pid-1");
    ASSERT_NE(AVTalk::instance(), nullptr);
    EXPECT_EQ(AVTalk::instance()->pid(), "pid-1");
    // Only an Init that finds an existing facade logs this line; the one that creates it does not.
    EXPECT_FALSE(engine_.log().Contains("AVTalk Pid set"));

    auto voice = std::make_shared<FakeVoice>();
    AVTalk::instance()->SetProvider(voice);
    AVTalk::Init("pid-2");
    EXPECT_TRUE(engine_.log().Contains("[INFO]: [TWSDK/AVTalk]: AVTalk Pid set : pid-2"));
    // The first entry comes from SetProvider, which hands over the pid the facade already holds;
    // the second comes from the later Init.
    EXPECT_EQ(voice->journal, (std::vector<std::string>{"pid pid-1", "pid pid-2"}));
}

TEST_F(AVTalkTest, MuteTheLocalPlayerIsTheMicrophoneAndAnotherPlayerIsTheirAudio) {
    AVTalk::Init("me");
    auto voice = std::make_shared<FakeVoice>();
    AVTalk::instance()->SetProvider(voice);
    AVTalk::instance()->Mute("me");
    AVTalk::instance()->UnMute("me");
    AVTalk::instance()->Mute("other");
    AVTalk::instance()->UnMute("other");
    EXPECT_EQ(voice->journal, (std::vector<std::string>{"pid me", "mic off", "mic on", "mute other", "unmute other"}));
}

TEST_F(AVTalkTest, TheLocalStandInRecordsJoinsAndLeavesAndANewChannelLeavesTheOldOne) {
    AVTalk::Init("me");
    auto* talk = AVTalk::instance();
    auto voice = std::make_shared<TW::LocalVoiceProvider>();
    talk->SetProvider(voice);
    talk->LeaveChannel();  // none joined: nothing to leave
    talk->JoinChannel("room-1");
    // Joining the current room again adds no entry, whereas room-2 first leaves room-1.
    talk->JoinChannel("room-1");
    talk->JoinChannel("room-2");
    EXPECT_EQ(talk->currentChannel(), "room-2");
    talk->LeaveChannel();
    talk->LeaveChannel();
    EXPECT_EQ(talk->currentChannel(), "");
    EXPECT_EQ(voice->pid(), "me");
    EXPECT_EQ(voice->calls(), (std::vector<std::string>{"join:room-1", "leave:room-1", "join:room-2", "leave:room-2"}));
}

TEST_F(AVTalkTest, ShutdownDestroysTheProvidersEngineAndDropsTheFacade) {
    AVTalk::ShutdownIfExists();
    AVTalk::Init("me");
    auto voice = std::make_shared<FakeVoice>();
    AVTalk::instance()->SetProvider(voice);
    AVTalk::ShutdownIfExists();
    EXPECT_EQ(AVTalk::instance(), nullptr);
    // The test's own shared_ptr keeps the journal readable after the facade is gone.
    EXPECT_EQ(voice->journal.back(), "destroy");
}

TEST_F(AVTalkTest, FriendsListenersReceiveFriendsEventsFromAnyThread) {
    int received = 0;
    TW::FriendsManager::GetInstance().AddListener(TW::TWListener([&](const std::any&) { ++received; }));
    std::thread peer([] { TW::TWObservable::Instance().ExecuteListener(1, TW::TWObservableType::Friends); });
    // Joining the thread before received is read lets it be a plain int.
    peer.join();
    TW::TWObservable::Instance().ExecuteListener(1, TW::TWObservableType::Login);
    // The Login event passes the same first argument, so the count stays at 1 only because its
    // type differs.
    EXPECT_EQ(received, 1);
}

}  // namespace
