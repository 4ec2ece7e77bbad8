// `ParticleForceField`: a point that pulls the particles of the emitters it influences towards it
// (the coin bursts fly to a counter this way). Headless: its position is all it holds.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class ParticleForceField : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(ParticleForceField)
};
