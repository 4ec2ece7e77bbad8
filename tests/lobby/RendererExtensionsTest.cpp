// Whether a card is on screen: by how many of its corners land inside the screen.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "lobby/RendererExtensions.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class RendererExtensionsTest : public sdktest::SdkTest {};

TEST_F(RendererExtensionsTest, CountsTheCornersOnScreen) {
    engine::Screen::SetResolution(1080, 1920);
    struct Case {
        engine::Vector2 centre;
        int corners;
        bool visible, fully;
    };
    // A 100 x 100 card in screen pixels (no camera: an overlay canvas).
    const Case cases[] = {
        {{540, 960}, 4, true, true},     {{0, 0}, 1, true, false},       {{540, 0}, 2, true, false},
        {{-500, -500}, 0, false, false}, {{1200, 960}, 0, false, false},
    };
    auto& card = *engine::GameObject::CreateUI("Card").rectTransform();
    card.SetSizeDelta({100, 100});
    for (const auto& c : cases) {
        card.SetAnchoredPosition(c.centre);
        EXPECT_EQ(RendererExtensions::CountCornersVisibleFrom(card, nullptr), c.corners) << c.centre.x;
        EXPECT_EQ(RendererExtensions::IsVisibleFrom(card, nullptr), c.visible) << c.centre.x;
        EXPECT_EQ(RendererExtensions::IsFullyVisibleFrom(card, nullptr), c.fully) << c.centre.x;
    }
}

}  // namespace
