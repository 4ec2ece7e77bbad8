// The blink's brightness ping-pongs between 0 and 1 and lands on the renderer's material.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "lobby/BlinkForEver.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

TEST(BlinkForEver, BrightnessPingPongs) {
    struct Case {
        float time, brightness;
    };
    // blinkSpeed 40: one way every 1/40 s.
    const Case cases[] = {{0, 0}, {0.0125f, 0.5f}, {0.025f, 1}, {0.0375f, 0.5f}, {0.05f, 0}, {0.0625f, 0.5f}};
    for (const auto& c : cases) EXPECT_NEAR(BlinkForEver::Brightness(c.time, 40), c.brightness, 1e-4f) << c.time;
}

class BlinkForEverTest : public sdktest::SdkTest {};

TEST_F(BlinkForEverTest, ColoursTheMaterialGreyOpaque) {
    auto& object = engine::GameObject::Create("Glow");
    auto& renderer = object.AddComponent<engine::SpriteRenderer>();
    auto& blink = object.AddComponent<BlinkForEver>();
    blink.blinkImage = &renderer;
    blink.blinkSpeed = 1;
    engine().StepWith(0.25);
    EXPECT_FLOAT_EQ(renderer.material.color.r, 0.25f);
    EXPECT_FLOAT_EQ(renderer.material.color.g, 0.25f);
    EXPECT_FLOAT_EQ(renderer.material.color.a, 1);
    EXPECT_FLOAT_EQ(renderer.color.r, 1) << "the renderer's own tint is left alone";
}

}  // namespace
