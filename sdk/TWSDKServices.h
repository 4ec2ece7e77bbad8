// The services of the folders above the SDK core that the SDK root calls: the peer channel
// (realtime/), the voice facade, the friends manager and the leaderboard client (social/). Each
// folder registers its part at start-up (TW::WormHole::RegisterWithSdk, TW::RegisterSocialWithSdk);
// an unregistered part is reported as missing by the accessor that needs it, never called.
// Statistics have their own slot (sdk/StatsService.h). Depends on sdk/TWObservable.h.
//
// Thread safety: registration and lookups are guarded; the hooks run on the caller's thread.
#pragma once

#include <functional>
#include <string>

#include "sdk/TWObservable.h"

namespace TW {

// The SDK friends manager as the SDK root hands it out.
class FriendsService {
  public:
    virtual ~FriendsService() = default;
    // Registers for the SDK's Friends events.
    virtual void AddListener(const TWListener& listener) = 0;
};

// The SDK leaderboard client.
class LeaderboardService {
  public:
    virtual ~LeaderboardService() = default;
};

struct PeerChannelHooks {
    // (endpoint "host:port", game id, player id)
    std::function<void(const std::string&, const std::string&, const std::string&)> init;
    // Makes sure the peer-channel class is ready.
    std::function<void()> prepare;
};

struct SocialHooks {
    // The friends manager, made on first use; its failure propagates.
    std::function<FriendsService&()> friends;
    // The leaderboard client or null.
    std::function<LeaderboardService*()> leaderboard;
    // Shuts the voice facade down when it exists.
    std::function<void()> shutdownVoice;
    // Sets the voice facade's player (making the facade when there is none); the login calls it.
    std::function<void(const std::string&)> initVoice;
};

class TWSDKServices {
  public:
    static void SetPeerChannel(PeerChannelHooks hooks);
    static void SetSocial(SocialHooks hooks);
    static PeerChannelHooks PeerChannel();
    static SocialHooks Social();
    // Nothing registered, as in a fresh process (tests).
    static void Reset();
};

}  // namespace TW
