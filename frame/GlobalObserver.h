// Placeholder until the event hub arrives: `GlobalObserver`'s shared deadlines that the login reply
// sets, and the hub object the login scene lays out (kept across scene loads).
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

class GlobalObserver : public engine::Component {
  public:
    // Absolute deadlines, milliseconds since 1970 UTC.
    static inline std::int64_t freeRewardRemainingTime = 0;
    static inline std::int64_t dailyAdsRemainingTime = 0;
    static inline std::int64_t voiceChatSubscriptionRemainingTime = 0;
    static void ResetDeadlines() { freeRewardRemainingTime = dailyAdsRemainingTime = voiceChatSubscriptionRemainingTime = 0; }
};
