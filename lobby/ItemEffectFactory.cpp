/*
 * Turns an amount into a number of icons, makes them all at request time and lets them go in small
 * batches. GenerateItemFlyAnimation fills in each copy and queues it inactive in newBorns; Update
 * takes icons off the front and hands them to Release, which places and activates them. The size
 * is not stored with a queued icon but read from targetSize on release. Start has to run before
 * GetInstance returns the factory, and OnDestroy empties the queue.
 */
#include "lobby/ItemEffectFactory.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "frame/clog.h"

namespace {

// The amount's magnitude, held to the largest 32-bit value: counts stay counts however large or
// negative the amount (a plain narrowing would wrap large amounts to other, even negative, ones).
std::int64_t Magnitude(std::int64_t amount) {
    // Negating the smallest 64-bit value would overflow, so 1 is added before the negation and
    // again after it: -5 gives -(-4) + 1 = 5.
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::uint64_t magnitude =
        amount < 0 ? static_cast<std::uint64_t>(-(amount + 1)) + 1 : static_cast<std::uint64_t>(amount);
    return static_cast<std::int64_t>(std::min(magnitude, kMax));
}

struct Band {
    std::int64_t upTo;  // inclusive
    std::int64_t divisor;
};

std::int64_t CountFor(std::int64_t amount, const Band* bands, std::size_t count, std::int64_t aboveDivisor) {
    const std::int64_t m = Magnitude(amount);
    // Bands must be in ascending order, as the first that fits decides. The division drops the
    // fraction: 100 coins give 100 / 10 = 10, while 101 fall in the next band and give 101 / 25 =
    // 4.
    for (std::size_t i = 0; i < count; ++i) {
        if (m <= bands[i].upTo) return m / bands[i].divisor;
    }
    return m / aboveDivisor;
}

constexpr Band kCoinBands[] = {
    {100, 10},     {500, 25},      {1000, 50},      {5000, 250},      {10000, 500},
    {50000, 2500}, {100000, 5000}, {500000, 25000}, {1000000, 50000}, {5000000, 250000},
};
constexpr Band kGemBands[] = {{20, 1}, {50, 2}, {200, 5}, {1000, 20}, {10000, 100}};

}  // namespace

// Up to 5000000 coins the result is at most 20; above that it is one icon per 1250000.
std::int64_t ItemEffectFactory::GetNoOfCoinsForFlyAnimation(std::int64_t coins) {
    return CountFor(coins, kCoinBands, std::size(kCoinBands), 1250000);
}

std::int64_t ItemEffectFactory::GetNoOfGemsForFlyAnimation(std::int64_t gems) {
    return CountFor(gems, kGemBands, std::size(kGemBands), 500);
}

ItemEffectFactory& ItemEffectFactory::Build(engine::GameObject* parent) {
    auto& object = engine::GameObject::CreateUI("ItemEffectFactory", parent);
    auto& factory = object.AddComponent<ItemEffectFactory>();
    auto& templates = engine::GameObject::Create("Templates", &object);
    templates.SetActive(false);
    auto& icon = engine::GameObject::CreateUI("flyObject", &templates);
    auto& fly = icon.AddComponent<FlyObject>();
    auto& childRoot = engine::GameObject::CreateUI("ChildRoot", &icon);
    fly.childRoot = &childRoot;
    fly.iconImg = &engine::GameObject::CreateUI("Icon", &childRoot).AddComponent<engine::ui::Image>();
    fly.coinIconSprite = engine::Sprite::Create("coinIcon");
    fly.gemIconSprite = engine::Sprite::Create("gemIcon");
    factory.flyObject = &icon;
    return factory;
}

void ItemEffectFactory::GenerateItemFlyAnimation(std::int64_t nCoinsToGenerate, const std::string& flyObjectType,
                                                 engine::GameObject* source, engine::GameObject* target,
                                                 std::int64_t distributeValue,
                                                 FlyObject::FlyDelegate_EndAnimation endAnimationCallback,
                                                 engine::Vector3 initSize, bool useScale, bool animateSource,
                                                 bool animateTarget) {
    if (nCoinsToGenerate == 0 || !source || !target) {
        clog::error("nCoinsToGenerate == 0 !!!. Returning...");
        return;
    }
    if (nCoinsToGenerate < 0) return;
    auto* templ = flyObject.get();
    // A copy has the template's components, so this check also covers the unchecked use of icon in
    // the loop.
    if (!templ || !templ->GetComponent<FlyObject>()) {
        clog::error("ItemEffectFactory has no flyObject template. Returning...");
        return;
    }
    const std::int64_t share = distributeValue / nCoinsToGenerate;
    // For 103 over 4 icons the share is 25 and the remainder 3, so the last icon carries 28 and
    // the sum stays exact.
    const std::int64_t remainder = distributeValue - share * nCoinsToGenerate;
    const engine::Vector3 targetPosition = target->transform().position();
    const engine::Vector3 sourcePosition = source->transform().position();
    for (std::int64_t i = 0; i < nCoinsToGenerate; ++i) {
        auto& copy = engine::GameObject::Instantiate(*templ);
        auto* icon = copy.GetComponent<FlyObject>();
        targetSize = initSize;
        if (auto* image = icon->iconImg.get()) {
            if (flyObjectType == "coins") image->sprite = icon->coinIconSprite;
            if (flyObjectType == "gems") image->sprite = icon->gemIconSprite;
        }
        icon->useScale = useScale;
        icon->target = animateTarget ? target : nullptr;
        icon->source = animateSource ? source : nullptr;
        icon->targetPos = targetPosition;
        icon->sourcePos = sourcePosition;
        icon->deltaValue = share + (i == nCoinsToGenerate - 1 ? remainder : 0);
        icon->endAnimationCallback = endAnimationCallback;
        // Release switches the copy on once it has its parent, size and position.
        copy.SetActive(false);
        newBorns.emplace_back(icon);
    }
}

void ItemEffectFactory::Update() {
    lastSpawnElapsed += engine::Time::deltaTime();
    // The time also runs up while the queue is empty, so the first batch after a pause goes out at
    // the next Update. At 60 frames a second a batch leaves every second frame, since 0.0167 s is
    // too short and 0.033 s is enough; 20 icons need four batches.
    if (lastSpawnElapsed <= kReleaseIntervalSeconds || newBorns.empty()) return;
    int released = 0;
    while (released < kReleasesPerBatch && !newBorns.empty()) {
        engine::Ref<FlyObject> next = newBorns.front();
        newBorns.erase(newBorns.begin());
        // An icon gone meanwhile (its scene unloaded) takes no place in the batch.
        if (auto* icon = next.get()) {
            Release(*icon);
            ++released;
        }
    }
    lastSpawnElapsed = 0;
}

void ItemEffectFactory::Release(FlyObject& icon) {
    auto& transform = icon.gameObject().transform();
    // Keeping the world position rewrites the local values, so scale, position and rotation are
    // set after the parent.
    transform.SetParent(&gameObject().transform(), engine::Transform::WorldPositionStays::Yes);
    transform.SetLocalScale(targetSize);
    icon.targetScale = targetSize;
    transform.SetPosition(icon.sourcePos);
    transform.SetRotation(engine::Quaternion::identity());
    icon.gameObject().SetActive(true);
}

void ItemEffectFactory::OnDestroy() {
    for (auto& icon : newBorns) engine::GameObject::Destroy(icon.get());
    newBorns.clear();
    // A newer factory may have started already; its entry must stay.
    if (instance == this) instance = nullptr;
}
