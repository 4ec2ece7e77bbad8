// `StarParticleController`: twinkling stars at laid-out points (the chest opening places them).
// Each star turns slowly and endlessly, shows for the first time within
// `firstAppearanceOfAllParticleInTime` seconds, then twinkles (a punch of its scale from nothing)
// with a pause of its own between twinkles, while the controller is enabled.
// Depends on engine/Component.h and engine/Tween.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Tween.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class StarParticleController : public engine::Component {
  public:
    engine::Ref<engine::GameObject> starTemplate;
    // Local to the controller.
    std::vector<engine::Vector2> starPositions;
    // Seconds per full turn.
    float rotationSpeedMin = 4;
    float rotationSpeedMax = 8;
    // Size of the twinkle's punch.
    float scaleMin = 0.5f;
    float scaleMax = 1.5f;
    // Pause between twinkles, seconds.
    float durationOfSnapMin = 0.5f;
    float durationOfSnapMax = 1.5f;
    float firstAppearanceOfAllParticleInTime = 1.5f;
    // Length of one twinkle, seconds.
    float durationOfVisibility = 1;
    std::vector<engine::Sequence> sequenceList;
    std::vector<engine::Ref<engine::Transform>> starTransformsPool;
    bool isActive = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // One star per position from now on (none for an empty list).
    void ReInitiateStars(const std::vector<engine::Vector2>& newPositions);
    // Starts or stops the twinkling.
    void StarsVisible(bool show);

  private:
    void StartTwinkle(engine::Transform& star);
};
