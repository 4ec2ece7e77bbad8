/*
 * Answers equipment queries by resolving an id and level to a catalogue item and reading that
 * level's record; for physics, the id in the record then selects an entry of the physics tables.
 * Strikers and pucks share one path, GatedMeta, with StrikerKind and PuckKind supplying the type
 * name and default item. The existence, rarity and variant queries bypass that gate and describe
 * the very item asked for. GetStrikers and GetPucks pass through it, so their maps can hold the
 * default item's meta under another id.
 */
#include "economy/EquipmentConfig.h"

#include <stdexcept>
#include <utility>

#include "economy/EquipmentStore.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "match/StrickerPuckPhysics.h"

namespace {

// References into the documents live only within one call: the server's copies replace them on
// this same thread, between calls.
const TW::EquipmentStore& Catalogue() {
    // Throwing here lets callers take a plain reference and skip null checks of their own.
    const auto& config = ConfigManager::GetInstance();
    if (!config || !config->equipmentStoreConfig) throw std::runtime_error("the equipment catalogue is not loaded");
    return *config->equipmentStoreConfig;
}

const StrickerPuckPhysics& PhysicsDocument() {
    const auto& config = ConfigManager::GetInstance();
    if (!config || !config->physicsConfigs) throw std::runtime_error("the physics configuration is not loaded");
    return *config->physicsConfigs;
}

// Checks every pointer and id that the Kind structs later dereference unchecked. Both defaults
// must be present, so a striker lookup that falls back also fails when only the puck default is
// missing.
const EquipmentDefaults& Defaults(const TW::EquipmentStore& catalogue = Catalogue()) {
    const auto& meta = catalogue.getGameMeta<CarromEquipmentMeta>();
    if (!meta.defaults || !meta.defaults->strikerIdentifier || !meta.defaults->puckIdentifier ||
        !meta.defaults->strikerIdentifier->strikerId || !meta.defaults->puckIdentifier->puckId)
        throw std::runtime_error("the equipment catalogue names no default striker or puck");
    return *meta.defaults;
}

// Null means the catalogue lacks the id. The pointer leads into the catalogue document, so it must
// not be stored.
const TW::Equipment* Find(const std::string& id, const TW::EquipmentStore& catalogue = Catalogue()) {
    const auto& items = catalogue.equipment;
    auto item = items.find(id);
    return item == items.end() ? nullptr : &item->second;
}

// An item of another type than asked for is no item of that kind; one without a type is taken as
// the caller names it.
bool IsOfType(const TW::Equipment& item, const std::string& type) { return !item.type || *item.type == type; }

// Level 2 needs three records. The sum is done in 64 bits so the largest level cannot overflow.
// Level -1 needs zero records and passes even for an item with none, which is why HasData also
// tests for emptiness.
bool HasLevels(const TW::Equipment& item, std::int32_t level) {
    return static_cast<std::int64_t>(item.levels.size()) >= static_cast<std::int64_t>(level) + 1;
}

// Not owned (-1) reads level 0, which must then exist.
bool HasData(const TW::Equipment& item, std::int32_t level) { return !item.levels.empty() && HasLevels(item, level); }

// Stricter on type than GatedMeta: an item without a type fails here, though a meta lookup would
// accept it.
bool Exists(const std::string& id, std::int32_t level, const std::string& type) {
    const TW::Equipment* item = Find(id);
    return item && item->type == type && HasLevels(*item, level);
}

// Compile-time description of one equipment type for GatedMeta. DefaultId dereferences without
// checking, so it may only be given what Defaults has validated.
struct StrikerKind {
    using Meta = StrikerMeta;
    static const std::string& Type() { return EquipmentConfig::STRIKER_EQUIPMENT_TYPE; }
    static const std::string& DefaultId(const EquipmentDefaults& defaults) {
        return *defaults.strikerIdentifier->strikerId;
    }
    static std::int32_t DefaultLevel(const EquipmentDefaults& defaults) {
        return defaults.strikerIdentifier->strikerLevel;
    }
};
struct PuckKind {
    using Meta = PuckMeta;
    static const std::string& Type() { return EquipmentConfig::PUCK_EQUIPMENT_TYPE; }
    static const std::string& DefaultId(const EquipmentDefaults& defaults) { return *defaults.puckIdentifier->puckId; }
    static std::int32_t DefaultLevel(const EquipmentDefaults& defaults) { return defaults.puckIdentifier->puckLevel; }
};

// The data of the item at that level when the experiment lets equipment differ and the catalogue
// has both, else the default item's at its default level. The match reads metas every turn: one
// look at the configuration manager per call, and the defaults only when they are needed.
template <class Kind>
const typename Kind::Meta& GatedMeta(const std::string& id, std::int32_t level) {
    // The item and its fallback are both read from this one reference, so they come from the same
    // document.
    const TW::EquipmentStore& catalogue = Catalogue();
    // At 1 or less the requested id is not even looked up. Above that, an item with three records
    // asked for at level 3 fails HasData, and the result is the default item at its own default
    // level, not at level 3.
    if (Globals::GetEquipmentVariantV0() > 1) {
        const TW::Equipment* item = Find(id, catalogue);
        if (item && IsOfType(*item, Kind::Type()) && HasData(*item, level))
            return item->template getEquipmentData<typename Kind::Meta>(level);
    }
    const EquipmentDefaults& defaults = Defaults(catalogue);
    const std::string& defaultId = Kind::DefaultId(defaults);
    const std::int32_t defaultLevel = Kind::DefaultLevel(defaults);
    const TW::Equipment* fallback = Find(defaultId, catalogue);
    // There is nothing left to fall back on, so a missing default or default level throws.
    if (!fallback || !HasData(*fallback, defaultLevel))
        throw std::runtime_error("the equipment catalogue lacks its default item " + defaultId);
    return fallback->template getEquipmentData<typename Kind::Meta>(defaultLevel);
}

// Tries the named id, then the table's default entry, then a value-initialised Physics, so it
// yields a result even from an empty table. Returned by value, the result does not depend on the
// document staying loaded.
template <class Physics>
Physics PhysicsOf(const PhysicsMap<Physics>& table, const std::shared_ptr<EquipmentPhysicsMeta>& physics) {
    if (physics && physics->id) {
        auto entry = table.find(*physics->id);
        if (entry != table.end()) return entry->second;
    }
    auto fallback = table.find(PhysicsMap<Physics>::kDefaultId);
    return fallback != table.end() ? fallback->second : Physics{};
}

// The player's level of each item they have an entry for.
std::map<std::string, std::int32_t> PlayerLevels() {
    // Stays empty without a profile or equipment, which makes EveryItemOfType read each item at
    // level 0.
    std::map<std::string, std::int32_t> levels;
    auto profile = Globals::getCarromPlayerProfile();
    if (profile && profile->equipment)
        for (const auto& [id, entry] : *profile->equipment) levels[id] = entry.level;
    return levels;
}

// Levels are collected once before the loop, not per item. An exception from lookup ends the whole
// call, so no partial map is returned.
template <class Meta, class Lookup>
std::map<std::string, Meta> EveryItemOfType(const std::string& type, Lookup lookup) {
    const auto levels = PlayerLevels();
    std::map<std::string, Meta> metas;
    for (const auto& [id, item] : Catalogue().equipment) {
        // An item without a type differs from every type name and is left out.
        if (item.type != type) continue;
        auto level = levels.find(id);
        // The key is the catalogue id even when lookup answers with the default's meta. With the
        // experiment at 1, ten strikers give ten keys that all carry the default striker's data.
        metas.emplace(id, lookup(id, level == levels.end() ? 0 : level->second));
    }
    return metas;
}

}  // namespace

EquipmentConfig& EquipmentConfig::GetInstance() {
    // Created on first use and shared from then on; the private constructor keeps callers from
    // making their own.
    static EquipmentConfig instance;
    return instance;
}

// GatedMeta returns a reference into the catalogue. Returning by value copies the meta, so the
// caller may keep it after the document is replaced.
StrikerMeta EquipmentConfig::GetStrikerMeta(const std::string& strikerId, std::int32_t level) const {
    return GatedMeta<StrikerKind>(strikerId, level);
}

PuckMeta EquipmentConfig::GetPuckMeta(const std::string& puckId, std::int32_t level) const {
    return GatedMeta<PuckKind>(puckId, level);
}

// The physics id comes from the gated meta, so whenever the gate answers with the default striker,
// its physics apply too.
StrickerPhysics EquipmentConfig::GetStrickerPhysicsConfig(const std::string& scid, std::int32_t strikerLevel) const {
    return PhysicsOf(PhysicsDocument().strickerPhysicsMap, GatedMeta<StrikerKind>(scid, strikerLevel).physics);
}

PuckPhysics EquipmentConfig::GetPuckPhysicsConfig(const std::string& pcid, std::int32_t pcLevel) const {
    return PhysicsOf(PhysicsDocument().puckPhysicsMap, GatedMeta<PuckKind>(pcid, pcLevel).physics);
}

// These three values are passed on as stored, without scaling: with 12 fraction bits, 2048 stands
// for 0.5.
std::int32_t EquipmentConfig::GetStrickerPenitrationDepth() const { return PhysicsDocument().spenitrationdepth; }
std::int32_t EquipmentConfig::GetCoinPenitrationDepth() const { return PhysicsDocument().cpenitrationdepth; }
std::int32_t EquipmentConfig::GetSimAccelerationFactor() const { return PhysicsDocument().simaccelerationfactor; }

bool EquipmentConfig::StrikerExists(const std::string& strikerId, std::int32_t level) const {
    return Exists(strikerId, level, STRIKER_EQUIPMENT_TYPE);
}

bool EquipmentConfig::PuckExists(const std::string& puckId, std::int32_t level) const {
    return Exists(puckId, level, PUCK_EQUIPMENT_TYPE);
}

// The type is not checked, so one call serves strikers and pucks. Only an unknown id is logged and
// defaulted; a catalogue that is not loaded still throws from Find.
Rarity EquipmentConfig::GetEquipmentRarity(const std::string& equipmentId) const {
    const TW::Equipment* item = Find(equipmentId);
    if (!item) {
        clog::error("Rarity not found : " + equipmentId);
        return Rarity::COMMON;
    }
    return item->getEquipmentLevelAgnosticData<CarromEquipmentLevelAgnosticData>().rarity;
}

std::optional<std::vector<std::int32_t>> EquipmentConfig::GetEquipmentVarientList(
    const std::string& equipmentId) const {
    const TW::Equipment* item = Find(equipmentId);
    if (!item) {
        clog::error("Equipment not found : " + equipmentId);
        // Callers get the same empty result for an unknown id as for an item without a list; only
        // the log tells them apart.
        return std::nullopt;
    }
    return item->getEquipmentLevelAgnosticData<CarromEquipmentLevelAgnosticData>().varientList;
}

std::map<std::string, StrikerMeta> EquipmentConfig::GetStrikers() const {
    return EveryItemOfType<StrikerMeta>(STRIKER_EQUIPMENT_TYPE, [this](const std::string& id, std::int32_t level) {
        return GetStrikerMeta(id, level);
    });
}

std::map<std::string, PuckMeta> EquipmentConfig::GetPucks() const {
    return EveryItemOfType<PuckMeta>(
        PUCK_EQUIPMENT_TYPE, [this](const std::string& id, std::int32_t level) { return GetPuckMeta(id, level); });
}

StrikerIdentifier EquipmentConfig::GetDefaultStrickerID() const { return *Defaults().strikerIdentifier; }
PuckIdentifier EquipmentConfig::GetDefaultPuckID() const { return *Defaults().puckIdentifier; }

// Compares with the catalogue's current default, so the answer can change when a new catalogue
// arrives.
bool EquipmentConfig::IsDefaultPuckID(const std::string& puckId) const {
    return puckId == *Defaults().puckIdentifier->puckId;
}

EquipmentConfig::PuckArt EquipmentConfig::GetPuckArt(const std::string& puckId, std::int32_t level,
                                                     const std::string& colour) const {
    const PuckMeta meta = GetPuckMeta(puckId, level);
    const std::string base = "equipments/pucks/" + meta.resourceName.value_or("");
    // With resource name "oak" and colour "red", the default puck gives
    // "equipments/pucks/oak/red". A puck that is neither the default nor flagged gives
    // "equipments/pucks/oak/coinsprite" whatever the colour.
    if (IsDefaultPuckID(puckId) || (meta.puckFlag & PuckMeta::kShownOnEverySeat) != 0)
        return {base + "/" + colour, true};
    return {base + "/coinsprite", false};
}
