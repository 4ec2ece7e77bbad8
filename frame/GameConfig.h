// `GameConfig`: the timing of online matches, one of the packaged configuration documents
// ("baseconfigs/gameconfig/gameconfig"), in seconds. Depends on sdk/ServerConfig.h.
#pragma once

#include "platform/json/JsonRecord.h"
#include "sdk/ServerConfig.h"

struct GameConfig : TW::ServerConfig {
    // How often an online match sends its buffered striker move and aim inputs; "_wh" while the
    // peer channel carries them.
    float moveAimFlush_interval = 1.2f;
    float moveAimFlush_interval_wh = 0.5f;
    // Time over which a received striker input is replayed.
    float strikerInterpolate_interval = 0.5f;
    float strikerInterpolate_interval_wh = 0.5f;

    float GetMoveAimFlushInterval(bool whEnabled) const {
        return whEnabled ? moveAimFlush_interval_wh : moveAimFlush_interval;
    }
    float GetStrikerInterpolateInterval(bool whEnabled) const {
        return whEnabled ? strikerInterpolate_interval_wh : strikerInterpolate_interval;
    }
};
BRINZEL_JSON_RECORD_DERIVED(GameConfig, TW::ServerConfig, moveAimFlush_interval, moveAimFlush_interval_wh,
                            strikerInterpolate_interval, strikerInterpolate_interval_wh)
