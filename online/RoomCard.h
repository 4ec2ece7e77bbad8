// `RoomCard`: a room of the lobby's room list. So far its statistics value that the match clears
// when it is left. Depends on nothing.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

class RoomCard {
  public:
    // The room card chosen at random for statistics; 0 when none.
    static inline std::int64_t randomRoomSelectionForStats = 0;
};
