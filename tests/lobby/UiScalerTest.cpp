// Panels shrink on tablet-shaped screens only.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "lobby/UiScaler.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Each test adds the scaler to a fresh panel and reads the local scale at once, with no frame
// step, so the scaling has to happen while the component is being added. The main camera's aspect
// decides the result.
class UiScalerTest : public sdktest::SdkTest {};

TEST_F(UiScalerTest, ScalesAboveTheTabletRatio) {
    auto& cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject.tag = engine::Camera::kMainCameraTag;
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    struct Case {
        float aspect;
        float scale;
    };
    // The limit itself is excluded: 0.6 still gives scale 1, while 0.61 gives 0.7.
    const Case cases[] = {{0.5625f, 1}, {0.6f, 1}, {0.61f, 0.7f}, {0.75f, 0.7f}};
    for (const auto& c : cases) {
        camera.SetAspect(c.aspect);
        auto& panel = engine::GameObject::CreateUI("Panel");
        panel.AddComponent<UiScaler>();
        EXPECT_FLOAT_EQ(panel.transform().localScale().x, c.scale) << c.aspect;
        EXPECT_FLOAT_EQ(panel.transform().localScale().z, c.scale) << c.aspect;
    }
}

TEST_F(UiScalerTest, WithoutAMainCameraThePanelIsLeftAlone) {
    auto& panel = engine::GameObject::CreateUI("Panel");
    // Scale 2 is neither of the scaler's own results, 1 or 0.7, so any write would show.
    panel.transform().SetLocalScale({2, 2, 2});
    panel.AddComponent<UiScaler>();
    EXPECT_FLOAT_EQ(panel.transform().localScale().x, 2);
}

}  // namespace
