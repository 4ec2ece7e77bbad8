// The equipment catalogue: every striker and puck by equipment id with its per-level data, and the
// game's catalogue data. A server configuration document, packaged with the app and replaced by the
// server's copy. The free JSON values stay as sent; each has a decoded view, made on first use and
// then kept: gameMeta as CarromEquipmentMeta, levelAgnosticData as CarromEquipmentLevelAgnosticData,
// a level's data as StrikerMeta or PuckMeta. The views are no part of the JSON: a document read
// from JSON starts without any, so a server copy is decoded afresh.
// Depends on the platform JSON record helper, sdk/ServerConfig.h and sdk/JsonConvert.h.
//
// Errors: a view of a missing (null) or unreadable value, and a view asked as another type than
// the one it was first made as, throw std::runtime_error.
// Thread safety: main thread only; the views are filled without locking.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/ServerConfig.h"

namespace TW {

// One free JSON value's decoded record. Copies share the record, which is never changed once made.
class DecodedJsonView {
  public:
    template <class T>
    const T& get(const platform::json::Json& value, const char* what) const {
        if (object_) {
            if (key_ != KeyOf<T>())
                throw std::runtime_error(std::string(what) + " was decoded as " + type_->name() + ", not as " +
                                         typeid(T).name());
            return *static_cast<const T*>(object_.get());
        }
        if (value.is_null()) throw std::runtime_error(std::string(what) + " is missing");
        auto decoded = platform::json::fromJson<T>(value, Utils::JsonConvert::kReadOptions);
        if (!decoded) throw std::runtime_error(std::string(what) + " cannot be read: " + decoded.error());
        auto made = std::make_shared<const T>(std::move(decoded).value());
        const T& result = *made;
        object_ = std::move(made);
        key_ = KeyOf<T>();
        type_ = &typeid(T);
        return result;
    }
    bool empty() const { return object_ == nullptr; }

  private:
    // One address per type: cheaper to compare than type_info, which may compare names.
    template <class T>
    static const void* KeyOf() {
        static const char key = 0;
        return &key;
    }

    mutable std::shared_ptr<const void> object_;
    mutable const void* key_ = nullptr;
    mutable const std::type_info* type_ = nullptr;
};

struct EquipmentLevel {
    // Fragments needed to reach this level from the one below; for level 0, to own the item.
    std::int32_t fragmentsForUpgrade = 0;
    std::optional<std::string> nextLevel;
    // StrikerMeta for a striker, PuckMeta for a puck.
    platform::json::Json data;

    template <class T>
    const T& getEquipmentData() const {
        return _data.get<T>(data, "the level data");
    }

    DecodedJsonView _data;
};
BRINZEL_JSON_RECORD(EquipmentLevel, fragmentsForUpgrade, nextLevel, data)

struct Equipment {
    std::optional<std::string> id;
    // "striker" or "puck".
    std::optional<std::string> type;
    // CarromEquipmentLevelAgnosticData.
    platform::json::Json levelAgnosticData;
    // Index = level, level 0 first.
    std::vector<EquipmentLevel> levels;

    template <class T>
    const T& getEquipmentLevelAgnosticData() const {
        return _levelAgnosticData.get<T>(levelAgnosticData, "the level-agnostic data");
    }
    // The data of that level; not owned (-1 or below) and levels beyond the last read level 0's.
    // Throws std::runtime_error when the item has no level.
    template <class T>
    const T& getEquipmentData(std::int32_t level) const {
        if (levels.empty()) throw std::runtime_error("the equipment " + id.value_or("") + " has no level");
        const bool inside = level >= 0 && static_cast<std::size_t>(level) < levels.size();
        return levels[inside ? static_cast<std::size_t>(level) : 0].getEquipmentData<T>();
    }

    // The top level: the count of levels minus 1, 0 without levels.
    std::int32_t GetMaxLevel() const { return levels.empty() ? 0 : static_cast<std::int32_t>(levels.size()) - 1; }
    // Fragments needed for the step from level to the next (from not owned: to own the item); -1
    // at the top level or above. Levels below -1 count as not owned.
    std::int32_t GetMaxFragmentsForLevel(std::int32_t level) const {
        const std::int64_t from = level < -1 ? -1 : level;
        if (from >= static_cast<std::int64_t>(levels.size()) - 1) return -1;
        return levels[static_cast<std::size_t>(from + 1)].fragmentsForUpgrade;
    }

    DecodedJsonView _levelAgnosticData;
};
BRINZEL_JSON_RECORD(Equipment, id, type, levelAgnosticData, levels)

struct EquipmentStore : ServerConfig {
    // CarromEquipmentMeta.
    platform::json::Json gameMeta;
    std::map<std::string, Equipment> equipment;

    template <class T>
    const T& getGameMeta() const {
        return _gameMeta.get<T>(gameMeta, "the catalogue's game data");
    }

    DecodedJsonView _gameMeta;
};
BRINZEL_JSON_RECORD_DERIVED(EquipmentStore, ServerConfig, gameMeta, equipment)

}  // namespace TW
