// `PlayerSearchAnimScroller`: the scrolling avatar strip shown in a seat while an opponent is
// searched; the seat panel switches its object on and off. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class PlayerSearchAnimScroller : public engine::Component {};
