// Coin bursts: one emitter per source (or destination), each pulled by a destination's field,
// handed back to the idle pools after five seconds and reused by the next burst.
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "lobby/CoinVFXController.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::Vector3;

class CoinVFXControllerTest : public sdktest::SdkTest {
  protected:
    CoinVFXControllerTest() : controller(CoinVFXController::Build(nullptr)) {
        controller.particleHolderTransform->SetPosition({0, 0, -7});
        engine().Step();
    }
    std::size_t Copies(const engine::Ref<engine::Transform>& holder) const { return holder->childCount(); }
    CoinVFXController& controller;
};

TEST_F(CoinVFXControllerTest, RegistersFromCreation) {
    EXPECT_EQ(CoinVFXController::GetInstance(), &controller);
    engine::GameObject::Destroy(&controller.gameObject());
    engine().Step();
    EXPECT_EQ(CoinVFXController::GetInstance(), nullptr);
}

TEST_F(CoinVFXControllerTest, TwoSourcesToOneDestinationShareTheField) {
    controller.ShowCoinVfx(std::vector<Vector3>{{10, 20, 5}, {30, 40, 5}}, Vector3{100, 200, 9});
    ASSERT_EQ(Copies(controller.particleHolderTransform), 2u);
    ASSERT_EQ(Copies(controller.forceFieldHolderTransform), 1u);
    auto* field = controller.forceFieldHolderTransform->GetChild(0)->gameObject().GetComponent<ParticleForceField>();
    const Vector3 fieldAt = field->gameObject().transform().position();
    EXPECT_FLOAT_EQ(fieldAt.x, 100);
    EXPECT_FLOAT_EQ(fieldAt.y, 200);
    EXPECT_FLOAT_EQ(fieldAt.z, 0) << "a 2D move keeps the world z";
    const float sources[][2] = {{10, 20}, {30, 40}};
    for (int i = 0; i < 2; ++i) {
        auto* emitter = controller.particleHolderTransform->GetChild(i)->gameObject().GetComponent<ParticleEmitter>();
        ASSERT_EQ(emitter->influences().size(), 1u);
        EXPECT_EQ(emitter->influences()[0].get(), field);
        EXPECT_TRUE(emitter->isPlaying());
        const Vector3 at = emitter->gameObject().transform().position();
        EXPECT_FLOAT_EQ(at.x, sources[i][0]);
        EXPECT_FLOAT_EQ(at.y, sources[i][1]);
        EXPECT_FLOAT_EQ(at.z, -7);
    }
    EXPECT_TRUE(controller.idleParticlePool.empty());
}

TEST_F(CoinVFXControllerTest, ExtraEmittersReuseTheLastSource) {
    controller.ShowCoinVfx(Vector3{1, 2, 0}, std::vector<Vector3>{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    ASSERT_EQ(Copies(controller.particleHolderTransform), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* emitter = controller.particleHolderTransform->GetChild(i)->gameObject().GetComponent<ParticleEmitter>();
        EXPECT_FLOAT_EQ(emitter->gameObject().transform().position().x, 1);
        EXPECT_FLOAT_EQ(emitter->influences()[0]->gameObject().transform().position().x, 10.0f * (i + 1));
    }
}

TEST_F(CoinVFXControllerTest, BurstsComeBackAfterFiveSecondsAndAreReused) {
    controller.ShowCoinVfx(std::vector<Vector3>{{0, 0, 0}, {1, 1, 0}}, Vector3{5, 5, 0});
    engine().StepSeconds(4.9);
    EXPECT_TRUE(controller.idleParticlePool.empty());
    engine().StepSeconds(0.2);
    ASSERT_EQ(controller.idleParticlePool.size(), 2u);
    ASSERT_EQ(controller.idleForceFieldPool.size(), 1u);
    auto* first = controller.idleParticlePool.front().get();

    controller.ShowCoinVfx(Vector3{3, 3, 0}, Vector3{6, 6, 0});
    EXPECT_EQ(Copies(controller.particleHolderTransform), 2u) << "no new copies";
    EXPECT_EQ(controller.idleParticlePool.size(), 1u);
    EXPECT_EQ(first->playCount(), 2);
    EXPECT_FLOAT_EQ(first->gameObject().transform().position().x, 3);
}

TEST_F(CoinVFXControllerTest, ABurstWithoutSourcesOrDestinationsShowsNothing) {
    controller.ShowCoinVfx(std::vector<Vector3>{}, Vector3{5, 5, 0});
    controller.ShowCoinVfx(Vector3{5, 5, 0}, std::vector<Vector3>{});
    EXPECT_EQ(Copies(controller.particleHolderTransform), 0u);
    EXPECT_EQ(Copies(controller.forceFieldHolderTransform), 0u);
}

}  // namespace
