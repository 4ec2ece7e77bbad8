// Placeholder until the lobby's pending-action queue arrives: `ListenerHelper`'s statics that the
// login scene's deep-link handler reads and calls. Depends on frame/Utils.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

class ListenerHelper {
  public:
    // Key of the pending action now running ("challengePn", "ftue", ...).
    static inline std::string currentAction;
    // Room code of a pending deep link; empty when none.
    static inline std::string deepLinkRoomCode;
    // Fills the queue from the current state and clears Utils::listenerCheckPending.
    static void Init();
    // Outside "lobbyScene" only warns "Not In Lobby Scene".
    static void Execute();
    static void Reset() {
        currentAction.clear();
        deepLinkRoomCode.clear();
    }
};
