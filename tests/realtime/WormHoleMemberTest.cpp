// The peer channel's records: member lines, address measurements and preference, the registry's
// JA handling, and the peer messages' codec.
#include <gtest/gtest.h>

#include "realtime/WormHoleMessage.h"
#include "realtime/WormHoleRegistry.h"
#include "tests/realtime/WormHoleTestSupport.h"

namespace {

using TW::WormHoleMember;
using TW::WormHoleMemberAddr;
using TW::WormHoleRegistry;

// Feeds WormHoleMember hand-written member lines and hand-picked latencies, so each rule on
// parsing, preference and loss can be checked without a socket. Tests parse a line, record pings
// and pongs under an address key, then ask the member what it makes of them. Age depends on the
// engine's manual clock, which moves only when a test advances it.
class WormHoleMemberTest : public whtest::WormHoleTestBase {
  protected:
    // A refused line is recorded as a failure with the parser's own error and comes back as null,
    // so a test that goes on to use the member asserts on it first.
    std::shared_ptr<WormHoleMember> Member(const std::string& line) {
        auto member = WormHoleMember::Parse(line);
        EXPECT_TRUE(member) << member.error();
        return member ? *member : nullptr;
    }
    // Each latency is one ping followed by its pong, so no ping is left unanswered. The pong is
    // stamped with the current time, which makes the address fresh at the moment of the call.
    void Pongs(WormHoleMember& member, const std::string& key, const std::vector<std::int64_t>& latencies) {
        for (auto latency : latencies) {
            member.RecordPing(key);
            ASSERT_TRUE(member.RecordPong(key, latency, WormHoleMember::NowMs()));
        }
    }
};

TEST_F(WormHoleMemberTest, AMemberLineGivesItsIdAddressesInOrderAndTime) {
    auto member = Member("MB|p2|ext:1.2.3.4:5000,loc:10.0.0.2:5000,ext:1.2.3.4:5000|1234");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->ID(), "p2");
    EXPECT_EQ(member->timeSinceLastJNMsg(), 1234);
    ASSERT_EQ(member->addrs().size(), 2u);  // the repeated key is kept once
    EXPECT_EQ(member->addrs()[0].key(), "ext:1.2.3.4:5000");
    EXPECT_EQ(member->addrs()[1].key(), "loc:10.0.0.2:5000");
    EXPECT_EQ(member->lastMsg(), "MB|p2|ext:1.2.3.4:5000,loc:10.0.0.2:5000,ext:1.2.3.4:5000|1234");
    // Before any measurement an address prints its key followed by 0, 0 and -1.
    EXPECT_EQ(member->addrs()[0].ToString(), "ext:1.2.3.4:5000:0:0:-1");
    EXPECT_FALSE(member->isAnyWorking());
}

TEST_F(WormHoleMemberTest, MalformedMemberLinesAreRefused) {
    // Each line breaks one thing: no time field, an empty id, an address without a port, a port
    // that is not a number, a port above 65535, too many colons, and a time that is not a number.
    for (const std::string line : {"MB|p2|ext:1.2.3.4:5000", "MB||ext:1.2.3.4:5000|1", "MB|p2|ext:1.2.3.4|1",
                                   "MB|p2|ext:1.2.3.4:x|1", "MB|p2|ext:1.2.3.4:70000|1", "MB|p2|ext::1:2:3|1",
                                   "MB|p2|ext:1.2.3.4:5000|soon"})
        EXPECT_FALSE(WormHoleMember::Parse(line)) << line;
}

// The latencies in first go to address a and those in second to address b; an empty list leaves
// that address without a ping.
struct PreferenceCase {
    const char* name;
    std::vector<std::int64_t> first, second;
    std::string preferred;  // "" for none
};

TEST_F(WormHoleMemberTest, ThePreferredAddressIsTheLowestCertifiableMeanAndTheEarlierOnATie) {
    // An address needs two pongs and a mean of at most 4200 to qualify. So {100, 300}, with mean
    // 200, beats a lone 50, and {4200, 4201} still passes because 8401 / 2 is 4200 in integers.
    const std::vector<PreferenceCase> cases = {
        {"two pongs beat one faster pong", {100, 300}, {50}, "a:127.0.0.1:1"},
        {"one pong each certifies neither", {50}, {60}, ""},
        {"a mean of 4201 is never preferred", {4201, 4201}, {}, ""},
        {"a mean of 4200 can be", {4200, 4200}, {}, "a:127.0.0.1:1"},
        {"the integer mean rounds toward zero", {4200, 4201}, {}, "a:127.0.0.1:1"},
        {"equal means keep the earlier", {200, 200}, {100, 300}, "a:127.0.0.1:1"},
        {"a lower mean later wins", {200, 200}, {100, 100}, "b:127.0.0.1:2"},
    };
    for (const auto& c : cases) {
        // A new member for each case keeps earlier latencies out of the means. Address a stands
        // first in the line, which is what decides the tie at 200.
        auto member = Member("MB|p2|a:127.0.0.1:1,b:127.0.0.1:2|0");
        Pongs(*member, "a:127.0.0.1:1", c.first);
        Pongs(*member, "b:127.0.0.1:2", c.second);
        auto preferred = member->GetPreferredAddr();
        EXPECT_EQ(preferred ? preferred->key() : "", c.preferred) << c.name;
    }
}

TEST_F(WormHoleMemberTest, ElevenPongsRestartTheCountersAndThreeUnansweredPingsStopTheAddress) {
    auto member = Member("MB|p2|a:127.0.0.1:1|0");
    // The eleventh exchange is the first of a new count, hence one ping and one pong below, while
    // the latencies still hold ten entries.
    Pongs(*member, "a:127.0.0.1:1", std::vector<std::int64_t>(11, 20));
    // This is a copy, so the pings recorded further down do not show in it.
    auto address = *member->addr("a:127.0.0.1:1");
    EXPECT_EQ(address.pingsSent, 1);
    EXPECT_EQ(address.pongsRecived, 1);
    EXPECT_EQ(address.latencies.size(), 10u);
    EXPECT_TRUE(address.isWorking());
    // With one ping and one pong counted, two more pings make 3 sent against 1 answered, which is
    // still tolerated. The next makes it 4 against 1, and three unanswered pings stop the address.
    for (int i = 0; i < 2; ++i) member->RecordPing("a:127.0.0.1:1");
    EXPECT_TRUE(member->isAnyWorking());
    member->RecordPing("a:127.0.0.1:1");
    EXPECT_FALSE(member->isAnyWorking());
    // The preference goes with it: a preferred address that stopped working is cleared.
    EXPECT_FALSE(member->GetPreferredAddr());
    EXPECT_FALSE(member->preferedAddr());
}

TEST_F(WormHoleMemberTest, AnAddressWhoseLastPongIsOlderThanTenSecondsStopsWorking) {
    auto member = Member("MB|p2|a:127.0.0.1:1|0");
    Pongs(*member, "a:127.0.0.1:1", {20, 20});
    // The limit is inclusive: a pong exactly ten seconds old still counts, and one eleven seconds
    // old does not.
    engine_.AdvanceTime(10.0);
    EXPECT_TRUE(member->isAnyWorking());
    engine_.AdvanceTime(1.0);
    EXPECT_FALSE(member->isAnyWorking());
    EXPECT_FALSE(member->GetPreferredAddr());
}

// ---- registry ----

class WormHoleRegistryTest : public WormHoleMemberTest {
  protected:
    // The tests pass JA texts straight to HandleJA; p1 here is the same id that their first line
    // carries.
    WormHoleRegistry registry{TW::WormHoleConfig{"127.0.0.1", 9, "brinzel", "p1"}};
};

TEST_F(WormHoleRegistryTest, AJAWithOnlyItsFirstLineEmptiesTheMembersWithoutAChange) {
    ASSERT_TRUE(*registry.HandleJA("JA|p1|ext:127.0.0.1:1|0\nMB|p2|ext:127.0.0.1:2|0"));
    ASSERT_TRUE(registry.IsPaired("p2"));
    // The result has two levels: the outer one says whether the JA could be read, the inner one
    // whether a member line was new or different. Losing p2 therefore reads as true outside and
    // false inside.
    auto changed = registry.HandleJA("JA|p1|ext:127.0.0.1:1|0");
    ASSERT_TRUE(changed);
    EXPECT_FALSE(*changed);  // nothing to ping
    EXPECT_TRUE(registry.pairedMembers().empty());
    EXPECT_EQ(registry.me()->ID(), "p1");
}

TEST_F(WormHoleRegistryTest, AChangedLineReplacesOnlyThatMember) {
    ASSERT_TRUE(*registry.HandleJA("JA|p1|ext:127.0.0.1:1|0\nMB|p2|ext:127.0.0.1:2|0\nMB|p3|ext:127.0.0.1:3|0"));
    auto p2 = registry.GetPairedMember("p2");
    auto p3 = registry.GetPairedMember("p3");
    // These measurements live in the member object, so they would be lost if p2 were rebuilt from
    // its unchanged line.
    Pongs(*p2, "ext:127.0.0.1:2", {10, 10});
    // Only p3's time differs, from 0 to 500, and that alone is enough to replace its object.
    EXPECT_TRUE(*registry.HandleJA("JA|p1|ext:127.0.0.1:1|0\nMB|p2|ext:127.0.0.1:2|0\nMB|p3|ext:127.0.0.1:3|500"));
    EXPECT_EQ(registry.GetPairedMember("p2"), p2);
    EXPECT_TRUE(registry.GetPairedMember("p2")->isAnyWorking());
    EXPECT_NE(registry.GetPairedMember("p3"), p3);
    EXPECT_EQ(registry.GetPairedMember("p3")->timeSinceLastJNMsg(), 500);
}

TEST_F(WormHoleRegistryTest, AJANamingAMemberTwiceKeepsTheFirstLine) {
    ASSERT_TRUE(*registry.HandleJA("JA|p1|ext:127.0.0.1:1|0\nMB|p2|ext:127.0.0.1:2|0\nMB|p2|ext:127.0.0.1:9|0"));
    ASSERT_EQ(registry.pairedMembers().size(), 1u);
    // Port 2 comes from the first p2 line; the second one had port 9.
    EXPECT_EQ(registry.GetPairedMember("p2")->addrs()[0].port, 2);
    EXPECT_TRUE(engine_.log().Contains("JA names a member twice, keeping the first line"));
}

TEST_F(WormHoleRegistryTest, ABadJALeavesTheRegistryAsItWas) {
    ASSERT_TRUE(*registry.HandleJA("JA|p1|ext:127.0.0.1:1|0\nMB|p2|ext:127.0.0.1:2|0"));
    auto p2 = registry.GetPairedMember("p2");
    // The p3 address has no port, and one bad member line refuses the whole JA: p2 is not dropped
    // and p3 is not added.
    EXPECT_FALSE(registry.HandleJA("JA|p1|ext:127.0.0.1:1|0\nMB|p3|ext:127.0.0.1|0"));
    EXPECT_EQ(registry.GetPairedMember("p2"), p2);
    EXPECT_FALSE(registry.IsPaired("p3"));
}

TEST_F(WormHoleRegistryTest, ChannelsKeepTheirRequestsAndIgnoreABlankName) {
    registry.AddOrUpdateChannel("room", {});
    EXPECT_TRUE(registry.AddPairingRequest("room", "p2"));
    EXPECT_FALSE(registry.AddPairingRequest("nochannel", "p2"));
    registry.AddOrUpdateChannel("Friends", {});
    registry.AddPairingRequest("Friends", "p3");
    registry.AddPairingRequest("Friends", "p2");
    // Both channels ask for p2, but the union over channels names it once.
    EXPECT_EQ(registry.AllPairingRequests(), (std::set<std::string>{"p2", "p3"}));
    registry.RemoveChannel(" ");
    EXPECT_EQ(registry.channels().size(), 2u);
    // The value returned is the number of ids still requested on the channel, so 0 after the last
    // one differs from nullopt for a channel that does not exist.
    EXPECT_EQ(registry.RemovePairingRequest("room", "p2"), std::optional<std::size_t>(0));
    EXPECT_EQ(registry.RemovePairingRequest("gone", "p2"), std::nullopt);
}

// ---- messages ----

TEST_F(WormHoleMemberTest, PeerMessagesTravelAsJsonDecodedByTheirTypeName) {
    // The values differ from the defaults (turnCntr starts at -1), so a field lost on the way
    // would show.
    mg::common::StrkAttrWHMsg strike({{4096, -2048}, mg::common::STRICKER_INPUT_TYPE::FIRE}, 7);
    strike.ch = "room-1";
    const std::string text = strike.Serialize();
    auto back = TW::WormHoleMessage::Deserialize(text);
    // The cast succeeds only if the type name selected the concrete class. The pointer is borrowed
    // from back, which has to outlive it.
    auto* decoded = dynamic_cast<mg::common::StrkAttrWHMsg*>(back.get());
    ASSERT_NE(decoded, nullptr) << text;
    EXPECT_EQ(decoded->ch, "room-1");
    EXPECT_EQ(decoded->ty, "mg.common.StrkAttrWHMsg");
    EXPECT_EQ(decoded->turnCntr, 7);
    EXPECT_TRUE(decoded->attr.IsEqual(&strike.attr));
    EXPECT_EQ(mg::common::StrkAttrWHMsg().turnCntr, -1);

    // Written by hand rather than serialized, so the JSON field names themselves are pinned.
    auto typing = TW::WormHoleMessage::Deserialize(
        R"({"ch":"room-1","ty":"mg.common.TextChatTypeIndicationMsg","msgType":"typing","senderPid":"p2"})");
    auto* indication = dynamic_cast<mg::common::TextChatTypeIndicationMsg*>(typing.get());
    ASSERT_NE(indication, nullptr);
    EXPECT_EQ(indication->senderPid, "p2");

    // An unknown type name, a missing one and text that is not JSON all end in the same exception
    // type.
    for (const std::string bad : {R"({"ch":"r","ty":"mg.common.Unknown"})", R"({"ch":"r"})", "not json"})
        EXPECT_THROW(TW::WormHoleMessage::Deserialize(bad), TW::JSONSerDeError) << bad;
}

}  // namespace
