// The bottom glow and shine effects of the striker and puck cards, as the chest opening drives
// them: the half-second fade out, a show that interrupts it, and a glow torn down while it fades.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "economy/GlowingEquipmentCard.h"
#include "economy/PuckCard.h"
#include "economy/StrickerCard.h"
#include "engine/GameObject.h"
#include "engine/testing/TestEngine.h"
#include "engine/ui/Image.h"

namespace {

struct CardKind {
    const char* name;
    std::function<GlowingEquipmentCard&(engine::GameObject&)> build;
};

const CardKind kCards[] = {
    {"striker", [](engine::GameObject& parent) -> GlowingEquipmentCard& { return StrickerCard::Build(parent); }},
    {"puck", [](engine::GameObject& parent) -> GlowingEquipmentCard& { return PuckCard::Build(parent); }},
};

class GlowingEquipmentCardTest : public ::testing::Test {
  protected:
    // A card on screen with its glow and shines showing, as a revealed chest card is.
    GlowingEquipmentCard& Revealed(const CardKind& kind) {
        auto& card = kind.build(engine::GameObject::CreateUI("Canvas"));
        card.gameObject().SetActive(true);
        card.SetAllParticlesVisibility(true);
        card.SetBottomGlowVisibility(true);
        t.Step();
        return card;
    }
    static bool Shown(const engine::GameObject* object) { return object && object->activeInHierarchy(); }

    engine::testing::TestEngine t;
};

TEST_F(GlowingEquipmentCardTest, HidingTheGlowFadesItOutOverHalfASecondThenDeactivatesIt) {
    for (const auto& kind : kCards) {
        SCOPED_TRACE(kind.name);
        auto& card = Revealed(kind);
        auto* glow = card.bottomGlowImage.get();
        ASSERT_NE(glow, nullptr);
        EXPECT_FLOAT_EQ(glow->color.a, 1.0f);

        card.SetBottomGlowVisibility(false);
        t.StepSeconds(0.25);
        EXPECT_TRUE(glow->gameObject().activeSelf());
        EXPECT_GT(glow->color.a, 0.3f);
        EXPECT_LT(glow->color.a, 0.7f);

        t.StepSeconds(0.3);
        EXPECT_FALSE(glow->gameObject().activeSelf());
        EXPECT_FLOAT_EQ(glow->color.a, 0.0f);
    }
}

TEST_F(GlowingEquipmentCardTest, ShowingTheGlowMidFadeStopsTheFadeAtFullOpacity) {
    for (const auto& kind : kCards) {
        SCOPED_TRACE(kind.name);
        auto& card = Revealed(kind);
        card.SetBottomGlowVisibility(false);
        t.StepSeconds(0.2);

        card.SetBottomGlowVisibility(true);
        t.StepSeconds(1);
        EXPECT_TRUE(card.bottomGlowImage->gameObject().activeSelf());
        EXPECT_FLOAT_EQ(card.bottomGlowImage->color.a, 1.0f);
    }
}

// The fade must notice the image is gone instead of writing through a stale pointer; afterwards
// the card's glow calls find no glow and the shines still answer.
TEST_F(GlowingEquipmentCardTest, AGlowTornDownMidFadeEndsTheFadeAndLeavesTheCardWorking) {
    struct TearDown {
        const char* what;
        std::function<engine::GameObject*(GlowingEquipmentCard&)> target;
    };
    const TearDown tearDowns[] = {
        {"the glow image", [](GlowingEquipmentCard& card) { return &card.bottomGlowImage->gameObject(); }},
        {"its holder", [](GlowingEquipmentCard& card) { return card.bottomGlowImage->gameObject().parent(); }},
    };
    for (const auto& kind : kCards) {
        for (const auto& tearDown : tearDowns) {
            SCOPED_TRACE(std::string(kind.name) + ", " + tearDown.what);
            auto& card = Revealed(kind);
            card.SetBottomGlowVisibility(false);
            t.StepSeconds(0.1);

            engine::GameObject::Destroy(tearDown.target(card));
            t.StepSeconds(1);
            EXPECT_FALSE(card.bottomGlowImage);

            card.SetBottomGlowVisibility(true);
            card.SetBottomGlowVisibility(false);
            card.SetAllParticlesVisibility(false);
            t.Step();
            EXPECT_FALSE(Shown(card.uiShineBg));
            EXPECT_FALSE(Shown(card.uiShineIcon));
            EXPECT_TRUE(Shown(&card.gameObject()));
        }
    }
}

}  // namespace
