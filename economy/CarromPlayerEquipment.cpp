/*
 * Builds id-keyed maps of what the player can bring to a match. GetPlayerEquipment is the common
 * source: GetPlayerStrickers and GetPlayerPucks both walk its result and let the catalogue sort
 * the entries. When the player record can't supply the map, the default one takes its place, so
 * both lists are then built from the defaults.
 */
#include "economy/CarromPlayerEquipment.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "economy/EquipmentConfig.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Globals.h"
#include "frame/clog.h"

std::map<std::string, TW::PlayerEquipment> CarromPlayerEquipment::GetPlayerEquipment() {
    try {
        auto profile = Globals::getCarromPlayerProfile();
        if (!profile) throw std::runtime_error("no player record is loaded");
        if (!profile->equipment) throw std::runtime_error("the player record carries no equipment");
        // Returned as a copy, so a caller's changes don't reach the player record. A map that is
        // present but empty is returned as it is; only a missing one leads to the defaults.
        return *profile->equipment;
    } catch (const std::exception& error) {
        clog::error(error, "Reading the player's equipment failed; using the default equipment");
    }
    return GetDefaultEquipment();
}

std::map<std::string, TW::PlayerEquipment> CarromPlayerEquipment::GetDefaultEquipment() {
    const EquipmentConfig& config = EquipmentConfig::GetInstance();
    const StrikerIdentifier striker = config.GetDefaultStrickerID();
    const PuckIdentifier puck = config.GetDefaultPuckID();
    return {
        {*striker.strikerId, TW::PlayerEquipment{striker.strikerLevel, 0}},
        {*puck.puckId, TW::PlayerEquipment{puck.puckLevel, 0}},
    };
}

std::map<std::string, StrikerMeta> CarromPlayerEquipment::GetPlayerStrickers() {
    const EquipmentConfig& config = EquipmentConfig::GetInstance();
    std::map<std::string, StrikerMeta> strikers;
    // Existence is tested for the id together with its level, so the meta is not requested for a
    // pair the catalogue lacks.
    for (const auto& [id, entry] : GetPlayerEquipment())
        if (config.StrikerExists(id, entry.level)) strikers.emplace(id, config.GetStrikerMeta(id, entry.level));
    return strikers;
}

std::map<std::string, PuckMeta> CarromPlayerEquipment::GetPlayerPucks() {
    const EquipmentConfig& config = EquipmentConfig::GetInstance();
    std::map<std::string, PuckMeta> pucks;
    for (const auto& [id, entry] : GetPlayerEquipment())
        if (config.PuckExists(id, entry.level)) pucks.emplace(id, config.GetPuckMeta(id, entry.level));
    return pucks;
}
