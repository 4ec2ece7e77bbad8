// The pending outgoing challenge: a reset clears who and how but keeps where; a friend's online
// flag as the last status changes said.
#include <gtest/gtest.h>

#include "social/FriendsManager.h"

namespace {

class FriendsManagerTest : public ::testing::Test {
  protected:
    FriendsManagerTest() { FriendsManager::ResetState(); }
    ~FriendsManagerTest() override { FriendsManager::ResetState(); }
};

TEST_F(FriendsManagerTest, ResetChallengeClearsTypeAndPidAndKeepsRoomCodeAndMode) {
    FriendsManager::CHALLENGE_PENDING_TYPE = "challenge";
    FriendsManager::CHALLENGE_PID = "77";
    FriendsManager::CHALLENGE_ROOM_CODE = "2100004";
    FriendsManager::CHALLENGE_MODE_ID = "2";
    FriendsManager::ResetChallenge();
    EXPECT_EQ(FriendsManager::CHALLENGE_PENDING_TYPE, "");
    EXPECT_EQ(FriendsManager::CHALLENGE_PID, "");
    EXPECT_EQ(FriendsManager::CHALLENGE_ROOM_CODE, "2100004");
    EXPECT_EQ(FriendsManager::CHALLENGE_MODE_ID, "2");
}

TEST_F(FriendsManagerTest, AFriendIsOnlineAsTheLastStatusChangeSaid) {
    EXPECT_FALSE(FriendsManager::IsPlayerOnline("77"));
    FriendsManager::UpdateFriendStatus({{"77", true}, {"78", false}});
    EXPECT_TRUE(FriendsManager::IsPlayerOnline("77"));
    EXPECT_FALSE(FriendsManager::IsPlayerOnline("78"));
    FriendsManager::UpdateFriendStatus({{"77", false}});
    EXPECT_FALSE(FriendsManager::IsPlayerOnline("77"));
}

}  // namespace
