// The player record's operations. See CarromPlayerProfile.h.
#include "frame/CarromPlayerProfile.h"

std::int64_t PlayerEconomy::AddCoins(std::int64_t delta) {
    coins += delta;
    return coins;
}

bool CarromPlayerProfile::isFreeRewardsAvailable() const {
    return rewards && rewards->uncollectedRewardsCoins > 0;
}
