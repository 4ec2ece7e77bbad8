#include "lobby/ParticleForceField.h"
