// The scripted driver's scene action: `1 await-scene lobbyScene` watches for the scene; when it
// loads the run logs it and stops (a clean quit), and a run that stops without it has failed.
// `1 print-text PATH` logs what the text at PATH shows ("Script: PATH shows \"...\""), so a run's
// log can tell what the screen said.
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
