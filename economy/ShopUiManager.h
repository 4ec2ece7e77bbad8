// `ShopUiManager`: the lobby's shop page (static `instance` through GetInstance, null outside the
// lobby). So far its holder and the section presses the navigation's shop entrances make; the
// packs and their purchase come with the shop.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

class ShopUiManager : public engine::Component {
  public:
    enum class SHOP_SELECTED_TAB : std::int32_t { GEM_TAB = 0, COIN_TAB = 1, VOICE_PACK_TAB = 2 };

    static inline ShopUiManager* instance = nullptr;
    static ShopUiManager* GetInstance() { return instance; }

    engine::GameObject* viewHolder = nullptr;
    SHOP_SELECTED_TAB currentTab = SHOP_SELECTED_TAB::COIN_TAB;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    void OnCoinTabPressed() { currentTab = SHOP_SELECTED_TAB::COIN_TAB; }
    void OnGemTabPressed() { currentTab = SHOP_SELECTED_TAB::GEM_TAB; }
    void OnVoiceTabPressed() { currentTab = SHOP_SELECTED_TAB::VOICE_PACK_TAB; }
};
