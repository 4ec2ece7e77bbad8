/*
 * Moves an item in a player's JSON record up one level, following a catalogue handed to the
 * constructor. Both public upgrades run through step(), told apart by the paid flag: it looks up
 * the item, reads the player's level and fragments, and tests fragments and price before it writes
 * the new balance and entry. A refusal comes back as a value, and nullopt means the step was made.
 */
#include "tools/devserver/BackendEquipment.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace devserver {

namespace {

using nlohmann::json;

std::int64_t Integer(const json& object, const char* key) {
    if (!object.is_object()) return 0;
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

}  // namespace

BackendEquipment::BackendEquipment(json catalogue) : catalogue_(std::move(catalogue)) {}

std::filesystem::path BackendEquipment::DefaultCatalogueFile() {
#ifdef BRINZEL_DEVSERVER_EQUIPMENT_STORE
    return BRINZEL_DEVSERVER_EQUIPMENT_STORE;
#else
    return std::filesystem::path(__FILE__).parent_path() / "equipmentStore.json";
#endif
}

json BackendEquipment::DefaultCatalogue() {
    const std::filesystem::path file = DefaultCatalogueFile();
    std::ifstream in(file);
    // Bad JSON gives a discarded value instead of an exception, and an unopened file is turned
    // into the same value, so one test covers both.
    json document = in ? json::parse(in, nullptr, false) : json(json::value_t::discarded);
    if (document.is_discarded() || !document.is_object())
        throw std::runtime_error("devserver: cannot read the equipment catalogue " + file.string());
    return document;
}

std::optional<BackendEquipment::Refusal> BackendEquipment::upgradeWithFragments(json& profile,
                                                                                const std::string& equipmentId) const {
    return step(profile, equipmentId, false);
}

std::optional<BackendEquipment::Refusal> BackendEquipment::upgradeStriker(json& profile,
                                                                          const std::string& strikerId) const {
    return step(profile, strikerId, true);
}

std::optional<BackendEquipment::Refusal> BackendEquipment::step(json& profile, const std::string& id, bool paid) const {
    const json* items = catalogue_.is_object() && catalogue_.contains("equipment") ? &catalogue_["equipment"] : nullptr;
    if (id.empty() || !items || !items->is_object() || !items->contains(id))
        return Refusal{true, "Unknown equipment " + id};
    const json& item = (*items)[id];
    if (paid && item.value("type", "") != "striker") return Refusal{true, "Not a striker: " + id};
    const json levels = item.value("levels", json::array());
    if (!levels.is_array()) return Refusal{true, "Equipment without levels: " + id};

    if (!profile["equipment"].is_object()) profile["equipment"] = json::object();
    // A copy, because the stored entry is replaced below. An absent entry starts at level -1, but
    // one lacking just its "level" reads as level 0.
    const json entry = profile["equipment"].value(id, json{{"level", -1}, {"fragments", 0}});
    const std::int64_t level = std::max<std::int64_t>(-1, Integer(entry, "level"));
    const std::int64_t fragments = Integer(entry, "fragments");
    // Levels count from 0: with three in the catalogue, an item at level 2 is refused, which keeps
    // the index level + 1 in range.
    if (level + 1 >= static_cast<std::int64_t>(levels.size())) return Refusal{false, "Equipment at its top level"};
    const std::int64_t needed = Integer(levels[static_cast<std::size_t>(level + 1)], "fragmentsForUpgrade");
    if (fragments < needed) return Refusal{false, "Not enough fragments"};

    std::string currency;
    std::int64_t price = 0;
    // The price sits on the level being left, the fragments needed on the level being entered. A
    // cost type other than coin or gem leaves currency empty, so nothing is charged.
    if (paid && level >= 0) {
        const json& data = levels[static_cast<std::size_t>(level)].value("data", json::object());
        const json cost = data.is_object() ? data.value("upgradeCost", json::object()) : json::object();
        const std::string costType = cost.is_object() ? cost.value("costType", "") : "";
        if (costType == "coin") currency = "coins";
        if (costType == "gem") currency = "gems";
        price = Integer(cost, "costAmount");
    }
    json& economy = profile["economy"];
    if (!currency.empty()) {
        const std::int64_t held = Integer(economy, currency.c_str());
        if (held < price) return Refusal{false, currency == "coins" ? "Not enough coins" : "Not enough gems"};
        economy[currency] = held - price;
    }
    // Spare fragments carry over: level 1 with 30 fragments and a need of 20 becomes level 2 with
    // 10.
    profile["equipment"][id] = {{"level", level + 1}, {"fragments", fragments - needed}};
    return std::nullopt;
}

}  // namespace devserver
