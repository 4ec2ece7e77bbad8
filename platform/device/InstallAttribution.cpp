// The local install attribution stand-in over the stand-in server. See InstallAttribution.h.
#include "platform/device/InstallAttribution.h"

#include <utility>

#include "platform/http/HttpClient.h"
#include "platform/json/JsonRecord.h"

namespace platform {

namespace {

using json::Json;

// Turns attribution calls into JSON posts and the server's replies into calls on the message sink
// and the deep-link listener. startSDK, sendEvent and generateUserInviteLink copy the state they
// need under mutex_ and hand Enqueue a job; Run takes the jobs one at a time on thread_, where
// Post sends and any answer is delivered. initSDK and setDeepLinkListener have to come before
// startSDK, which copies the sink and listener of that moment. A failed post or an unusable reply
// ends its job silently.
std::string TextOf(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The status has to match exactly: anything but "FOUND" or "ERROR", a missing field included,
// becomes NotFound. The link's own fields sit one level deeper, in a nested "deepLink" object, and
// stay empty when that is absent.
DeepLinkEvent EventOf(const Json& response) {
    DeepLinkEvent event;
    const std::string status = TextOf(response, "status");
    event.status = status == "FOUND"   ? DeepLinkEvent::Status::Found
                   : status == "ERROR" ? DeepLinkEvent::Status::Error
                                       : DeepLinkEvent::Status::NotFound;
    auto deferred = response.find("isDeferred");
    event.isDeferred = deferred != response.end() && deferred->is_boolean() && deferred->get<bool>();
    event.error = TextOf(response, "error");
    auto link = response.find("deepLink");
    if (link != response.end() && link->is_object()) {
        event.matchType = TextOf(*link, "match_type");
        event.deepLinkValue = TextOf(*link, "deep_link_value");
        event.mediaSource = TextOf(*link, "media_source");
        event.campaign = TextOf(*link, "campaign");
    }
    return event;
}

}  // namespace

LocalInstallAttribution::LocalInstallAttribution(LocalInstallAttributionSettings settings)
    : settings_(std::move(settings)) {
    HttpSettings http;
    http.timeoutBound = settings_.requestTimeout;
    http.connectTimeout = settings_.requestTimeout;
    http_ = std::make_unique<HttpClient>(http);
    thread_ = std::thread([this] { Run(); });
}

// Drops the queued jobs but lets a running one finish, so this can block for as long as its
// request and callbacks take. Jobs use this object, so the thread is joined before the members go.
// It must not be destroyed from a sink or listener, which run on the very thread joined here.
LocalInstallAttribution::~LocalInstallAttribution() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void LocalInstallAttribution::Enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    // Run and waitIdle wait on the same condition with different predicates, so waking just one
    // thread could wake the wrong one.
    changed_.notify_all();
}

void LocalInstallAttribution::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set in the same locked step as the pop; otherwise waitIdle could see an empty queue
            // while this job has yet to run.
            busy_ = true;
        }
        // Runs unlocked, so callbacks can call back into this object; mutex_ is not recursive.
        job();
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

bool LocalInstallAttribution::waitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Shutdown also counts as idle. Called from a callback this can only time out, as busy_ stays
    // set until the job returns.
    return changed_.wait_for(lock, timeout, [this] { return stopping_ || (jobs_.empty() && !busy_); });
}

std::optional<std::string> LocalInstallAttribution::Post(const std::string& path, const std::string& body) {
    if (settings_.serverUrl.empty()) return std::nullopt;
    // The route paths begin with a slash, so trailing ones are cut here: "host/" and
    // "/attribution/v1/event" join as "host/attribution/v1/event".
    std::string base = settings_.serverUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    HttpRequest request = HttpRequest::postJson(base + path, body);
    request.timeout = settings_.requestTimeout;
    HttpResponse response = http_->send(request);
    if (!response.ok()) return std::nullopt;
    return std::move(response.body);
}

void LocalInstallAttribution::setIsDebug(bool debug) {
    std::lock_guard lock(mutex_);
    // Sent only in the body of a later startSDK; events and link requests do not carry it.
    debug_ = debug;
}

void LocalInstallAttribution::initSDK(const std::string& devKey, const std::string& appId,
                                      AttributionMessageSink conversionListener) {
    std::lock_guard lock(mutex_);
    devKey_ = devKey;
    appId_ = appId;
    sink_ = std::move(conversionListener);
}

void LocalInstallAttribution::setDeepLinkListener(DeepLinkListener listener) {
    std::lock_guard lock(mutex_);
    deepLinks_ = std::move(listener);
}

std::string LocalInstallAttribution::getAttributionId() const {
    std::lock_guard lock(mutex_);
    // Derived from the app id alone: "game" gives "attribution-game", and the result is empty
    // until initSDK has set an id.
    return appId_.empty() ? std::string() : "attribution-" + appId_;
}

void LocalInstallAttribution::startSDK() {
    Json body;
    AttributionMessageSink sink;
    DeepLinkListener listener;
    {
        std::lock_guard lock(mutex_);
        body = {{"devKey", devKey_}, {"appId", appId_}, {"debug", debug_}};
        sink = sink_;
        listener = deepLinks_;
    }
    // getAttributionId locks mutex_ itself, so this call has to stay outside the locked block
    // above.
    body["attributionId"] = getAttributionId();
    Enqueue([this, body = body.dump(), sink, listener] {
        if (auto reply = Post(kStartPath, body)) DeliverStart(*reply, sink, listener);
    });
}

// Delivers in a fixed order: conversion data, app-open attribution, then the deep link. For the
// first two an object wins over its error field, and with neither present nothing is said.
void LocalInstallAttribution::DeliverStart(const std::string& reply, const AttributionMessageSink& sink,
                                           const DeepLinkListener& listener) {
    auto parsed = json::parse(reply);
    if (!parsed || !parsed->is_object()) return;
    const Json& answer = *parsed;
    auto say = [&](const char* method, const std::string& argument) {
        if (sink) sink(method, argument);
    };
    auto conversion = answer.find("conversionData");
    if (conversion != answer.end() && conversion->is_object())
        say("onConversionDataSuccess", conversion->dump());
    else if (answer.contains("conversionDataError"))
        say("onConversionDataFail", TextOf(answer, "conversionDataError"));
    auto appOpen = answer.find("appOpenAttribution");
    if (appOpen != answer.end() && appOpen->is_object())
        say("onAppOpenAttribution", appOpen->dump());
    else if (answer.contains("appOpenAttributionError"))
        say("onAppOpenAttributionFailure", TextOf(answer, "appOpenAttributionError"));
    auto deepLink = answer.find("deepLink");
    if (deepLink != answer.end() && deepLink->is_object()) {
        DeepLinkEvent event = EventOf(*deepLink);
        // The listener hears each status, the sink only Found, and then with the whole outer
        // object as text. A status of "ERROR" therefore reaches the listener alone.
        if (listener) listener(event);
        if (event.status == DeepLinkEvent::Status::Found) say("onDeepLinking", deepLink->dump());
    }
}

void LocalInstallAttribution::sendEvent(const std::string& name, const AttributionValues& values) {
    Json body;
    {
        std::lock_guard lock(mutex_);
        body = {{"devKey", devKey_}, {"appId", appId_}};
    }
    body["attributionId"] = getAttributionId();
    body["eventName"] = name;
    body["eventValues"] = values;
    Enqueue([this, body = body.dump()] { (void)Post(kEventPath, body); });
}

void LocalInstallAttribution::setAppInviteOneLinkID(const std::string& templateId) {
    std::lock_guard lock(mutex_);
    templateId_ = templateId;
}

void LocalInstallAttribution::generateUserInviteLink(const AttributionValues& parameters,
                                                     AttributionMessageSink callbackObject) {
    Json body;
    std::uint64_t request = 0;
    {
        std::lock_guard lock(mutex_);
        body = {{"devKey", devKey_}, {"appId", appId_}, {"templateId", templateId_}};
        // Numbers this request as the newest. If requests 1 and 2 are both made before 1 is
        // answered, linkRequest_ is 2, so the first job finds 1 != 2 and drops its link.
        request = ++linkRequest_;
    }
    body["attributionId"] = getAttributionId();
    body["parameters"] = parameters;
    Enqueue([this, body = body.dump(), request, callbackObject = std::move(callbackObject)] {
        auto reply = Post(kInviteLinkPath, body);
        if (!reply) return;
        auto parsed = json::parse(*reply);
        if (!parsed || !parsed->is_object()) return;
        const std::string link = TextOf(*parsed, "link");
        if (link.empty()) return;
        {
            std::lock_guard lock(mutex_);
            // Compared after the post, because a newer request can arrive while the reply is
            // awaited.
            if (request != linkRequest_) return;
        }
        if (callbackObject) callbackObject("onInviteLinkGenerated", link);
    });
}

}  // namespace platform
