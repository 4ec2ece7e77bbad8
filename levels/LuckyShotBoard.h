// `LuckyShotBoard`: the Lucky Shot board component of the game scene, handed to the Lucky Shot
// match. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class LuckyShotBoard : public engine::Component {};
