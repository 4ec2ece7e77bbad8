/*
 * Looks up one reward record in a server map and hands back a fresh copy, so a caller may change
 * it without touching the cache. Each lookup first passes its map through its own file-wide
 * Conversion, which turns the whole map into typed records, and then searches those by key. Both
 * conversions are unguarded shared state.
 */
#include "economy/ClientChestRewardConfigs.h"

#include <optional>
#include <utility>

#include "frame/clog.h"
#include "sdk/JsonConvert.h"

namespace {

using platform::json::Json;

// One conversion of a map as a whole, and the document it was made from.
template <class Converted>
struct Conversion {
    std::optional<Json> source;
    Converted converted;

    // The result refers to the stored member, so a later call with a different document, or a
    // reset, changes what it shows.
    const Converted& of(const std::map<std::string, Json>& map, const char* what) {
        Json document = platform::json::toJson(map);
        // The comparison is by content, so an equal map held in another object still hits the
        // cache.
        if (source && *source == document) return converted;
        auto read = platform::json::fromJson<Converted>(document, TW::Utils::JsonConvert::kReadOptions);
        if (!read)
            clog::error(std::string("The ") + what + " do not read: " + TW::Utils::JsonConvert::DescribeError(read));
        converted = read ? std::move(read).value() : Converted{};
        // Remembered even when the read failed: the same bad document then yields the empty value
        // without being parsed or logged again.
        source = std::move(document);
        return converted;
    }
};

Conversion<ClientChestRewardConfigs::ChestRewardDictionary> convertedChestRewardDictionary;
Conversion<std::map<std::string, DeepeningWorldRewards>> convertedDeepenignWorldRewards;

}  // namespace

std::shared_ptr<ClientChestReward> ClientChestRewardConfigs::GetClientChestReward(
    const std::string& modeId, const std::string& roomId, const std::string& chestType,
    const std::map<std::string, Json>& chestRewards) {
    const auto& dictionary = convertedChestRewardDictionary.of(chestRewards, "chest rewards");
    // A missing mode, room or chest type falls through to the one error below.
    if (auto mode = dictionary.find(modeId); mode != dictionary.end())
        if (auto room = mode->second.find(roomId); room != mode->second.end())
            if (auto type = room->second.find(chestType); type != room->second.end())
                return std::make_shared<ClientChestReward>(type->second);
    clog::error("ClientChestReward can't be found as data doesn't exist, modeId: " + modeId + " roomId: " + roomId +
                " chestType: " + chestType);
    return nullptr;
}

std::shared_ptr<DeepeningWorldRewards> ClientChestRewardConfigs::GetDeepeningWorldRewards(
    const std::string& worldId, const std::map<std::string, Json>& deepeningWorldRewards) {
    const auto& worlds = convertedDeepenignWorldRewards.of(deepeningWorldRewards, "Deepening world rewards");
    if (auto world = worlds.find(worldId); world != worlds.end())
        return std::make_shared<DeepeningWorldRewards>(world->second);
    clog::error("Deepening world reward can not be found for world: " + worldId);
    return nullptr;
}

void ClientChestRewardConfigs::ResetCaches() {
    // Empties the source as well as the result, so the next lookup converts again.
    convertedChestRewardDictionary = {};
    convertedDeepenignWorldRewards = {};
}
