// The social services' registration with the SDK root. See SdkConnection.h.
#include "social/SdkConnection.h"

#include "sdk/TWSDKServices.h"
#include "social/AVTalk.h"
#include "social/FriendsManager.h"
#include "social/LBManager.h"

namespace TW {

// The hooks capture no service: each looks its target up when it is called. Registration may
// therefore come before LBManager::SetInstance, and a later replacement or Reset is seen at the
// next call, null included.
void RegisterSocialWithSdk() {
    SocialHooks hooks;
    hooks.friends = []() -> FriendsService& { return FriendsManager::GetInstance(); };
    hooks.leaderboard = []() -> LeaderboardService* { return LBManager::instance(); };
    hooks.shutdownVoice = [] { AVTalk::ShutdownIfExists(); };
    hooks.initVoice = [](const std::string& pid) { AVTalk::Init(pid); };
    TWSDKServices::SetSocial(std::move(hooks));
}

}  // namespace TW
