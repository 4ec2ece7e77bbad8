// Twinkling stars: one per position, hidden until their first twinkle, stopped when the
// controller is disabled, replaced or removed by a new set of positions.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "lobby/StarParticleController.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::GameObject;

// Builds a star controller with three positions and follows its stars through their scale and the
// number of active tweens. The fixture sets the template and the positions while the object is
// inactive, then activates it, so the controller finds both when it starts. The tests then step
// time, toggle the component or hand it new positions. Scale zero counts as hidden.
class StarParticleControllerTest : public sdktest::SdkTest {
  protected:
    StarParticleControllerTest() {
        auto& holder = GameObject::Create("Templates");
        // The template sits under an inactive holder, so it never appears as a star itself.
        holder.SetActive(false);
        auto& star = GameObject::Create("Star", &holder);
        auto& object = GameObject::Create("Stars");
        object.SetActive(false);
        controller = &object.AddComponent<StarParticleController>();
        controller->starTemplate = &star;
        controller->starPositions = {{10, 20}, {-30, 40}, {0, -50}};
        object.SetActive(true);
    }
    std::vector<engine::Transform*> Stars() const {
        std::vector<engine::Transform*> stars;
        // Empty slots in the pool are skipped, so the size of the result is the number of live
        // stars.
        for (auto& star : controller->starTransformsPool)
            if (star) stars.push_back(star.get());
        return stars;
    }
    StarParticleController* controller = nullptr;
};

TEST_F(StarParticleControllerTest, OneHiddenStarPerPositionThatTwinklesLater) {
    const auto stars = Stars();
    ASSERT_EQ(stars.size(), 3u);
    EXPECT_FLOAT_EQ(stars[1]->localPosition().x, -30);
    EXPECT_FLOAT_EQ(stars[1]->localPosition().y, 40);
    for (auto* star : stars) {
        EXPECT_EQ(&star->parent()->gameObject(), &controller->gameObject());
        EXPECT_FLOAT_EQ(star->localScale().x, 0) << "hidden until its first twinkle";
    }
    std::vector<bool> shown(3, false);
    for (int frame = 0; frame < 240; ++frame) {
        engine().Step();
        for (std::size_t i = 0; i < 3; ++i)
            if (stars[i]->localScale().x > 0.01f) shown[i] = true;
    }
    EXPECT_EQ(shown, std::vector<bool>(3, true)) << "every star shows within the first appearance time";
}

TEST_F(StarParticleControllerTest, DisablingStopsEveryTween) {
    engine().StepSeconds(2);
    // Tweens must be running first, or the zero after disabling would prove nothing.
    EXPECT_GT(engine::Tween::ActiveCount(), 0);
    controller->SetEnabled(false);
    EXPECT_FALSE(controller->isActive);
    EXPECT_EQ(engine::Tween::ActiveCount(), 0);
    controller->SetEnabled(true);
    EXPECT_TRUE(controller->isActive);
    EXPECT_GT(engine::Tween::ActiveCount(), 0);
}

TEST_F(StarParticleControllerTest, NewPositionsReplaceTheStars) {
    engine().StepSeconds(2);
    controller->ReInitiateStars({{1, 1}});
    engine().Step();
    EXPECT_EQ(Stars().size(), 1u);
    // The children are counted as well as the pool, so an old star dropped from the pool but left
    // in the scene would be noticed.
    EXPECT_EQ(controller->gameObject().children().size(), 1u);

    controller->ReInitiateStars({});
    engine().Step();
    EXPECT_TRUE(Stars().empty());
    EXPECT_TRUE(controller->gameObject().children().empty());
    EXPECT_EQ(engine::Tween::ActiveCount(), 0) << "nothing keeps driving the removed stars";
}

}  // namespace
