// Reads arbitrary bytes as a player's chest map and as the chest reward table. Every chest's
// deadline is fixed by its first read; its contents and grant data convert once to one type (the
// same object after), or fail with TW::TWException; asking for another type is std::bad_cast.
// Every reward lookup over the table's own keys answers or yields null; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>

#include "economy/CarromChestReward.h"
#include "economy/ClientChestRewardConfigs.h"
#include "sdk/JsonConvert.h"
#include "sdk/PlayerChest.h"

namespace {

template <class T, class Get>
void Once(Get get) {
    try {
        auto first = get.template operator()<T>();
        if (get.template operator()<T>() != first) std::abort();  // converted once
    } catch (const TW::TWException&) {
        return;
    }
    try {
        (void)get.template operator()<EconomyRewardMeta>();
    } catch (const std::bad_cast&) {
    } catch (const TW::TWException&) {
    }
}

void Chests(std::string_view text) {
    auto chests = TW::Utils::JsonConvert::TryDeserializeObject<std::map<std::string, TW::PlayerChest>>(text);
    if (!chests) return;
    for (const auto& entry : *chests) {
        // Named before the lambdas: clang 14 captures no structured binding.
        const TW::PlayerChest& chest = entry.second;
        const auto deadline = chest.getLocalChestUnlockTimeUTCMS();
        if (deadline.has_value() != chest.unlocksAt.has_value()) std::abort();
        if (chest.getLocalChestUnlockTimeUTCMS() != deadline) std::abort();
        Once<CarromChestReward>([&]<class T>() { return chest.getRewards<T>(); });
        if (chest.grantContext)
            Once<CarromChestReward>([&]<class T>() { return chest.grantContext->getGameData<T>(); });
    }
}

void Table(std::string_view text) {
    auto table = TW::Utils::JsonConvert::TryDeserializeObject<ClientChestRewardConfigs>(text);
    if (!table) return;
    for (const auto& [modeId, rooms] : table->chestRewards) {
        if (!rooms.is_object()) continue;
        for (const auto& [room, types] : rooms.items()) {
            if (!types.is_object()) continue;
            for (const auto& [type, ranges] : types.items())
                (void)ClientChestRewardConfigs::GetClientChestReward(modeId, room, type, table->chestRewards);
        }
    }
    (void)ClientChestRewardConfigs::GetClientChestReward("", "", "", table->chestRewards);
    for (const auto& [world, rewards] : table->deepeningWorldRewards)
        (void)ClientChestRewardConfigs::GetDeepeningWorldRewards(world, table->deepeningWorldRewards);
    ClientChestRewardConfigs::ResetCaches();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Chests(text);
    Table(text);
    return 0;
}
