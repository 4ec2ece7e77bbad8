// Graphic and CanvasGroup: the rectangle every widget needs, canvas-group products up the tree,
// and the hit test (inside its rectangle and inside every RectMask2D above it).
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace engine::ui {

RectTransform& UIBehaviour::rectTransform() const { return gameObject().AddRectTransform(); }

void UIBehaviour::OnAttach() { gameObject().AddRectTransform(); }

SpritePtr Graphic::WhiteTexture() {
    static const SpritePtr white = Sprite::Create("white", {4, 4});
    return white;
}

float Graphic::EffectiveAlpha() const { return color.a * CanvasGroup::AlphaAt(gameObject()); }

bool Graphic::ContainsScreenPoint(Vector2 screenPoint) const {
    const Canvas* canvas = Canvas::Of(gameObject());
    if (!canvas) return false;
    const Camera* camera = canvas->eventCamera();
    if (!RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint, camera)) return false;
    for (const GameObject* o = gameObject().parent(); o; o = o->parent()) {
        auto* mask = o->GetComponent<RectMask2D>();
        if (!mask || !mask->isActiveAndEnabled()) continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(mask->rectTransform(), screenPoint, camera))
            return false;
    }
    return true;
}

namespace {
template <class F>
void WalkGroups(const GameObject& object, F&& visit) {
    for (const GameObject* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (auto* group : o->GetComponents<CanvasGroup>()) {
            if (!group->enabled()) continue;
            visit(*group);
            if (group->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaAt(const GameObject& object) {
    float alpha = 1;
    WalkGroups(object, [&](const CanvasGroup& g) { alpha *= g.alpha(); });
    return alpha;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool interactable = true;
    WalkGroups(object, [&](const CanvasGroup& g) { interactable = interactable && g.interactable; });
    return interactable;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& object) {
    bool blocks = true;
    WalkGroups(object, [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts; });
    return blocks;
}

}  // namespace engine::ui
