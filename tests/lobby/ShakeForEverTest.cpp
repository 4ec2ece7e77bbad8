// The sway adds each frame's turn to the last instead of setting an angle.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "lobby/ShakeForEver.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class ShakeForEverTest : public sdktest::SdkTest {};

TEST_F(ShakeForEverTest, TurnsAddUpFrameByFrame) {
    auto& object = engine::GameObject::Create("Bell");
    auto& shake = object.AddComponent<ShakeForEver>();
    shake.amount = 0.01f;
    engine().StepWith(0.5);
    engine().StepWith(0.5);
    const double expected = 0.01 * (std::sin(0.5) + std::sin(1.0)) * ShakeForEver::kDegreesPerRadian;
    EXPECT_NEAR(object.transform().localEulerAngles().z, expected, 1e-3);
}

}  // namespace
