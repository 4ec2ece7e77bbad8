/*
 * Starts a play and derives from elapsed game time whether it is still running.
 */
#include "lobby/ParticleEmitter.h"

#include "engine/Time.h"

void ParticleEmitter::Play() {
    playing_ = true;
    playedAt_ = engine::Time::time();
    ++playCount_;
}

bool ParticleEmitter::isPlaying() const { return playing_ && engine::Time::time() - playedAt_ < duration; }
