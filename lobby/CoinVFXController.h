// `CoinVFXController`: the scene's coin bursts (static `instance` from creation on). A burst plays
// one coin emitter per source (or per destination, when there are more of those), each pulled by
// the force field at a destination, and hands its emitters and fields back to the idle pools after
// `kReturnSeconds`; later bursts reuse them, so the pools only grow to the largest burst.
// Depends on engine/Component.h, lobby/ParticleEmitter.h and lobby/ParticleForceField.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "lobby/ParticleEmitter.h"
#include "lobby/ParticleForceField.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class CoinVFXController : public engine::Component {
  public:
    // Seconds after which a burst's emitters and fields are idle again.
    static constexpr float kReturnSeconds = 5;

    static inline CoinVFXController* instance = nullptr;
    static CoinVFXController* GetInstance() { return instance; }

    // Lays out a controller under parent with its two templates and holders, for a scene's layout.
    static CoinVFXController& Build(engine::GameObject* parent);

    engine::Ref<engine::GameObject> coinParticleTemplate;
    engine::Ref<engine::GameObject> forceFieldTemplate;
    engine::Ref<engine::Transform> forceFieldHolderTransform;
    engine::Ref<engine::Transform> particleHolderTransform;
    std::vector<engine::Ref<ParticleEmitter>> idleParticlePool;
    std::vector<engine::Ref<ParticleForceField>> idleForceFieldPool;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    void ShowCoinVfx(engine::Vector3 sourcePos, engine::Vector3 destinationPos);
    void ShowCoinVfx(engine::Vector3 sourcePos, const std::vector<engine::Vector3>& destinationPositions);
    void ShowCoinVfx(const std::vector<engine::Vector3>& sourcePositions, engine::Vector3 destinationPos);
    // A burst without any source or any destination plays nothing.
    void ShowCoinVfx(const std::vector<engine::Vector3>& sourcePositions,
                     const std::vector<engine::Vector3>& destinationPositions);

    // Moves objTransform to world (pos.x, pos.y), keeping its world z.
    static void Set2DPos(engine::Transform& objTransform, engine::Vector3 pos);

  private:
    ParticleEmitter* TakeEmitter();
    ParticleForceField* TakeForceField();
};
