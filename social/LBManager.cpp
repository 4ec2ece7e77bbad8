// The leaderboard client's instance. See LBManager.h.
#include "social/LBManager.h"

#include <utility>

#include "platform/Singleton.h"

namespace TW {

namespace {
platform::Singleton<LBManager>& Holder() {
    static platform::Singleton<LBManager> holder("TW::LBManager");
    return holder;
}
}  // namespace

LBManager* LBManager::instance() { return Holder().current().get(); }
void LBManager::SetInstance(std::unique_ptr<LBManager> manager) {
    Holder().exchange(std::shared_ptr<LBManager>(std::move(manager)));
}
void LBManager::Reset() { Holder().reset(); }

}  // namespace TW
