#include "economy/EquipmentConfig.h"

#include <stdexcept>
#include <utility>

#include "economy/EquipmentStore.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "match/StrickerPuckPhysics.h"
#include "sdk/JsonConvert.h"

namespace {

const TW::EquipmentStore& Catalogue() {
    auto config = ConfigManager::GetInstance();
    if (!config || !config->equipmentStoreConfig) throw std::runtime_error("the equipment catalogue is not loaded");
    return *config->equipmentStoreConfig;
}

const StrickerPuckPhysics& PhysicsDocument() {
    auto config = ConfigManager::GetInstance();
    if (!config || !config->physicsConfigs) throw std::runtime_error("the physics configuration is not loaded");
    return *config->physicsConfigs;
}

template <class T>
T Decode(const platform::json::Json& value, const std::string& what) {
    if (value.is_null()) throw std::runtime_error(what + " is missing");
    auto decoded = platform::json::fromJson<T>(value, TW::Utils::JsonConvert::kReadOptions);
    if (!decoded) throw std::runtime_error(what + " cannot be read: " + decoded.error());
    return std::move(decoded).value();
}

EquipmentDefaults Defaults() {
    auto meta = Decode<CarromEquipmentMeta>(Catalogue().gameMeta, "the catalogue's game data");
    if (!meta.defaults || !meta.defaults->strikerIdentifier || !meta.defaults->puckIdentifier ||
        !meta.defaults->strikerIdentifier->strikerId || !meta.defaults->puckIdentifier->puckId)
        throw std::runtime_error("the equipment catalogue names no default striker or puck");
    return *meta.defaults;
}

// The data of one level of a catalogue item; level -1 (not owned) reads level 0's. Null when the
// catalogue lacks the item or the level.
template <class Meta>
std::optional<Meta> LevelData(const std::string& id, std::int32_t level) {
    const auto& items = Catalogue().equipment;
    auto item = items.find(id);
    if (item == items.end()) return std::nullopt;
    const auto& levels = item->second.levels;
    const std::int64_t index = level < 0 ? 0 : level;
    if (index >= static_cast<std::int64_t>(levels.size())) return std::nullopt;
    return Decode<Meta>(levels[static_cast<std::size_t>(index)].data, "the level data of " + id);
}

// The item's data when the experiment lets equipment differ and the catalogue has it, else the
// default item's at its default level.
template <class Meta>
Meta GatedMeta(const std::string& id, std::int32_t level, const std::string& defaultId, std::int32_t defaultLevel) {
    if (Globals::GetEquipmentVariantV0() > 1) {
        if (auto meta = LevelData<Meta>(id, level)) return *meta;
    }
    if (auto meta = LevelData<Meta>(defaultId, defaultLevel)) return *meta;
    throw std::runtime_error("the equipment catalogue lacks its default item " + defaultId);
}

template <class Physics>
Physics PhysicsOf(const PhysicsMap<Physics>& table, const std::shared_ptr<EquipmentPhysicsMeta>& physics) {
    if (physics && physics->id) {
        auto entry = table.find(*physics->id);
        if (entry != table.end()) return entry->second;
    }
    auto fallback = table.find(PhysicsMap<Physics>::kDefaultId);
    return fallback != table.end() ? fallback->second : Physics{};
}

}  // namespace

EquipmentConfig& EquipmentConfig::GetInstance() {
    static EquipmentConfig instance;
    return instance;
}

StrikerMeta EquipmentConfig::GetStrikerMeta(const std::string& strikerId, std::int32_t level) const {
    const StrikerIdentifier fallback = GetDefaultStrickerID();
    return GatedMeta<StrikerMeta>(strikerId, level, *fallback.strikerId, fallback.strikerLevel);
}

PuckMeta EquipmentConfig::GetPuckMeta(const std::string& puckId, std::int32_t level) const {
    const PuckIdentifier fallback = GetDefaultPuckID();
    return GatedMeta<PuckMeta>(puckId, level, *fallback.puckId, fallback.puckLevel);
}

StrickerPhysics EquipmentConfig::GetStrickerPhysicsConfig(const std::string& scid, std::int32_t strikerLevel) const {
    const StrikerMeta meta = GetStrikerMeta(scid, strikerLevel);
    return PhysicsOf(PhysicsDocument().strickerPhysicsMap, meta.physics);
}

PuckPhysics EquipmentConfig::GetPuckPhysicsConfig(const std::string& pcid, std::int32_t pcLevel) const {
    const PuckMeta meta = GetPuckMeta(pcid, pcLevel);
    return PhysicsOf(PhysicsDocument().puckPhysicsMap, meta.physics);
}

std::int32_t EquipmentConfig::GetStrickerPenitrationDepth() const { return PhysicsDocument().spenitrationdepth; }
std::int32_t EquipmentConfig::GetCoinPenitrationDepth() const { return PhysicsDocument().cpenitrationdepth; }
std::int32_t EquipmentConfig::GetSimAccelerationFactor() const { return PhysicsDocument().simaccelerationfactor; }

StrikerIdentifier EquipmentConfig::GetDefaultStrickerID() const { return *Defaults().strikerIdentifier; }
PuckIdentifier EquipmentConfig::GetDefaultPuckID() const { return *Defaults().puckIdentifier; }

bool EquipmentConfig::IsDefaultPuckID(const std::string& puckId) const {
    return puckId == *GetDefaultPuckID().puckId;
}

EquipmentConfig::PuckArt EquipmentConfig::GetPuckArt(const std::string& puckId, std::int32_t level,
                                                     const std::string& colour) const {
    const PuckMeta meta = GetPuckMeta(puckId, level);
    const std::string base = "equipments/pucks/" + meta.resourceName.value_or("");
    if (IsDefaultPuckID(puckId) || (meta.puckFlag & PuckMeta::kShownOnEverySeat) != 0)
        return {base + "/" + colour, true};
    return {base + "/coinsprite", false};
}
