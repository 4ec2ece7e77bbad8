// The store's in-app review flow: a request for a review session, then its launch. The local
// stand-in counts the flows it launched; settings make the request or the launch fail with an
// error code, as a store without a session does.
// Thread safety: any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

struct ReviewResult {
    bool ok = true;
    std::int32_t errorCode = 0;
};

class InAppReviewFlow {
  public:
    virtual ~InAppReviewFlow() = default;
    virtual ReviewResult requestReview() = 0;
    virtual ReviewResult launchReview() = 0;
};

struct LocalInAppReviewSettings {
    // Non-zero: the request (or the launch) fails with this code.
    std::int32_t requestError = 0;
    std::int32_t launchError = 0;
};

class LocalInAppReview : public InAppReviewFlow {
  public:
    explicit LocalInAppReview(LocalInAppReviewSettings settings = {}) : settings_(settings) {}

    ReviewResult requestReview() override {
        if (settings_.requestError != 0) return {false, settings_.requestError};
        return {};
    }
    ReviewResult launchReview() override {
        if (settings_.launchError != 0) return {false, settings_.launchError};
        ++launched_;
        return {};
    }

    // The review flows shown so far.
    std::int32_t launched() const { return launched_; }

  private:
    LocalInAppReviewSettings settings_;
    std::atomic<std::int32_t> launched_{0};
};

}  // namespace platform
