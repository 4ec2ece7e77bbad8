// The physics part of an online match's start, as the server lays it into the room's game data
// (the JSON text under "gameStartPhysicsContext"): the board-wide solver values and each player's
// equipment and physics. Depends on economy/CarromEquipmentMeta.h (the equipment identifiers),
// match/StrickerPhysics.h, match/PuckPhysics.h, realtime/Message.h and the platform JSON record
// helper.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "economy/CarromEquipmentMeta.h"
#include "match/PuckPhysics.h"
#include "match/StrickerPhysics.h"
#include "platform/json/JsonRecord.h"
#include "realtime/Message.h"

struct CarromPlayerGameStartContext {
    std::optional<StrikerIdentifier> strikerID;
    std::optional<PuckIdentifier> puckID;
    StrickerPhysics strikerPhysics;
    PuckPhysics puckPhysics;
    // Fixed point (12 fraction bits), like the catalogue's striker size.
    std::int32_t strikerSize = 0;
    std::int32_t strikerAimLength = 0;
};
BRINZEL_JSON_RECORD(CarromPlayerGameStartContext, strikerID, puckID, strikerPhysics, puckPhysics, strikerSize,
                    strikerAimLength)

struct CarromGameStartContext {
    // The game data key the server puts the context under.
    static constexpr const char* kGameDataKey = "gameStartPhysicsContext";

    std::int32_t solverVersion = 0;
    // Fixed point (12 fraction bits).
    std::int32_t spenitrationdepth = 0;
    std::int32_t cpenitrationdepth = 0;
    std::int32_t simaccelerationfactor = 0;
    // By player id.
    std::map<std::string, CarromPlayerGameStartContext> playerSpecificInfo;

    // The context a room start carries, read as a peer's reply. None when the record has no
    // start info or no context under the key; a text that does not read as a context also gives
    // none (logged without quoting it), so the match starts with the default equipment instead
    // of half-read values.
    static std::optional<CarromGameStartContext> FromGameStart(const mg::common::SGameStartMg& start);
};
BRINZEL_JSON_RECORD(CarromGameStartContext, solverVersion, spenitrationdepth, cpenitrationdepth, simaccelerationfactor,
                    playerSpecificInfo)
