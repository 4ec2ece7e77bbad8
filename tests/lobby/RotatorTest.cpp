// The rotator's speed counts the time scale twice (scaled frame time, then the scale again) and
// its multiplier.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "lobby/RotateForEver.h"
#include "lobby/Rotator.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class RotatorTest : public sdktest::SdkTest {};

TEST_F(RotatorTest, TurnsByVelocityTimeScaleAndMultiplier) {
    auto& object = engine::GameObject::Create("Wheel");
    object.AddComponent<Rotator>().rotationalVelocity = {0, 0, 10};
    engine::Time::SetTimeScale(0.5f);
    engine().StepWith(1);
    // 10 degrees/s x (1 s x 0.5) x 0.5 x 2.
    EXPECT_NEAR(object.transform().localEulerAngles().z, 5, 1e-3);
    engine::Time::SetTimeScale(1);
}

TEST_F(RotatorTest, RotateForEverTurnsAboutItsOwnZ) {
    auto& object = engine::GameObject::Create("Spinner");
    object.transform().SetLocalEulerAngles({30, 0, 0});
    object.AddComponent<RotateForEver>().speed = 30;
    engine().StepWith(1);
    const auto angles = object.transform().localEulerAngles();
    EXPECT_NEAR(angles.x, 30, 1e-3);
    EXPECT_NEAR(angles.z, 30, 1e-3);
}

}  // namespace
