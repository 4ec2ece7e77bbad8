// `ItemEffectFactory`: the scene's flying reward icons (static `instance` once it has started). A
// request makes one inactive copy of the `flyObject` template per icon at once, each carrying its
// share of the amount (the last one the remainder too); the factory then releases at most
// `kReleasesPerBatch` of them each time more than `kReleaseIntervalSeconds` have passed, so a large
// burst spreads over frames. Callers learn of each arrival only through their callback; a refused
// request calls nothing. `GetNoOfCoinsForFlyAnimation` and `GetNoOfGemsForFlyAnimation` size a
// burst (and the lobby counters' count-up) from an amount.
// Depends on engine/Component.h and lobby/FlyObject.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "lobby/FlyObject.h"

namespace engine {
class GameObject;
}

class ItemEffectFactory : public engine::Component {
  public:
    static constexpr float kReleaseIntervalSeconds = 0.025f;
    static constexpr int kReleasesPerBatch = 5;

    static inline ItemEffectFactory* instance = nullptr;
    static ItemEffectFactory* GetInstance() { return instance; }

    // Lays out a factory under parent with its icon template (coin and gem art named "coinIcon" and
    // "gemIcon"), for a scene's layout.
    static ItemEffectFactory& Build(engine::GameObject* parent);

    // The laid-out template every icon is a copy of.
    engine::Ref<engine::GameObject> flyObject;
    // Made but not yet released, in request order.
    std::vector<engine::Ref<FlyObject>> newBorns;
    float lastSpawnElapsed = 0;
    // The size of the latest request; every icon released afterwards takes it.
    engine::Vector3 targetSize;

    void Start() override { instance = this; }
    void Update() override;
    void OnDestroy() override;

    // nCoinsToGenerate icons of flyObjectType ("coins" or "gems"; anything else keeps the
    // template's picture) from source to target, sharing distributeValue. A count of 0 or a missing
    // source or target is logged and makes nothing; a negative count makes nothing.
    void GenerateItemFlyAnimation(std::int64_t nCoinsToGenerate, const std::string& flyObjectType,
                                  engine::GameObject* source, engine::GameObject* target, std::int64_t distributeValue,
                                  FlyObject::FlyDelegate_EndAnimation endAnimationCallback, engine::Vector3 initSize,
                                  bool useScale = false, bool animateSource = false, bool animateTarget = true);

    // Icons for an amount, by its magnitude; fewer than 10 coins fly none.
    static std::int64_t GetNoOfCoinsForFlyAnimation(std::int64_t coins);
    static std::int64_t GetNoOfGemsForFlyAnimation(std::int64_t gems);

  private:
    void Release(FlyObject& icon);
};
