/*
 * Turns a rectangle and a fill fraction into a triangle list. The setters only mark the mesh dirty
 * and LateUpdate rebuilds it, so several changes in one frame cost one rebuild. A rebuild replaces
 * both lists whole, so vertex indices kept from an earlier mesh no longer apply.
 */
#include "match/DrawNode.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"

namespace {

std::uint8_t Channel(float value) {
    const float clamped = value < 0 ? 0.0f : value > 1 ? 1.0f : value;
    // The default rounding mode rounds halves to even.
    return static_cast<std::uint8_t>(std::nearbyint(clamped * 255.0f));
}

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

}  // namespace

DrawNode::Color32 DrawNode::Color32::From(engine::Color color) {
    return {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
}

// Assigning the public field directly leaves the old mesh in place; going through here is what
// schedules the rebuild.
void DrawNode::SetFillAmount(float value) {
    fillAmount = value;
    SetVerticesDirty();
}

void DrawNode::SetTexture(engine::SpritePtr value) {
    if (m_Texture == value) return;
    m_Texture = std::move(value);
    SetVerticesDirty();
    SetMaterialDirty();
}

void DrawNode::Start() {
    uvs = {engine::Vector2{0, 1}, engine::Vector2{1, 1}, engine::Vector2{1, 0}, engine::Vector2{0, 0}};
    if (auto* canvas = gameObject().GetComponent<engine::ui::Canvas>()) canvas->sortingLayerName = sortingLayerName;
    SetVerticesDirty();
}

void DrawNode::LateUpdate() {
    if (verticesDirty_) OnPopulateMesh();
}

int DrawNode::AddVertex(engine::Vector2 position, Color32 color, engine::Vector2 uv) {
    vertices_.push_back(UIVertex{{position.x, position.y, 0}, color, uv});
    return static_cast<int>(vertices_.size()) - 1;
}

void DrawNode::OnPopulateMesh() {
    vertices_.clear();
    triangles_.clear();
    verticesDirty_ = false;
    materialDirty_ = false;

    const engine::RectTransform& rect = rectTransform();
    // The radius is negative, so the arc starts left of the pivot and runs counterclockwise with y
    // up. With a width of 200 and a pivot of 0.5, outer is -100, and a thickness of 5 puts inner
    // at -95.
    const float outer = -(rect.pivot().x * rect.rect().width);
    const float inner = outer + static_cast<float>(thickness);
    // The product is truncated before one is taken off: at 360 segments a fill of 1 gives 361 - 1
    // = 360 slices, and 0.5 gives 180 - 1 = 179. Below one slice the mesh stays empty.
    const int slices = static_cast<int>(fillAmount * static_cast<float>(segments + 1)) - 1;
    if (slices < 1 || segments < 1) return;

    const float stepDegrees = 360.0f / static_cast<float>(segments);
    const Color32 tint = Color32::From(color);
    engine::Vector2 previousOuter{outer, 0};
    engine::Vector2 previousInner{inner, 0};
    for (int i = 1; i <= slices; ++i) {
        const float theta = static_cast<float>(i) * stepDegrees * kDegToRad;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        pos[0] = previousOuter;
        pos[1] = {outer * c, outer * s};
        if (fill) {
            pos[2] = {0, 0};
            pos[3] = {0, 0};
        } else {
            pos[2] = {inner * c, inner * s};
            pos[3] = previousInner;
        }
        for (int k = 0; k < 4; ++k) uiVertices[k] = UIVertex{{pos[k].x, pos[k].y, 0}, tint, uvs[k]};

        const int a = AddVertex(pos[0], tint, uvs[0]);
        const int b = AddVertex(pos[1], tint, uvs[1]);
        const int cIndex = AddVertex(pos[2], tint, uvs[2]);
        // Slices share no vertices because each corner carries its own uv. A filled slice adds
        // three vertices, a ring slice four, and both ring triangles wind the same way.
        triangles_.push_back({a, cIndex, b});
        if (!fill) {
            const int d = AddVertex(pos[3], tint, uvs[3]);
            triangles_.push_back({a, d, cIndex});
        }
        previousOuter = pos[1];
        previousInner = pos[2];
    }
}
