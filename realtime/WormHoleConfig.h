// TW::WormHoleConfig: the settings of one peer channel: the rendezvous server (address and port),
// this game and player, and the two intervals of the channel's threads. whSerde() is the one
// serialiser of peer messages (type key "ty"); it knows the realtime layer's messages from its first
// use, and other layers register theirs on it (JSONSerDe<WormHoleMessage>::Register).
// Thread safety: a config is a value; whSerde() may be used from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "realtime/JSONSerDe.h"

namespace TW {

class WormHoleMessage;

struct WormHoleConfig {
    std::string address;  // the rendezvous server's host (endPointIp)
    std::uint16_t port = 0;  // and its port (endPointPort)
    std::string gameId;
    std::string playerId;  // pid
    std::chrono::seconds registrationRefresh{20};  // registrationRefreshIntervalSeconds
    std::chrono::seconds memberPing{4};            // membersPingIntervalSeconds
    bool operator==(const WormHoleConfig&) const = default;

    static const JSONSerDe<WormHoleMessage>& whSerde();
};

}  // namespace TW
