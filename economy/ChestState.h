// The state of a chest as the client computes it, and the chest types. Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class ChestState : std::int32_t { CLOSED = 0, UNLOCKING = 1, UNLOCKED = 2 };

// An entry's name is the chest type text; the order is that of the chest art lists.
enum class ChestTypeEnum : std::int32_t { WOOD = 0, BRONZE = 1, SILVER = 2, GOLD = 3, PROGRESSION = 4 };

class ChestType {
  public:
    static inline const std::string WOOD = "WOOD";
    static inline const std::string BRONZE = "BRONZE";
    static inline const std::string SILVER = "SILVER";
    static inline const std::string GOLD = "GOLD";
    // The trainer chest of the story chapters.
    static inline const std::string PROGRESSION = "PROGRESSION";

    static constexpr std::array<std::string_view, 5> kNames = {"WOOD", "BRONZE", "SILVER", "GOLD", "PROGRESSION"};

    static std::string_view Name(ChestTypeEnum type) { return kNames[static_cast<std::size_t>(type)]; }
    // The entry named by a type text; none for another text.
    static std::optional<ChestTypeEnum> FromName(std::string_view name) {
        for (std::size_t i = 0; i < kNames.size(); ++i)
            if (kNames[i] == name) return static_cast<ChestTypeEnum>(i);
        return std::nullopt;
    }
};
