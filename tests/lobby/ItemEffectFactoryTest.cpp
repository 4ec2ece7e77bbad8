// Flying reward icons: how many fly for an amount, how the amount is shared, how a burst is spread
// over releases, and that every icon arrives and calls back exactly once, whatever happens to its
// source and target meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "lobby/FlyObject.h"
#include "lobby/ItemEffectFactory.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Checks the number of icons on both sides of the band limits, where the count falls back: 100
// coins fly as 10 icons but 101 as only 4, and 500 as 20 but 501 as 10. The sign doesn't matter,
// so -101 gives the same counts as 101. The smallest 64-bit value is a case of its own because its
// magnitude doesn't fit in 64 signed bits, so it can't simply be negated.
TEST(ItemEffectFactoryCounts, CoinAndGemTablesUseTheHeldMagnitude) {
    struct Case {
        std::int64_t amount;
        std::int64_t coins;
        std::int64_t gems;
    };
    const Case cases[] = {
        {0, 0, 0},
        {7, 0, 7},
        {20, 2, 20},
        {21, 2, 10},
        {100, 10, 20},
        {101, 4, 20},
        {500, 20, 25},
        {501, 10, 25},
        {1000, 20, 50},
        {1001, 4, 10},
        {10001, 4, 20},
        {5000000, 20, 10000},
        {5000001, 4, 10000},
        {-101, 4, 20},
        // Amounts past 32 bits count as the largest 32-bit amount, never as a wrapped one.
        {3000000000LL, 1717, 4294967},
        {5000000000LL, 1717, 4294967},
        {std::numeric_limits<std::int64_t>::max(), 1717, 4294967},
        {std::numeric_limits<std::int64_t>::min(), 1717, 4294967},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemEffectFactory::GetNoOfCoinsForFlyAnimation(c.amount), c.coins) << c.amount;
        EXPECT_EQ(ItemEffectFactory::GetNoOfGemsForFlyAnimation(c.amount), c.gems) << c.amount;
    }
}

// Sets up a factory with a source and a target that tests may destroy on their own. A request
// queues its icons in newBorns, engine steps release them as active children of the factory, and
// each arrival is noted in calls and arrived.
class ItemEffectFactoryTest : public sdktest::SdkTest {
  protected:
    ItemEffectFactoryTest() {
        factory = &ItemEffectFactory::Build(nullptr);
        source = &GameObject::Create("Source");
        source->transform().SetPosition({-100, -300, 0});
        target = &GameObject::Create("CoinCounter");
        target->transform().SetPosition({200, 800, 0});
        // After this step the factory must be the registered instance, which the first test checks
        // before it does anything else.
        engine().Step();
    }

    // Amount and count are separate arguments, so a test can pair an amount with a count that the
    // tables would not give.
    void Request(std::int64_t amount, std::int64_t count, Vector3 size = {1, 1, 1}, bool animateTarget = true,
                 bool useScale = false) {
        factory->GenerateItemFlyAnimation(
            count, "coins", source, target, amount,
            [this](FlyObject& icon) {
                // The icon's address serves only as a key. Arrived icons are destroyed, so the
                // keys must not be dereferenced later.
                ++calls[&icon];
                arrived.push_back(icon.deltaValue);
            },
            size, useScale, false, animateTarget);
    }

    std::vector<FlyObject*> Released() const {
        std::vector<FlyObject*> icons;
        for (auto* child : factory->gameObject().children()) {
            // Inactive children are left out, so an icon counts only while it is active under the
            // factory.
            if (auto* icon = child->GetComponent<FlyObject>(); icon && child->activeSelf()) icons.push_back(icon);
        }
        return icons;
    }

    // Reads the queue in order and must run before a step releases icons from it. The order
    // matters because the last icon carries the remainder.
    std::vector<std::int64_t> Shares() const {
        std::vector<std::int64_t> shares;
        for (const auto& icon : factory->newBorns) shares.push_back(icon->deltaValue);
        return shares;
    }

    ItemEffectFactory* factory = nullptr;
    GameObject* source = nullptr;
    GameObject* target = nullptr;
    std::map<const FlyObject*, int> calls;
    std::vector<std::int64_t> arrived;
};

TEST_F(ItemEffectFactoryTest, RegistersWhenStartedAndLeavesWhenDestroyed) {
    EXPECT_EQ(ItemEffectFactory::GetInstance(), factory);
    Request(100, 10);
    // No step has run since the request, so all ten icons are still queued when the factory goes.
    GameObject::Destroy(&factory->gameObject());
    engine().Step();
    EXPECT_EQ(ItemEffectFactory::GetInstance(), nullptr);
    engine().StepSeconds(3);
    EXPECT_TRUE(calls.empty()) << "icons never released never arrive";
}

TEST_F(ItemEffectFactoryTest, SharesCarryTheRemainderOnTheLastIcon) {
    struct Case {
        std::int64_t amount;
        std::vector<std::int64_t> shares;
    };
    // The division truncates towards zero and the last icon takes the rest: 101 over 4 gives 25
    // each with 1 left over, so the last gets 26. For -101 the rest is -1 and the last gets -26.
    // The shares therefore add up to the amount with either sign.
    const Case cases[] = {
        {100, std::vector<std::int64_t>(10, 10)},
        {101, {25, 25, 25, 26}},
        {-101, {-25, -25, -25, -26}},
    };
    for (const auto& c : cases) {
        // No step runs between the cases, so the icons of the case before would still be queued
        // and show up in the shares.
        factory->newBorns.clear();
        Request(c.amount, ItemEffectFactory::GetNoOfCoinsForFlyAnimation(c.amount));
        EXPECT_EQ(Shares(), c.shares) << c.amount;
    }
}

TEST_F(ItemEffectFactoryTest, RefusedRequestsMakeNothingAndNeverCallBack) {
    // Seven coins are too few for a single icon, so the table gives a count of 0.
    Request(7, ItemEffectFactory::GetNoOfCoinsForFlyAnimation(7));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "nCoinsToGenerate == 0 !!!. Returning..."));
    log().Clear();
    // A missing target is refused with the same message, although the count here is 3.
    factory->GenerateItemFlyAnimation(3, "coins", source, nullptr, 30, nullptr, {1, 1, 1});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "nCoinsToGenerate == 0 !!!. Returning..."));
    log().Clear();
    // Dividing the smallest 64-bit value by -1 overflows, so the count has to be refused before
    // the shares are worked out.
    Request(std::numeric_limits<std::int64_t>::min(), -1);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u) << "a negative count is refused silently";
    EXPECT_TRUE(factory->newBorns.empty());
    engine().StepSeconds(3);
    EXPECT_TRUE(calls.empty());
}

// Watches the queue shrink frame by frame and notes the size and time of each batch. Twelve icons
// must leave as 5, 5 and 2, with more than 0.025 seconds between batches.
TEST_F(ItemEffectFactoryTest, ReleasesAtMostFivePerInterval) {
    Request(120, 12);
    ASSERT_EQ(factory->newBorns.size(), 12u);
    std::vector<std::size_t> batches;
    std::vector<double> times;
    std::size_t seen = 0;
    for (int frame = 0; frame < 20 && seen < 12; ++frame) {
        // Frames of 0.02 seconds are shorter than the interval, so one frame is not enough for the
        // next batch and at least two must pass.
        engine().StepWith(0.02);
        const std::size_t now = 12 - factory->newBorns.size();
        if (now != seen) {
            batches.push_back(now - seen);
            times.push_back(engine::Time::timeAsDouble());
            seen = now;
        }
    }
    EXPECT_EQ(batches, (std::vector<std::size_t>{5, 5, 2}));
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 0.025);
}

TEST_F(ItemEffectFactoryTest, EveryIconArrivesOnceWithItsShare) {
    Request(101, 4);
    engine().StepSeconds(3);
    ASSERT_EQ(calls.size(), 4u);
    for (const auto& [icon, count] : calls) EXPECT_EQ(count, 1);
    std::int64_t total = 0;
    for (auto share : arrived) total += share;
    EXPECT_EQ(total, 101);
    EXPECT_TRUE(Released().empty()) << "arrived icons are destroyed";
    // The extra second would expose an icon that calls back a second time.
    engine().StepSeconds(1);
    EXPECT_EQ(arrived.size(), 4u);
}

// Follows the target's scale until the icon calls back, once with the animation and once without.
TEST_F(ItemEffectFactoryTest, TheTargetSwellsOnArrivalOnlyWhenAnimated) {
    for (bool animate : {true, false}) {
        calls.clear();
        Request(10, 1, {1, 1, 1}, animate);
        float largest = 1;
        // The loop stops on the frame of the callback, so the target must be back at scale 1 by
        // then and not some frames later.
        for (int frame = 0; frame < 200 && calls.empty(); ++frame) {
            engine().Step();
            largest = std::max(largest, target->transform().localScale().x);
        }
        ASSERT_EQ(calls.size(), 1u) << animate;
        EXPECT_EQ(largest > 1.01f, animate);
        EXPECT_FLOAT_EQ(target->transform().localScale().x, 1) << "back to its own size";
    }
}

TEST_F(ItemEffectFactoryTest, UnanimatedIconCallsBackTheFrameAfterReachingTheTarget) {
    Request(10, 1, {1, 1, 1}, false);
    FlyObject* icon = nullptr;
    for (int frame = 0; frame < 200; ++frame) {
        engine().Step();
        if (auto released = Released(); !released.empty()) icon = released.front();
        // Stops on the first frame in the DESTRUCTION state, when the icon is at the target but
        // has not called back yet. The single step further down must then bring the callback.
        if (icon && icon->state == FlyObject::FLYSTATE::DESTRUCTION) break;
    }
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->state, FlyObject::FLYSTATE::DESTRUCTION);
    EXPECT_TRUE(calls.empty());
    const Vector3 at = icon->gameObject().transform().position();
    EXPECT_FLOAT_EQ(at.x, 200);
    EXPECT_FLOAT_EQ(at.y, 800);
    engine().Step();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ItemEffectFactoryTest, ADestroyedTargetIsSkippedAndTheIconStillArrives) {
    Request(100, 10);
    // The target disappears while the request is under way, and all ten icons must still call
    // back.
    engine().StepSeconds(0.3);
    GameObject::Destroy(target);
    target = nullptr;
    engine().StepSeconds(3);
    EXPECT_EQ(calls.size(), 10u);
}

// Looks at the released icon on each frame it spends in the SPAWN state, and expects a scale of at
// least half in x and exactly zero in z.
TEST_F(ItemEffectFactoryTest, BurstScaleNeverFallsBelowHalfAndIsFlat) {
    Request(10, 1);
    bool sawSpawn = false;
    for (int frame = 0; frame < 60; ++frame) {
        engine().Step();
        for (auto* icon : Released()) {
            if (icon->state != FlyObject::FLYSTATE::SPAWN) continue;
            sawSpawn = true;
            const Vector3 scale = icon->gameObject().transform().localScale();
            EXPECT_GE(scale.x, 0.5f);
            EXPECT_EQ(scale.z, 0);
        }
    }
    // Without this check the test would also pass if no frame ever showed the SPAWN state.
    EXPECT_TRUE(sawSpawn);
}

TEST_F(ItemEffectFactoryTest, RequestsBeforeAReleaseShareTheLaterSize) {
    // Both requests come before any step, so neither icon has been released when the second size
    // arrives. The first icon then gets 3 as well, not the 2 it was requested with.
    Request(10, 1, {2, 2, 2}, true, true);
    Request(10, 1, {3, 3, 3}, true, true);
    engine().StepSeconds(0.1);
    const auto icons = Released();
    ASSERT_EQ(icons.size(), 2u);
    for (auto* icon : icons) {
        EXPECT_FLOAT_EQ(icon->targetScale.x, 3);
        EXPECT_FLOAT_EQ(icon->gameObject().transform().localScale().x, 3) << "kept during the burst with useScale";
    }
}

}  // namespace
