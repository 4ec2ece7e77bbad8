// The peer channel's start and replacement, and the endpoint check on the server's text.
#include <gtest/gtest.h>

#include "engine/testing/TestEngine.h"
#include "realtime/WormHole.h"

namespace {

using TW::WormHole;

class WormHoleTest : public ::testing::Test {
  protected:
    WormHoleTest() { WormHole::Reset(); }
    ~WormHoleTest() override { WormHole::Reset(); }
    engine::testing::TestEngine engine_{[] {
        engine::testing::TestEngineOptions options;
        options.logToStderr = false;
        return options;
    }()};
};

TEST_F(WormHoleTest, InitStartsAChannelWithItsConfigurationAndASecondReplacesIt) {
    WormHole::Init("10.0.0.5:7001", "brinzel", "pid-1");
    ASSERT_TRUE(WormHole::current().has_value());
    TW::WormHoleConfig expected{"10.0.0.5", 7001, "brinzel", "pid-1"};
    EXPECT_EQ(*WormHole::current(), expected);
    EXPECT_EQ(WormHole::current()->registrationRefresh.count(), 20);
    EXPECT_EQ(WormHole::current()->memberPing.count(), 4);

    WormHole::Init("peer.example:7002", "brinzel", "pid-2");
    EXPECT_TRUE(engine_.log().Contains("twl-wormhole : Shutting down old wormhole, to start a new one"));
    EXPECT_EQ(WormHole::current()->port, 7002);
    EXPECT_EQ(WormHole::journal(), (std::vector<std::string>{"init 10.0.0.5:7001 brinzel pid-1", "shutdown",
                                                             "init peer.example:7002 brinzel pid-2"}));
}

TEST_F(WormHoleTest, AnEndpointThatIsNotHostAndPortChangesNothing) {
    WormHole::Init("10.0.0.5:7001", "brinzel", "pid-1");
    for (const std::string endpoint : {"", "10.0.0.5", ":7001", "10.0.0.5:", "10.0.0.5:0", "10.0.0.5:65536",
                                       "10.0.0.5:70x", "10.0.0.5:-1", "a:b:7001", "10.0.0.5: 7001"}) {
        WormHole::Init(endpoint, "brinzel", "pid-2");
        ASSERT_TRUE(WormHole::current().has_value()) << endpoint;
        EXPECT_EQ(WormHole::current()->playerId, "pid-1") << endpoint;
    }
    EXPECT_TRUE(engine_.log().Contains(engine::LogLevel::Error, "endpoint is not host:port"));
}

TEST_F(WormHoleTest, DestroyIfExistsLeavesAChannelThatDoesNothing) {
    WormHole::DestroyIfExists();
    EXPECT_FALSE(WormHole::current().has_value());
    WormHole::Init("10.0.0.5:7001", "brinzel", "pid-1");
    WormHole::DestroyIfExists();
    EXPECT_FALSE(WormHole::current().has_value());
    EXPECT_EQ(WormHole::journal(),
              (std::vector<std::string>{"destroy", "init 10.0.0.5:7001 brinzel pid-1", "shutdown", "destroy"}));
}

}  // namespace
