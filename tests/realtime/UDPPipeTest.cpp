// The peer channel's pipe on loopback, its datagrams handed in as the listening thread hands them:
// JA handling and its pings, pongs and their sender checks, BR delivery and its sender checks, the
// threads' timers on the manual clock, the device's address lists and the stop lines.
#include <gtest/gtest.h>

#include "realtime/UDPPipe.h"
#include "tests/realtime/WormHoleTestSupport.h"

namespace {

using namespace std::chrono_literals;
using whtest::Peer;

// What a channel's callback was given, held by shared ownership so that a test can inspect it
// after the callback has returned.
struct Delivery {
    std::shared_ptr<TW::WormHoleMessage> message;
    std::shared_ptr<TW::WormHoleMember> sender;
};

// Every test starts with a running pipe that has sent its first registration to a loopback peer
// acting as the rendezvous. Tests call HandleDatagram on their own thread, so its effect on the
// registry can be checked at once, while datagrams the pipe sends have to be waited for.
class UDPPipeTest : public whtest::WormHoleTestBase {
  protected:
    UDPPipeTest() {
        // The local player is p1 in the game "brinzel", which is why the lines below address p1.
        registry = std::make_shared<TW::WormHoleRegistry>(TW::WormHoleConfig{"127.0.0.1", rendezvous.port(), "brinzel", "p1"});
        registry->SetStatsUpdateCallback([this] { ++statsUpdates; });
        // Stands in for the main thread: actions are queued and run only when a test calls
        // Deliveries. The lock is needed because the pipe has threads of its own that may post.
        pipe = std::make_unique<TW::UDPPipe>(registry, [this](std::function<void()> action) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(action));
        });
        pipe->Start();
        // Waits for the first registration and for two timed sleeps to have begun. A test that
        // moved the manual clock earlier could do so before a thread had started waiting on it.
        EXPECT_TRUE(Until([&] { return rendezvous.countStartingWith("JN|") >= 1 && pipe->SleepsBegun() >= 2; }));
    }
    // The shutdown must be explicit. Members are destroyed in reverse order, so the mutex and the
    // queue go before the pipe, and an action posted by a thread still running would touch
    // destroyed objects.
    ~UDPPipeTest() override { pipe->ShutdownAndDiscard(); }

    platform::UdpEndpoint FromRendezvous() const { return rendezvous.endpoint(); }
    std::string Line(const std::string& tag, const std::string& pid, const Peer& peer, int since = 0) const {
        return tag + "|" + pid + "|ext:127.0.0.1:" + std::to_string(peer.port()) + "|" + std::to_string(since);
    }
    // The local player's own line, which opens an answer. It needs an open pipe, as the port is
    // dereferenced unchecked.
    std::string MeLine() const { return "JA|p1|ext:127.0.0.1:" + std::to_string(*pipe->LocalPort()) + "|0"; }
    // Hands the text in with the rendezvous as its source, the only source from which an answer is
    // accepted.
    void Answer(const std::string& text) { pipe->HandleDatagram(text, FromRendezvous()); }
    // Adds up the pings over all addresses of one member. The member must already be paired, since
    // the lookup is not checked for null.
    std::int64_t PingsTo(const std::string& pid) const {
        std::int64_t sum = 0;
        for (const auto& address : registry->GetPairedMember(pid)->addrs()) sum += address.pingsSent;
        return sum;
    }
    // Runs what the pipe posted for the main thread.
    std::vector<Delivery> Deliveries() {
        std::vector<std::function<void()>> actions;
        {
            // The queue is swapped out under the lock and run after it is released. An action that
            // posted another one while the lock was held would block on this non-recursive mutex.
            std::lock_guard lock(mutex);
            actions.swap(posted);
        }
        for (auto& action : actions) action();
        // Returns everything delivered since the test began, not just what this call added, so
        // callers compare running totals.
        return delivered;
    }
    std::size_t LinesWith(const std::string& text) {
        std::size_t n = 0;
        // Adds one for each line that contains the text, however often it occurs within that line.
        for (const auto& line : engine_.log().lines()) n += line.text.find(text) != std::string::npos;
        return n;
    }
    // Opens the channel asking to be paired with pairedWith there.
    void ListenOn(const std::string& channel, const std::string& pairedWith = "p2") {
        // The callback runs inside Deliveries, on the test's thread, so the list it fills needs no
        // lock.
        registry->AddOrUpdateChannel(channel, [this](const auto& message, const auto& sender) {
            delivered.push_back({message, sender});
        });
        registry->AddPairingRequest(channel, pairedWith);
    }
    // Builds a broadcast as it arrives from p2 for p1: a header, then # and the message as JSON.
    // The header always says p2, while senderPid sets the sender named inside, so a test can make
    // the two disagree.
    std::string Typing(const std::string& channel, const std::string& text, const std::string& senderPid = "p2") {
        mg::common::TextChatTypeIndicationMsg message;
        message.ch = channel;
        message.msgType = text;
        message.senderPid = senderPid;
        return "BR|brinzel|p2|p1#" + message.Serialize();
    }

    // Declared before the pipe and so destroyed after it. The stranger is never listed in an
    // answer, which makes its address one the pipe has no member for.
    Peer rendezvous, b, c, stranger;
    std::shared_ptr<TW::WormHoleRegistry> registry;
    std::unique_ptr<TW::UDPPipe> pipe;
    // Atomic because the callback belongs to an object that the pipe's threads use too.
    std::atomic<int> statsUpdates{0};
    std::mutex mutex;
    // Guarded by the mutex above, since it is filled by the pipe and emptied by the test.
    std::vector<std::function<void()>> posted;
    std::vector<Delivery> delivered;
};

TEST_F(UDPPipeTest, TheFirstRegistrationBindsTheSocketAndListsAddressesAndRequests) {
    const auto received = rendezvous.received();
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0], "");  // the datagram that binds the socket
    const std::string port = std::to_string(*pipe->LocalPort());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(received[1].rfind("JN|brinzel|p1|", 0), 0u) << received[1];
    EXPECT_NE(received[1].find(":" + port), std::string::npos) << received[1];

    registry->AddOrUpdateChannel("room", {});
    // Requested as p3 and then p2, but expected below as "p2,p3": the list is sent in sorted
    // order, not in the order of the requests.
    registry->AddPairingRequest("room", "p3");
    registry->AddPairingRequest("room", "p2");
    // Registers at once, without moving the clock to the next timed registration.
    ASSERT_TRUE(pipe->RefreshRegisteration());
    ASSERT_TRUE(Until([&] { return rendezvous.countStartingWith("JN|") >= 2; }));
    const std::string jn = rendezvous.received().back();
    // Cuts from the last separator to the end, so the requests must be the final field of the
    // line.
    EXPECT_EQ(jn.substr(jn.rfind('|')), "|p2,p3") << jn;
}

TEST_F(UDPPipeTest, TheSameJATwiceChangesNothingTheSecondTimeButRunsTheCallbackBothTimes) {
    const std::string ja = MeLine() + "\n" + Line("MB", "p2", b);
    Answer(ja);
    auto p2 = registry->GetPairedMember("p2");
    ASSERT_TRUE(p2);
    // A newly listed member gets three pings, counted before HandleDatagram returns. Their arrival
    // at the socket is waited for separately.
    EXPECT_EQ(PingsTo("p2"), 3);
    ASSERT_TRUE(Until([&] { return b.countStartingWith("PING|") >= 3; }));
    Answer(ja);
    // Compares pointers: the very same record must still be in place, not an equal copy.
    EXPECT_EQ(registry->GetPairedMember("p2"), p2);
    EXPECT_EQ(PingsTo("p2"), 3);
    // The callback runs for each accepted answer, even one that changed nothing.
    EXPECT_EQ(statsUpdates.load(), 2);
    // The pings carry the origin: sender and the address key they were sent to.
    const std::string ping = b.received()[0];
    EXPECT_NE(ping.find("|p1|ext:127.0.0.1:" + std::to_string(b.port())), std::string::npos) << ping;
}

TEST_F(UDPPipeTest, OneChangedLinePingsEveryMemberThreeTimesAndKeepsTheOthersMeasurements) {
    // Two members are needed here, so that one line can change while the other stays the same.
    Answer(MeLine() + "\n" + Line("MB", "p2", b) + "\n" + Line("MB", "p3", c));
    auto p2 = registry->GetPairedMember("p2");
    const std::string key = p2->addrs()[0].key();
    const auto now = std::to_string(engine::Time::UtcNowMilliseconds());
    // Gives p2 a measurement to lose. The pong echoes the time and the address key of a ping,
    // followed by the responder's id.
    pipe->HandleDatagram("PONG|" + now + "|" + key + "|p2|x", b.endpoint());
    EXPECT_EQ(p2->addr(key)->pongsRecived, 1);

    // Only the last field of p3's line differs, 900 instead of 0. That replaces p3's record and
    // starts a new round of pings for everyone.
    Answer(MeLine() + "\n" + Line("MB", "p2", b) + "\n" + Line("MB", "p3", c, 900));
    EXPECT_EQ(registry->GetPairedMember("p2"), p2);
    EXPECT_EQ(p2->addr(key)->pongsRecived, 1);
    // Three pings from the first answer plus three from the second, since p2's record and its
    // counters were kept. The new record of p3 counts only the second three.
    EXPECT_EQ(PingsTo("p2"), 6);
    EXPECT_EQ(PingsTo("p3"), 3);  // a fresh record
    EXPECT_EQ(statsUpdates.load(), 2);
}

TEST_F(UDPPipeTest, AJAFromAnywhereButTheRendezvousIsIgnored) {
    pipe->HandleDatagram(MeLine() + "\n" + Line("MB", "p2", b), stranger.endpoint());
    // The local player's own entry stays unset too, so nothing of the answer was taken over.
    EXPECT_FALSE(registry->me());
    EXPECT_EQ(statsUpdates.load(), 0);
}

TEST_F(UDPPipeTest, PongsCountOnlyFromTheRespondersAddressAndNeverFromTheFuture) {
    Answer(MeLine() + "\n" + Line("MB", "p2", b));
    auto p2 = registry->GetPairedMember("p2");
    const std::string key = p2->addrs()[0].key();
    // Read before the clock moves on, so a pong that echoes this time has taken 40 ms.
    const std::int64_t now = engine::Time::UtcNowMilliseconds();
    engine_.clock().AdvanceMilliseconds(40);
    struct Case {
        const char* name;
        std::string text;
        platform::UdpEndpoint from;
        // The member's total after this row, not the change made by it.
        std::int64_t pongs;
    };
    // The rows that must be refused come first, each leaving the total at 0. The valid pong comes
    // last, because a total of 1 would hide whether a later row had been counted.
    const std::vector<Case> cases = {
        {"from an unrelated socket", "PONG|" + std::to_string(now) + "|" + key + "|p2|x", stranger.endpoint(), 0},
        {"naming an unpaired responder", "PONG|" + std::to_string(now) + "|" + key + "|p9|x", b.endpoint(), 0},
        {"a time in the future", "PONG|" + std::to_string(now + 60000) + "|" + key + "|p2|x", b.endpoint(), 0},
        {"an unknown address key", "PONG|" + std::to_string(now) + "|ext:1.1.1.1:1|p2|x", b.endpoint(), 0},
        {"the responder's own address", "PONG|" + std::to_string(now) + "|" + key + "|p2|x", b.endpoint(), 1},
    };
    for (const auto& k : cases) {
        pipe->HandleDatagram(k.text, k.from);
        EXPECT_EQ(p2->addr(key)->pongsRecived, k.pongs) << k.name;
    }
    // The latency is the clock's present time minus the echoed time, here 40.
    EXPECT_EQ(p2->addr(key)->latencies.back(), 40);
    EXPECT_TRUE(engine_.log().Contains("echoes a time in the future"));
}

TEST_F(UDPPipeTest, APingIsAnsweredOnlyForAPairedPlayerAtItsRegisteredAddress) {
    Answer(MeLine() + "\n" + Line("MB", "p2", b));
    // Lets the pings caused by the answer arrive first, so that the last datagram read below is
    // the pong.
    ASSERT_TRUE(Until([&] { return b.countStartingWith("PING|") >= 3; }));
    pipe->HandleDatagram("PING|123|p9|ext:127.0.0.1:1", stranger.endpoint());
    // Names a paired player but comes from another socket. The reply goes to the address
    // registered for p2, not to the datagram's source, so the stranger gets nothing.
    pipe->HandleDatagram("PING|123|p2|ext:127.0.0.1:1", stranger.endpoint());
    ASSERT_TRUE(Until([&] { return b.countStartingWith("PONG|") >= 1; }));
    const std::string pong = b.received().back();
    // The pong repeats the ping's time and address key unchanged, then adds the responder's id and
    // the address it is sent to.
    EXPECT_EQ(pong, "PONG|123|ext:127.0.0.1:1|p1|ext:127.0.0.1:" + std::to_string(b.port()));
    EXPECT_TRUE(stranger.received().empty());
}

TEST_F(UDPPipeTest, BroadcastsAreDeliveredWholeFromTheSenderOrTheRendezvousOnly) {
    Answer(MeLine() + "\n" + Line("MB", "p2", b) + "\n" + Line("MB", "p3", c));
    ListenOn("room");
    // An open channel that asks for p3 only. It shows that being a known member is not enough: p2
    // must be paired on the very channel it writes to.
    ListenOn("p3-room", "p3");
    struct Case {
        const char* name;
        std::string text;
        platform::UdpEndpoint from;
        bool delivered;
        // Left null in rows that make no claim about the log.
        const char* logged = nullptr;
    };
    // The second row takes a valid message from behind its # and puts it after a header naming p9,
    // so only the header's sender is wrong. The last two rows are the accepted ones, coming from
    // the sender's own address and from the rendezvous.
    const std::vector<Case> cases = {
        {"from an unrelated socket", Typing("room", "forged"), stranger.endpoint(), false},
        {"naming an unpaired sender", "BR|brinzel|p9|p1#" + Typing("room", "x").substr(Typing("room", "x").find('#') + 1),
         FromRendezvous(), false},
        {"on a channel that is not open", Typing("other", "x"), b.endpoint(), false},
        {"on an open channel that pairs someone else", Typing("p3-room", "x"), b.endpoint(), false,
         "a message from p2 on channel p3-room, where it is not paired, dropped"},
        {"naming another sender inside", Typing("room", "x", "p3"), b.endpoint(), false,
         "a mg.common.TextChatTypeIndicationMsg from p2 on channel room names p3 as its sender, dropped"},
        {"naming no sender inside", Typing("room", "x", ""), FromRendezvous(), false,
         "a mg.common.TextChatTypeIndicationMsg from p2 on channel room names  as its sender, dropped"},
        {"from the sender's address, with # in the message", Typing("room", "a#b|c"), b.endpoint(), true},
        {"relayed by the rendezvous", Typing("room", "relayed"), FromRendezvous(), true},
    };
    std::size_t expected = 0;
    for (const auto& k : cases) {
        pipe->HandleDatagram(k.text, k.from);
        // The flag counts as 0 or 1, so the total stays at 0 through the six refused rows and ends
        // at 2.
        expected += k.delivered;
        EXPECT_EQ(Deliveries().size(), expected) << k.name;
        if (k.logged) EXPECT_EQ(LinesWith(k.logged), 1u) << k.name;
    }
    auto deliveries = Deliveries();
    auto* first = dynamic_cast<mg::common::TextChatTypeIndicationMsg*>(deliveries[0].message.get());
    ASSERT_NE(first, nullptr);
    // Only the first # separates header and message. Later ones, like the | here, are part of the
    // text and must arrive unchanged.
    EXPECT_EQ(first->msgType, "a#b|c");
    EXPECT_EQ(deliveries[0].sender->ID(), "p2");
}

TEST_F(UDPPipeTest, DatagramsThatFailToParseAreLoggedAndChangeNothing) {
    Answer(MeLine() + "\n" + Line("MB", "p2", b));
    auto p2 = registry->GetPairedMember("p2");
    ListenOn("room");
    // Includes an answer whose first line is good and whose second is not. It must be rejected as
    // a whole: p2 is missing from it and yet has to stay paired.
    for (const std::string bad : {"JA|p1", "BR|brinzel|p2|p1", "BR|brinzel|p2|p1#{not json", "PING|1",
                                  "PONG|soon|k|p2|x", "JA|p1|ext:127.0.0.1:1|0\nMB|p3|bad|0", "BR|\xff\xfe#"}) {
        // Every text is tried from both sources, because the source decides whether some kinds of
        // line are parsed at all.
        pipe->HandleDatagram(bad, b.endpoint());
        Answer(bad);
    }
    EXPECT_EQ(registry->GetPairedMember("p2"), p2);
    EXPECT_TRUE(Deliveries().empty());
    EXPECT_TRUE(engine_.log().Contains("Error while listening, trying again.."));
}

TEST_F(UDPPipeTest, NothingIsSentBeforeTheFirstJAOrToAnUnpairedPlayer) {
    mg::common::StrkAttrWHMsg message({{1}, mg::common::STRICKER_INPUT_TYPE::AIM}, 1);
    // Sent before an answer has paired anyone, so it must be dropped and not kept for later. The
    // exact count of one below would show a late delivery.
    pipe->sendMessageTo(message, "p2");
    Answer(MeLine() + "\n" + Line("MB", "p2", b));
    pipe->sendMessageTo(message, "p9");
    pipe->sendMessageTo(message, "p2");
    // With no working address the line goes to every address and to the rendezvous for relay.
    ASSERT_TRUE(Until([&] { return b.countStartingWith("BR|") >= 1 && rendezvous.countStartingWith("BR|") >= 1; }));
    EXPECT_EQ(b.countStartingWith("BR|"), 1u);
    EXPECT_EQ(rendezvous.received().back().rfind("BR|brinzel|p1|p2#", 0), 0u);
}

TEST_F(UDPPipeTest, RegistrationRunsEveryTwentySecondsAndPingsEveryFourOnTheEngineClock) {
    Answer(MeLine() + "\n" + Line("MB", "p2", b));
    // Baselines taken before the clock moves, as the fixture has already caused registrations and
    // sleeps.
    const auto jns = rendezvous.countStartingWith("JN|");
    const auto sleeps = pipe->SleepsBegun();
    engine_.AdvanceTime(4.0);
    // Waits until a thread has gone back to sleep, which means its round is done and the ping
    // count can be read.
    ASSERT_TRUE(pipe->WaitForSleeps(sleeps + 1, whtest::kBound));
    // Three pings came from the answer and one from the four-second timer.
    EXPECT_EQ(PingsTo("p2"), 4);
    EXPECT_EQ(rendezvous.countStartingWith("JN|"), jns);
    // Together with the first 4 seconds this makes 20, the moment the next registration is due.
    engine_.AdvanceTime(16.0);
    ASSERT_TRUE(Until([&] { return rendezvous.countStartingWith("JN|") == jns + 1; }));
}

TEST_F(UDPPipeTest, ShutdownStopsTheThreadsWithTheirLinesAndReleasesTheSocket) {
    // Read beforehand, because the port is gone once the pipe has shut down.
    const auto port = *pipe->LocalPort();
    pipe->ShutdownAndDiscard();
    EXPECT_FALSE(pipe->LocalPort());
    EXPECT_FALSE(pipe->IsOpen());
    // Each of the three threads leaves its own line. They are looked up without waiting, so the
    // shutdown may return only after the threads have logged them.
    for (const char* line : {"Stopping register, Thread aborted. Exception:", "Listening stoped, thread aborted. Exception: ",
                             "Stopping Member monitoring, Thread aborted. Exception:"})
        EXPECT_TRUE(engine_.log().Contains(line)) << line;
    // The port is free again.
    platform::UdpSocket again;
    EXPECT_TRUE(again.Bind("127.0.0.1", port));
    // A pipe that was shut down stays closed, and Start does not open it again. The fixture's
    // destructor then shuts it down a second time, which must do no harm.
    pipe->Start();
    EXPECT_FALSE(pipe->IsOpen());
}

TEST_F(UDPPipeTest, ASecondStartIsIgnored) {
    pipe->Start();
    EXPECT_TRUE(engine_.log().Contains("Already open ignoring"));
}

// Uses no pipe and no fixture: DeviceAddresses is static and gets its sources as functions, so
// each fallback can be forced regardless of the machine's real network. The engine and the logger
// are therefore set up here.
TEST(UDPPipeAddresses, TheDeviceAddressesFallBackToTheInterfacesAndThenToTheAnyAddress) {
    engine::testing::TestEngineOptions options;
    options.logToStderr = false;
    engine::testing::TestEngine engine(options);
    TWLogger::Init(0);
    using platform::InterfaceKind;
    using Host = platform::Result<std::vector<std::string>>;
    using Interfaces = platform::Result<std::vector<platform::InterfaceAddress>>;
    auto failedHost = [] { return Host::failure(platform::UdpError::Lookup, "no host name"); };
    auto failedInterfaces = [] { return Interfaces::failure(platform::UdpError::Interfaces, "no list"); };
    // One interface of each kind. Loopback and Other must be left out of the result, while the
    // remaining three keep their order.
    auto interfaces = [] {
        return Interfaces(std::vector<platform::InterfaceAddress>{{"lo", "127.0.0.1", InterfaceKind::Loopback},
                                                                  {"eth0", "10.0.0.2", InterfaceKind::Ethernet},
                                                                  {"wlan0", "192.168.1.4", InterfaceKind::WirelessLan},
                                                                  {"tun0", "10.8.0.1", InterfaceKind::Other},
                                                                  {"wwan0", "100.64.0.9", InterfaceKind::MobileBroadband}});
    };
    struct Case {
        const char* name;
        // The host name lookup comes first and the interface list second. A source that returns a
        // failure makes the next step take over.
        TW::UDPPipe::AddressSources sources;
        std::vector<std::string> addresses;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"the host name", {[] { return Host(std::vector<std::string>{"10.0.0.2", "172.17.0.3"}); }, interfaces},
         {"10.0.0.2:5000", "172.17.0.3:5000"}, {}},
        {"the interfaces of the listed kinds", {failedHost, interfaces},
         {"10.0.0.2:5000", "192.168.1.4:5000", "100.64.0.9:5000"},
         {"Unable to get Local ip using basic method, trying fallback"}},
        {"nothing found", {failedHost, failedInterfaces}, {"0.0.0.0:5000"},
         {"Unable to get Local ip using basic method, trying fallback",
          "Unable to get Local ip using fallback method, using 0.0.0.0"}},
    };
    for (const auto& c : cases) {
        // Otherwise a warning logged by an earlier row could satisfy the check of this one.
        engine.log().Clear();
        EXPECT_EQ(TW::UDPPipe::DeviceAddresses(5000, c.sources), c.addresses) << c.name;
        for (const auto& warning : c.warnings) EXPECT_TRUE(engine.log().Contains(warning)) << c.name << ": " << warning;
    }
    // Undoes the Init above. The checks in the loop are non-fatal, so a failing row does not skip
    // this line.
    TWLogger::Reset();
}

}  // namespace
