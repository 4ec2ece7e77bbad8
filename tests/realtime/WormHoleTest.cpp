// The peer channel's facade: the current instance, Init and its replacement, the channel
// operations, and two players exchanging messages over loopback through the stand-in rendezvous
// (directly, and by relay when only dead addresses are advertised), with forged datagrams dropped.
#include <gtest/gtest.h>

#include "realtime/WormHole.h"
#include "tests/realtime/WormHoleTestSupport.h"
#include "tools/devserver/Rendezvous.h"

namespace {

using namespace std::chrono_literals;
using devserver::Rendezvous;
using Dir = devserver::Rendezvous::Direction;
using TW::WormHole;

struct Received {
    std::string channel;
    std::string type;
    std::int32_t turn = 0;
    std::string sender;
    std::thread::id thread;
    std::string text;  // of a typing indication
};

class WormHoleTest : public whtest::WormHoleTestBase {
  protected:
    WormHoleTest() {
        TW::TWSDK::ResetState();
        TW::TWSDK::Init(std::make_shared<whtest::NoGameBridge>());
        rendezvous.start();
    }
    ~WormHoleTest() override {
        if (second) second->udpPipe()->ShutdownAndDiscard();
        WormHole::Reset();
        rendezvous.stop();
    }

    // Waits until the pipe's first registration went out and its two sleeping threads sleep.
    bool Registered(TW::UDPPipe& pipe, const std::string& pid) {
        return rendezvous.waitForCount(Dir::In, "JN|", pid, 1, whtest::kBound) &&
               pipe.WaitForSleeps(2, whtest::kBound);
    }
    std::size_t JNs(const std::string& pid) const { return rendezvous.count(Dir::In, "JN|", pid); }

    TW::WormHoleChannelListener Recorder(std::vector<Received>& into) {
        return [&into](const std::shared_ptr<TW::WormHoleMessage>& message, const std::shared_ptr<TW::WormHoleMember>& sender) {
            auto* strike = dynamic_cast<mg::common::StrkAttrWHMsg*>(message.get());
            auto* typing = dynamic_cast<mg::common::TextChatTypeIndicationMsg*>(message.get());
            into.push_back({message->ch, message->ty, strike ? strike->turnCntr : 0, sender ? sender->ID() : "",
                            std::this_thread::get_id(), typing ? typing->msgType : ""});
        };
    }

    static mg::common::TextChatTypeIndicationMsg Typing(const std::string& text, const std::string& senderPid,
                                                        const std::string& channel = "room-1") {
        mg::common::TextChatTypeIndicationMsg message;
        message.ch = channel;
        message.msgType = text;
        message.senderPid = senderPid;
        return message;
    }
    std::size_t LinesWith(const std::string& text) {
        std::size_t n = 0;
        for (const auto& line : engine_.log().lines()) n += line.text.find(text) != std::string::npos;
        return n;
    }

    static mg::common::StrkAttrWHMsg Strike(std::int32_t turn) {
        mg::common::StrkAttrWHMsg message({{4096, 0}, mg::common::STRICKER_INPUT_TYPE::FIRE}, turn);
        message.ch = "room-1";
        return message;
    }

    // Player "a" through the facade and player "b" on a second operational instance, both tuned in.
    void Pair() {
        WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
        ASSERT_TRUE(WormHole::Exists());
        second = std::make_shared<TW::OperationalWormHole>(TW::WormHoleConfig{"127.0.0.1", rendezvous.port(), "brinzel", "b"});
        second->udpPipe()->Start();
        WormHole::GetSafe()->TuneInChannel("room-1", {"b"}, Recorder(atA));
        second->TuneInChannel("room-1", {"a"}, Recorder(atB));
        ASSERT_TRUE(Until([&] { return WormHole::GetSafe()->GetPaired("b") && second->GetPaired("a"); }));
    }

    Rendezvous rendezvous;
    std::shared_ptr<TW::OperationalWormHole> second;
    std::vector<Received> atA, atB;
};

TEST_F(WormHoleTest, WithoutInitTheChannelDoesNothing) {
    EXPECT_FALSE(WormHole::Exists());
    EXPECT_FALSE(WormHole::Active());
    auto safe = WormHole::GetSafe();
    ASSERT_NE(safe, nullptr);
    safe->Send(mg::common::StrkAttrWHMsg(), "b");
    safe->TuneInChannel("room-1", {"b"}, {});
    EXPECT_FALSE(safe->IsPairingWorking("b"));
    EXPECT_EQ(safe->GetWorkingPaired("b"), nullptr);
    EXPECT_EQ(safe->GetPaired("b"), nullptr);
    EXPECT_FALSE(WormHole::current());

    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    EXPECT_TRUE(WormHole::Exists());
    WormHole::DestroyIfExists();
    EXPECT_FALSE(WormHole::Exists());
    EXPECT_TRUE(engine_.log().Contains("twl-wormhole : WormHole DESTROYED for a"));
    WormHole::DestroyIfExists();  // nothing to destroy: still a no-op instance
    EXPECT_FALSE(WormHole::Exists());
}

TEST_F(WormHoleTest, InitStartsTheChannelForItsConfigurationAndLogsIt) {
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    ASSERT_TRUE(WormHole::current());
    EXPECT_EQ(*WormHole::current(), (TW::WormHoleConfig{"127.0.0.1", rendezvous.port(), "brinzel", "a"}));
    EXPECT_EQ(WormHole::current()->registrationRefresh.count(), 20);
    EXPECT_EQ(WormHole::current()->memberPing.count(), 4);
    EXPECT_TRUE(engine_.log().Contains("twl-wormhole : UDP Connection started !"));
    EXPECT_TRUE(engine_.log().Contains("twl-wormhole : WormHole created for a"));
    EXPECT_TRUE(Registered(*WormHole::GetSafe()->udpPipe(), "a"));
}

TEST_F(WormHoleTest, ASecondInitStopsTheFirstPipeAndRegistersAtTheNewEndpoint) {
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    auto first = WormHole::GetSafe();
    ASSERT_TRUE(Registered(*first->udpPipe(), "a"));
    Rendezvous other;
    other.start();
    WormHole::Init(other.endpoint(), "brinzel", "a2");
    EXPECT_TRUE(engine_.log().Contains("twl-wormhole : Shutting down old wormhole, to start a new one"));
    EXPECT_FALSE(first->udpPipe()->IsOpen());
    EXPECT_FALSE(first->udpPipe()->LocalPort());
    for (const char* line : {"Stopping register, Thread aborted. Exception:", "Listening stoped, thread aborted. Exception: ",
                             "Stopping Member monitoring, Thread aborted. Exception:"})
        EXPECT_TRUE(engine_.log().Contains(line)) << line;
    EXPECT_NE(WormHole::GetSafe(), first);
    EXPECT_TRUE(other.waitForCount(Dir::In, "JN|", "a2", 1, whtest::kBound));
    WormHole::DestroyIfExists();
}

TEST_F(WormHoleTest, AnEndpointThatIsNotHostAndPortChangesNothing) {
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    auto first = WormHole::GetSafe();
    for (const std::string endpoint : {"", "10.0.0.5", ":7001", "10.0.0.5:", "10.0.0.5:0", "10.0.0.5:65536",
                                       "10.0.0.5:70x", "10.0.0.5:-1", "a:b:7001", "10.0.0.5: 7001"}) {
        WormHole::Init(endpoint, "brinzel", "b");
        EXPECT_EQ(WormHole::GetSafe(), first) << endpoint;
    }
    EXPECT_TRUE(first->udpPipe()->IsOpen());
    EXPECT_TRUE(engine_.log().Contains(engine::LogLevel::Error, "endpoint is not host:port"));
}

TEST_F(WormHoleTest, PairingOnAnUnknownChannelIsRefusedAndSendsNoRegistration) {
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    auto channel = WormHole::GetSafe();
    ASSERT_TRUE(Registered(*channel->udpPipe(), "a"));
    const auto before = JNs("a");
    channel->RequestPair("b", "room-9", true);
    EXPECT_TRUE(engine_.log().Contains("Pairing request failed, no chnanel created yet room-9"));
    channel->TuneInChannel("room-1", {"c"}, {});
    ASSERT_TRUE(rendezvous.waitForCount(Dir::In, "JN|", "a", before + 1, whtest::kBound));
    EXPECT_EQ(JNs("a"), before + 1);
    std::string last;
    for (const auto& datagram : rendezvous.datagrams())
        if (datagram.direction == Dir::In && datagram.text.rfind("JN|", 0) == 0) last = datagram.text;
    EXPECT_EQ(last.substr(last.rfind('|')), "|c");
}

TEST_F(WormHoleTest, TuningInTwiceMergesTheIdsAndReplacesTheListener) {
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    auto channel = WormHole::GetSafe();
    std::vector<std::string> calls;
    channel->TuneInChannel("room-1", {"b", "c"}, [&](auto&&, auto&&) { calls.push_back("first"); });
    channel->TuneInChannel("room-1", {"c", "d"}, [&](auto&&, auto&&) { calls.push_back("second"); });
    auto tuned = channel->wormHoleRegistry()->GetChannel("room-1");
    ASSERT_TRUE(tuned);
    EXPECT_EQ(tuned->channelPairingRequests, (std::set<std::string>{"b", "c", "d"}));
    tuned->channelListener(nullptr, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(WormHoleTest, UnpairingTheLastIdClosesTheChannelAndSendsOneRegistration) {
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    auto channel = WormHole::GetSafe();
    ASSERT_TRUE(Registered(*channel->udpPipe(), "a"));
    channel->TuneInChannel("room-1", {"b"}, {});
    channel->RequestUnPair("x", "room-1", true);  // not the last id: the channel stays
    EXPECT_TRUE(channel->wormHoleRegistry()->GetChannel("room-1"));
    // The thread's first registration, the tune-in's and the first unpairing's.
    ASSERT_TRUE(rendezvous.waitForCount(Dir::In, "JN|", "a", 3, whtest::kBound));
    const auto counted = JNs("a");
    channel->RequestUnPair("b", "room-1", true);
    EXPECT_FALSE(channel->wormHoleRegistry()->GetChannel("room-1"));
    channel->TuneInChannel("Friends", {"f"}, {});  // a marker after it
    ASSERT_TRUE(rendezvous.waitForCount(Dir::In, "JN|", "a", counted + 2, whtest::kBound));
    EXPECT_EQ(JNs("a"), counted + 2);
}

TEST_F(WormHoleTest, TwoPlayersPairAndAStrikeArrivesOnTheMainThreadWithTheSender) {
    Pair();
    // Each side pings the other as soon as it pairs. The side that pairs first may ping before the other has
    // paired it back; those pings go unanswered, and they keep that direction from working until its counts start
    // again after ten pongs. The side that pairs last always finds the other ready, so one direction works at once.
    auto safe = WormHole::GetSafe();
    ASSERT_TRUE(Until([&] { return safe->IsPairingWorking("b") || second->IsPairingWorking("a"); }));
    EXPECT_EQ(rendezvous.pairedWith("a"), std::set<std::string>{"b"});
    // A way that works stays so here (its pongs are fresh for ten seconds).
    if (safe->IsPairingWorking("b")) {
        EXPECT_EQ(safe->GetWorkingPaired("b"), safe->GetPaired("b"));
    }
    // Sent directly when b's way to a works, and also by relay when it does not: it arrives either way.
    second->Send(Strike(5), "a");
    ASSERT_TRUE(Until([&] { return !atA.empty(); }));
    EXPECT_EQ(atA[0].type, "mg.common.StrkAttrWHMsg");
    EXPECT_EQ(atA[0].turn, 5);
    EXPECT_EQ(atA[0].sender, "b");
    EXPECT_EQ(atA[0].thread, std::this_thread::get_id());
}

TEST_F(WormHoleTest, TextsOfAnyScriptCrossTheChannelUnchanged) {
    // Through the relay only, so each text arrives exactly once.
    rendezvous.setDeadAddressesOnly(true);
    Pair();
    std::string longText;
    const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xAF", " "};
    for (int i = 0; i < 2000; ++i) longText += pieces[i % 5];  // 2000 characters
    const std::vector<std::string> texts = {"caf\xC3\xA9", "\xF0\x9F\x98\x80", longText};
    for (const auto& text : texts) second->Send(Typing(text, "b"), "a");
    ASSERT_TRUE(Until([&] { return atA.size() == texts.size(); }));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(atA[i].text, texts[i]) << i;
        EXPECT_EQ(atA[i].sender, "b");
    }
}

TEST_F(WormHoleTest, AMessageOnAChannelWithoutThePairingOrWithAForgedSenderIsDroppedAndLogged) {
    rendezvous.setDeadAddressesOnly(true);
    Pair();
    // a also listens on a channel where it asked for c, not b.
    std::vector<Received> atOther;
    WormHole::GetSafe()->TuneInChannel("room-2", {"c"}, Recorder(atOther));
    second->Send(Typing("on the wrong channel", "b", "room-2"), "a");
    second->Send(Typing("forged", "c"), "a");
    // The honest message after them: once it is in, the two before it were handled.
    second->Send(Typing("honest", "b"), "a");
    ASSERT_TRUE(Until([&] { return !atA.empty(); }));
    engine_.StepWith(0.0);
    ASSERT_EQ(atA.size(), 1u);
    EXPECT_EQ(atA[0].text, "honest");
    EXPECT_TRUE(atOther.empty());
    EXPECT_EQ(LinesWith("a message from b on channel room-2, where it is not paired, dropped"), 1u);
    EXPECT_EQ(
        LinesWith("a mg.common.TextChatTypeIndicationMsg from b on channel room-1 names c as its sender, dropped"), 1u);
}

TEST_F(WormHoleTest, StatsListenersRunForEveryJA) {
    std::atomic<int> updates{0};
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    auto listener = TW::TWListener([&](const std::any&) { ++updates; });
    WormHole::GetSafe()->AddStatsUpdateListener(listener);
    ASSERT_TRUE(Until([&] { return updates.load() >= 1; }));
    WormHole::GetSafe()->RemoveStatsUpdateListener(listener);
    EXPECT_FALSE(TW::TWObservable::Instance().IsListenerPresent(listener, TW::TWObservableType::WormHole));
}

TEST_F(WormHoleTest, WithOnlyDeadAddressesAMessageArrivesByRelay) {
    rendezvous.setDeadAddressesOnly(true);
    Pair();
    EXPECT_FALSE(second->IsPairingWorking("a"));
    second->Send(Strike(2), "a");
    ASSERT_TRUE(Until([&] { return !atA.empty(); }));
    EXPECT_EQ(atA[0].sender, "b");
    EXPECT_EQ(rendezvous.count(Dir::Out, "BR|", "a"), 1u);
}

TEST_F(WormHoleTest, ForgedBroadcastsAndPongsFromAThirdSocketAreDropped) {
    Pair();
    ASSERT_TRUE(Until([&] { return WormHole::GetSafe()->IsPairingWorking("b"); }));
    auto pipeA = WormHole::GetSafe()->udpPipe();
    auto memberB = WormHole::GetSafe()->GetPaired("b");
    const auto key = memberB->addrs()[0].key();
    whtest::Peer third;
    auto forged = Strike(99);
    const std::string br = "BR|brinzel|b|a#" + forged.Serialize();
    third.send(br, *pipeA->LocalPort());
    // b's own pongs may still be arriving: the forged one carries a time no real pong can have.
    constexpr std::int64_t kForgedAge = 777777;
    third.send("PONG|" + std::to_string(engine::Time::UtcNowMilliseconds() - kForgedAge) + "|" + key + "|b|x",
               *pipeA->LocalPort());
    // The rendezvous refuses to relay it too: the source is not b's registration.
    third.send(br, rendezvous.port());
    second->Send(Strike(3), "a");
    ASSERT_TRUE(Until([&] { return !atA.empty(); }));
    engine_.StepWith(0.0);
    // b may reach a over each of its addresses while none is preferred yet: every copy is b's own.
    for (const auto& delivered : atA) EXPECT_EQ(delivered.turn, 3);
    const auto addressB = memberB->addr(key);
    ASSERT_TRUE(addressB);
    for (const std::int64_t latency : addressB->latencies) EXPECT_LT(latency, kForgedAge);
    // Only the forged line is refused: b relays its own strike there while it sees no working way to a yet.
    EXPECT_EQ(rendezvous.count(Dir::Out, br), 0u);
}

TEST_F(WormHoleTest, APingFromAnUnpairedPlayerIsNotAnswered) {
    WormHole::Init(rendezvous.endpoint(), "brinzel", "a");
    auto pipe = WormHole::GetSafe()->udpPipe();
    ASSERT_TRUE(Registered(*pipe, "a"));
    whtest::Peer third;
    third.send("PING|1|c|ext:127.0.0.1:" + std::to_string(*pipe->LocalPort()), *pipe->LocalPort());
    // A JN from a's socket gets its JA; by then the ping before it was handled.
    const auto answers = rendezvous.count(Dir::Out, "JA|", "a");
    WormHole::GetSafe()->TuneInChannel("room-1", {"c"}, {});
    ASSERT_TRUE(rendezvous.waitForCount(Dir::Out, "JA|", "a", answers + 1, whtest::kBound));
    ASSERT_TRUE(Until([&] { return WormHole::GetSafe()->wormHoleRegistry()->lastJAMsg().size() > 0; }));
    EXPECT_TRUE(third.received().empty());
}

}  // namespace
