// `ButtonClickObserver`: the click sound of the buttons that carry it, and the greyed-out look of a
// disabled button (its image and every text below it drawn with `disableMaterial`).
// Depends on engine/Component.h, engine/ui/Button.h and engine/ui/Graphic.h.
//
// Thread safety: main thread only.
#pragma once

#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

class ButtonClickObserver : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(ButtonClickObserver)

  public:
    ButtonClickObserver() = default;

    engine::Material disableMaterial;

    void Start() override;
    void OnDestroy() override;

    // The button click sound (silent while sound is off).
    void OnButtonClick();
    // The button stops taking input; its image and texts take disableMaterial.
    void DisableButton();
    // The button takes input again; the image and texts get their own materials back.
    void EnableButton();

  protected:
    // A copy listens on its own button once it starts.
    ButtonClickObserver(const ButtonClickObserver& other) : Component(other), disableMaterial(other.disableMaterial) {}

  private:
    std::vector<engine::ui::Graphic*> Graphics() const;

    engine::Ref<engine::ui::Button> button_;
    engine::ListenerId listener_ = 0;
    // The materials the graphics had before DisableButton, to give back.
    std::vector<std::pair<engine::Ref<engine::ui::Graphic>, engine::Material>> ownMaterials_;
};
