// `BurgerSelect`: one item of the in-game burger menu's open list. A tap selects the option the
// item names ("prefix:Option") on the menu's dropdown, closes the list without its sound and raises
// `onBurgerMenuSelection`. Depends on engine/ui/Dropdown.h and engine/ui/EventSystem.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"

class BurgerSelect : public engine::Component,
                     public engine::ui::IPointerClickHandler,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler {
    BRINZEL_COPYABLE_COMPONENT(BurgerSelect)

  public:
    BurgerSelect() = default;

    engine::ui::Dropdown* dropdown = nullptr;
    // Receives a record whose selected object is this item's object.
    engine::Event<engine::ui::PointerEventData&> onBurgerMenuSelection;

    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
    void OnPointerDown(engine::ui::PointerEventData&) override {}
    void OnPointerUp(engine::ui::PointerEventData&) override {}
    void RemapReferences(const engine::CopyMap& map) override { map.Remap(dropdown); }

  private:
    BurgerSelect(const BurgerSelect&) = default;
};
