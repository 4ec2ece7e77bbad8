// `FtueHandler`: the first-time tutorial controller of a scene (static `instance` or none). It says
// whether a tutorial step runs, cancels the running one, and starts the tutorial of the current
// variant when one is due. This first form keeps the running tutorial's name; the tutorial steps
// come with the story feature.
// Depends on engine/Component.h and the frame's player profile (in the .cpp).
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"

class FtueHandler : public engine::Component {
  public:
    static inline FtueHandler* instance = nullptr;

    // A tutorial step is running.
    bool isAnyFtueRunning() const { return !currentFtue.empty(); }
    // Cancels the running tutorial and forgets it; nothing when none runs.
    void CancelCurrentFtue();
    // Starts "Ftue" + variant when the tutorial variant is above 1, the player has played no game and
    // no tutorial runs; with one running writes "Ftue already Running or Finished" as an error.
    void CheckForAvailableFtue();

    // The profile counts a game (of any run) or this run has begun one.
    static bool HasPlayedAGame();
    // A tutorial waits for the player: the tutorial variant is 2 or more and no game was played.
    static bool IsAnyFtuePending();
    // The running tutorial step's id (empty when none runs).
    const std::string& GetCurrentFtueId() const { return currentFtue; }
    // Ends the running tutorial when it is ftueId; another id writes "Different Ftue running!!" as an
    // error and changes nothing.
    void EndFtue(const std::string& ftueId);

    // The running tutorial's name, empty when none runs.
    std::string currentFtue;

  protected:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
