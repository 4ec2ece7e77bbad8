// `RoomView`: the lobby's room list of a mode. So far its statics that the game scene and the seat
// panel read. Depends on the standard library.
#pragma once

#include <string>

class RoomView {
  public:
    // The room type id given to the game scene for an automatic Lucky Shot.
    static inline const std::string DEFAULT_ROOMID = "0";
    // The game was started from the friends tab.
    static inline bool gameFromFriendsTab = false;
};
