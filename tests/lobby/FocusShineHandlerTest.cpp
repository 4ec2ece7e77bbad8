// The cycling highlight: one object at a time, each for the delay, wrapping round, from the first
// frame on.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "lobby/FocusShineHandler.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::GameObject;

// Steps the engine in half-second frames and records only the frames on which the active highlight
// changes. The first shows at 0.5, and each later change comes 1.5 seconds, or three frames, after
// the one before.
TEST(FocusShineHandler, CyclesThroughTheHighlightsEachForTheDelay) {
    engine::testing::TestEngineOptions options;
    options.logToStderr = false;
    options.frameSeconds = 0.5;
    engine::testing::TestEngine t(options);
    auto& object = GameObject::Create("Shines");
    auto& handler = object.AddComponent<FocusShineHandler>();
    std::vector<GameObject*> shines;
    for (const char* name : {"Shine0", "Shine1", "Shine2"}) {
        shines.push_back(&GameObject::Create(name, &object));
        handler.allShine.emplace_back(shines.back());
    }

    std::vector<int> shown;
    std::vector<float> at;
    // No highlight has index -1, so the first active one counts as a change and is recorded.
    int last = -1;
    // Eleven frames reach 5.5 seconds, just enough to see the wrap back to the first highlight at
    // 5.0.
    for (int frame = 0; frame < 11; ++frame) {
        t.Step();
        int active = -1;
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            if (shines[static_cast<std::size_t>(i)]->activeSelf()) {
                active = i;
                ++count;
            }
        }
        ASSERT_EQ(count, 1) << "one highlight at a time";
        if (active != last) {
            shown.push_back(active);
            at.push_back(engine::Time::time());
            last = active;
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
    // Exact comparison of floats works here because multiples of 0.5 have no rounding error.
    EXPECT_EQ(at, (std::vector<float>{0.5f, 2.0f, 3.5f, 5.0f}));
}

}  // namespace
