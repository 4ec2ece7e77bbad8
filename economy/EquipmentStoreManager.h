// `EquipmentStoreManager`: the lobby's equipment store page (static `instance`, null outside the
// lobby). So far its holder and the tab reset the navigation asks for when it returns home; the
// striker and puck tabs with their cards come with the store.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

namespace engine {
class GameObject;
}

class EquipmentStoreManager : public engine::Component {
  public:
    enum class ActiveTab { none, strikers, pucks };

    static inline EquipmentStoreManager* instance = nullptr;

    engine::GameObject* viewHolder = nullptr;
    // The tab whose cards were built last; none makes the next showing rebuild.
    ActiveTab activeTab = ActiveTab::none;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    void resetActiveTab() { activeTab = ActiveTab::none; }
};
