// `gameScene`: the controller of the scene "gameScene". So far its static selection of the next
// match, which whoever starts a match (room cards, deep links, challenges, chapters) stores before
// loading the scene and which keeps its values across scene loads. The scene object itself (the
// match it builds, its menus and hooks) joins this class later.
// Depends on match/Gameplay.h and frame/clog.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "match/Gameplay.h"

class gameScene {
  public:
    // Room code of the next online match; "default" asks for any room.
    static inline std::string roomCode = "default";
    // "1" freestyle, "2" classic one against one, "4" classic four players.
    static inline std::string modeId = "2";
    // The room within the mode; "0" is the default room of an automatic Lucky Shot.
    static inline std::string roomTypeId = "0";
    static inline bool isGameVoiceChatEnabled = false;
    static inline Gameplay::GAMEPLAY_TYPE selectedGamePlayType = Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT;

    static void SetGamePlayType(Gameplay::GAMEPLAY_TYPE type, const std::string& code);
    static void SetModeId(const std::string& id);
    static void SetRoomId(const std::string& id) { roomTypeId = id; }
    static void SetVoiceChat(bool flag) { isGameVoiceChatEnabled = flag; }
    static bool IsGameVoiceChatEnabled() { return isGameVoiceChatEnabled; }
    static Gameplay::GAMEPLAY_TYPE GetSelectedGamePlayType() { return selectedGamePlayType; }
    // The statistics label of the selected type: "online_random" (4, 7), "online_private" (6, 8),
    // "offline_multiplayer" (0), "offline_singleplayer" (any other).
    static std::string GetSelectedGamePlayTypeString();

    // Back to a fresh process's selection (tests).
    static void ResetSelection();
};
