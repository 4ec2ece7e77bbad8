// `ShopItemHeader`: the title row of a shop section, with its shine.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"

class ShopItemHeader : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(ShopItemHeader)

  public:
    ShopItemHeader() = default;

    engine::ui::Text* itemTxt = nullptr;
    engine::GameObject* shine = nullptr;

    void SetHeadterText(const std::string& txt) {
        if (itemTxt) itemTxt->text = txt;
    }
    void SetShine(bool flag) {
        if (shine) shine->SetActive(flag);
    }
    void RemapReferences(const engine::CopyMap& map) override {
        map.Remap(itemTxt);
        map.Remap(shine);
    }
};
