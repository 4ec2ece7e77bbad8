// The leaderboard client's instance. See LBManager.h.
#include "social/LBManager.h"

#include <utility>

namespace TW {

namespace {
std::unique_ptr<LBManager>& Slot() {
    static std::unique_ptr<LBManager> instance;
    return instance;
}
}  // namespace

LBManager* LBManager::instance() { return Slot().get(); }
void LBManager::SetInstance(std::unique_ptr<LBManager> manager) { Slot() = std::move(manager); }
void LBManager::Reset() { Slot().reset(); }

}  // namespace TW
