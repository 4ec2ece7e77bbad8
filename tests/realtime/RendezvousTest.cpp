// The stand-in rendezvous on loopback, spoken to by raw sockets: registration and mutual pairing,
// the pushed answer, the relay's sender check, the silence knob; forged registrations and relays
// refused while the honest players see nothing of them; an address change with rebinding on;
// lapsed registrations; and the bounds of what a flood of datagrams leaves behind.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/realtime/WormHoleTestSupport.h"
#include "tools/devserver/Rendezvous.h"

namespace {

using namespace std::chrono_literals;
using Dir = devserver::Rendezvous::Direction;
using whtest::Peer;

// Drives a rendezvous over real loopback sockets, with each Peer standing for one address, and
// checks three things: what the peers received, what the rendezvous holds in its tables, and which
// warnings it logged. Datagrams are handled asynchronously, so a test waits for a count with Until
// or waitForCount before it compares texts or state. Where a refusal gives nothing to wait for,
// the forgery fixture sends a probe and waits for its answer instead. Time is read from the
// engine's clock, which moves only when a test advances it, so expiry can be checked to the
// millisecond.
class RendezvousTest : public whtest::WormHoleTestBase {
  protected:
    RendezvousTest() { rendezvous.start(); }
    // Searches from the newest datagram back, because a peer gets another JA whenever its pairing
    // changes and the tests want the latest. Gives an empty string when no JA has come.
    std::string Answer(const Peer& peer) {
        const auto received = peer.received();
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->rfind("JA|", 0) == 0) return *it;
        return "";
    }
    // Warnings logged that contain the text.
    std::size_t LinesWith(const std::string& text) {
        const auto lines = engine_.log().texts(engine::LogLevel::Warning);
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // The address the rendezvous should have seen as the datagram's source, in contrast to the
    // local one that the peer writes into its JN.
    std::string Ext(const Peer& peer) const { return "ext:127.0.0.1:" + std::to_string(peer.port()); }
    devserver::Rendezvous rendezvous;
    Peer one, two, third;
};

TEST_F(RendezvousTest, PlayersThatNameEachOtherArePairedAndBothGetTheNewAnswer) {
    // p2 is not registered yet, so the first answer holds p1's own line and no MB line.
    one.send("JN|brinzel|p1|10.0.0.1:" + std::to_string(one.port()) + "|p2", rendezvous.port());
    ASSERT_TRUE(Until([&] { return one.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(Answer(one), "JA|p1|" + Ext(one) + ",loc:10.0.0.1:" + std::to_string(one.port()) + "|0");

    two.send("JN|brinzel|p2|0.0.0.0:" + std::to_string(two.port()) + "|p1,p3", rendezvous.port());
    // one sent a single JN, so its second JA is the one pushed when p2's registration completed
    // the pair.
    ASSERT_TRUE(Until([&] { return two.countStartingWith("JA|") == 1 && one.countStartingWith("JA|") == 2; }));
    EXPECT_EQ(Answer(two),
              "JA|p2|" + Ext(two) + "|0\nMB|p1|" + Ext(one) + ",loc:10.0.0.1:" + std::to_string(one.port()) + "|0");
    // Drops one's own JA line, checked above, and compares the rest. Without a newline, npos + 1
    // wraps to 0 and the whole text is compared, which fails.
    EXPECT_EQ(Answer(one).substr(Answer(one).find('\n') + 1), "MB|p2|" + Ext(two) + "|0");
    EXPECT_EQ(rendezvous.pairedWith("p2"), std::set<std::string>{"p1"});

    // Another game's player of the same id is not paired.
    third.send("JN|othergame|p3|0.0.0.0:1|p2", rendezvous.port());
    // The answer proves that p3's JN was handled; without this wait the pairing check could pass
    // merely by running too early. p2 did name p3, so the game is all that keeps them apart.
    ASSERT_TRUE(Until([&] { return third.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(rendezvous.pairedWith("p2"), std::set<std::string>{"p1"});
}

TEST_F(RendezvousTest, ABroadcastIsRelayedOnlyFromTheSendersRegisteredSource) {
    one.send("JN|brinzel|p1||p2", rendezvous.port());
    two.send("JN|brinzel|p2||p1", rendezvous.port());
    // one's second JA shows that the pair is made. A BR handled before that would be refused for
    // lack of a pairing.
    ASSERT_TRUE(Until([&] { return two.countStartingWith("JA|") >= 1 && one.countStartingWith("JA|") >= 2; }));
    // The forged BR goes first, so that a count of 1 when the genuine one arrives also rules out a
    // relay of the forgery.
    third.send("BR|brinzel|p1|p2#{\"forged\":1}", rendezvous.port());
    // The payload holds a '#' of its own: only the first one ends the header, and the rest must
    // pass through unchanged.
    one.send("BR|brinzel|p1|p2#{\"a\":\"#\"}", rendezvous.port());
    ASSERT_TRUE(Until([&] { return two.countStartingWith("BR|") >= 1; }));
    EXPECT_EQ(two.countStartingWith("BR|"), 1u);
    EXPECT_EQ(two.received().back(), "BR|brinzel|p1|p2#{\"a\":\"#\"}");
}

TEST_F(RendezvousTest, ASilentRendezvousRecordsButNeverAnswers) {
    rendezvous.setSilent(true);
    one.send("JN|brinzel|p1||", rendezvous.port());
    // The JN must be handled while silence is still on. Switching it off sooner could let this JN
    // be answered and spoil the count of one JA below.
    ASSERT_TRUE(rendezvous.waitForCount(Dir::In, "JN|", "p1", 1, whtest::kBound));
    rendezvous.setSilent(false);
    one.send("JN|brinzel|p1||", rendezvous.port());
    ASSERT_TRUE(Until([&] { return one.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(rendezvous.count(Dir::Out, "JA|"), 1u);
}

// p1 and p2 paired from sockets of their own; p3 on a third socket asks for p2, who does not ask back.
class RendezvousForgeryTest : public RendezvousTest {
  protected:
    // The expected counts are two JAs for p1 (its own and the one pushed when p2 pairs with it)
    // and one each for p2 and p3. EXPECT is used because ASSERT cannot return from a constructor.
    RendezvousForgeryTest() {
        one.send("JN|brinzel|p1||p2", rendezvous.port());
        two.send("JN|brinzel|p2||p1", rendezvous.port());
        third.send("JN|brinzel|p3||p2", rendezvous.port());
        EXPECT_TRUE(Until([&] {
            return one.countStartingWith("JA|") >= 2 && two.countStartingWith("JA|") >= 1 &&
                   third.countStartingWith("JA|") >= 1;
        }));
    }
    // Every datagram handled before this one has had its answers sent once the probe's JA is back:
    // answers go out in the order they were made.
    void Settle() {
        // Read before sending, so that an answer to an earlier probe cannot satisfy the wait. The
        // first call also registers p9, which the registration counts below include.
        const auto before = probe.countStartingWith("JA|");
        probe.send("JN|brinzel|p9||", rendezvous.port());
        ASSERT_TRUE(Until([&] { return probe.countStartingWith("JA|") > before; }));
    }
    std::string At(const Peer& peer) const { return "127.0.0.1:" + std::to_string(peer.port()); }
    Peer probe;
};

TEST_F(RendezvousForgeryTest, ForgedDatagramsAreDroppedUnseenAndLoggedOnceWithTheReason) {
    struct Case {
        const char* name;
        Peer* from;
        std::string datagram;
        std::string logged;
    };
    // One character over the limit of 64 that the warning names.
    const std::string longId(65, 'x');
    // The table is built inside the test because the expected texts hold ports known only at run
    // time. No case may change a registration or a pairing, since the later ones rely on the
    // fixture's state.
    const std::vector<Case> cases = {
        {"a JN taking over a registered pid", &third, "JN|brinzel|p1|10.6.6.6:1|p2",
         "JN for p1 from " + At(third) + " ignored: registered from " + At(one)},
        {"a JN dropping a registered pid's pairing", &third, "JN|brinzel|p2||",
         "JN for p2 from " + At(third) + " ignored: registered from " + At(two)},
        {"a JN with an over-long pid", &third, "JN|brinzel|" + longId + "||p2",
         "JN from " + At(third) + " ignored: an id is longer than 64 characters"},
        {"a BR naming a registered sender from elsewhere", &third, "BR|brinzel|p1|p2#{\"forged\":1}",
         "BR from " + At(third) + " for p1 to p2 not relayed: the sender is registered from " + At(one)},
        {"a BR from a sender never registered", &third, "BR|brinzel|p7|p2#{}",
         "BR from " + At(third) + " for p7 to p2 not relayed: sender not registered"},
        {"a BR to a player who did not ask for the sender", &third, "BR|brinzel|p3|p2#{}",
         "BR from " + At(third) + " for p3 to p2 not relayed: the two are not paired"},
        {"a BR from a paired player to one it is not paired with", &one, "BR|brinzel|p1|p3#{}",
         "BR from " + At(one) + " for p1 to p3 not relayed: the two are not paired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto atOne = one.received().size(), atTwo = two.received().size(), atThird = third.received().size();
        // Counts match on part of a text, and the fixture's JN|brinzel|p2||p1 begins with the
        // second case's datagram. The wait is therefore for two more than are already recorded.
        const auto in = rendezvous.count(Dir::In, c.datagram);
        // Sent twice so that the check for a single warning means something.
        c.from->send(c.datagram, rendezvous.port());
        c.from->send(c.datagram, rendezvous.port());
        ASSERT_TRUE(rendezvous.waitForCount(Dir::In, c.datagram, "", in + 2, whtest::kBound));
        Settle();
        EXPECT_EQ(one.received().size(), atOne);
        EXPECT_EQ(two.received().size(), atTwo);
        EXPECT_EQ(third.received().size(), atThird);
        EXPECT_EQ(LinesWith(c.logged), 1u);
        EXPECT_EQ(rendezvous.observed("p1"), one.endpoint());
        EXPECT_EQ(rendezvous.observed("p2"), two.endpoint());
        EXPECT_EQ(rendezvous.pairedWith("p1"), std::set<std::string>{"p2"});
        EXPECT_EQ(rendezvous.pairedWith("p2"), std::set<std::string>{"p1"});
    }
    // The honest pair still reaches each other through the relay.
    one.send("BR|brinzel|p1|p2#{\"a\":1}", rendezvous.port());
    // Both directions are tried, and the exact counts of 1 also show that none of the refused BRs
    // got through late.
    two.send("BR|brinzel|p2|p1#{\"b\":2}", rendezvous.port());
    ASSERT_TRUE(Until([&] { return two.countStartingWith("BR|") == 1 && one.countStartingWith("BR|") == 1; }));
    EXPECT_EQ(two.received().back(), "BR|brinzel|p1|p2#{\"a\":1}");
    EXPECT_EQ(one.received().back(), "BR|brinzel|p2|p1#{\"b\":2}");
}

TEST_F(RendezvousForgeryTest, WithRebindingOnAPlayerThatChangedAddressKeepsItsPairAndRelay) {
    rendezvous.setRebinding(true);
    Peer moved;
    // The same kind of takeover that is refused by default; here the new source replaces the old
    // one and the pairing stays.
    moved.send("JN|brinzel|p1||p2", rendezvous.port());
    ASSERT_TRUE(Until([&] { return moved.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(rendezvous.observed("p1"), moved.endpoint());
    EXPECT_EQ(rendezvous.pairedWith("p1"), std::set<std::string>{"p2"});
    moved.send("BR|brinzel|p1|p2#{\"from\":\"moved\"}", rendezvous.port());
    // Reaching moved shows that relays to p1 follow the new address as well.
    two.send("BR|brinzel|p2|p1#{\"to\":\"moved\"}", rendezvous.port());
    ASSERT_TRUE(Until([&] { return two.countStartingWith("BR|") == 1 && moved.countStartingWith("BR|") == 1; }));
    // The old address is p1's no more.
    one.send("BR|brinzel|p1|p2#{\"from\":\"old\"}", rendezvous.port());
    // A refused BR brings no reply, so the probe marks the point after which the counts can be
    // trusted.
    Settle();
    EXPECT_EQ(two.countStartingWith("BR|"), 1u);
    EXPECT_EQ(one.countStartingWith("BR|"), 0u);
}

// Timeline in milliseconds: p1, p2 and p3 register at 0, p2 again at 40000; at 60000 all are still
// held, and at 60001 p1 and p3 are gone.
TEST_F(RendezvousForgeryTest, ARegistrationLapsesAfterTheExpiryWithoutAJNAndItsPartnersAreTold) {
    Peer moved;
    engine_.clock().AdvanceMilliseconds(40000);
    const auto beforeRefresh = two.countStartingWith("JA|");
    two.send("JN|brinzel|p2||p1", rendezvous.port());
    // The fixture's JN was the first, this is the second. It must be handled before the clock
    // moves on, or p2's refresh would be dated later than 40000.
    ASSERT_TRUE(rendezvous.waitForCount(Dir::In, "JN|", "p2", 2, whtest::kBound));
    // Its answer is in before the lapse's answer is counted below: arriving late, it would make
    // that count jump by two.
    ASSERT_TRUE(Until([&] { return two.countStartingWith("JA|") == beforeRefresh + 1; }));
    // p1's JN is exactly 60 s old: still held.
    engine_.clock().AdvanceMilliseconds(20000);
    // Refused, because p1 still belongs to one's address and rebinding is off.
    moved.send("JN|brinzel|p1||p2", rendezvous.port());
    Settle();
    EXPECT_EQ(moved.countStartingWith("JA|"), 0u);
    // p1, p2, p3, and p9 from the probe that Settle has just sent.
    EXPECT_EQ(rendezvous.registrations(), 4u);

    // A moment later p1 and p3 have lapsed; p2 (refreshed at 40 s) and the probe have not.
    engine_.clock().AdvanceMilliseconds(1);
    const auto atTwo = two.countStartingWith("JA|");
    Settle();
    EXPECT_EQ(rendezvous.registrations(), 2u);
    EXPECT_FALSE(rendezvous.observed("p1"));
    EXPECT_FALSE(rendezvous.observed("p3"));
    EXPECT_TRUE(rendezvous.pairedWith("p2").empty());
    ASSERT_TRUE(Until([&] { return two.countStartingWith("JA|") == atTwo + 1; }));
    // The last field is the time since p2's own last JN: 60001 - 40000 = 20001. Earlier answers
    // ended in 0 because they followed a JN at once. The MB line is gone with the partner.
    EXPECT_EQ(Answer(two), "JA|p2|" + Ext(two) + "|20001");
    // Both date from the set-up: the lapsed player itself is told nothing.
    EXPECT_EQ(one.countStartingWith("JA|"), 2u);

    // The pid is free again, for whichever address registers it next.
    moved.send("JN|brinzel|p1||p2", rendezvous.port());
    ASSERT_TRUE(Until([&] { return moved.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(rendezvous.observed("p1"), moved.endpoint());
    // p2 has sent no new JN; its earlier request for p1 still stands, so the pair forms at once.
    EXPECT_EQ(rendezvous.pairedWith("p1"), std::set<std::string>{"p2"});
}

// Through the receiving seam, with nothing on the wire: what 100 000 datagrams leave behind.
TEST_F(RendezvousTest, AFloodOfDatagramsKeepsOnlyTheNewestInTheRecordWithTextsCut) {
    devserver::RendezvousLimits limits;
    limits.recordLimit = 64;
    limits.recordTextLimit = 512;
    // Never started: HandleDatagram runs on the test's thread, so no waiting is needed below.
    devserver::Rendezvous flooded("127.0.0.1", limits);
    const platform::UdpEndpoint a{"127.0.0.1", 40001}, b{"127.0.0.1", 40002}, forger{"127.0.0.1", 40003};
    flooded.HandleDatagram("JN|brinzel|p1||p2", a);
    flooded.HandleDatagram("JN|brinzel|p2||p1", b);
    const std::string big(60000, 'z');
    constexpr std::size_t kFlood = 100000;
    // Each of the five kinds comes 20000 times: two relayed BRs, a forged JN, a JN that refreshes
    // p2, and a text of no known kind.
    for (std::size_t i = 0; i < kFlood; ++i) {
        switch (i % 5) {
            case 0:
                flooded.HandleDatagram("BR|brinzel|p1|p2#{\"n\":" + std::to_string(i) + "}", a);
                break;
            case 1:
                flooded.HandleDatagram("BR|brinzel|p1|p2#" + big, a);
                break;
            case 2:
                flooded.HandleDatagram("JN|brinzel|p1|10.0.0.9:1|p2", forger);
                break;
            case 3:
                flooded.HandleDatagram("JN|brinzel|p2||p1", b);
                break;
            default:
                flooded.HandleDatagram(big, forger);
                break;
        }
    }
    const auto kept = flooded.datagrams();
    EXPECT_EQ(kept.size(), limits.recordLimit);
    for (const auto& datagram : kept) {
        EXPECT_LE(datagram.text.size(), limits.recordTextLimit);
        // Equality works as the test for a cut because no datagram here is exactly 512 long: they
        // are either far shorter or 60000.
        EXPECT_EQ(datagram.textCut, datagram.text.size() == limits.recordTextLimit);
    }
    // Keeps the loop above from passing on short texts alone. The last datagram has i = 99999, and
    // 99999 % 5 = 4 sends the big text, so a cut one is among the newest.
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const auto& d) { return d.textCut; }));
    // Every datagram in, each relay and each JA out; the forger's JNs got nothing.
    EXPECT_EQ(flooded.datagramTotal(), 2 + 3 + kFlood + 3 * kFlood / 5);
    EXPECT_EQ(flooded.registrations(), 2u);
    EXPECT_EQ(flooded.pairedWith("p1"), std::set<std::string>{"p2"});
    const auto warnings = engine_.log().texts(engine::LogLevel::Warning);
    // 20000 forged JNs leave one warning, so the log is bounded too.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.find("JN for p1") != std::string::npos; }),
              1);
}

TEST_F(RendezvousTest, AnswersBeyondTheSendQueueAreDroppedAndThatIsLoggedOnce) {
    devserver::RendezvousLimits limits;
    limits.outgoingLimit = 3;
    devserver::Rendezvous held("127.0.0.1", limits);
    held.start();
    // Holds the answers in the queue so that it fills.
    held.setJADelay(std::chrono::hours(1));
    // None names a partner, so each JN makes one answer: three fill the queue and three are
    // dropped, with one warning between them. The registrations are kept all the same.
    for (int i = 0; i < 6; ++i) held.HandleDatagram("JN|brinzel|p" + std::to_string(i) + "||", one.endpoint());
    EXPECT_EQ(held.registrations(), 6u);
    EXPECT_EQ(LinesWith("rendezvous: send queue full (3), datagrams dropped"), 1u);
    held.stop();
}

}  // namespace
