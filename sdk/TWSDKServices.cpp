// The registered upper-layer services. See TWSDKServices.h.
#include "sdk/TWSDKServices.h"

#include <mutex>
#include <utility>

namespace TW {

namespace {
struct Registry {
    std::mutex mutex;
    PeerChannelHooks peer;
    SocialHooks social;
};
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

void TWSDKServices::SetPeerChannel(PeerChannelHooks hooks) {
    std::lock_guard lock(TheRegistry().mutex);
    TheRegistry().peer = std::move(hooks);
}

void TWSDKServices::SetSocial(SocialHooks hooks) {
    std::lock_guard lock(TheRegistry().mutex);
    TheRegistry().social = std::move(hooks);
}

PeerChannelHooks TWSDKServices::PeerChannel() {
    std::lock_guard lock(TheRegistry().mutex);
    return TheRegistry().peer;
}

SocialHooks TWSDKServices::Social() {
    std::lock_guard lock(TheRegistry().mutex);
    return TheRegistry().social;
}

void TWSDKServices::Reset() {
    std::lock_guard lock(TheRegistry().mutex);
    TheRegistry().peer = {};
    TheRegistry().social = {};
}

}  // namespace TW
