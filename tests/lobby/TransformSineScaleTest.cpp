// The breathing scale and the sweeping colour follow one sine cycle of game time.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "lobby/MaskableGraphicSineColor.h"
#include "lobby/TransformSineScale.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class TransformSineScaleTest : public sdktest::SdkTest {};

TEST_F(TransformSineScaleTest, ScaleAndColourFollowTheCycle) {
    auto& object = engine::GameObject::CreateUI("Glow");
    auto& image = object.AddComponent<engine::ui::Image>();
    auto& scale = object.AddComponent<TransformSineScale>();
    scale.minScale = {1, 1, 1};
    scale.maxScale = {2, 3, 1};
    scale.cycleDuration = 4;
    auto& colour = object.AddComponent<MaskableGraphicSineColor>();
    colour.cycleDuration = 4;
    struct Case {
        double step;
        float lerp;
    };
    // Times 1, 2, 3 s of a 4 s cycle: top, middle, bottom.
    for (const Case& c : {Case{1, 1}, Case{1, 0.5f}, Case{1, 0}}) {
        engine().StepWith(c.step);
        EXPECT_NEAR(scale.lerpPos, c.lerp, 1e-4);
        EXPECT_NEAR(object.transform().localScale().x, 1 + c.lerp, 1e-4);
        EXPECT_NEAR(object.transform().localScale().y, 1 + 2 * c.lerp, 1e-4);
        // White towards black.
        EXPECT_NEAR(image.color.r, 1 - c.lerp, 1e-4);
        EXPECT_NEAR(image.color.a, 1, 1e-4);
    }
}

}  // namespace
