// The SDK leaderboard client: its static instance is null until its owner (the leaderboard
// feature) makes it; the SDK root hands it out as it is. Depends on sdk/TWSDKServices.h.
//
// Thread safety: main thread.
#pragma once

#include <memory>

#include "sdk/TWSDKServices.h"

namespace TW {

class LBManager final : public LeaderboardService {
  public:
    // Null until SetInstance.
    static LBManager* instance();
    static void SetInstance(std::unique_ptr<LBManager> manager);
    static void Reset();
};

}  // namespace TW
