// TW::WormHoleChannel: one named channel of the peer channel: the players this device asks to be
// paired with on it and the listener of its messages (run on the main thread with the message and
// the sending member's record).
// Thread safety: a value; the registry guards the channels it holds.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace TW {

class WormHoleMessage;
class WormHoleMember;

using WormHoleChannelListener =
    std::function<void(const std::shared_ptr<WormHoleMessage>& message, const std::shared_ptr<WormHoleMember>& sender)>;

struct WormHoleChannel {
    std::string channelId;
    std::set<std::string> channelPairingRequests;
    WormHoleChannelListener channelListener;
};

}  // namespace TW
