// `DrawNode`: a user-interface graphic that builds a filled disc, a ring or a partial arc from
// triangles (the striker's aim power circle). The outer radius is the distance from the rectangle's
// pivot to its left edge; a ring is `thickness` wide; `fillAmount` of the circle is drawn in
// `segments` slices. Headless: the mesh is kept as a vertex and triangle list that tests and the
// striker view read. Depends on engine/ui/Graphic.h.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/ui/Graphic.h"

class DrawNode : public engine::ui::Graphic {
    BRINZEL_COPYABLE_COMPONENT(DrawNode)

  public:
    // A colour in 8 bits per channel.
    struct Color32 {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Color32&) const = default;
        // Each channel clamped to 0..1, times 255, rounded half to even.
        static Color32 From(engine::Color color);
    };
    struct UIVertex {
        engine::Vector3 position;
        Color32 color;
        engine::Vector2 uv0;
    };

    DrawNode() = default;

    engine::SpritePtr m_Texture;
    float fillAmount = 1;
    std::string sortingLayerName = "Default";
    bool fill = true;
    std::int32_t thickness = 5;
    std::int32_t segments = 360;
    std::array<UIVertex, 4> uiVertices{};
    std::array<engine::Vector2, 4> uvs{};
    std::array<engine::Vector2, 4> pos{};

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float value);
    const engine::SpritePtr& texture() const { return m_Texture; }
    void SetTexture(engine::SpritePtr value);
    engine::SpritePtr mainTexture() const override { return m_Texture ? m_Texture : WhiteTexture(); }

    // Builds the mesh now (the engine does it before drawing whenever something changed).
    void OnPopulateMesh();
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<std::array<int, 3>>& triangles() const { return triangles_; }
    bool verticesDirty() const { return verticesDirty_; }
    bool materialDirty() const { return materialDirty_; }

    void Start() override;
    void LateUpdate() override;

  protected:
    DrawNode(const DrawNode&) = default;

  private:
    void SetVerticesDirty() { verticesDirty_ = true; }
    void SetMaterialDirty() { materialDirty_ = true; }
    int AddVertex(engine::Vector2 position, Color32 color, engine::Vector2 uv);

    std::vector<UIVertex> vertices_;
    std::vector<std::array<int, 3>> triangles_;
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
};
