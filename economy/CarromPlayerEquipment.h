// `CarromPlayerEquipment`: the player's equipment as the match reads it. Depends on
// sdk/PlayerEquipment.h and economy/EquipmentConfig.h (the defaults).
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <string>

#include "economy/PuckMeta.h"
#include "economy/StrikerMeta.h"
#include "sdk/PlayerEquipment.h"

class CarromPlayerEquipment {
  public:
    // The logged-in player's map equipment id -> state (level -1: not owned). Never fails: without a
    // player record or its map, or on any other error, the error is logged and the default map is
    // returned instead.
    static std::map<std::string, TW::PlayerEquipment> GetPlayerEquipment();
    // The catalogue's default striker and puck at their default levels, 0 fragments each.
    static std::map<std::string, TW::PlayerEquipment> GetDefaultEquipment();
    // A new map of the player's strikers (pucks) whose level the catalogue has, each with its meta
    // at that level. Throws as the metas do.
    static std::map<std::string, StrikerMeta> GetPlayerStrickers();
    static std::map<std::string, PuckMeta> GetPlayerPucks();
};
