// The peer channel ("wormhole"): one process-wide channel between players of a game, registered
// with the peer server at host:port. This first form keeps the channel's configuration and state
// and records its start and shutdown; the realtime transport adds the sockets behind the same
// entry points. Until Init there is a channel that does nothing.
// Depends on sdk/TWSDKServices.h and engine/Log.h.
//
// Thread safety: main thread (the real channel's background threads belong to the transport).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TW {

struct WormHoleConfig {
    std::string address;
    std::uint16_t port = 0;
    std::string gameId;
    std::string playerId;
    std::chrono::seconds registrationRefresh{20};
    std::chrono::seconds memberPing{4};
    bool operator==(const WormHoleConfig&) const = default;
};

class WormHole {
  public:
    // Replaces an operational channel (logging "twl-wormhole : Shutting down old wormhole, to start
    // a new one") with a new one for the endpoint "host:port", and starts it. An endpoint that is
    // not host:port (no ":", an empty host, a port that is not a number in 1..65535) comes from the
    // server's reply: it is logged as an error and changes nothing.
    static void Init(const std::string& endpoint, const std::string& gameId, const std::string& playerId);
    // Shuts a working channel down; in every case leaves a channel that does nothing.
    static void DestroyIfExists();

    // The host:port split of an endpoint, or nullopt when it is not one.
    static std::optional<std::pair<std::string, std::uint16_t>> SplitEndpoint(const std::string& endpoint);

    // The operational channel's configuration, or null when the channel does nothing.
    static std::optional<WormHoleConfig> current();
    // "init <host>:<port> <game> <pid>", "shutdown", "destroy" in order (tests).
    static std::vector<std::string> journal();

    // Connects Init and the class's readiness to the SDK root: call at start-up.
    static void RegisterWithSdk();
    static void Reset();
};

}  // namespace TW
