// The settable install-referrer service of platform/device/InstallReferrer.h.
#include "platform/device/InstallReferrer.h"

#include <utility>

namespace platform {

// Answers install-referrer requests from fixed settings, either on a new thread per request or,
// when deferred, from a waiting list. request sorts each callback into one of the two; settle
// empties the whole list with the configured answer, while answer serves only its front. mutex_
// guards the list, the threads and the count of running answers, and callbacks run with it
// released.
LocalInstallReferrer::LocalInstallReferrer(LocalInstallReferrerSettings settings) : settings_(std::move(settings)) {}

LocalInstallReferrer::~LocalInstallReferrer() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock but joined without it, since each thread locks mutex_ to
        // lower answering_ before it ends. Callbacks still in pending_ are dropped unanswered.
        threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
}

InstallReferrerAnswer LocalInstallReferrer::configured() const {
    InstallReferrerAnswer answer;
    if (settings_.referrer) {
        answer.info = settings_.referrer;
        answer.code = InstallReferrerCode::Ok;
    } else {
        answer.code = settings_.errorCode;
    }
    return answer;
}

bool LocalInstallReferrer::request(InstallReferrerCallback callback) {
    if (!settings_.available) return false;
    if (!callback) return true;
    std::lock_guard lock(mutex_);
    if (settings_.deferred) {
        pending_.push_back(std::move(callback));
        return true;
    }
    ++answering_;
    threads_.emplace_back([this, callback = std::move(callback)] {
        callback(configured());
        {
            std::lock_guard done(mutex_);
            // Lowered only after the callback has returned, so waitIdle covers the callback's own
            // work too.
            --answering_;
        }
        idle_.notify_all();
    });
    return true;
}

bool LocalInstallReferrer::waitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return answering_ == 0; });
}

std::size_t LocalInstallReferrer::pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

std::size_t LocalInstallReferrer::settle() {
    std::vector<InstallReferrerCallback> waiting;
    {
        std::lock_guard lock(mutex_);
        // Taken in one swap, so a request made from inside a callback waits for the next settle.
        waiting.swap(pending_);
    }
    const InstallReferrerAnswer answer = configured();
    for (auto& callback : waiting) callback(answer);
    return waiting.size();
}

bool LocalInstallReferrer::answer(const InstallReferrerAnswer& answer) {
    InstallReferrerCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        callback = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    callback(answer);
    return true;
}

}  // namespace platform
