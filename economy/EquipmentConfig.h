// `EquipmentConfig`: the one facade over the equipment catalogue and the physics document that the
// configuration manager holds. It keeps no equipment state of its own: every call reads the
// documents current at that moment, so a server update is seen at once. The catalogue's values
// are read through its decoded views, so each is decoded once per document.
// While the equipment experiment ("bz_equipment_varient_v0") is 1 or less, and for an id or level the
// catalogue lacks, every striker and puck reads as the catalogue's default item at its default level;
// physics ids the physics document lacks read as its "default" entry. An item of the other type (a
// puck asked for as a striker) also reads as the default item.
// Depends on frame/ConfigManager.h, frame/Globals.h and the economy and physics records.
//
// Errors: without a loaded catalogue or physics document, or with a catalogue that lacks its
// defaults or a level record, a lookup throws std::runtime_error (the caller decides what to show).
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "economy/CarromEquipmentMeta.h"
#include "economy/PuckMeta.h"
#include "economy/StrikerMeta.h"
#include "match/PuckPhysics.h"
#include "match/StrickerPhysics.h"

class EquipmentConfig {
  public:
    static EquipmentConfig& GetInstance();

    static inline const std::string STRIKER_EQUIPMENT_TYPE = "striker";
    static inline const std::string PUCK_EQUIPMENT_TYPE = "puck";

    StrikerMeta GetStrikerMeta(const std::string& strikerId, std::int32_t level) const;
    PuckMeta GetPuckMeta(const std::string& puckId, std::int32_t level) const;
    StrickerPhysics GetStrickerPhysicsConfig(const std::string& scid, std::int32_t strikerLevel) const;
    PuckPhysics GetPuckPhysicsConfig(const std::string& pcid, std::int32_t pcLevel) const;

    // Board-wide solver values of the physics document (fixed point, 12 fraction bits).
    std::int32_t GetStrickerPenitrationDepth() const;
    std::int32_t GetCoinPenitrationDepth() const;
    std::int32_t GetSimAccelerationFactor() const;

    // The catalogue holds the id as an item of that type with at least level + 1 levels.
    bool StrikerExists(const std::string& strikerId, std::int32_t level) const;
    bool PuckExists(const std::string& puckId, std::int32_t level) const;
    // An id the catalogue lacks logs "Rarity not found : " + id and reads COMMON.
    Rarity GetEquipmentRarity(const std::string& equipmentId) const;
    // The experiment values for which the store shows the item (none: every value). An id the
    // catalogue lacks logs "Equipment not found : " + id and reads none.
    std::optional<std::vector<std::int32_t>> GetEquipmentVarientList(const std::string& equipmentId) const;
    // A new map of every catalogue striker (puck), each at the player's level for it, level 0 when
    // the player has no entry; metas as GetStrikerMeta (GetPuckMeta) reads them.
    std::map<std::string, StrikerMeta> GetStrikers() const;
    std::map<std::string, PuckMeta> GetPucks() const;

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
