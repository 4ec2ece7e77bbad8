// The local ad network stand-in. See AdNetwork.h.
#include "platform/device/AdNetwork.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"

namespace platform {

std::shared_ptr<LocalAdNetwork> LocalAdNetwork::Make(LocalAdNetworkSettings settings) {
    return std::shared_ptr<LocalAdNetwork>(new LocalAdNetwork(std::move(settings)));
}

LocalAdNetwork::LocalAdNetwork(LocalAdNetworkSettings settings) : settings_(std::move(settings)) {
    worker_ = std::thread([this] { Run(); });
}

LocalAdNetwork::~LocalAdNetwork() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The last owner may let go inside a callback, on the worker itself.
    if (worker_.get_id() == std::this_thread::get_id())
        worker_.detach();
    else if (worker_.joinable())
        worker_.join();
}

std::int64_t LocalAdNetwork::Now() const {
    if (settings_.nowMilliseconds) return settings_.nowMilliseconds();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LocalAdNetwork::Post(std::int64_t due, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({due, std::move(job)});
    }
    wake_.notify_all();
}

void LocalAdNetwork::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const std::int64_t now = Now();
        auto due = std::find_if(jobs_.begin(), jobs_.end(), [now](const Job& job) { return job.due <= now; });
        if (due != jobs_.end()) {
            std::function<void()> job = std::move(due->run);
            jobs_.erase(due);
            running_ = true;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            running_ = false;
            continue;
        }
        idle_.notify_all();
        // A manual clock does not wake us: look again now and then, and whenever asked.
        wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
    idle_.notify_all();
}

void LocalAdNetwork::Load(const std::string& adUnitId, AdLoadCallback done) {
    std::uint64_t request = 0;
    bool fails = false;
    std::string error;
    {
        std::lock_guard lock(mutex_);
        request = nextRequest_++;
        units_[adUnitId] = {request, false};
        ++loadRequests_;
        fails = settings_.loadFails || adUnitId.empty();
        error = adUnitId.empty() ? "Invalid ad unit id" : settings_.loadError;
    }
    Post(Now() + settings_.loadDelayMs, [this, adUnitId, request, fails, error, done = std::move(done)] {
        bool current = false;
        {
            std::lock_guard lock(mutex_);
            auto unit = units_.find(adUnitId);
            current = unit != units_.end() && unit->second.first == request;
            if (current && !fails) unit->second.second = true;
            if (current && fails) units_.erase(unit);
        }
        // A newer request replaced this one: only the newer one answers.
        if (!current) return;
        if (done) done(!fails, fails ? error : "");
    });
}

bool LocalAdNetwork::IsLoaded(const std::string& adUnitId) const {
    std::lock_guard lock(mutex_);
    auto unit = units_.find(adUnitId);
    return unit != units_.end() && unit->second.second;
}

void LocalAdNetwork::Show(const std::string& adUnitId, AdVerification verification, AdShowEvents events) {
    AdShowOutcome outcome;
    bool loaded = false;
    {
        std::lock_guard lock(mutex_);
        auto unit = units_.find(adUnitId);
        loaded = unit != units_.end() && unit->second.second;
        outcome = settings_.onShow;
        // A shown ad is used up.
        if (loaded) units_.erase(unit);
    }
    verification.adUnitId = adUnitId;
    const std::int64_t now = Now();
    if (!loaded || outcome == AdShowOutcome::FailToShow) {
        std::string error = loaded ? settings_.showError : "Ad is not loaded";
        Post(now, [events, error] {
            if (events.failedToShow) events.failedToShow(error);
        });
        return;
    }
    auto finish = [this, events, outcome, verification] {
        if (outcome == AdShowOutcome::Complete && events.rewarded) events.rewarded();
        if (events.closed) events.closed();
        if (outcome == AdShowOutcome::Complete) Verify(verification);
    };
    if (settings_.showDurationMs <= 0) {
        Post(now, [events, finish] {
            if (events.opened) events.opened();
            finish();
        });
        return;
    }
    Post(now, [events] {
        if (events.opened) events.opened();
    });
    Post(now + settings_.showDurationMs, std::move(finish));
}

void LocalAdNetwork::Verify(const AdVerification& verification) {
    std::string url;
    {
        std::lock_guard lock(mutex_);
        verifications_.push_back(verification);
        url = settings_.verificationUrl;
    }
    if (url.empty()) return;
    nlohmann::json body = {
        {"user_id", verification.userId}, {"custom_data", verification.customData}, {"ad_unit", verification.adUnitId}};
    HttpRequest request = HttpRequest::postJson(url, body.dump());
    request.timeout = std::chrono::seconds(10);
    HttpClient client;
    HttpResponse response = client.send(request);
    if (!response.ok()) return;
    nlohmann::json reply = nlohmann::json::parse(response.body, nullptr, false);
    if (!reply.is_object() || !reply.contains("push") || !reply["push"].is_object()) return;
    AdPushSink sink;
    {
        std::lock_guard lock(mutex_);
        sink = pushSink_;
    }
    if (sink) sink(reply["push"].dump());
}

void LocalAdNetwork::SetPushSink(AdPushSink sink) {
    std::lock_guard lock(mutex_);
    pushSink_ = std::move(sink);
}

void LocalAdNetwork::SetShowOutcome(AdShowOutcome outcome) {
    std::lock_guard lock(mutex_);
    settings_.onShow = outcome;
}

void LocalAdNetwork::SetLoadFails(bool fails) {
    std::lock_guard lock(mutex_);
    settings_.loadFails = fails;
}

bool LocalAdNetwork::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    wake_.notify_all();
    return idle_.wait_for(lock, bound, [this] {
        if (running_) return false;
        const std::int64_t now = Now();
        return std::none_of(jobs_.begin(), jobs_.end(), [now](const Job& job) { return job.due <= now; });
    });
}

std::vector<AdVerification> LocalAdNetwork::verifications() const {
    std::lock_guard lock(mutex_);
    return verifications_;
}

std::size_t LocalAdNetwork::loadRequests() const {
    std::lock_guard lock(mutex_);
    return loadRequests_;
}

}  // namespace platform
