// The stand-in attribution routes and the cross-promotion path. See AttributionRoutes.h.
#include "tools/devserver/AttributionRoutes.h"

#include <utility>

#include "platform/http/FormEncoding.h"

namespace devserver {

namespace {

using nlohmann::json;

// The HTTP code goes both into the JSON body and to the reply itself, so the two agree.
Reply Error(int code, const std::string& message, int httpCode) {
    return Reply::json({{"errorCode", code}, {"errorMessage", message}, {"httpCode", httpCode}}, httpCode);
}

// A missing key, a value that is not text and an empty text all give "", so callers cannot tell
// them apart and treat each as absent.
std::string Text(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Arrays and bare values are refused along with malformed JSON, so the handlers can look up keys
// in the result without checking its type again.
std::optional<json> Body(const RecordedRequest& request) {
    json parsed = parseJson(request.body);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// The id goes into the invite link without percent-encoding, so only characters that need none are
// allowed, from 1 to 64 of them.
bool IsTemplateId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

}  // namespace

// The mounted handlers capture this, and players is kept by reference. Both must live as long as
// the server can still call the routes.
AttributionRoutes::AttributionRoutes(DevServer& server, BackendPlayerStore& players, AttributionOptions options)
    : players_(players), options_(std::move(options)) {
    // The paths already begin with a slash, so the second route has two, as in
    // "//attribution/v1/start". A client that joins a base ending in a slash to the path reaches
    // the same handler.
    auto mount = [&](const std::string& path, Handler handler) {
        server.route("POST", path, handler);
        server.route("POST", "/" + path, handler);
    };
    mount("/attribution/v1/start", [this](const RecordedRequest& r) { return start(r); });
    mount("/attribution/v1/event", [this](const RecordedRequest& r) { return event(r); });
    mount("/attribution/v1/inviteLink", [this](const RecordedRequest& r) { return inviteLink(r); });
    mount("/crosspromo/v1/registerAttributionData", [this](const RecordedRequest& r) { return crossPromo(r); });
}

// Takes effect from the next start request, as start reads the value under the same lock. A value
// that is not an object is left out of the reply.
void AttributionRoutes::setConversionData(json data) {
    std::lock_guard lock(mutex_);
    conversionData_ = std::move(data);
}
void AttributionRoutes::setConversionDataError(std::string error) {
    std::lock_guard lock(mutex_);
    conversionDataError_ = std::move(error);
}
void AttributionRoutes::setAppOpenAttribution(json data) {
    std::lock_guard lock(mutex_);
    appOpenAttribution_ = std::move(data);
}
void AttributionRoutes::setDeepLink(json response) {
    std::lock_guard lock(mutex_);
    deepLink_ = std::move(response);
}
void AttributionRoutes::setInviteLinksAnswered(bool answered) {
    std::lock_guard lock(mutex_);
    linksAnswered_ = answered;
}
void AttributionRoutes::setCrossPromoFailing(bool failing) {
    std::lock_guard lock(mutex_);
    crossPromoFailing_ = failing;
}

// Returns a copy, so the caller can go through it while further events arrive.
std::vector<json> AttributionRoutes::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Counts accepted starts only, as start refuses bad requests before it increments.
std::size_t AttributionRoutes::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

// A player who registered nothing gets an empty list, and asking adds no entry to the map.
std::vector<std::string> AttributionRoutes::crossPromoData(const std::string& pid) const {
    std::lock_guard lock(mutex_);
    auto it = crossPromo_.find(pid);
    return it == crossPromo_.end() ? std::vector<std::string>() : it->second;
}

// Needs no lock because it reads only the request and the constant options.
std::optional<Reply> AttributionRoutes::Refusal(const json& body) const {
    if (Text(body, "devKey") != options_.devKey || Text(body, "appId") != options_.appId)
        return Error(2, "Unknown developer key or app", 403);
    return std::nullopt;
}

Reply AttributionRoutes::start(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return Error(1, "The request is not a JSON object", 400);
    if (auto refused = Refusal(*body)) return *refused;
    // One lock covers the count and every optional part, so a setter cannot change the values
    // halfway through a reply.
    std::lock_guard lock(mutex_);
    ++starts_;
    json reply = {{"attributionId", Text(*body, "attributionId")}};
    // Each part is decided separately, so conversion data and a conversion error can both be in
    // one reply.
    if (conversionData_.is_object()) reply["conversionData"] = conversionData_;
    if (!conversionDataError_.empty()) reply["conversionDataError"] = conversionDataError_;
    if (appOpenAttribution_.is_object()) reply["appOpenAttribution"] = appOpenAttribution_;
    if (deepLink_.is_object()) reply["deepLink"] = deepLink_;
    return Reply::json(reply);
}

Reply AttributionRoutes::event(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return Error(1, "The request is not a JSON object", 400);
    if (auto refused = Refusal(*body)) return *refused;
    const std::string name = Text(*body, "eventName");
    auto values = body->find("eventValues");
    // An empty eventValues object is accepted, but a missing one is not.
    if (name.empty() || values == body->end() || !values->is_object())
        return Error(1, "An event needs eventName and eventValues", 400);
    // All values are checked before anything is stored, so an event with one bad value leaves no
    // trace.
    for (const auto& [key, value] : values->items())
        if (!value.is_string()) return Error(1, "Event values are texts", 400);
    std::lock_guard lock(mutex_);
    events_.push_back({{"eventName", name}, {"eventValues", *values}, {"attributionId", Text(*body, "attributionId")}});
    return Reply::json({{"ok", true}});
}

Reply AttributionRoutes::inviteLink(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return Error(1, "The request is not a JSON object", 400);
    if (auto refused = Refusal(*body)) return *refused;
    {
        // The lock is held for the flag alone; building the link uses just the request and the
        // constant options.
        std::lock_guard lock(mutex_);
        if (!linksAnswered_) {
            // This comes after the key and app check but before the parameter checks. A wrong key
            // therefore still gets its 403, while a bad template id is dropped like a good one.
            Reply silent;
            silent.dropConnection = true;
            return silent;
        }
    }
    const std::string templateId = Text(*body, "templateId");
    auto parameters = body->find("parameters");
    if (!IsTemplateId(templateId) || parameters == body->end() || !parameters->is_object())
        return Error(1, "An invite link needs a template id and parameters", 400);
    // The map fixes the order of the parameters by key, so the same set gives the same link
    // however the request listed them.
    std::map<std::string, std::string> sorted;
    for (const auto& [key, value] : parameters->items()) {
        if (!value.is_string()) return Error(1, "Link parameters are texts", 400);
        sorted[key] = value.get<std::string>();
    }
    std::string link = options_.linkBase + templateId;
    // The first parameter follows "?" and later ones "&". Template "abc" with b=2 and a=1 ends in
    // "abc?a=1&b=2", and without parameters no "?" is added.
    char separator = '?';
    for (const auto& [key, value] : sorted) {
        link += separator + platform::PercentEncode(key) + "=" + platform::PercentEncode(value);
        separator = '&';
    }
    return Reply::json({{"link", link}});
}

Reply AttributionRoutes::crossPromo(const RecordedRequest& request) {
    auto body = Body(request);
    if (!body) return Error(1, "The request is not a JSON object", 400);
    const std::string pid = Text(*body, "pid");
    // This route relies on the player's token, not on the developer key and app id. The store is
    // asked before mutex_ is taken, so the two are not nested here.
    TokenCheck check = players_.check(pid, Text(*body, "accessToken"));
    if (check != TokenCheck::Accepted) return Error(2, "Access token not accepted", 401);
    const std::string data = Text(*body, "attributionData");
    if (data.empty()) return Error(1, "attributionData is missing", 400);
    std::lock_guard lock(mutex_);
    // Tested last, so the forced failure meets only requests that would otherwise succeed; bad
    // tokens and missing data keep their own errors.
    if (crossPromoFailing_) return Error(3, "Attribution data not registered", 500);
    // The first registration creates the player's list, and repeated data is appended again.
    crossPromo_[pid].push_back(data);
    return Reply::json(json::object());
}

}  // namespace devserver
