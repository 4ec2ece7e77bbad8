/*
 * Maps two enums, Counter and SceneName, to the texts that stand for them, falling back to the
 * number for a value without a text. Neither switch has a default, so such a value, for example
 * one cast from an integer, drops out of the switch to the std::to_string line: Counter value 7
 * comes back as "7".
 */
#include "frame/Counter.h"

#include "frame/SceneName.h"

std::string CounterName(Counter counter) {
    switch (counter) {
        case Counter::visit: return "visit";
        case Counter::popup: return "popup";
        case Counter::button: return "button";
        case Counter::gameplay: return "gameplay";
        case Counter::friends: return "friends";
        case Counter::debug: return "debug";
    }
    return std::to_string(static_cast<std::int32_t>(counter));
}

std::string SceneNameText(SceneName scene) {
    switch (scene) {
        case SceneName::login_screen: return "login_screen";
        case SceneName::lobby_screen: return "lobby_screen";
        case SceneName::room_screen: return "room_screen";
        case SceneName::friends_list: return "friends_list";
        case SceneName::friends_waiting: return "friends_waiting";
        case SceneName::match_making_screen: return "match_making_screen";
        case SceneName::game_result_screen: return "game_result_screen";
        case SceneName::gameplay_screen: return "gameplay_screen";
        case SceneName::equipment_store: return "equipment_store";
        case SceneName::equipment_reward: return "equipment_reward";
        case SceneName::settings_popup: return "settings_popup";
        case SceneName::store_screen: return "store_screen";
        case SceneName::leaderboard: return "leaderboard";
        // The absence of a scene has a text of its own, "none", rather than an empty string.
        case SceneName::none: return "none";
    }
    return std::to_string(static_cast<std::int32_t>(scene));
}
