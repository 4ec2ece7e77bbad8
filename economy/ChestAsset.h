// `ChestAsset`: the art of one chest type in the opening view. Depends on engine/Sprite.h and
// economy/ChestState.h.
#pragma once

#include "economy/ChestState.h"
#include "engine/Sprite.h"

struct ChestAsset {
    ChestTypeEnum chestType = ChestTypeEnum::WOOD;
    engine::SpritePtr bottom;
    engine::SpritePtr mid;
    engine::SpritePtr topOpen;
    engine::SpritePtr topClose;
    engine::SpritePtr locked;
    engine::SpritePtr unlocked;
};
