/*
 * Asks the current review flow for a review and launches it only when the request succeeded,
 * logging the error code of the step that failed.
 */
#include "services/InAppReview.h"

#include <string>

#include "engine/Log.h"

namespace TW {

std::shared_ptr<platform::InAppReviewFlow> InAppReview::Flow() {
    // After SetFlow with null, the next use creates the local flow again.
    if (!flow_) flow_ = std::make_shared<platform::LocalInAppReview>();
    return flow_;
}

void InAppReview::SetFlow(std::shared_ptr<platform::InAppReviewFlow> flow) { flow_ = std::move(flow); }

void InAppReview::ShowTheReview() {
    auto flow = Flow();
    platform::ReviewResult result = flow->requestReview();
    if (result.ok) result = flow->launchReview();
    if (!result.ok) engine::Log::Error("In-app review failed, error code " + std::to_string(result.errorCode));
}

}  // namespace TW
