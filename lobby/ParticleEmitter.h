// `ParticleEmitter`: a burst of particles, headless: it holds the force fields that pull its
// particles and whether (and how often) it was played. A play lasts `duration` seconds of game time.
// Depends on engine/Component.h and lobby/ParticleForceField.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "lobby/ParticleForceField.h"

class ParticleEmitter : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(ParticleEmitter)

  public:
    float duration = 1;

    // The fields that pull this emitter's particles.
    const std::vector<engine::Ref<ParticleForceField>>& influences() const { return influences_; }
    void RemoveAllInfluences() { influences_.clear(); }
    void AddInfluence(ParticleForceField& field) { influences_.emplace_back(&field); }

    void Play();
    void Stop() { playing_ = false; }
    // Played less than duration seconds ago and not stopped since.
    bool isPlaying() const;
    int playCount() const { return playCount_; }

  private:
    std::vector<engine::Ref<ParticleForceField>> influences_;
    bool playing_ = false;
    float playedAt_ = 0;
    int playCount_ = 0;
};
