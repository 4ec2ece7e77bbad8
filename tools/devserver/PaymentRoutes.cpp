// The stand-in backend's payments. See PaymentRoutes.h.
#include "tools/devserver/PaymentRoutes.h"

#include <cstdint>

namespace devserver {

using json = nlohmann::json;

namespace {

// Turns a subscription pack's day count into the milliseconds the voice record holds: a val of 7
// adds 604,800,000.
constexpr std::int64_t kDayMs = 86'400'000;

// Of what is built here, PaymentLedger::Grant reads back "grantItems" and the "special_type"
// inside "gameData"; renaming either key would make a purchase add nothing or take the wrong voice
// branch.
json Pack(const char* name, const char* image, int category, int specialType, json price, json grants) {
    return {{"product_type", 0},
            {"price", std::move(price)},
            {"grantItems", std::move(grants)},
            {"gameData",
             {{"product_link", ""},
              {"description_text", name},
              {"image", image},
              {"product_category", category},
              {"special_type", specialType},
              {"extra_percentage", 0},
              {"availableToPurchaseFromShop", true}}}};
}

// The explicit array keeps a single item in list form, because PaymentLedger::Grant skips
// "grantItems" that is not an array.
json Grant(const char* name, int val) { return json::array({{{"name", name}, {"val", val}}}); }

// Checks the type at each level, so a malformed document ends as an unknown product instead of a
// JSON exception. The result points into serverConfigs and must not outlive it.
const json* FindPack(const json& serverConfigs, const std::string& productId) {
    if (!serverConfigs.is_object()) return nullptr;
    auto document = serverConfigs.find("PaymentConfig");
    if (document == serverConfigs.end() || !document->is_object()) return nullptr;
    auto config = document->find("config");
    if (config == document->end() || !config->is_object()) return nullptr;
    auto store = config->find("gplay");
    if (store == config->end() || !store->is_object()) return nullptr;
    auto pack = store->find(productId);
    return pack == store->end() || !pack->is_object() ? nullptr : &*pack;
}

// A missing key or a value that is not an integer (5.0 too) reads as 0, so a counter the player
// does not have yet starts from zero.
std::int64_t Number(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

}  // namespace

json DefaultPaymentConfig() {
    json gplay = {
        {"brinzel.dev.coins.5", Pack("Pinch of Coins", "coins_1", 0, 0, {0.99, 9}, Grant("coins", 5))},
        {"brinzel.dev.coins.1000", Pack("Bag of Coins", "coins_2", 0, 0, {1.99, 159}, Grant("coins", 1000))},
        {"brinzel.dev.coins.5000", Pack("Chest of Coins", "coins_3", 0, 0, {4.99, 399}, Grant("coins", 5000))},
        {"brinzel.dev.gems.10", Pack("Handful of Gems", "gems_1", 0, 0, {0.99, 79}, Grant("gems", 10))},
        {"brinzel.dev.gems.100", Pack("Pile of Gems", "gems_2", 0, 0, {1.99, 159}, Grant("gems", 100))},
        {"brinzel.dev.gems.500", Pack("Vault of Gems", "gems_3", 0, 0, {7.99, 649}, Grant("gems", 500))},
        {"brinzel.dev.voice.days.1", Pack("Voice Pack", "voice_1", 2, 1, {0.99, 79}, Grant("voicePack", 1))},
        {"brinzel.dev.voice.days.7", Pack("Voice Pack", "voice_2", 2, 1, {2.99, 239}, Grant("voicePack", 7))},
        {"brinzel.dev.voice.games.5", Pack("Voice Pack", "voice_3", 2, 2, {0.99, 79}, Grant("voicePack", 5))},
        {"brinzel.dev.shot.3", Pack("Lucky Shots", "shot_1", 3, 0, {0.99, 79}, Grant("shot", 3))},
        // Sold elsewhere than in the shop.
        {"brinzel.dev.gems.spotlight", Pack("Spotlight Gems", "gems_spotlight", 1, 0, {0.99, 79}, Grant("gems", 20))},
    };
    // The doubled braces make "config" an object. With single ones the pair would become a
    // two-element array, and FindPack would find no store in it.
    return {{"version", 1}, {"config", {{"gplay", std::move(gplay)}}}};
}

PaymentGrant PaymentLedger::Grant(BackendPlayer& player, const json& serverConfigs, const std::string& productId,
                                  const std::string& purchaseToken, const json& voiceDefaults) {
    // Looked up before the token is recorded, so a request for an unknown product does not use the
    // token up.
    const json* pack = FindPack(serverConfigs, productId);
    if (!pack) return {PaymentGrant::Outcome::UnknownProduct};
    {
        std::lock_guard lock(mutex_);
        // Testing and marking are one step under the lock, so two calls with the same token cannot
        // both go on. The token alone is the key: with another product or player it still counts
        // as granted.
        if (!grantedTokens_.insert(purchaseToken).second) return {PaymentGrant::Outcome::AlreadyGranted};
    }
    std::int64_t specialType = 0;
    if (auto gameData = pack->find("gameData"); gameData != pack->end() && gameData->is_object())
        specialType = Number(*gameData, "special_type");
    auto grants = pack->find("grantItems");
    // A pack without a grant list still reports Granted, and its token stays used.
    if (grants == pack->end() || !grants->is_array()) return {PaymentGrant::Outcome::Granted};
    json& economy = player.profile["economy"];
    for (const json& item : *grants) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) continue;
        const std::string name = item["name"].get<std::string>();
        const std::int64_t val = Number(item, "val");
        if (name == "coins" || name == "gems") {
            economy[name] = Number(economy, name.c_str()) + val;
        } else if (name == "voicePack") {
            // The defaults are copied in for the first voice grant only; later ones add to what
            // the player has.
            if (!player.features.contains("voice")) player.features["voice"] = voiceDefaults;
            json& voice = player.features["voice"];
            if (specialType == 1) {
                voice["hasVoicePackSubscription"] = true;
                // Time is added to what remains: 2 days left (172,800,000) plus a 7-day pack gives
                // 777,600,000.
                voice["remainingTimeForSubscriptionEnd"] =
                    Number(voice, "remainingTimeForSubscriptionEnd") + val * kDayMs;
            } else {
                // Any special type other than 1 lands here, also the 0 of a pack without
                // "gameData".
                voice["numberOfActiveVoicePack"] = Number(voice, "numberOfActiveVoicePack") + val;
            }
        } else if (name == "shot") {
            json& shots = player.features["luckyShot"];
            shots["purchasedShots"] = Number(shots, "purchasedShots") + val;
        }
    }
    return {PaymentGrant::Outcome::Granted};
}

}  // namespace devserver
