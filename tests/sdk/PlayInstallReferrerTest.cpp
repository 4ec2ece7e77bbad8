// The install referrer's answers by the service's response code, each with its log line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/InstallReferrer.h"
#include "sdk/PlayInstallReferrer.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using platform::InstallReferrerCode;

class PlayInstallReferrerTest : public sdktest::SdkTest {
  protected:
    PlayInstallReferrerTest() { TWLogger::Init(0); }

    // The answers the callback got for one answer of the service.
    std::vector<std::shared_ptr<TW::PlayInstallReferrerDetails>> AnswersFor(
        const platform::InstallReferrerAnswer& answer) {
        platform::LocalInstallReferrerSettings settings;
        settings.deferred = true;
        auto service = std::make_shared<platform::LocalInstallReferrer>(settings);
        TW::PlayInstallReferrer::SetService(service);
        std::vector<std::shared_ptr<TW::PlayInstallReferrerDetails>> answers;
        TW::PlayInstallReferrer::GetInstallReferrerInfo(
            [&](std::shared_ptr<TW::PlayInstallReferrerDetails> details) { answers.push_back(std::move(details)); });
        EXPECT_TRUE(service->answer(answer));
        return answers;
    }

    bool Logged(const std::string& text) {
        for (const auto& line : log().lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PlayInstallReferrerTest, EachFailureCodeIsLoggedAndAnsweredWithTheCode) {
    struct Case {
        std::int32_t code;
        std::string line;
        bool exception;
    };
    const std::vector<Case> cases = {
        {1, "InstallReferrerResponse.SERVICE_UNAVAILABLE status code received", false},
        {2, "InstallReferrerResponse.FEATURE_NOT_SUPPORTED status code received", false},
        {3, "InstallReferrerResponse.DEVELOPER_ERROR status code received", false},
        {-1, "InstallReferrerResponse.SERVICE_DISCONNECTED status code received", false},
        {4, "Unexpected response code arrived! Response: 4", true},
        {-7, "Unexpected response code arrived! Response: -7", true},
    };
    for (const Case& c : cases) {
        log().Clear();
        platform::InstallReferrerAnswer answer;
        answer.code = static_cast<InstallReferrerCode>(c.code);
        auto answers = AnswersFor(answer);
        ASSERT_EQ(answers.size(), 1u) << c.code;
        ASSERT_NE(answers[0]->Error, nullptr) << c.code;
        EXPECT_EQ(answers[0]->Error->ResponseCode, c.code);
        EXPECT_FALSE(answers[0]->InstallReferrer.has_value()) << c.code;
        EXPECT_TRUE(Logged(c.line)) << c.code;
        ASSERT_EQ(answers[0]->Error->Exception != nullptr, c.exception) << c.code;
        if (c.exception) {
            try {
                std::rethrow_exception(answers[0]->Error->Exception);
            } catch (const std::exception& error) {
                EXPECT_STREQ(error.what(), "Unexpected response code arrived");
            }
        }
    }
}

TEST_F(PlayInstallReferrerTest, AnOkAnswerCarriesTheDetailsAndOneWithoutDetailsGivesNone) {
    platform::InstallReferrerAnswer ok;
    ok.code = InstallReferrerCode::Ok;
    ok.info = platform::InstallReferrerInfo{"utm_source=friend", 10, 20, 11, 21, "2.0", false};
    auto answers = AnswersFor(ok);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->Error, nullptr);
    EXPECT_EQ(answers[0]->InstallReferrer, "utm_source=friend");
    EXPECT_EQ(answers[0]->InstallBeginTimestampServerSeconds, 21);
    EXPECT_TRUE(Logged("InstallReferrerResponse.OK status code received"));

    ok.info.reset();
    EXPECT_TRUE(AnswersFor(ok).empty());
    EXPECT_TRUE(Logged("[ERROR]: [TWSDK/PlayInstallReferrer]: The install-referrer service answered OK without"));
}

TEST_F(PlayInstallReferrerTest, WithoutAClientNothingIsAnswered) {
    platform::LocalInstallReferrerSettings settings;
    settings.available = false;
    TW::PlayInstallReferrer::SetService(std::make_shared<platform::LocalInstallReferrer>(settings));
    bool answered = false;
    TW::PlayInstallReferrer::GetInstallReferrerInfo([&](auto) { answered = true; });
    EXPECT_FALSE(answered);
    EXPECT_TRUE(Logged("Unable to obtain InstallReferrerClient instance"));
}

}  // namespace
