// `PreferenceSave`: the one save of the player's preference record that both settings views use:
// "preferenceUpdate" with {"preference": the whole record}; the reply's game part becomes the
// cached load response. Best effort: a failure (an exception or no reply) is logged as an error
// with " Exception", the cache stays as it was, nothing is retried.
// Depends on engine/Task.h; reaches the profile through frame/Globals.h and the backend through
// the SDK's user manager.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Task.h"

class PreferenceSave {
  public:
    // True once the reply was taken in; false without a profile (nothing sent) or after a failure.
    static engine::Task<bool> Send();
};
