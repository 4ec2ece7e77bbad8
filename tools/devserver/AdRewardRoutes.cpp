// The stand-in backend's rewarded ads. See AdRewardRoutes.h.
#include "tools/devserver/AdRewardRoutes.h"

#include <algorithm>

namespace devserver {

using json = nlohmann::json;

namespace {

// Yields the fallback when the object is null or of another type, the key is missing or the value
// is not a number, so callers can read records that were never filled in. A fractional number is
// accepted and loses its fraction.
std::int64_t Int(const json& object, const char* key, std::int64_t fallback = 0) {
    return object.is_object() && object.contains(key) && object[key].is_number() ? object[key].get<std::int64_t>()
                                                                                 : fallback;
}

// The result is a reference into loadData, or to the static empty object that outlives the call,
// so use it only while loadData lives and is unchanged.
const json& AdProperty(const json& loadData) {
    static const json none = json::object();
    return loadData.contains("clientAdProperty") && loadData["clientAdProperty"].is_object()
               ? loadData["clientAdProperty"]
               : none;
}

AdGrant Refuse(std::string why) { return {false, std::move(why)}; }

}  // namespace

json DefaultAdConfig() {
    return {{"version", 1},
            {"config",
             {{"skip_cook", {{"android_unit_id", "development-chest-ad"}}},
              {"arena_energy", {{"android_unit_id", "development-energy-ad"}}},
              {"voicechat_talktime", {{"android_unit_id", "development-voice-ad"}}}}}};
}

// Splits on the encoded separators without decoding the text. "true%26PlacementId%3DLobby" gives
// {"PlacementId": "Lobby"}, and a bare "true" gives an empty map, which GrantAdReward then
// refuses. A trailing "%26" leaves an empty pair and makes the whole text malformed.
std::optional<std::map<std::string, std::string>> ParseAdCustomData(const std::string& customData) {
    const std::string separator = "%26";
    if (customData.rfind("true", 0) != 0) return std::nullopt;
    std::map<std::string, std::string> params;
    std::size_t at = 4;
    while (at < customData.size()) {
        // After the first pair this holds by construction, because at stands on a separator or at
        // the end. It is there to reject text that follows "true" directly.
        if (customData.compare(at, separator.size(), separator) != 0) return std::nullopt;
        at += separator.size();
        std::size_t end = customData.find(separator, at);
        if (end == std::string::npos) end = customData.size();
        const std::string pair = customData.substr(at, end - at);
        const std::size_t equals = pair.find("%3D");
        // An empty key is malformed, but an empty value is accepted.
        if (equals == std::string::npos || equals == 0) return std::nullopt;
        // Only the first "%3D" splits the pair, so later ones stay in the value. A repeated key
        // keeps its last value.
        params[pair.substr(0, equals)] = pair.substr(equals + 3);
        at = end;
    }
    return params;
}

json& VoiceRecord(BackendPlayer& player, const json& loadData) {
    // The load data is copied only on first use. From then on the player's own record counts, and
    // later changes to loadData do not reach it. Callers write through the returned reference to
    // change the player.
    if (!player.features.contains("voice"))
        player.features["voice"] = loadData.value("voiceChatClientData", json::object());
    return player.features["voice"];
}

// The parameters come from ParseAdCustomData, and "PlacementId" selects which part of the player
// is changed. A refusal carries its reason and leaves counts and balances as they were.
AdGrant GrantAdReward(BackendPlayer& player, const std::map<std::string, std::string>& params, const json& loadData) {
    auto placement = params.find("PlacementId");
    if (placement == params.end()) return Refuse("PlacementId is missing");
    const json& adProperty = AdProperty(loadData);
    json& profile = player.profile;
    if (placement->second == "Lobby") {
        json& ads = profile["ads"];
        const std::int64_t cap = Int(adProperty, "AdsCap", 25);
        const std::int64_t watched = Int(ads, "numberOfAdWatched");
        // Refusing a cap of zero or less also keeps the division below from dividing by zero.
        if (cap <= 0 || watched >= cap) return Refuse("Ad limit reached");
        ads["numberOfAdWatched"] = watched + 1;
        // Each view pays an equal share of the maximum, rounded down. With a maximum of 1000 and a
        // cap of 25 that is 40 coins; with 110 it is 4, and the remainder is not paid.
        profile["economy"]["coins"] = Int(profile["economy"], "coins") + Int(adProperty, "maximumAdsReward") / cap;
        return {true, ""};
    }
    if (placement->second == "Chest") {
        auto chestId = params.find("ChestId");
        if (chestId == params.end()) return Refuse("ChestId is missing");
        json& chests = profile["chests"];
        if (!chests.is_object() || !chests.contains(chestId->second) || !chests[chestId->second].is_object())
            return Refuse("Unknown chest " + chestId->second);
        json& chest = chests[chestId->second];
        const std::int64_t skip =
            Int(loadData.value("premiumCurrencyConversionValues", json::object()), "chestAdSkipTime");
        // A started chest gets an earlier deadline, which may fall before the present and then
        // counts as ready. A chest not yet started gets a shorter bake time, never below 0, and
        // still waits for its unlock.
        if (chest.contains("unlocksAt") && chest["unlocksAt"].is_number())
            chest["unlocksAt"] = chest["unlocksAt"].get<std::int64_t>() - skip;
        else
            chest["bakeTime"] = std::max<std::int64_t>(0, Int(chest, "bakeTime") - skip);
        json& ads = profile["ads"];
        ads["numberOfChestRewardAdWatched"] = Int(ads, "numberOfChestRewardAdWatched") + 1;
        return {true, ""};
    }
    if (placement->second == "DeepeningEnergy") {
        // Seeds the record only when the player has none, so an existing one keeps its data.
        if (!player.features.contains("deepening"))
            player.features["deepening"] = {{"id", player.pid + "_deepening"}, {"data", nullptr},
                                            {"mutation", json::array()},       {"pid", player.pid},
                                            {"featureName", "deepening"},      {"cas", "0"}};
        json& data = player.features["deepening"]["data"];
        // A newly seeded record holds null here, so it becomes an object before the energy is
        // counted.
        if (!data.is_object()) data = json::object();
        data["energyCount"] = Int(data, "energyCount") + Int(adProperty, "perAdDeepeningEnergy", 1);
        return {true, ""};
    }
    if (placement->second == "voicechat_talktime") {
        json& voice = VoiceRecord(player, loadData);
        // The count runs on and is not reset when a pack is given. With 3 views needed, views 3, 6
        // and 9 each add a pack.
        const std::int64_t watched = Int(voice, "currentWatchedAdCount") + 1;
        const std::int64_t needed = Int(voice, "numberOfAdNeededForVoicePack");
        voice["currentWatchedAdCount"] = watched;
        // No ads needed per pack: each view is a pack, never a division by zero.
        if (needed <= 0 || watched % needed == 0)
            voice["numberOfActiveVoicePack"] = Int(voice, "numberOfActiveVoicePack") + 1;
        return {true, ""};
    }
    return Refuse("Unknown placement " + placement->second);
}

void ResetPlayerAdsProperty(BackendPlayer& player, std::int64_t now, json& replyData) {
    std::int64_t period = Int(AdProperty(replyData), "dailyAdsAvailableTime");
    // Covers a missing period as well as zero or a negative one, so the reset time lies after now.
    if (period <= 0) period = kDefaultAdsPeriodSeconds;
    json& ads = player.profile["ads"];
    ads["numberOfAdWatched"] = 0;
    // The period is in seconds and now in milliseconds, so 86400 adds 86,400,000. The reply below
    // carries the seconds.
    ads["adsResetTime"] = now + period * 1000;
    replyData["clientAdProperty"]["dailyAdsAvailableTime"] = period;
}

std::optional<std::string> PurchaseVoicePackWithGem(BackendPlayer& player, const json& loadData, json& replyData) {
    json& voice = VoiceRecord(player, loadData);
    // The price comes from the player's own voice record, and a missing price reads as 0.
    const std::int64_t cost = Int(voice, "numberOfGemNeededForVoicePack");
    json& economy = player.profile["economy"];
    const std::int64_t gems = Int(economy, "gems");
    // A negative price is refused because subtracting it would add gems. Nothing has been charged
    // at this point and replyData is untouched.
    if (cost < 0 || gems < cost) return "Not enough gems";
    economy["gems"] = gems - cost;
    voice["numberOfActiveVoicePack"] = Int(voice, "numberOfActiveVoicePack") + 1;
    // Copied after the increment, so the reply shows the new pack count.
    replyData = voice;
    return std::nullopt;
}

}  // namespace devserver
