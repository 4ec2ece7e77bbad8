// `PopupRoomJoin`: the matchmaking popup of online matches. So far its coin balance: the figure the
// matchmaking, result and level-up screens show until the player record is reloaded; the screen
// itself comes with the online matches. Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "lobby/PopupBase.h"

class PopupRoomJoin : public PopupBase {
  public:
    // The balance; the first read after start-up (while it is -1) takes the cached user coins.
    static std::int64_t CachedCoin();
    static void SetCachedCoin(std::int64_t coins) { cachedCoin_ = coins; }
    // Back to -1 (tests).
    static void ResetCachedCoin() { cachedCoin_ = -1; }

  private:
    static inline std::int64_t cachedCoin_ = -1;
};
