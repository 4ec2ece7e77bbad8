// The physics configuration document: the striker and coin physics by physics id and three
// board-wide solver values (solver fixed point, 12 fraction bits). A server configuration document,
// so it carries the server's version. Depends on the platform JSON record helper, sdk/ServerConfig.h
// and the two physics records.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "match/PuckPhysics.h"
#include "match/StrickerPhysics.h"
#include "platform/json/JsonRecord.h"
#include "sdk/ServerConfig.h"

// Physics records by physics id. A table always starts with an all-zero "default" entry, which
// lookups of ids the table lacks fall back to; a document adds its entries to the table, and its own
// "default" replaces the zero one.
template <class Physics>
struct PhysicsMap : std::map<std::string, Physics> {
    static constexpr const char* kDefaultId = "default";

    PhysicsMap() { this->emplace(kDefaultId, Physics{}); }
};

struct StrickerPuckPhysics : TW::ServerConfig {
    // Striker and coin penetration depths, for the solver's penetration-depth setters.
    std::int32_t spenitrationdepth = 0;
    std::int32_t cpenitrationdepth = 0;
    // For the solver's acceleration factor.
    std::int32_t simaccelerationfactor = 0;
    PhysicsMap<StrickerPhysics> strickerPhysicsMap;
    PhysicsMap<PuckPhysics> puckPhysicsMap;
};
BRINZEL_JSON_RECORD_DERIVED(StrickerPuckPhysics, TW::ServerConfig, spenitrationdepth, cpenitrationdepth,
                            simaccelerationfactor, strickerPhysicsMap, puckPhysicsMap)

namespace platform::json {

// Reading merges the document's entries into the table (a null table is a fresh one); writing is
// that of any map.
template <class Physics>
struct Codec<PhysicsMap<Physics>> {
    using Plain = std::map<std::string, Physics>;
    static bool read(const Json& j, PhysicsMap<Physics>& out, detail::ReadContext& ctx) {
        if (j.is_null()) {
            out = PhysicsMap<Physics>{};
            return true;
        }
        Plain entries;
        if (!Codec<Plain>::read(j, entries, ctx)) return false;
        for (auto& [id, physics] : entries) out.insert_or_assign(id, std::move(physics));
        return true;
    }
    static Json write(const PhysicsMap<Physics>& v) { return Codec<Plain>::write(v); }
};

}  // namespace platform::json
