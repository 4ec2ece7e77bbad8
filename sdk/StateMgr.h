// Raises the content downloader's progress steps as Downloader events on the SDK event hub. It
// keeps nothing beyond its initial state (NONE, no name). Depends on sdk/State.h and
// sdk/TWObservable.h.
//
// Thread safety: any thread; listeners run on the raising thread (the download and unpack threads).
#pragma once

#include "sdk/State.h"

namespace TW {

class StateMgr {
  public:
    static StateMgr& GetInstance();

    // Raises the state as a std::shared_ptr<State> Downloader event.
    void SetState(const State& state);

    const State& currentState() const { return currentState_; }

  private:
    StateMgr() = default;
    const State currentState_{};
};

}  // namespace TW
