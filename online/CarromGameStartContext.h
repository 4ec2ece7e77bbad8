// The physics part of an online match's start, as the server lays it into the room's game data
// (the JSON text under "gameStartPhysicsContext"): the board-wide solver values and each player's
// equipment and physics. Depends on match/StrickerPhysics.h, match/PuckPhysics.h and the platform
// JSON record helper.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "match/PuckPhysics.h"
#include "match/StrickerPhysics.h"
#include "platform/json/JsonRecord.h"

struct CarromPlayerGameStartContext {
    std::string strikerID;
    std::string puckID;
    StrickerPhysics strikerPhysics;
    PuckPhysics puckPhysics;
    // Fixed point (12 fraction bits), like the catalogue's striker size.
    std::int32_t strikerSize = 0;
    std::int32_t strikerAimLength = 0;
};
BRINZEL_JSON_RECORD(CarromPlayerGameStartContext, strikerID, puckID, strikerPhysics, puckPhysics, strikerSize,
                    strikerAimLength)

struct CarromGameStartContext {
    std::int32_t solverVersion = 0;
    // Fixed point (12 fraction bits).
    std::int32_t spenitrationdepth = 0;
    std::int32_t cpenitrationdepth = 0;
    std::int32_t simaccelerationfactor = 0;
    // By player id.
    std::map<std::string, CarromPlayerGameStartContext> playerSpecificInfo;
};
BRINZEL_JSON_RECORD(CarromGameStartContext, solverVersion, spenitrationdepth, cpenitrationdepth,
                    simaccelerationfactor, playerSpecificInfo)
