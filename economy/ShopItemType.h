// `ShopItemType`: one section of the shop (one pack type): its header, the parent of its cards and
// its height, which grows by one 260-high row for every `columnCount` cards, over a 90-high header.
// Depends on economy/ShopItemHeader.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "economy/ShopItemHeader.h"
#include "engine/Component.h"
#include "engine/RectTransform.h"

class ShopItemType : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(ShopItemType)

  public:
    static constexpr float kRowHeight = 260;
    static constexpr float kHeaderHeight = 90;

    ShopItemType() = default;

    engine::RectTransform* rectTransform = nullptr;
    ShopItemHeader* header = nullptr;
    engine::GameObject* root = nullptr;
    float height = 0;
    std::int32_t packCount = 0;
    std::int32_t columnCount = 3;

    // Counts one more card; a completed row grows the section.
    void OnPackAdd() {
        ++packCount;
        if (columnCount > 0 && packCount % columnCount == 0) RecalculateHeight(packCount / columnCount);
    }
    void RecalculateHeight(std::int32_t rowCount) {
        height = static_cast<float>(rowCount) * kRowHeight + kHeaderHeight;
        if (rectTransform) rectTransform->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
    }
    void RemapReferences(const engine::CopyMap& map) override {
        map.Remap(rectTransform);
        map.Remap(header);
        map.Remap(root);
    }
};
