// `StrikerPropertyType`: the five property figures of a striker level, in the order the store's
// cards and the upgrade popup list them, with their labels and their values in a level's
// display figures. Depends on economy/StrikerMeta.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "economy/StrikerMeta.h"

enum class StrikerPropertyType : std::int32_t { spower = 1, stime = 2, saim = 3, srebound = 4, ssize = 5 };

namespace StrikerProperties {

inline constexpr std::array<StrikerPropertyType, 5> kInOrder = {
    StrikerPropertyType::spower, StrikerPropertyType::stime, StrikerPropertyType::saim, StrikerPropertyType::srebound,
    StrikerPropertyType::ssize};

// Position among the five, 0 for power.
inline std::size_t IndexOf(StrikerPropertyType type) { return static_cast<std::size_t>(type) - 1; }

inline std::string Label(StrikerPropertyType type) {
    switch (type) {
        case StrikerPropertyType::spower:
            return "Power";
        case StrikerPropertyType::stime:
            return "Time";
        case StrikerPropertyType::saim:
            return "Aim";
        case StrikerPropertyType::srebound:
            return "Rebound";
        case StrikerPropertyType::ssize:
            return "Size";
    }
    return "";
}

inline std::int32_t ValueOf(const StrikerDisplayParams& figures, StrikerPropertyType type) {
    switch (type) {
        case StrikerPropertyType::spower:
            return figures.spower;
        case StrikerPropertyType::stime:
            return figures.stime;
        case StrikerPropertyType::saim:
            return figures.saim;
        case StrikerPropertyType::srebound:
            return figures.srebound;
        case StrikerPropertyType::ssize:
            return figures.ssize;
    }
    return 0;
}

// The figures of a level that are not 0, in list order; none without display figures.
struct Figure {
    StrikerPropertyType type;
    std::int32_t value;
};
inline std::vector<Figure> ShownFigures(const StrikerMeta& meta) {
    std::vector<Figure> shown;
    if (!meta.displayParameters) return shown;
    for (auto type : kInOrder)
        if (std::int32_t value = ValueOf(*meta.displayParameters, type); value != 0) shown.push_back({type, value});
    return shown;
}

}  // namespace StrikerProperties
