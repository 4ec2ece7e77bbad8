// The panel's forced bad disconnect in an online match against the stand-in game server on
// loopback: the connection closes at once, and the watchdog reconnects only after the simulated
// ten seconds, on the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lobby/DebugIngame.h"
#include "realtime/ConnectionGaurd.h"
#include "realtime/MGSocket.h"
#include "tests/online/OnlineMatchTestSupport.h"

namespace {

using namespace std::chrono_literals;
using mg::sdk::ConnectionGaurd;

class DebugDisconnectTest : public onlinetest::OnlineMatchTest {
  protected:
    // The own player's connections at the stand-in, oldest first.
    std::vector<devserver::GameConnection> Own() const {
        std::vector<devserver::GameConnection> own;
        for (const auto& connection : gameServer.connections()) {
            const auto pid = connection.params.find("pid");
            if (pid != connection.params.end() && pid->second == ownPid) own.push_back(connection);
        }
        return own;
    }
};

TEST_F(DebugDisconnectTest, TheSocketClosesAtOnceAndReconnectsNoEarlierThanTenSecondsLater) {
    Start();
    auto& other = AddScripted("device-other");
    Join(other);
    ASSERT_TRUE(Started());
    auto* panel = DebugIngame::GetInstance();
    ASSERT_NE(panel, nullptr);
    auto game = Mg();
    ASSERT_TRUE(game && game->mgSocket);
    ConnectionGaurd& guard = game->mgSocket->connectionGaurd();
    ASSERT_TRUE(guard.WaitForSleeps(1, rttest::kBound));
    ASSERT_EQ(Own().size(), 1u);

    const auto begun = guard.SleepsBegun();
    panel->OnDebugDisconnect();
    EXPECT_GE(Lines("OnDebugDisconnect"), 1u);
    ASSERT_TRUE(PumpStill([&] { return !Own().back().open; }))
        << "the stand-in sees the close without the clock moving";

    // The next check finds the socket closed and waits the simulated delay before reconnecting.
    engine().AdvanceTime(ConnectionGaurd::DEFAULT_CHK_INTERVAL / 1000.0);
    ASSERT_TRUE(guard.WaitForSleeps(begun + 1, rttest::kBound));
    engine().AdvanceTime(9.9 - ConnectionGaurd::DEFAULT_CHK_INTERVAL / 1000.0);
    EXPECT_FALSE(gameServer.waitForConnections(gameServer.connections().size() + 1, 200ms)) << "9.9 s after the close";
    EXPECT_EQ(Own().size(), 1u);

    engine().AdvanceTime(ConnectionGaurd::DEFAULT_CHK_INTERVAL / 1000.0 + 0.1);
    ASSERT_TRUE(PumpStill([&] { return Own().size() == 2 && Own().back().authenticated; }));
    EXPECT_TRUE(Own().back().params.count("authtoken")) << "the same seat, taken back";
}

}  // namespace
