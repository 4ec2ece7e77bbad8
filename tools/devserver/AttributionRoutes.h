// The stand-in attribution service and the backend's cross-promotion path, mounted on a DevServer.
// "/attribution/v1/start", "/attribution/v1/event" and "/attribution/v1/inviteLink" are what the
// local attribution SDK (platform/device/InstallAttribution.h) speaks: each checks the developer
// key and app id, events are kept in the order they came, the start's reply carries the conversion
// data, app-open attribution and deep link set here, and invite links are built from the link
// template and its parameters (or, set so, never answered: the connection is dropped).
// "/crosspromo/v1/registerAttributionData" checks the player's access token with the backend's
// player store, keeps the attribution data per player, and can be made to fail.
// Depends on tools/devserver/DevServer.h, BackendPlayerStore.h and nlohmann-json.
//
// Thread safety: the routes run on the server's I/O thread; the setters and getters lock.
#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/devserver/BackendPlayerStore.h"
#include "tools/devserver/DevServer.h"

namespace devserver {

struct AttributionOptions {
    // The developer key and app id the attribution routes accept (the packaged settings' values).
    std::string devKey = "development-attribution-key";
    std::string appId = "brinzel.development";
    // Invite links: linkBase + template id + "?" + the parameters, sorted and percent-encoded.
    std::string linkBase = "https://brinzel.link/";
};

class AttributionRoutes {
  public:
    AttributionRoutes(DevServer& server, BackendPlayerStore& players, AttributionOptions options = {});

    // What the start's reply carries; null (or empty) leaves it out.
    void setConversionData(nlohmann::json data);
    void setConversionDataError(std::string error);
    void setAppOpenAttribution(nlohmann::json data);
    void setDeepLink(nlohmann::json response);
    // False: invite-link requests are never answered.
    void setInviteLinksAnswered(bool answered);
    // True: the cross-promotion path fails (500) without keeping anything.
    void setCrossPromoFailing(bool failing);

    // The events received, oldest first: {"eventName", "eventValues", "attributionId"}.
    std::vector<nlohmann::json> events() const;
    std::size_t starts() const;
    // The attribution data each player registered, oldest first.
    std::vector<std::string> crossPromoData(const std::string& pid) const;

  private:
    Reply start(const RecordedRequest& request);
    Reply event(const RecordedRequest& request);
    Reply inviteLink(const RecordedRequest& request);
    Reply crossPromo(const RecordedRequest& request);
    // The request's JSON object when it names the accepted key and app id; else the refusal.
    std::optional<Reply> Refusal(const nlohmann::json& body) const;

    BackendPlayerStore& players_;
    const AttributionOptions options_;
    mutable std::mutex mutex_;
    nlohmann::json conversionData_;
    std::string conversionDataError_;
    nlohmann::json appOpenAttribution_;
    nlohmann::json deepLink_;
    bool linksAnswered_ = true;
    bool crossPromoFailing_ = false;
    std::size_t starts_ = 0;
    std::vector<nlohmann::json> events_;
    std::map<std::string, std::vector<std::string>> crossPromo_;
};

}  // namespace devserver
