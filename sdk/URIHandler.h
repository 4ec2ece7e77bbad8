// Deep-link routing: routes (an intent path such as "/join", or an attribution campaign such as
// "private_room") to callbacks taking the link's parameters, and at most one pending attribution
// map, held until a check delivers it. A check runs where the game can act on a link (lobby start
// and refresh, game scene focus): a pending attribution map goes to its campaign's route, else the
// launch intent's link (TWSDK::LaunchIntentInstance) goes to its path's route and is removed from
// the intent. Every routing failure is logged and swallowed.
// Depends on sdk/TWObservable.h, sdk/TWLogger.h and platform/device/LaunchIntent.h.
//
// Thread safety: attribution maps may arrive on the attribution service's thread; routes and the
// pending map are kept under a lock that is never held while a callback or listener runs.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/TWObservable.h"

namespace TW {

class URIHandler {
  public:
    using QueryMap = std::map<std::string, std::string>;
    using Callback = std::function<void(const QueryMap&)>;

    static URIHandler& getInstance();

    // A later registration of the same route replaces the earlier one.
    void registerPathPrefixAndCallback(const std::string& route, Callback callback);
    void checkAndParseURI();
    // Stores the map as the pending one and raises a DeepLink event (payload: the QueryMap); a null
    // or empty map, or any map while one is pending, is dropped with the log "URI is null".
    void checkAndParseURIAttribution(const std::optional<QueryMap>& parameters);
    // Registers for DeepLink events.
    void AddListener(const TWListener& listener);

    // Pieces between "&"; the text before a piece's first "=" is the key, the rest the value (a
    // repeated key replaces the earlier value); pieces without "=" are skipped. Nothing is decoded.
    static QueryMap ParseQueryParams(std::string_view query);

    std::optional<QueryMap> pendingParameters() const;
    static void Reset();

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Callback> pathPrefixCallbackMap_;
    std::optional<QueryMap> queryParams_;
};

}  // namespace TW
