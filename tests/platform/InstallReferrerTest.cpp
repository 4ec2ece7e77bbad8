// The local install-referrer service: the configured answer at once or, deferred, when settled or
// answered; without a referrer it reports that the feature is not supported.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/device/InstallReferrer.h"

namespace {

using platform::InstallReferrerAnswer;
using platform::InstallReferrerCode;
using platform::LocalInstallReferrer;

TEST(InstallReferrer, WithoutAReferrerTheFeatureIsNotSupported) {
    LocalInstallReferrer service;
    std::vector<InstallReferrerAnswer> answers;
    std::thread::id answeredOn;
    // The callback writes locals captured by reference from the service's thread, so nothing may
    // read them until waitIdle has returned.
    EXPECT_TRUE(service.request([&](const InstallReferrerAnswer& answer) {
        answers.push_back(answer);
        answeredOn = std::this_thread::get_id();
    }));
    // A fatal assertion: after a timeout the callback might still be running, and the reads below
    // would race with it.
    ASSERT_TRUE(service.waitIdle(std::chrono::seconds(5)));
    ASSERT_EQ(answers.size(), 1u);
    // As the store service, on a thread of its own.
    EXPECT_NE(answeredOn, std::this_thread::get_id());
    EXPECT_EQ(answers[0].code, InstallReferrerCode::FeatureNotSupported);
    EXPECT_FALSE(answers[0].info.has_value());
}

TEST(InstallReferrer, ADeferredRequestWaitsUntilSettledOrAnswered) {
    platform::LocalInstallReferrerSettings settings;
    settings.referrer = platform::InstallReferrerInfo{"utm_source=mail", 10, 20, std::nullopt, std::nullopt, "2.1", true};
    settings.deferred = true;
    LocalInstallReferrer service(settings);
    std::vector<InstallReferrerAnswer> answers;
    auto keep = [&](const InstallReferrerAnswer& answer) { answers.push_back(answer); };
    service.request(keep);
    service.request(keep);
    // Both requests are held, so the callback has not run. The checks below read the vector right
    // after each call without waitIdle, which relies on deferred callbacks having finished before
    // answer or settle returns.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(service.pending(), 2u);

    InstallReferrerAnswer failure;
    failure.code = InstallReferrerCode::ServiceDisconnected;
    // One answer serves one waiting request: of the two pending, one gets the failure and the
    // other stays queued for settle, which therefore reports 1.
    EXPECT_TRUE(service.answer(failure));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, InstallReferrerCode::ServiceDisconnected);

    EXPECT_EQ(service.settle(), 1u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].code, InstallReferrerCode::Ok);
    EXPECT_EQ(answers[1].info->installReferrer, "utm_source=mail");
    // With the queue empty there is nobody to answer, which the return value tells the caller.
    EXPECT_FALSE(service.answer(failure));
}

TEST(InstallReferrer, WithoutAClientNothingIsAsked) {
    platform::LocalInstallReferrerSettings settings;
    settings.available = false;
    LocalInstallReferrer service(settings);
    bool answered = false;
    EXPECT_FALSE(service.request([&](const InstallReferrerAnswer&) { answered = true; }));
    // Gives a wrongly scheduled callback time to arrive before the flag is checked.
    EXPECT_TRUE(service.waitIdle(std::chrono::seconds(5)));
    EXPECT_FALSE(answered);
}

}  // namespace
