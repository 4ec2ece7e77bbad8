// One chest of the player, as the player record of every backend reply carries it (values of
// TW::TWSDKPlayer::chests), with how it was earned. The backend owns every chest: these records
// only carry its state to the client, plus two client-side values: the local unlock deadline,
// fixed at the first read of each record object (each reply brings new objects, so each reply
// restarts the countdown from the backend's remaining time), and the converted contents and game
// data, kept once converted.
// Depends on the platform JSON record helper, engine/Time.h (the UTC clock), sdk/JsonConvert.h and
// sdk/TWException.h.
//
// Thread safety: a record object is read and converted on the main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/Time.h"
#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWException.h"

namespace TW {

namespace detail {

// A JSON value converted once to the type first asked for; asking for another type afterwards is
// an invalid cast, as the cache holds one object.
class ConvertedJsonCache {
  public:
    template <class T>
    std::shared_ptr<T> get(const platform::json::Json& source, const char* what) const {
        if (object_) {
            if (type_ != std::type_index(typeid(T))) throw std::bad_cast();
            return std::static_pointer_cast<T>(object_);
        }
        if (source.is_null()) return nullptr;
        auto converted = platform::json::fromJson<T>(source, Utils::JsonConvert::kReadOptions);
        if (!converted)
            throw TWException(std::string("Unable to read the chest's ") + what + ": " +
                              Utils::JsonConvert::DescribeError(converted));
        auto object = std::make_shared<T>(std::move(converted).value());
        object_ = object;
        type_ = std::type_index(typeid(T));
        return object;
    }

  private:
    mutable std::shared_ptr<void> object_;
    mutable std::type_index type_ = std::type_index(typeid(void));
};

}  // namespace detail

struct ChestGrantPayload {
    std::int32_t playerPos = 0;
    // The mode of the match that earned the chest.
    std::optional<std::string> modeId;
    // The room of that mode, counted from 0.
    std::int32_t bucketId = 0;
};
BRINZEL_JSON_RECORD(ChestGrantPayload, playerPos, modeId, bucketId)

struct ChestGrantContext {
    std::optional<std::string> contextType;
    std::optional<bool> forceGrant;
    std::shared_ptr<ChestGrantPayload> payload;
    platform::json::Json gameData;

    // The game data as a T, converted on the first call; null when there is none. Throws
    // std::bad_cast when asked for another type than the first call, TW::TWException when the data
    // does not read as a T.
    template <class T>
    std::shared_ptr<T> getGameData() const {
        return _gameData.get<T>(gameData, "game data");
    }

    detail::ConvertedJsonCache _gameData;
};
BRINZEL_JSON_RECORD(ChestGrantContext, contextType, forceGrant, payload, gameData)

struct PlayerChest {
    std::optional<std::string> id;
    // The lobby slot, counted from 1.
    std::int32_t slotId = 0;
    // "WOOD", "BRONZE", "SILVER", "GOLD" or "PROGRESSION".
    std::optional<std::string> type;
    // Present once the unlock has started; only its presence matters.
    std::optional<std::int64_t> unlocksAt;
    // Milliseconds still needed until the chest unlocks, as of the reply that carried it.
    std::int64_t bakeTime = 0;
    // The contents; filled in the chest an opening returns.
    platform::json::Json rewards;
    std::shared_ptr<ChestGrantContext> grantContext;

    // The local unlock deadline (milliseconds since 1970 UTC) of a started chest: now + bakeTime
    // (a negative bakeTime counted as 0) at the first call on this object, the same value after.
    // None while the unlock has not started.
    std::optional<std::int64_t> getLocalChestUnlockTimeUTCMS() const {
        if (unlocksAt && !localChestUnlockTimeUTCMS)
            localChestUnlockTimeUTCMS = engine::Time::UtcNowMilliseconds() + std::max<std::int64_t>(bakeTime, 0);
        return localChestUnlockTimeUTCMS;
    }

    // The contents as a T, converted on the first call (see ChestGrantContext::getGameData).
    template <class T>
    std::shared_ptr<T> getRewards() const {
        return _rewards.get<T>(rewards, "rewards");
    }

    detail::ConvertedJsonCache _rewards;
    mutable std::optional<std::int64_t> localChestUnlockTimeUTCMS;
};
BRINZEL_JSON_RECORD(PlayerChest, id, slotId, type, unlocksAt, bakeTime, rewards, grantContext)

}  // namespace TW
