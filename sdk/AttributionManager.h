// The install attribution service's entry: starts the attribution SDK (a platform::InstallAttribution,
// the local stand-in unless SetAttributionSdk connects another), sends named events (held until the
// SDK runs and a player is logged in, "userid" added when sent), relays conversion data that names
// a game to the cross-promotion relay, hands app-open attribution and deep links to the SDK root's
// deep-link entry, and generates invite links from a link template.
//
// The SDK calls back by method name on the persistent scene object "AttributionManager"
// (AttributionComponent, kept across scene loads), so every callback runs on the main thread. The
// component that the manager made is the hot one: when the engine destroys it, the manager is
// forgotten and the next getInstance makes a new one; a stale component going changes nothing.
//
// An invite link is awaited for at most inviteLinkTimeout() (setting "TW_Attribution" /
// "InviteLinkTimeoutMs", 5000 by default); past it the link is empty, which callers treat as a
// failure. Requests are served one after the other, each with the link delivered for it.
// Depends on engine (component, tasks), platform/device/InstallAttribution.h, sdk/TWSDK.h (the
// deep-link entry) and sdk/CrossPromoManager.h.
//
// Thread safety: any thread; state is kept under a lock, and no lock is held while the SDK, the
// deep-link entry or the relay runs. The scene object is made on the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Task.h"
#include "platform/device/InstallAttribution.h"

namespace TW {

class AttributionManager : public std::enable_shared_from_this<AttributionManager> {
  public:
    using Values = std::map<std::string, std::string>;
    struct Event {
        std::string name;
        Values values;
        bool operator==(const Event&) const = default;
    };

    static constexpr const char* kObjectName = "AttributionManager";
    static constexpr const char* kFirstLaunchEvent = platform::attribution::kFirstLaunchEvent;
    static constexpr std::chrono::milliseconds kLinkPollStep{50};
    static constexpr std::chrono::milliseconds kDefaultInviteLinkTimeout{5000};
    static const std::vector<std::int32_t> ATTRIBUTION_RETENTION_TRACKED;

    // The manager, made on first use; on the main thread also its persistent scene object.
    static std::shared_ptr<AttributionManager> getInstance();

    // Starts the SDK with this manager as its conversion listener and the deep-link listener bound,
    // stores the attribution id and sends the held events when a player is logged in. An empty key
    // or app id fails (std::invalid_argument): the SDK would not start.
    void InitAttribution(const std::string& devKey, const std::string& appID, bool isDebug);
    // Sends the event with "userid" when started and a player is logged in; holds it otherwise.
    void sendEvent(const std::string& eventName, const Values& eventValues);
    // Sends every held event, in order, when started and a player is logged in.
    void flushQueuedEvents();
    std::string getAttributionId() const;
    std::string attributionId() const { return getAttributionId(); }

    // The generated link, or "" when none came within inviteLinkTimeout(). Main thread.
    // The arguments are taken by value: the request may wait its turn after the caller's temporaries.
    engine::Task<std::string> generateInviteLink(std::string onlinkId, Values linkParams);
    std::chrono::milliseconds inviteLinkTimeout() const;
    void SetInviteLinkTimeout(std::chrono::milliseconds timeout);

    // The SDK's callbacks by method name. Main thread.
    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);
    void onInviteLinkGenerated(const std::string& link);
    void onDeepLinking(const std::string& response);
    void onDeepLinkReceived(const platform::DeepLinkEvent& event);

    const std::vector<std::int32_t>& retentionDays() const { return ATTRIBUTION_RETENTION_TRACKED; }
    bool started() const;
    bool debug() const;
    bool linkGenerationInProgress() const { return link_generation_in_progress.load(); }
    std::vector<Event> queuedEvents() const;
    // What was handed to the SDK, oldest first.
    std::vector<Event> sentEvents() const;

    // Where the player id comes from (the login connects it); by default the statistics pid.
    static void SetPlayerSource(std::function<std::string()> source);
    // The SDK of the manager made next; by default the local stand-in at "TW_Attribution" /
    // "ServerURL" (no server when unset).
    static void SetAttributionSdk(std::shared_ptr<platform::InstallAttribution> sdk);
    static void Reset();

    AttributionManager();

  private:
    friend class AttributionComponent;
    std::string PlayerId() const;
    std::shared_ptr<platform::InstallAttribution> Sdk() const { return sdk_; }
    void EnsureObject();

    std::shared_ptr<platform::InstallAttribution> sdk_;
    mutable std::mutex mutex_;
    bool initialised = false;
    bool debug_ = false;
    std::string AttributionID;
    std::vector<Event> queuedEvents_;
    std::vector<Event> sent_;
    std::string invitelink;
    std::atomic<bool> link_generation_in_progress{false};
    std::chrono::milliseconds inviteLinkTimeout_{kDefaultInviteLinkTimeout};
    // The invite-link requests in the order they came; a request runs when its ticket is served.
    std::uint64_t nextTicket_ = 0;
    std::uint64_t servedTicket_ = 0;
    bool objectMade_ = false;
};

// The attribution manager's persistent scene object: receives the SDK's callbacks by method name.
class AttributionComponent : public engine::Component {
  public:
    void Awake() override;
    void OnDestroy() override;
    bool isHotInstance = false;
    std::weak_ptr<AttributionManager> manager;
};

}  // namespace TW
