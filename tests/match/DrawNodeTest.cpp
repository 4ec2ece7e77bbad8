// The power-circle mesh: how many slices a fill draws, the ring's width, and the 8-bit colour.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/testing/TestEngine.h"
#include "match/DrawNode.h"

namespace {

// Builds discs and rings on a 100 by 100 rectangle with a centred pivot, which gives an outer
// radius of 50 around the origin; the distances checked below rest on that.
class DrawNodeTest : public ::testing::Test {
  protected:
    DrawNode& Make(float fillAmount, bool fill) {
        auto& object = engine::GameObject::CreateUI("PowerCircle");
        object.rectTransform()->SetSizeDelta({100, 100});
        object.rectTransform()->SetPivot({0.5f, 0.5f});
        auto& node = object.AddComponent<DrawNode>();
        node.SetFillAmount(fillAmount);
        node.fill = fill;
        // Both settings are in place before the frame that builds the mesh, so the vertices
        // returned already reflect them.
        t_.Step();
        return node;
    }
    engine::testing::TestEngine t_;
};

TEST_F(DrawNodeTest, FillDecidesHowManySlicesAreDrawn) {
    struct Case {
        float fillAmount;
        std::size_t slices;
    };
    // A full circle has 360 slices, and half a fill draws 179, not 180. A fill of 0.002 is only
    // 0.72 of a slice and draws nothing. A disc slice is one triangle with 3 vertices; a ring
    // slice is two triangles with 4.
    for (const Case c : {Case{0.0f, 0}, Case{0.002f, 0}, Case{0.5f, 179}, Case{1.0f, 360}}) {
        SCOPED_TRACE(c.fillAmount);
        DrawNode& disc = Make(c.fillAmount, true);
        EXPECT_EQ(disc.triangles().size(), c.slices);
        EXPECT_EQ(disc.vertices().size(), 3 * c.slices);
        DrawNode& ring = Make(c.fillAmount, false);
        EXPECT_EQ(ring.triangles().size(), 2 * c.slices);
        EXPECT_EQ(ring.vertices().size(), 4 * c.slices);
    }
}

TEST_F(DrawNodeTest, ARingIsThicknessWideAndADiscMeetsAtTheCentre) {
    DrawNode& ring = Make(1.0f, false);
    ring.thickness = 8;
    // Thickness changed after the first build, so the mesh is rebuilt by hand. The inner radius
    // becomes 50 - 8 = 42.
    ring.OnPopulateMesh();
    ASSERT_FALSE(ring.vertices().empty());
    // Per slice: previous outer, outer, inner, previous inner; the outer radius is 50.
    for (std::size_t i = 0; i < ring.vertices().size(); i += 4) {
        EXPECT_NEAR(ring.vertices()[i + 1].position.magnitude(), 50.0f, 1e-3f);
        EXPECT_NEAR(ring.vertices()[i + 2].position.magnitude(), 42.0f, 1e-3f);
    }
    DrawNode& disc = Make(1.0f, true);
    // The third vertex of a disc slice is the centre, and the first slice starts at the left edge.
    EXPECT_EQ(disc.vertices()[2].position.magnitude(), 0.0f);
    EXPECT_NEAR(disc.vertices()[0].position.x, -50.0f, 1e-4f);
}

TEST_F(DrawNodeTest, ColoursAreRoundedHalfToEvenAndClamped) {
    // 0.5 gives 127.5, which goes to the even 128; 0.25 gives 63.75, hence 64. Values beyond 0 to
    // 1 end at 0 or 255.
    EXPECT_EQ(DrawNode::Color32::From({0.5f, 1.5f, -1.0f, 0.25f}), (DrawNode::Color32{128, 255, 0, 64}));
    DrawNode& disc = Make(0.5f, true);
    disc.color = {1, 0, 0, 0.5f};
    disc.OnPopulateMesh();
    EXPECT_EQ(disc.vertices()[0].color, (DrawNode::Color32{255, 0, 0, 128}));
}

TEST_F(DrawNodeTest, TheTextureIsItsOwnOrTheWhiteOne) {
    DrawNode& node = Make(1.0f, true);
    EXPECT_EQ(node.mainTexture(), engine::ui::Graphic::WhiteTexture());
    auto art = engine::Sprite::Create("circle");
    node.SetTexture(art);
    // A new texture marks the material as needing an update.
    EXPECT_TRUE(node.materialDirty());
    EXPECT_EQ(node.mainTexture(), art);
    t_.Step();
    EXPECT_FALSE(node.verticesDirty());
}

}  // namespace
