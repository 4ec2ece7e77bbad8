// Placeholder until the online match arrives: `OnlineGamePlay`'s static game-server root, which
// every login stores from the reply. Depends on the standard library.
#pragma once

#include <string>

class OnlineGamePlay {
  public:
    static inline std::string debugGameServerURL;
};
