// The scripted driver's scene actions:
//     1 await-scene lobbyScene       # watch for the scene; when it loads the run logs it and stops
//                                    # (a clean quit), and a run that stops without it has failed
//     1 print-text PATH              # logs what the text at PATH shows ("Script: PATH shows \"...\"")
//     1 type 2000001                 # types the rest of the line on the open on-screen keyboard
//     1 keyboard done                # "Done" (or "cancel") on the open on-screen keyboard
//     1 link /join?roomCode=2000001  # the app is brought to the front by this launch link
// A field takes what is typed in its own next Update, as it would from a player: a script presses
// the field (which opens the keyboard), types, and presses on in a later frame. `type` and
// `keyboard` fail when no keyboard is open. `link` hands the link to the launch intent and raises
// the loss and return of the focus, as a device does when a link opens the app; a link given
// before the lobby is read when the lobby starts.
// Depends on engine/ScriptDriver.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/ScriptDriver.h"

namespace app {

void RegisterSceneAction(engine::ScriptDriver& driver);
// The scene an await-scene action watches for and that never loaded; empty when none is missing.
std::string MissedScene();

}  // namespace app
