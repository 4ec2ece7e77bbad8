// The social-login wrapper on the manual clock: one initialisation, the two 15 s waits, the reuse
// of a held login (no dialog, members in order), a fresh login's permissions and profile request,
// and the cancel, error, time-out and failed-profile outcomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/SocialLogin.h"
#include "sdk/FBAuthData.h"
#include "sdk/FBLogin.h"
#include "sdk/TWException.h"
#include "tests/sdk/SdkRootTestSupport.h"

namespace {

using platform::LocalSocialLoginSettings;
using platform::SocialAccessToken;
using platform::SocialLoginOutcome;
using LoginList = std::shared_ptr<std::vector<std::string>>;

const SocialAccessToken kToken{"EAAB-held-token", "10001",    {"public_profile", "email"},
                               "facebook",        1767225600, "2025-12-01T00:00:00Z"};
constexpr const char* kProfile = R"({"id":"10001","first_name":"Asha"})";

class FBLoginTest : public sdktest::SdkRootTest {
  protected:
    // A wrapper over a stand-in whose every answer the test gives.
    std::shared_ptr<TW::FBLogin> Wrapper(LocalSocialLoginSettings settings = {}) {
        // Without these two callbacks nothing is answered automatically: a dialog or a profile
        // request stays pending until the test calls answerLogin or answerGraph.
        settings.onLogin = std::nullopt;
        settings.onGraph = std::nullopt;
        social = std::make_shared<platform::LocalSocialLogin>(settings);
        TW::FBLogin::SetSocialLogin(social);
        auto fb = TW::FBLogin::GetInstance();
        fb->InitilizeFBLogin();
        return fb;
    }

    // The failure's text of a finished login.
    static std::string FailureOf(const engine::Task<LoginList>& login) {
        // Result() rethrows what the task failed with. A login that did not fail falls through to
        // the placeholder text, so the caller's comparison fails with a readable message.
        try {
            login.Result();
        } catch (const TW::TWException& error) {
            return error.what();
        }
        return "(no TWException)";
    }

    // The text may be part of a line: callers pass bare messages as well as messages with their
    // level and tag.
    bool Logged(const std::string& text) { return LogCount(text) > 0; }

    std::shared_ptr<platform::LocalSocialLogin> social;
};

TEST_F(FBLoginTest, TheSdkIsInitialisedAndTheAppActivatedOnce) {
    auto fb = Wrapper();
    // Wrapper has already started an initialisation that is still pending, so this second call
    // must join it and leave the count at 1.
    fb->InitilizeFBLogin();
    EXPECT_EQ(social->initCount(), 1);
    EXPECT_TRUE(fb->initInProcess());
    ASSERT_TRUE(social->completeInit(true));
    EXPECT_FALSE(fb->initInProcess());
    EXPECT_EQ(social->activateCount(), 1);
}

TEST_F(FBLoginTest, AHeldLoginIsReusedWithoutADialogAndItsMembersInOrder) {
    LocalSocialLoginSettings settings;
    settings.heldToken = kToken;
    auto fb = Wrapper(settings);
    ASSERT_TRUE(social->completeInit(true));

    auto login = fb->FacebookLogin();
    engine().Step();
    EXPECT_TRUE(social->loginDialogs().empty());
    ASSERT_EQ(social->graphRequests(), (std::vector<std::string>{std::string("GET ") + TW::FBLogin::kProfileRequest}));
    // The first member is the error text and the second the reply; an empty error means the
    // request succeeded.
    ASSERT_TRUE(social->answerGraph({"", kProfile}).ok());
    engine().StepSeconds(0.1);
    ASSERT_TRUE(login.IsCompletedSuccessfully());
    const LoginList list = login.Result();
    ASSERT_NE(list, nullptr);
    // With no dialog there is no raw SDK result, so the wrapper builds this text from the token.
    // The order of the members is part of the comparison, and the expiry stays a number of
    // seconds: 1767225600 is the start of 2026 in UTC.
    EXPECT_EQ((*list)[0],
              R"({"access_token":"EAAB-held-token","user_id":"10001","permissions":["public_profile","email"],)"
              R"("granted_permissions":["public_profile","email"],"graph_domain":"facebook",)"
              R"("expiration_timestamp":1767225600,"last_refresh":"2025-12-01T00:00:00Z"})");
    EXPECT_EQ((*list)[1], kProfile);
    // The user manager reads the built data; "permissions" of another shape is passed over.
    auto auth = TW::FBAuthData::CreateFromJSON((*list)[0]);
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->user_id, "10001");
    // The number in the built text is read back as text.
    EXPECT_EQ(auth->expiration_timestamp, "1767225600");
    EXPECT_EQ(auth->granted_permissions, (std::vector<std::string>{"public_profile", "email"}));
    EXPECT_FALSE(auth->permissions.has_value());
    // The token travels in the result but must not show up in the log.
    EXPECT_EQ(LogCount("EAAB-held-token"), 0u);
}

TEST_F(FBLoginTest, AFreshLoginAsksForTheReadPermissionsThenTheProfile) {
    auto fb = Wrapper();
    ASSERT_TRUE(social->completeInit(true));
    auto login = fb->FacebookLogin();
    EXPECT_TRUE(Logged("Facebook is not logged in. Will start now"));
    // The wrapper asks for three permissions, although the token granted below carries only two of
    // them.
    ASSERT_EQ(social->loginDialogs(),
              (std::vector<std::vector<std::string>>{{"public_profile", "email", "user_friends"}}));
    ASSERT_TRUE(social->answerLogin(SocialLoginOutcome::Granted(kToken, R"({"raw":"result"})")).ok());
    // No engine step lies between the two calls: the granted answer itself sends the profile
    // request.
    ASSERT_EQ(social->pendingGraphRequests(), 1u);
    ASSERT_TRUE(social->answerGraph({"", kProfile}).ok());
    engine().StepSeconds(0.1);
    ASSERT_TRUE(login.IsCompletedSuccessfully());
    // After a dialog the SDK's raw result is passed on unchanged as the first text, in place of
    // the JSON built for a held login.
    EXPECT_EQ(*login.Result(), (std::vector<std::string>{R"({"raw":"result"})", kProfile}));
}

TEST_F(FBLoginTest, AnInitialisationThatNeverEndsFailsTheLoginAtFifteenSeconds) {
    LocalSocialLoginSettings settings;
    settings.init = LocalSocialLoginSettings::Init::Hangs;
    auto fb = Wrapper(settings);
    EXPECT_EQ(social->settle(), 0u);
    auto login = fb->FacebookLogin();
    // 14.9 s is just short of the limit and the next 0.2 s leads to 15.1 s, so the two steps
    // bracket the 15 s wait.
    engine().StepSeconds(14.9);
    EXPECT_FALSE(login.IsCompleted());
    engine().StepSeconds(0.2);
    ASSERT_TRUE(login.IsFaulted());
    EXPECT_EQ(FailureOf(login), "FB Init Failed from FBSDK side");
    EXPECT_TRUE(social->loginDialogs().empty());
}

TEST_F(FBLoginTest, AFailedInitialisationIsLoggedAndALoginThenGivesNull) {
    auto fb = Wrapper();
    ASSERT_TRUE(social->completeInit(false));
    EXPECT_TRUE(Logged("[ERROR]: [TWSDK/UserManager]: Couldn't initialize"));
    EXPECT_EQ(social->activateCount(), 0);
    auto login = fb->FacebookLogin();
    // The task is complete without an engine step, because an initialisation known to have failed
    // leaves nothing to wait for. The result is a null list, unlike the two empty texts a cancel
    // gives, so callers must check for null before reading it.
    ASSERT_TRUE(login.IsCompletedSuccessfully());
    EXPECT_EQ(login.Result(), nullptr);
    EXPECT_FALSE(fb->loginInProcess());
}

TEST_F(FBLoginTest, ACancelGivesAnEmptyProfileAtOnce) {
    auto fb = Wrapper();
    ASSERT_TRUE(social->completeInit(true));
    auto login = fb->FacebookLogin();
    ASSERT_TRUE(social->answerLogin(SocialLoginOutcome::Cancelled()).ok());
    engine().StepSeconds(0.1);
    ASSERT_TRUE(login.IsCompletedSuccessfully());
    // A cancel counts as a success with two empty texts. Callers tell it from a real login by the
    // contents, not by the state of the task.
    EXPECT_EQ(*login.Result(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(Logged("[INFO]: [TWSDK/UserManager]: User cancelled login"));
    EXPECT_TRUE(social->graphRequests().empty());
}

TEST_F(FBLoginTest, AnSdkErrorFailsWithItsTextAndLeavesABreadcrumb) {
    // Crash reporting is switched on before the login so that the breadcrumb read below can be
    // recorded.
    TWLogger::InitCrashReporting(true);
    auto fb = Wrapper();
    ASSERT_TRUE(social->completeInit(true));
    auto login = fb->FacebookLogin();
    ASSERT_TRUE(social->answerLogin(SocialLoginOutcome::Failed("net::ERR_CONNECTION_RESET")).ok());
    engine().StepSeconds(0.1);
    ASSERT_TRUE(login.IsFaulted());
    EXPECT_EQ(FailureOf(login), "net::ERR_CONNECTION_RESET");
    const auto crumbs = Breadcrumbs();
    EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "net::ERR_CONNECTION_RESET"), crumbs.end());
    // An SDK error must not be reported as a cancel as well.
    EXPECT_FALSE(Logged("User cancelled login"));
}

TEST_F(FBLoginTest, NoAnswerWithinFifteenSecondsFailsAndALateAnswerChangesNothing) {
    auto fb = Wrapper();
    ASSERT_TRUE(social->completeInit(true));
    auto login = fb->FacebookLogin();
    engine().StepSeconds(14.9);
    EXPECT_FALSE(login.IsCompleted());
    // The clock now stands at 15.1 s after the login began, with the dialog still unanswered.
    engine().StepSeconds(0.2);
    ASSERT_TRUE(login.IsFaulted());
    EXPECT_EQ(FailureOf(login), "FB Login Failed from FBSDK side");

    // The next login is not ended by the earlier dialog's late answer.
    auto next = fb->FacebookLogin();
    // Two dialogs have been opened by now and this answer belongs to the first, whose login has
    // already failed. If the wrapper applied it to whichever login is current, the second one
    // would end as cancelled.
    ASSERT_TRUE(social->answerLogin(SocialLoginOutcome::Cancelled()).ok());
    engine().StepSeconds(0.1);
    EXPECT_FALSE(next.IsCompleted());
    EXPECT_TRUE(fb->loginInProcess());
}

TEST_F(FBLoginTest, AFailedProfileRequestGivesTheLoginDataAndAnEmptyProfile) {
    auto fb = Wrapper();
    ASSERT_TRUE(social->completeInit(true));
    auto login = fb->FacebookLogin();
    ASSERT_TRUE(social->answerLogin(SocialLoginOutcome::Granted(kToken, "raw")).ok());
    // The filled error text marks the profile request as failed. The login itself has succeeded by
    // then, so its data must not be lost.
    ASSERT_TRUE(social->answerGraph({"graph unavailable", ""}).ok());
    engine().StepSeconds(0.1);
    ASSERT_TRUE(login.IsCompletedSuccessfully());
    EXPECT_EQ(*login.Result(), (std::vector<std::string>{"raw", ""}));
    EXPECT_TRUE(Logged("[INFO]: [TWSDK/UserManager]: FB.API result = null"));
}

TEST_F(FBLoginTest, GameRequestsGoOutOnlyWhileLoggedInAndLogoutEndsTheLogin) {
    LocalSocialLoginSettings settings;
    settings.heldToken = kToken;
    auto fb = Wrapper(settings);
    ASSERT_TRUE(social->completeInit(true));
    fb->FacebookGameRequest("Play", "Join me");
    fb->FacebookLogout();
    EXPECT_FALSE(social->isLoggedIn());
    fb->FacebookGameRequest("Play", "Again");
    // The call takes the title first and the recorded request holds the message first, so "Play",
    // "Join me" is stored as "Join me", "Play". The request made after the logout leaves no second
    // entry.
    EXPECT_EQ(social->appRequests(), (std::vector<platform::SocialAppRequest>{{"Join me", "Play", ""}}));
}

}  // namespace
