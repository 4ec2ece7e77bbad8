// `IncomingChallenge`: the lobby's view of an incoming friend challenge. There is one while the
// lobby shows it (static `instance`, null otherwise); the event hub reads the room code it shows.
// This first form carries the instance and the code; the view itself comes with the friends feature.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class IncomingChallenge : public engine::Component {
  public:
    static inline IncomingChallenge* instance = nullptr;

    // The room code of the challenge on screen.
    std::string challengeRoomCode;

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
