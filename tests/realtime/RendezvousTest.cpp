// The stand-in rendezvous on loopback, spoken to by raw sockets: registration and mutual pairing,
// the pushed answer, the relay's sender check, and the silence knob.
#include <gtest/gtest.h>

#include "tests/realtime/WormHoleTestSupport.h"
#include "tools/devserver/Rendezvous.h"

namespace {

using namespace std::chrono_literals;
using Dir = devserver::Rendezvous::Direction;
using whtest::Peer;

class RendezvousTest : public whtest::WormHoleTestBase {
  protected:
    RendezvousTest() { rendezvous.start(); }
    std::string Answer(const Peer& peer) {
        const auto received = peer.received();
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->rfind("JA|", 0) == 0) return *it;
        return "";
    }
    std::string Ext(const Peer& peer) const { return "ext:127.0.0.1:" + std::to_string(peer.port()); }
    devserver::Rendezvous rendezvous;
    Peer one, two, third;
};

TEST_F(RendezvousTest, PlayersThatNameEachOtherArePairedAndBothGetTheNewAnswer) {
    one.send("JN|brinzel|p1|10.0.0.1:" + std::to_string(one.port()) + "|p2", rendezvous.port());
    ASSERT_TRUE(Until([&] { return one.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(Answer(one), "JA|p1|" + Ext(one) + ",loc:10.0.0.1:" + std::to_string(one.port()) + "|0");

    two.send("JN|brinzel|p2|0.0.0.0:" + std::to_string(two.port()) + "|p1,p3", rendezvous.port());
    ASSERT_TRUE(Until([&] { return two.countStartingWith("JA|") == 1 && one.countStartingWith("JA|") == 2; }));
    EXPECT_EQ(Answer(two), "JA|p2|" + Ext(two) + "|0\nMB|p1|" + Ext(one) + ",loc:10.0.0.1:" + std::to_string(one.port()) + "|0");
    EXPECT_EQ(Answer(one).substr(Answer(one).find('\n') + 1), "MB|p2|" + Ext(two) + "|0");
    EXPECT_EQ(rendezvous.pairedWith("p2"), std::set<std::string>{"p1"});

    // Another game's player of the same id is not paired.
    third.send("JN|othergame|p3|0.0.0.0:1|p2", rendezvous.port());
    ASSERT_TRUE(Until([&] { return third.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(rendezvous.pairedWith("p2"), std::set<std::string>{"p1"});
}

TEST_F(RendezvousTest, ABroadcastIsRelayedOnlyFromTheSendersRegisteredSource) {
    one.send("JN|brinzel|p1||p2", rendezvous.port());
    two.send("JN|brinzel|p2||p1", rendezvous.port());
    ASSERT_TRUE(Until([&] { return two.countStartingWith("JA|") >= 1 && one.countStartingWith("JA|") >= 2; }));
    third.send("BR|brinzel|p1|p2#{\"forged\":1}", rendezvous.port());
    one.send("BR|brinzel|p1|p2#{\"a\":\"#\"}", rendezvous.port());
    ASSERT_TRUE(Until([&] { return two.countStartingWith("BR|") >= 1; }));
    EXPECT_EQ(two.countStartingWith("BR|"), 1u);
    EXPECT_EQ(two.received().back(), "BR|brinzel|p1|p2#{\"a\":\"#\"}");
}

TEST_F(RendezvousTest, ASilentRendezvousRecordsButNeverAnswers) {
    rendezvous.setSilent(true);
    one.send("JN|brinzel|p1||", rendezvous.port());
    ASSERT_TRUE(rendezvous.waitForCount(Dir::In, "JN|", "p1", 1, whtest::kBound));
    rendezvous.setSilent(false);
    one.send("JN|brinzel|p1||", rendezvous.port());
    ASSERT_TRUE(Until([&] { return one.countStartingWith("JA|") == 1; }));
    EXPECT_EQ(rendezvous.count(Dir::Out, "JA|"), 1u);
}

}  // namespace
