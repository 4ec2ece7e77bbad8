// The timed touch blocker: hidden at start unless told otherwise, shown by a block, hidden by the
// first release that falls due, even when a longer block was asked for after it.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "frame/clog.h"
#include "lobby/UItouchBlocker.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::GameObject;

// Each test gets a component from Make, asks for blocks with BlockTouchFor, then moves game time
// forward and reads whether the blocker object is active. Debug output is on for the whole test
// because some checks read the logged lines, and the destructor resets that shared logging state.
class UItouchBlockerTest : public sdktest::SdkTest {
  protected:
    UItouchBlockerTest() { clog::isDebugOn = true; }
    ~UItouchBlockerTest() override { clog::Reset(); }

    UItouchBlocker& Make(bool disableOnStart) {
        auto& object = GameObject::Create("TouchBlocker");
        auto& component = object.AddComponent<UItouchBlocker>();
        component.disableOnStart = disableOnStart;
        component.blocker = &GameObject::Create("Blocker", &object);
        // The step comes after the fields are set, so the component's start already sees
        // disableOnStart and the blocker.
        engine().Step();
        return component;
    }
};

TEST_F(UItouchBlockerTest, StartHidesTheObjectWhenAsked) {
    EXPECT_FALSE(Make(true).gameObject().activeSelf());
    EXPECT_TRUE(Make(false).gameObject().activeSelf());
}

TEST_F(UItouchBlockerTest, TheFirstReleaseDueEndsTheBlocking) {
    auto& component = Make(false);
    // A new object is active, so it is hidden first; otherwise the check after the two calls would
    // prove nothing.
    component.blocker->SetActive(false);
    component.BlockTouchFor(0.2f);
    component.BlockTouchFor(1);
    EXPECT_TRUE(component.blocker->activeSelf());
    EXPECT_FLOAT_EQ(component.blockUIForSeconds, 1);
    EXPECT_TRUE(log().Contains(">>>>> Blocked touch for 0.2"));
    EXPECT_TRUE(log().Contains(">>>>> Blocked touch for 1"));

    engine().StepSeconds(0.15);
    EXPECT_TRUE(component.blocker->activeSelf());
    // The clock is now at 0.25 s, past the release at 0.2 s and well short of the one at 1 s.
    engine().StepSeconds(0.1);
    EXPECT_FALSE(component.blocker->activeSelf()) << "the earlier release is not pushed back";
    EXPECT_TRUE(log().Contains("<<<<< Un Blocked touch"));
    engine().StepSeconds(1);
    EXPECT_FALSE(component.blocker->activeSelf());
}

TEST_F(UItouchBlockerTest, ReleasesRunWhileTheComponentsObjectIsHidden) {
    auto& component = Make(true);
    component.BlockTouchFor(0.3f);
    EXPECT_TRUE(component.blocker->activeSelf());
    engine().StepSeconds(0.4);
    EXPECT_FALSE(component.blocker->activeSelf());
}

}  // namespace
