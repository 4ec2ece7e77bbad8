// Bars stretched into the cut-outs: half the lost height up to 100 pixels, a third beyond, plus the
// padding for a top bar; a bottom bar grows downwards with its top kept at its anchor.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "lobby/SafeScreenScaler.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class SafeScreenScalerTest : public sdktest::SdkTest {
  protected:
    engine::RectTransform& Bar(float safeHeight, bool onTop) {
        engine::Screen::SetResolution(1080, 1920);
        engine::Screen::SetSafeArea({0, 0, 1080, safeHeight});
        auto& object = engine::GameObject::CreateUI("Bar");
        object.SetActive(false);
        auto& rect = *object.rectTransform();
        rect.SetAnchors({0, 0}, {1, 1});
        rect.SetPivot({0.5f, 0.5f});
        rect.SetSizeDelta({0, 0});
        rect.SetAnchoredPosition({0, 0});
        object.AddComponent<SafeScreenScaler>().isOnTop = onTop;
        object.SetActive(true);
        return rect;
    }
};

TEST_F(SafeScreenScalerTest, TopBarGrowsAndRisesByTheStepAndPadding) {
    struct Case {
        float safeHeight;
        float grow;
    };
    const Case cases[] = {
        {1920, 0},
        {1820, 100.0f / 2 + 10},
        {1819, 101.0f / 3 + 10},
    };
    for (const auto& c : cases) {
        const auto& rect = Bar(c.safeHeight, true);
        EXPECT_FLOAT_EQ(rect.sizeDelta().y, c.grow) << c.safeHeight;
        EXPECT_FLOAT_EQ(rect.anchoredPosition().y, c.grow) << c.safeHeight;
    }
}

TEST_F(SafeScreenScalerTest, BottomBarReachesDownAndKeepsItsTop) {
    const auto& rect = Bar(1820, false);
    const float grow = 50 / 1.5f;
    // The top edge stays at the upper anchor; the bar reaches down by half its growth.
    const float top = rect.anchoredPosition().y + rect.sizeDelta().y * (1 - rect.pivot().y);
    const float bottom = rect.anchoredPosition().y - rect.sizeDelta().y * rect.pivot().y;
    EXPECT_FLOAT_EQ(top, 0);
    EXPECT_FLOAT_EQ(bottom, -grow / 2);
    EXPECT_FLOAT_EQ(rect.sizeDelta().x, 0);
}

}  // namespace
