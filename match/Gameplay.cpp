#include "match/Gameplay.h"

#include <array>

#include "match/gameScene.h"

std::string Gameplay::TypeName(GAMEPLAY_TYPE type) {
    static constexpr std::array<std::string_view, 13> kNames = {
        "OFFLINE",         "Arena",
        "Rush",            "OFFLINE_BOT",
        "ONLINE_PLAY",     "ONLINE_BOT",
        "ONLINE_PVT_PLAY", "ONLINE_FREE_STYLE_PLAY",
        "ONLINE_PVT_FREE_STYLE_PLAY", "OFFLINE_PLAYER_PROGRESSION",
        "OFFLINE_DEEPENING", "OFFLINE_LUCKY_SHOT",
        "GAMEPLAY_MAX",
    };
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= static_cast<std::int32_t>(kNames.size())) return std::to_string(index);
    return std::string(kNames[static_cast<std::size_t>(index)]);
}

bool Gameplay::IsFourPlayer() { return gameScene::modeId == "4"; }

bool Gameplay::IsClassicMode() { return gameScene::modeId == "2" || gameScene::modeId == "4"; }

bool Gameplay::IsFreeStyleMode() { return gameScene::modeId == "1"; }
