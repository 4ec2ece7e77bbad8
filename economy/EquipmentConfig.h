// `EquipmentConfig`: the one facade over the equipment catalogue and the physics document that the
// configuration manager holds. It keeps no equipment state of its own: every call reads the
// documents current at that moment, so a server update is seen at once.
// While the equipment experiment ("bz_equipment_varient_v0") is 1 or less, and for an id or level the
// catalogue lacks, every striker and puck reads as the catalogue's default item at its default level;
// physics ids the physics document lacks read as its "default" entry.
// Depends on frame/ConfigManager.h, frame/Globals.h and the economy and physics records.
//
// Errors: without a loaded catalogue or physics document, or with a catalogue that lacks its
// defaults or a level record, a lookup throws std::runtime_error (the caller decides what to show).
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "economy/CarromEquipmentMeta.h"
#include "economy/PuckMeta.h"
#include "economy/StrikerMeta.h"
#include "match/PuckPhysics.h"
#include "match/StrickerPhysics.h"

class EquipmentConfig {
  public:
    static EquipmentConfig& GetInstance();

    StrikerMeta GetStrikerMeta(const std::string& strikerId, std::int32_t level) const;
    PuckMeta GetPuckMeta(const std::string& puckId, std::int32_t level) const;
    StrickerPhysics GetStrickerPhysicsConfig(const std::string& scid, std::int32_t strikerLevel) const;
    PuckPhysics GetPuckPhysicsConfig(const std::string& pcid, std::int32_t pcLevel) const;

    // Board-wide solver values of the physics document (fixed point, 12 fraction bits).
    std::int32_t GetStrickerPenitrationDepth() const;
    std::int32_t GetCoinPenitrationDepth() const;
    std::int32_t GetSimAccelerationFactor() const;

    StrikerIdentifier GetDefaultStrickerID() const;
    PuckIdentifier GetDefaultPuckID() const;
    bool IsDefaultPuckID(const std::string& puckId) const;

    // Where a puck level's art lives: the picture in colour ("red", "black" or "white") of its
    // folder for the default puck or one shown on every seat (perColour), else the folder's one
    // "coinsprite" picture. Throws as GetPuckMeta does.
    struct PuckArt {
        std::string path;
        bool perColour = false;
    };
    PuckArt GetPuckArt(const std::string& puckId, std::int32_t level, const std::string& colour) const;

  private:
    EquipmentConfig() = default;
};
