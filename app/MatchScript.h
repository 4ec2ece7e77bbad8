// The scripted driver's match actions, for headless runs that play a match:
//
//     1 match OFFLINE              # select the match as the lobby would and load "gameScene"
//     1 match OFFLINE_BOT 2 1      # with a mode id and a room id (default "2" and "0")
//     1 match 8 1 1 1123457        # and a private table's room code (default "default")
//     1 formation FORMATION3       # the running match's formation (a name or a mask: 0x7F, 127),
//                                  # then a board reset, as the debug tools change it
//     1 driver both                # the play driver plays both seats (bottom, top, off, or seat
//                                  # numbers 0 to 3), in this match and the ones after it
//     1 driver bottom rest 1200    # and rests that many milliseconds of game time after placing the
//                                  # striker and again at full pull before firing (default 0, at most
//                                  # 60000): an online peer has replayed the place and the aim by then
//     1 ribbon                     # logs the text the match's ribbon shows, or that it is hidden
//     1 disconnect 10000           # the realtime link closes abnormally; its watchdog reconnects
//                                  # only after that many milliseconds (the debug tool's disconnect)
//
// Play again is a press of the result popup's button, like any other:
//     1 press Canvas/PopupController/PopupResult/PlayAgainButton
//
// A line that names no known type, mode or formation is refused when the script is read. A
// formation without a running match is a failed action.
// Depends on engine/ScriptDriver.h, match/gameScene.h, frame/Utils.h, realtime/MiniGame.h,
// lobby/RibbonText.h and tools/playdriver/PlayDriver.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ScriptDriver.h"
#include "match/Gameplay.h"

namespace app {

void RegisterMatchActions(engine::ScriptDriver& driver);

// "OFFLINE" or "3" -> the type; nothing for other words. GAMEPLAY_MAX is no type to select.
std::optional<Gameplay::GAMEPLAY_TYPE> MatchTypeByName(const std::string& word);
// "FORMATION3", "0x7F" or "127" -> the mask; nothing for other words or masks above 37 coins.
std::optional<std::int64_t> FormationByName(const std::string& word);

}  // namespace app
