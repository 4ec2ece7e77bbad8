// Panels fitted into the safe area: plain ratios up to a 70-pixel cut-out, widened vertical
// anchors beyond it, and nothing on a screen without cut-outs.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "lobby/SafeScreenController.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class SafeScreenControllerTest : public sdktest::SdkTest {
  protected:
    // The anchors a new panel takes on a 1080 x 1920 screen with this safe area.
    engine::RectTransform& PanelFor(engine::Rect safeArea) {
        engine::Screen::SetResolution(1080, 1920);
        engine::Screen::SetSafeArea(safeArea);
        auto& object = engine::GameObject::CreateUI("Panel");
        object.rectTransform()->SetAnchors({0.1f, 0.2f}, {0.9f, 0.8f});
        object.AddComponent<SafeScreenController>();
        return *object.rectTransform();
    }
};

TEST_F(SafeScreenControllerTest, AnchorsFollowTheSafeArea) {
    struct Case {
        engine::Rect safe;
        float minX, minY, maxX, maxY;
    };
    const Case cases[] = {
        // 70 pixels lost: the plain ratios.
        {{0, 30, 1080, 1850}, 0, 30.0f / 1920, 1, 1880.0f / 1920},
        // 71 pixels lost: the lower anchor pulled down, the upper pushed up.
        {{0, 30, 1080, 1849}, 0, 30.0f / 1920 * 0.35f, 1, 1879.0f / 1920 * 1.02f},
        {{54, 0, 972, 1800}, 0.05f, 0, 0.95f, 1800.0f / 1920 * 1.02f},
    };
    for (const auto& c : cases) {
        const auto& rect = PanelFor(c.safe);
        EXPECT_FLOAT_EQ(rect.anchorMin().x, c.minX) << c.safe.height;
        EXPECT_FLOAT_EQ(rect.anchorMin().y, c.minY) << c.safe.height;
        EXPECT_FLOAT_EQ(rect.anchorMax().x, c.maxX) << c.safe.height;
        EXPECT_FLOAT_EQ(rect.anchorMax().y, c.maxY) << c.safe.height;
    }
}

TEST_F(SafeScreenControllerTest, AScreenWithoutCutOutsLeavesThePanel) {
    // Narrowed from the sides only: the height matches, so nothing changes.
    const auto& rect = PanelFor({40, 0, 1000, 1920});
    EXPECT_FLOAT_EQ(rect.anchorMin().x, 0.1f);
    EXPECT_FLOAT_EQ(rect.anchorMin().y, 0.2f);
    EXPECT_FLOAT_EQ(rect.anchorMax().x, 0.9f);
    EXPECT_FLOAT_EQ(rect.anchorMax().y, 0.8f);
}

}  // namespace
