// The game's side of the realtime client before any login: the bridge gives the frame's defaults,
// the handler points at no server and its rooms serve no match, and the client the frame keeps uses
// both.
#include <gtest/gtest.h>

#include "frame/Globals.h"
#include "online/BrinzelClientBridge.h"
#include "online/BrinzelRoomGameHandler.h"
#include "online/CarromGameRoom.h"
#include "online/RoomView.h"
#include "realtime/MiniGame.h"
#include "realtime/MiniGameManager.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class BrinzelClientBridgeTest : public sdktest::SdkTest {
  protected:
    BrinzelClientBridgeTest() {
        Globals::ResetState();
        mg::MiniGameManager::Reset();
    }
    ~BrinzelClientBridgeTest() override {
        Globals::ResetState();
        mg::MiniGameManager::Reset();
    }
};

TEST_F(BrinzelClientBridgeTest, WithoutALoginTheBridgeGivesTheDefaults) {
    BrinzelClientBridge bridge;
    EXPECT_EQ(bridge.GetPid(), "no-pid");
    EXPECT_EQ(bridge.GetAccessToken(), "");
    EXPECT_EQ(bridge.GetInstallOs(), "gplay");
    EXPECT_EQ(bridge.GetSessionId(), std::nullopt);

    BrinzelRoomGameHandler handler;
    EXPECT_EQ(handler.GetMiniGameConfig().wsUrl, "");
    // Without a match the room it makes serves none.
    auto room = std::dynamic_pointer_cast<CarromGameRoom>(handler.CreateGameRoom());
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->onlineGamePlay, nullptr);
    EXPECT_EQ(RoomView::DEFAULT_ROOMID, "0");
}

TEST_F(BrinzelClientBridgeTest, TheFramesClientIsMadeOnceWithTheGamesBridgeAndHandler) {
    auto game = Globals::GetMg();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(Globals::GetMg(), game);
    EXPECT_EQ(mg::MiniGameManager::GetMiniGame("brinzel"), game);
    EXPECT_NE(std::dynamic_pointer_cast<BrinzelClientBridge>(game->containerBridge), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<BrinzelRoomGameHandler>(game->gameHandler), nullptr);
}

}  // namespace
