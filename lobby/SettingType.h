// `SettingType`: the switches of the settings views; the enumerator names are also the statistic
// texts of a switch. Depends on nothing.
#pragma once

#include <cstdint>
#include <string>

enum class SettingType : std::int32_t { SFX = 1, BG_MUSIC = 2, vibration = 3, TAP_TO_PLACE_STRIKER = 4 };

// The enumerator's name; the number as text for a value outside the list.
inline std::string SettingTypeName(SettingType type) {
    switch (type) {
        case SettingType::SFX:
            return "SFX";
        case SettingType::BG_MUSIC:
            return "BG_MUSIC";
        case SettingType::vibration:
            return "vibration";
        case SettingType::TAP_TO_PLACE_STRIKER:
            return "TAP_TO_PLACE_STRIKER";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}
