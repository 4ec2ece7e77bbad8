// `SceneName`: the screen names of analytics rows and crash breadcrumbs, sent by name.
// Depends on the standard library.
#pragma once

#include <cstdint>
#include <string>

enum class SceneName : std::int32_t {
    login_screen = 1,
    lobby_screen = 2,
    room_screen = 3,
    friends_list = 4,
    friends_waiting = 5,
    match_making_screen = 6,
    game_result_screen = 7,
    gameplay_screen = 8,
    equipment_store = 9,
    equipment_reward = 10,
    settings_popup = 11,
    store_screen = 12,
    leaderboard = 13,
    none = 14,
};

// The name sent ("login_screen"); the number as text for a value outside the list.
std::string SceneNameText(SceneName scene);
