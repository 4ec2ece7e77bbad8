// `FlyObject`: one flying reward icon (a copy of the factory's `flyObject` template). It bursts out
// of where it was released, flies to the position its target had when the request was made, makes
// the target swell for a tenth of a second, calls its callback once and destroys itself. Source and
// target are optional and may be destroyed meanwhile: the icon still arrives and calls back.
// Depends on engine/Component.h, engine/Sprite.h and engine/ui/Image.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/ui/Image.h"

namespace engine {
class GameObject;
}

class FlyObject : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(FlyObject)

  public:
    enum class FLYSTATE { SPAWN = 0, FLYTOTARGET = 1, DESTRUCTION = 2, STATE_MAX = 3 };
    using FlyDelegate_EndAnimation = std::function<void(FlyObject&)>;

    // Seconds the target swells for on arrival.
    static constexpr float kArrivalSeconds = 0.1f;
    // Share of the flight (of its squared progress) at which the icon counts as arrived.
    static constexpr float kArrivedProgress = 0.95f;

    engine::Ref<engine::ui::Image> iconImg;
    engine::SpritePtr coinIconSprite;
    engine::SpritePtr gemIconSprite;
    engine::Vector3 startPos;
    engine::Vector3 initDisperseVector{0, 1, 0};
    float initDisperseDistanceToTravel = 0;
    float animElapsedTime = 0;
    float animMaxTime = 0;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::GameObject> source;
    engine::Vector3 targetPos;
    engine::Vector3 sourcePos;
    engine::Ref<engine::GameObject> childRoot;
    std::int64_t deltaValue = 0;
    FlyDelegate_EndAnimation endAnimationCallback;
    // Radians.
    float disperseAngleMin = 0;
    float dsperseAngleMax = 15;
    float spawnMinThresholdTime = 0.15f;
    float spawnMaxThresholdTime = 0.25f;
    float spawnMinDisperseDistance = 30;
    float spawnMaxDisperseDistance = 50;
    float flyMinTime = 0.8f;
    float flyMaxTime = 1;
    engine::Vector3 targetScale;
    bool useScale = false;
    FLYSTATE state = FLYSTATE::STATE_MAX;

    void Start() override;
    void Update() override;
    void RemapReferences(const engine::CopyMap& map) override;

  private:
    void UpdateSpawn(float dt);
    void UpdateFlight(float dt);
    void UpdateArrival(float dt);

    bool calledBack_ = false;
};
