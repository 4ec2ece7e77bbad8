// The stand-in backend's chest rules. A player record's "chests" maps chest id to
// {"id", "slotId", "type", "bakeTime", "grantContext"} and, once the unlock started, "unlocksAt"
// (the backend's deadline, UTC milliseconds); stored "bakeTime" is the full unlock duration, and
// every reply carries instead the time still needed at the moment of the reply (ForReply).
// A match end grants a chest of the type the game server names into the first free slot of four;
// one chest unlocks at a time; gems unlock at once (the client's price: one gem per started
// "perGemTimeValue"); a watched rewarded ad takes "chestAdSkipTime" off, or starts the unlock
// with that much taken off; an opened chest leaves the record and its contents are added to the
// player's coins, gems and fragments. Contents follow the packaged reward table
// ("clientChestRewardConfigs"): each amount is the lower end of its range, and the cards of each
// rarity go to the catalogue's items of that rarity in turn.
// Depends on tools/devserver/BackendPlayerStore.h and nlohmann-json.
//
// Thread safety: const after construction; the records it changes are the caller's to lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tools/devserver/BackendPlayerStore.h"

namespace devserver {

class BackendChests {
  public:
    static constexpr int kSlots = 4;

    // rewardTable: a "clientChestRewardConfigs" document; catalogue: the equipment catalogue.
    BackendChests(nlohmann::json rewardTable, nlohmann::json catalogue);

    // The client's packaged reward table; null when it cannot be read.
    static nlohmann::json PackagedRewardTable();
    // The unlock duration of a chest type, milliseconds; none for an unknown type.
    static std::optional<std::int64_t> UnlockDuration(const std::string& type);

    // Puts a chest of the type into the first free slot; its id, or none when the type is not a
    // chest type or every slot is taken.
    static std::optional<std::string> Grant(nlohmann::json& profile, const std::string& type, const std::string& modeId,
                                            std::int32_t bucketId, std::int32_t playerPos, std::int64_t now);
    // The grants of a match end: a chest of each position's "chestRewardType" (an empty type grants
    // nothing) into the record of that position's player, at the store's time.
    static void GrantMatchEnd(BackendPlayerStore& players, const nlohmann::json& playerPositions,
                              const std::string& modeId, std::int32_t bucketId);
    // The chests as a reply carries them at now.
    static nlohmann::json ForReply(const nlohmann::json& chests, std::int64_t now);

    struct Refusal {
        // True: the request names no such chest (a bad parameter); false: its state refuses it.
        bool unknownChest = false;
        std::string message;
    };
    // "/unlockChest".
    std::optional<Refusal> unlock(nlohmann::json& profile, const std::string& chestId, std::int64_t now) const;
    // "/openChest"; opened gets the chest as opened, with its "rewards".
    std::optional<Refusal> open(nlohmann::json& profile, const std::string& chestId, std::int64_t now,
                                nlohmann::json& opened) const;
    // "unlockChestWithGem" {useCase, chestId}.
    std::optional<Refusal> unlockWithGem(nlohmann::json& profile, const std::string& chestId, std::int64_t now,
                                         std::int64_t perGemTimeValue) const;
    // "unlockChestWithRewardAd" {useCase, chestId}.
    std::optional<Refusal> unlockWithRewardAd(nlohmann::json& profile, const std::string& chestId, std::int64_t now,
                                              std::int64_t skipTime) const;

    // The gem price of a remaining time.
    static std::int64_t GemCost(std::int64_t remaining, std::int64_t perGemTimeValue);

  private:
    nlohmann::json rewardsOf(const nlohmann::json& chest) const;

    nlohmann::json rewardTable_;
    nlohmann::json catalogue_;
};

}  // namespace devserver
