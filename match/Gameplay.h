// `Gameplay`: the base of every match mode. So far only what the frame reads before any match
// exists: the match types, the realtime game id and the mode queries over the game scene's
// selection. The match itself (hooks, timers, seats) joins this class later.
// Depends on match/gameScene.h for the selected mode id.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Gameplay {
  public:
    // The game scene's selection and a match's own type.
    enum class GAMEPLAY_TYPE : std::int32_t {
        OFFLINE = 0,
        Arena = 1,
        Rush = 2,
        OFFLINE_BOT = 3,
        ONLINE_PLAY = 4,
        ONLINE_BOT = 5,
        ONLINE_PVT_PLAY = 6,
        ONLINE_FREE_STYLE_PLAY = 7,
        ONLINE_PVT_FREE_STYLE_PLAY = 8,
        OFFLINE_PLAYER_PROGRESSION = 9,
        OFFLINE_DEEPENING = 10,
        OFFLINE_LUCKY_SHOT = 11,
        GAMEPLAY_MAX = 12,
    };

    // The game id the online code writes into its realtime records.
    static constexpr std::string_view GAME_ID = "brinzel";

    // The enumerator's name ("ONLINE_PLAY"); the number as text for a value outside the list.
    static std::string TypeName(GAMEPLAY_TYPE type);

    // Over the game scene's selected mode id: "4" is the four-player table, "2" and "4" the
    // classic rules, "1" freestyle.
    static bool IsFourPlayer();
    static bool IsClassicMode();
    static bool IsFreeStyleMode();

    virtual ~Gameplay() = default;
};
