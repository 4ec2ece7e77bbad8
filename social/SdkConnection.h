// Connects the social services to the SDK root (sdk/TWSDKServices.h): the friends manager, the
// leaderboard client and the voice facade's shutdown. Call once at start-up.
#pragma once

namespace TW {

void RegisterSocialWithSdk();

}  // namespace TW
