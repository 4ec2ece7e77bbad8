// The base classes of the user-interface widgets. `UIBehaviour` makes its object a rectangle
// (RectTransform) as soon as it is added. `Graphic` is anything drawn in a canvas: a colour with
// alpha, a material, and whether it takes part in hit tests (raycastTarget): the top-most such
// graphic under a touch receives it, so a popup's dimmed background blocks what lies beneath.
// Widgets are headless: they hold the state the game sets and reads; nothing is drawn.
// Depends on engine/Component.h, engine/RectTransform.h, engine/Sprite.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "engine/Sprite.h"

namespace engine::ui {

class UIBehaviour : public Component {
  public:
    RectTransform& rectTransform() const;

  protected:
    void OnAttach() override;
};

class Graphic : public UIBehaviour {
  public:
    Color color = Color::white();
    bool raycastTarget = true;
    Material material;

    // The alpha the graphic shows with, after the canvas groups above it.
    float EffectiveAlpha() const;
    // Whether screenPoint falls on this graphic (its rectangle, through its canvas's camera).
    virtual bool ContainsScreenPoint(Vector2 screenPoint) const;

    // The picture the graphic is drawn with: the engine's plain white texture unless the graphic
    // has one of its own.
    virtual SpritePtr mainTexture() const { return WhiteTexture(); }
    static SpritePtr WhiteTexture();
};

}  // namespace engine::ui
