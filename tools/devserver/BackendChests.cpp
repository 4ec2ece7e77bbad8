/*
 * Carries a chest through its life inside the player's profile JSON: a match end grants it, an
 * unlock gives it a deadline, and opening pays out its contents and removes it. The state is read
 * from "unlocksAt": absent means not started, later than now means unlocking, and reached means
 * ready to open. Time, gems and ads all work by setting that one field, which open then checks.
 * The object itself holds just the reward table and catalogue, used when a chest is opened. The
 * unlock and open methods return no value on success, or a Refusal that leaves the chest as it
 * was.
 */
#include "tools/devserver/BackendChests.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

namespace devserver {

namespace {

using nlohmann::json;

// Accepts only whole-number JSON values; a fraction such as 1.5, or even 900000.0, gives the
// fallback.
std::int64_t Integer(const json& object, const char* key, std::int64_t fallback = 0) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

// The time a chest still needs at now.
std::int64_t Remaining(const json& chest, std::int64_t now) {
    // Once started, the deadline alone counts and "bakeTime" is ignored. A deadline of 901,000 at
    // 1,000 leaves 900,000, and a passed one leaves 0.
    if (chest.contains("unlocksAt") && chest["unlocksAt"].is_number_integer())
        return std::max<std::int64_t>(0, chest["unlocksAt"].get<std::int64_t>() - now);
    return Integer(chest, "bakeTime");
}

// Stays true after the deadline has passed, so callers combine it with Remaining to tell an
// unlocking chest from a ready one.
bool Started(const json& chest) { return chest.contains("unlocksAt") && chest["unlocksAt"].is_number_integer(); }

// Looks without creating anything in the profile. The pointer leads into the profile itself, so
// writes through it change the record, and it must not be used once the chest is erased.
json* ChestOf(json& profile, const std::string& chestId) {
    if (!profile.is_object() || !profile.contains("chests") || !profile["chests"].is_object()) return nullptr;
    auto it = profile["chests"].find(chestId);
    return it == profile["chests"].end() || !it->is_object() ? nullptr : &*it;
}

std::optional<BackendChests::Refusal> Unknown(const std::string& chestId) {
    return BackendChests::Refusal{true, "Unknown chest " + chestId};
}
std::optional<BackendChests::Refusal> Refuse(std::string message) {
    return BackendChests::Refusal{false, std::move(message)};
}

// The lower end of a [minimum, maximum] range; 0 for anything else.
std::int64_t Lower(const json& ranges, const char* key) {
    // Missing or malformed ranges, including a null table entry, count as 0. Negative ends are
    // raised to 0 because the results are added to balances and used as a card count.
    if (!ranges.is_object() || !ranges.contains(key) || !ranges[key].is_array() || ranges[key].empty() ||
        !ranges[key][0].is_number_integer())
        return 0;
    return std::max<std::int64_t>(0, ranges[key][0].get<std::int64_t>());
}

}  // namespace

// Either document may be null; chests can still be opened, but the amounts that depend on it come
// out as zero or empty.
BackendChests::BackendChests(json rewardTable, json catalogue)
    : rewardTable_(std::move(rewardTable)), catalogue_(std::move(catalogue)) {}

json BackendChests::PackagedRewardTable() {
#ifdef BRINZEL_DEVSERVER_CHEST_REWARDS
    std::ifstream in(BRINZEL_DEVSERVER_CHEST_REWARDS);
    if (!in) return json();
    // Parsing with exceptions turned off marks bad JSON as discarded, which becomes null just like
    // a file that cannot be opened.
    json document = json::parse(in, nullptr, false);
    return document.is_discarded() ? json() : document;
#else
    return json();
#endif
}

std::optional<std::int64_t> BackendChests::UnlockDuration(const std::string& type) {
    static const std::map<std::string, std::int64_t> durations = {
        {"WOOD", 15 * 60 * 1000LL},     {"BRONZE", 60 * 60 * 1000LL}, {"SILVER", 3 * 60 * 60 * 1000LL},
        {"GOLD", 8 * 60 * 60 * 1000LL}, {"PROGRESSION", 10 * 1000LL},
    };
    // Names are matched exactly, including case.
    auto it = durations.find(type);
    if (it == durations.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> BackendChests::Grant(json& profile, const std::string& type, const std::string& modeId,
                                                std::int32_t bucketId, std::int32_t playerPos, std::int64_t now) {
    auto duration = UnlockDuration(type);
    // Checked before the profile is touched, so an unknown type changes nothing.
    if (!duration) return std::nullopt;
    if (!profile.is_object()) profile = json::object();
    json& chests = profile["chests"];
    if (!chests.is_object()) chests = json::object();
    // One element more than there are slots, so that slot numbers 1 to kSlots index it directly
    // and element 0 is unused.
    std::vector<bool> taken(kSlots + 1, false);
    for (const auto& [id, chest] : chests.items()) {
        // A chest with a missing or out-of-range slot number occupies none of the slots.
        const std::int64_t slot = Integer(chest, "slotId");
        if (slot >= 1 && slot <= kSlots) taken[static_cast<std::size_t>(slot)] = true;
    }
    // Finds the lowest free slot: with 1, 2 and 4 taken, the new chest goes into 3.
    int slot = 1;
    while (slot <= kSlots && taken[static_cast<std::size_t>(slot)]) ++slot;
    if (slot > kSlots) return std::nullopt;
    // Adding the slot keeps ids apart when chests are granted to different slots in the same
    // millisecond.
    const std::string id = "chest_" + std::to_string(now) + "_" + std::to_string(slot);
    // Without "unlocksAt" the chest counts as not started. The mode and bucket in the payload are
    // needed later, as rewardsOf uses them to find the reward ranges.
    chests[id] = {
        {"id", id},
        {"slotId", slot},
        {"type", type},
        {"bakeTime", *duration},
        {"rewards", nullptr},
        {"grantContext",
         {{"contextType", "gameEnd"},
          {"forceGrant", false},
          {"payload", {{"playerPos", playerPos}, {"modeId", modeId}, {"bucketId", bucketId}}},
          {"gameData", nullptr}}},
    };
    return id;
}

void BackendChests::GrantMatchEnd(BackendPlayerStore& players, const json& playerPositions, const std::string& modeId,
                                  std::int32_t bucketId) {
    if (!playerPositions.is_array()) return;
    // Read once, so all chests of one match carry the same time.
    const std::int64_t now = players.now();
    for (const auto& position : playerPositions) {
        if (!position.is_object()) continue;
        const json type = position.value("chestRewardType", json());
        const json pid = position.value("player", json::object()).value("pid", json());
        // A position without a usable type or player is skipped, and the others still get their
        // chests.
        if (!type.is_string() || type.get<std::string>().empty() || !pid.is_string()) continue;
        const auto pos = static_cast<std::int32_t>(Integer(position, "pos"));
        // The record is changed inside the store's update. Grant's result is dropped, so a player
        // with full slots simply receives no chest.
        players.update(pid.get<std::string>(), [&](BackendPlayer& player) {
            Grant(player.profile, type.get<std::string>(), modeId, bucketId, pos, now);
        });
    }
}

json BackendChests::ForReply(const json& chests, std::int64_t now) {
    if (!chests.is_object()) return chests;
    // Works on a copy because the stored "bakeTime" must stay the full duration; unlock adds it to
    // now to set the deadline.
    json out = chests;
    for (auto& [id, chest] : out.items())
        if (chest.is_object()) chest["bakeTime"] = Remaining(chests[id], now);
    return out;
}

std::int64_t BackendChests::GemCost(std::int64_t remaining, std::int64_t perGemTimeValue) {
    // The price is at least one gem, even with no time remaining.
    if (perGemTimeValue >= remaining) return 1;
    // Rounds up, so a started unit costs a full gem: 900,000 at 600,000 per gem is 1,499,999 /
    // 600,000, or 2. perGemTimeValue must be above 0, which unlockWithGem checks first.
    return (remaining + perGemTimeValue - 1) / perGemTimeValue;
}

std::optional<BackendChests::Refusal> BackendChests::unlock(json& profile, const std::string& chestId,
                                                            std::int64_t now) const {
    json* chest = ChestOf(profile, chestId);
    if (!chest) return Unknown(chestId);
    if (Started(*chest)) return Refuse("Chest " + chestId + " is unlocking already");
    // A chest whose deadline has passed no longer blocks others, even while it waits to be opened.
    // The requested chest needs no exception, since it was just found not started.
    for (const auto& [id, other] : profile["chests"].items())
        if (Started(other) && Remaining(other, now) > 0) return Refuse("Another chest is unlocking");
    (*chest)["unlocksAt"] = now + Integer(*chest, "bakeTime");
    return std::nullopt;
}

std::optional<BackendChests::Refusal> BackendChests::unlockWithGem(json& profile, const std::string& chestId,
                                                                   std::int64_t now,
                                                                   std::int64_t perGemTimeValue) const {
    json* chest = ChestOf(profile, chestId);
    if (!chest) return Unknown(chestId);
    // For a chest not yet started this is its full bake time, so gems can skip the whole wait as
    // well as the rest of one.
    const std::int64_t remaining = Remaining(*chest, now);
    if (Started(*chest) && remaining == 0) return Refuse("Chest " + chestId + " is unlocked already");
    if (perGemTimeValue <= 0) return Refuse("No gem price for chests");
    const std::int64_t cost = GemCost(remaining, perGemTimeValue);
    json& economy = profile["economy"];
    const std::int64_t gems = Integer(economy, "gems");
    // The cost is at least 1, so a profile without an economy is refused here and the subtraction
    // below only meets an existing balance.
    if (gems < cost) return Refuse("Not enough gems");
    economy["gems"] = gems - cost;
    (*chest)["unlocksAt"] = now;
    return std::nullopt;
}

std::optional<BackendChests::Refusal> BackendChests::unlockWithRewardAd(json& profile, const std::string& chestId,
                                                                        std::int64_t now, std::int64_t skipTime) const {
    json* chest = ChestOf(profile, chestId);
    if (!chest) return Unknown(chestId);
    // Also the full bake time when the chest has not started, so the line that sets the deadline
    // serves both cases. With 900,000 remaining and 300,000 skipped, the deadline is now plus
    // 600,000; a skip longer than the wait makes the chest ready at once.
    const std::int64_t remaining = Remaining(*chest, now);
    if (Started(*chest) && remaining == 0) return Refuse("Chest " + chestId + " is unlocked already");
    (*chest)["unlocksAt"] = now + std::max<std::int64_t>(0, remaining - std::max<std::int64_t>(0, skipTime));
    json& ads = profile["ads"];
    if (!ads.is_object()) ads = json::object();
    ads["numberOfChestRewardAdWatched"] = Integer(ads, "numberOfChestRewardAdWatched") + 1;
    return std::nullopt;
}

json BackendChests::rewardsOf(const json& chest) const {
    const json payload = chest.value("grantContext", json::object()).value("payload", json::object());
    const std::string modeId = payload.value("modeId", json()).is_string() ? payload["modeId"].get<std::string>() : "";
    // The table is keyed by text, so the bucket number is converted; a missing one looks up "0".
    const std::string room = std::to_string(Integer(payload, "bucketId"));
    const std::string type = chest.value("type", "");
    json ranges;
    if (rewardTable_.is_object() && rewardTable_.contains("chestRewards")) {
        const json& table = rewardTable_["chestRewards"];
        // Looks up mode, then bucket, then type. If any step is missing, ranges stays null and
        // Lower turns every amount into 0.
        if (table.contains(modeId) && table[modeId].contains(room) && table[modeId][room].contains(type))
            ranges = table[modeId][room][type];
    }
    json equipment = json::array();
    const json items = catalogue_.is_object() ? catalogue_.value("equipment", json::object()) : json::object();
    const std::pair<const char*, int> rarities[] = {{"common", 0}, {"rare", 1}, {"epic", 2}};
    for (const auto& [key, rarity] : rarities) {
        std::vector<std::string> ids;
        // The default of -1 matches none of the three rarities, so items without one are never
        // handed out.
        for (const auto& [id, item] : items.items())
            if (Integer(item.value("levelAgnosticData", json::object()), "rarity", -1) == rarity) ids.push_back(id);
        // With no items of this rarity there are no cards, which also keeps the modulo below from
        // dividing by zero.
        const std::int64_t cards = ids.empty() ? 0 : Lower(ranges, key);
        // Cards go round the ids in turn: 5 cards over items a and b give a three and b two. A
        // card is worth 10 fragments when common, 5 when rare and 3 when epic, from integer
        // division.
        for (std::int64_t i = 0; i < cards; ++i)
            equipment.push_back(
                {{"equipmentId", ids[static_cast<std::size_t>(i) % ids.size()]}, {"fragments", 10 / (rarity + 1)}});
    }
    return {{"equipment", equipment},
            {"economy", {{"coins", Lower(ranges, "coins")}, {"gems", Lower(ranges, "gems")}}}};
}

std::optional<BackendChests::Refusal> BackendChests::open(json& profile, const std::string& chestId, std::int64_t now,
                                                          json& opened) const {
    json* chest = ChestOf(profile, chestId);
    if (!chest) return Unknown(chestId);
    // Both tests are needed, since an unstarted chest with a bake time of 0 has nothing remaining
    // but was never unlocked.
    if (!Started(*chest) || Remaining(*chest, now) > 0) return Refuse("Chest " + chestId + " is not unlocked");
    json rewards = rewardsOf(*chest);
    json& economy = profile["economy"];
    if (!economy.is_object()) economy = json::object();
    economy["coins"] = Integer(economy, "coins") + rewards["economy"]["coins"].get<std::int64_t>();
    economy["gems"] = Integer(economy, "gems") + rewards["economy"]["gems"].get<std::int64_t>();
    json& owned = profile["equipment"];
    if (!owned.is_object()) owned = json::object();
    for (const auto& card : rewards["equipment"]) {
        json& entry = owned[card["equipmentId"].get<std::string>()];
        // A first card creates the item's entry with no fragments; further cards of the same item
        // then add to it.
        if (!entry.is_object()) entry = {{"level", -1}, {"fragments", 0}};
        entry["fragments"] = Integer(entry, "fragments") + card["fragments"].get<std::int64_t>();
    }
    // The chest is copied before the erase below, which leaves the chest pointer invalid. The
    // rewards go into the copy last because the balances above were still reading them.
    opened = *chest;
    opened["bakeTime"] = 0;
    opened["rewards"] = std::move(rewards);
    profile["chests"].erase(chestId);
    return std::nullopt;
}

}  // namespace devserver
