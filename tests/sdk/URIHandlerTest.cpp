// Deep-link routing (launch-intent links and attribution maps), the parsers of link and
// notification texts, and the share and contact helpers.
#include <gtest/gtest.h>

#include "platform/device/LaunchIntent.h"
#include "platform/device/ShareSheet.h"
#include "platform/device/SocialLogin.h"
#include "sdk/AttributionManager.h"
#include "sdk/FBLogin.h"
#include "sdk/URIHandler.h"
#include "tests/sdk/SdkRootTestSupport.h"

namespace {

using QueryMap = std::map<std::string, std::string>;
using TW::TWSDK;
using TW::URIHandler;

class URIHandlerTest : public sdktest::SdkRootTest {
  protected:
    URIHandlerTest() {
        TWSDK::SetLaunchIntent(intent_);
        auto record = [this](const std::string& route) {
            return [this, route](const QueryMap& parameters) { calls_.push_back({route, parameters}); };
        };
        TWSDK::RegisterURIHandler("/join", record("/join"));
        TWSDK::RegisterURIHandler("private_room", record("private_room"));
    }
    std::shared_ptr<platform::LocalLaunchIntent> intent_ = std::make_shared<platform::LocalLaunchIntent>();
    std::vector<std::pair<std::string, QueryMap>> calls_;
};

TEST_F(URIHandlerTest, ALaunchLinkReachesItsRouteOnceAndIsTakenOffTheIntent) {
    intent_->deliver("/join?roomCode=1234567");
    TWSDK::TriggerURIHandlers();
    TWSDK::TriggerURIHandlers();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].first, "/join");
    EXPECT_EQ(calls_[0].second, (QueryMap{{"roomCode", "1234567"}}));
    EXPECT_EQ(intent_->link(), "");
    EXPECT_EQ(LogCount("[INFO]: [TWSDK/URIHandler]: URI is null"), 1u);
}

TEST_F(URIHandlerTest, ALinkWithSchemeAndHostIsRoutedByItsPath) {
    intent_->deliver("brinzel://open/join?roomCode=42#top");
    TWSDK::TriggerURIHandlers();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].second, (QueryMap{{"roomCode", "42"}}));
}

TEST_F(URIHandlerTest, ALinkWithoutQueryStaysAndALinkWithoutRouteIsConsumed) {
    intent_->deliver("/join");
    TWSDK::TriggerURIHandlers();
    EXPECT_EQ(intent_->link(), "/join");
    intent_->deliver("/shop?item=1");
    TWSDK::TriggerURIHandlers();
    EXPECT_EQ(intent_->link(), "");
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(LogCount("[Ignore]: failed to parse URI "), 2u);
}

TEST_F(URIHandlerTest, AnAttributionMapIsRaisedAsDeepLinkAndDeliveredToItsCampaignAtTheNextCheck) {
    std::vector<QueryMap> raised;
    URIHandler::getInstance().AddListener(
        TW::TWListener([&](const std::any& payload) { raised.push_back(std::any_cast<QueryMap>(payload)); }));
    TWSDK::setAppLaunchURI(platform::json::Json::parse(
        R"({"campaign": "private_room", "deep_link_value": "7654321", "is_first": true, "media": null})"));
    const QueryMap expected{
        {"campaign", "private_room"}, {"deep_link_value", "7654321"}, {"is_first", "true"}, {"media", ""}};
    EXPECT_EQ(raised, std::vector<QueryMap>{expected});
    EXPECT_TRUE(calls_.empty());

    intent_->deliver("/join?roomCode=1");  // waits: the attribution map goes first
    TWSDK::TriggerURIHandlers();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], (std::pair<std::string, QueryMap>{"private_room", expected}));
    EXPECT_EQ(URIHandler::getInstance().pendingParameters(), std::nullopt);
    EXPECT_EQ(LogCount("[ERROR]: [TWSDK/URIHandler]: deep_link_value7654321"), 1u);
    TWSDK::TriggerURIHandlers();
    EXPECT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[1].first, "/join");
}

TEST_F(URIHandlerTest, ASecondMapWhileOneWaitsIsDroppedAndAMapWithoutCampaignStaysPending) {
    TWSDK::setAppLaunchURI(platform::json::Json::parse(R"({"deep_link_value": "1", "media": "x"})"));
    TWSDK::setAppLaunchURI(platform::json::Json::parse(R"({"campaign": "private_room", "deep_link_value": "2"})"));
    EXPECT_EQ(LogCount("[INFO]: [TWSDK/URIHandler]: URI is null"), 1u);
    TWSDK::TriggerURIHandlers();
    TWSDK::TriggerURIHandlers();
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(LogCount("[Ignore]: failed to parse URI no \"campaign\" in the parameters"), 2u);
    EXPECT_EQ(URIHandler::getInstance().pendingParameters(), (QueryMap{{"deep_link_value", "1"}, {"media", "x"}}));
}

TEST_F(URIHandlerTest, SmallOrEmptyMapsAreIgnored) {
    TWSDK::setAppLaunchURI(platform::json::Json::parse(R"({"campaign": "private_room"})"));
    TWSDK::setAppLaunchURI(platform::json::Json::parse("[1, 2]"));
    TWSDK::setAppLaunchURI(platform::json::Json());
    EXPECT_EQ(URIHandler::getInstance().pendingParameters(), std::nullopt);
}

TEST_F(URIHandlerTest, AThrowingRouteLeavesTheMapPendingAndNeverEscapesTheCheck) {
    TWSDK::RegisterURIHandler("private_room", [](const QueryMap&) { throw std::runtime_error("room full"); });
    TWSDK::setAppLaunchURI(platform::json::Json::parse(R"({"campaign": "private_room", "deep_link_value": "2"})"));
    EXPECT_NO_THROW(TWSDK::TriggerURIHandlers());
    EXPECT_EQ(LogCount("[Ignore]: failed to parse URI room full"), 1u);
    EXPECT_TRUE(URIHandler::getInstance().pendingParameters().has_value());
}

TEST_F(URIHandlerTest, TheAttributionSdksDeepLinkCallbackReachesTheHandler) {
    auto attribution = TW::AttributionManager::getInstance();
    attribution->InitAttribution("key", "app", false);
    attribution->onDeepLinking(R"({"status": "FOUND", "deepLink": {"campaign": "private_room", "deep_link_value": "9"}})");
    TWSDK::TriggerURIHandlers();
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].second.at("deep_link_value"), "9");
}

TEST_F(URIHandlerTest, TheLinkFormTakesTheFirstQueryAndDropsAmbiguousLinks) {
    struct Case {
        std::string link;
        std::optional<QueryMap> pending;
    };
    const std::vector<Case> cases = {
        {"https://host/x?campaign=private_room&deep_link_value=5?ignored=1",
         QueryMap{{"campaign", "private_room"}, {"deep_link_value", "5"}}},
        {"https://host/x?a=1&b&c=d=e&f=2", QueryMap{{"a", "1"}, {"f", "2"}}},
        {"https://host/x?a=1&a=2", std::nullopt},
        {"https://host/x", std::nullopt},
        {"https://host/x?", std::nullopt},
    };
    for (const Case& c : cases) {
        URIHandler::Reset();
        TWSDK::setAppLaunchURI(c.link);
        EXPECT_EQ(URIHandler::getInstance().pendingParameters(), c.pending) << c.link;
    }
}

// ---- Parsers ----------------------------------------------------------------------------------

TEST(URIParsers, ParseQueryParamsKeepsTheLastKeyAndEqualsInsideValues) {
    struct Case {
        std::string query;
        QueryMap expected;
    };
    const std::vector<Case> cases = {
        {"roomCode=1234567", {{"roomCode", "1234567"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"token=abc==&x=", {{"token", "abc=="}, {"x", ""}}},
        {"flag&&=v&k=%20", {{"", "v"}, {"k", "%20"}}},
        {"", {}},
        {"&&&", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(URIHandler::ParseQueryParams(c.query), c.expected) << c.query;
}

TEST(URIParsers, ParseURIStringTakesExactPairsAndFailsOnARepeatedKey) {
    sdktest::ResetSdkState();
    struct Case {
        std::string text;
        std::optional<QueryMap> expected;
    };
    const std::vector<Case> cases = {
        {"a=1&b=2", QueryMap{{"a", "1"}, {"b", "2"}}},
        {"a=1&b", QueryMap{{"a", "1"}}},
        {"a=1=2&b=", QueryMap{{"b", ""}}},
        {"a=1&a=1", std::nullopt},
        {"", std::nullopt},
        {"junk", QueryMap{}},
    };
    for (const Case& c : cases) EXPECT_EQ(TWSDK::ParseURIString(c.text), c.expected) << c.text;
}

TEST(URIParsers, CleanUrlStringPercentEncodesUtf8WithBlanksAsPercent20) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"hello world", "hello%20world"},
        {"1+1", "1%2B1"},
        {"a&b=c?d/e", "a%26b%3Dc%3Fd%2Fe"},
        {"Az09-_.~", "Az09-_.~"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TWSDK::cleanUrlString(c.text), c.expected) << c.text;
}

// ---- Share and contact helpers ------------------------------------------------------------------

class ShareHelperTest : public sdktest::SdkRootTest {
  protected:
    void Installed(std::set<std::string> packages) {
        sheet_ = std::make_shared<platform::LocalShareSheet>(platform::LocalShareSheetSettings{std::move(packages)});
        TWSDK::SetShareSheet(sheet_);
    }
    std::string Target() const { return sheet_->shown().back().targetPackage; }
    std::shared_ptr<platform::LocalShareSheet> sheet_;
};

TEST_F(ShareHelperTest, SharesGoToThePreferredInstalledAppElseThePlainSheet) {
    Installed({});
    TWSDK::whatsappShareText("s", "m");
    EXPECT_EQ(Target(), "");
    TWSDK::fbShareText("s", "m");
    EXPECT_EQ(Target(), "");
    Installed({"com.whatsapp", "com.facebook.mlite"});
    TWSDK::whatsappShareText("s", "m");
    EXPECT_EQ(Target(), "com.whatsapp");
    TWSDK::fbShareText("s", "m");
    EXPECT_EQ(Target(), "com.facebook.mlite");
    Installed({"com.facebook.orca", "com.facebook.mlite"});
    TWSDK::fbShareText("s", "m");
    EXPECT_EQ(Target(), "com.facebook.orca");
    TWSDK::NativeShareText("Play", "Join me");
    EXPECT_EQ(sheet_->shown().back().subject, "Play");
    EXPECT_EQ(Target(), "");
}

TEST_F(ShareHelperTest, ContactLinksAreBuiltFromSettingsAndEscapedTexts) {
    UseSettings(R"({"TW_Brem": {"CountryCode": "1", "MobileNo": "5550100"},
                    "TW_Share": {"WhatsappChatBaseURL": "https://chat.example/"}})");
    TWSDK::OpenWhatsappChatWithContact("need help");
    TWSDK::OpenGmailWithContact("support@example.com", "Hi & bye", "a+b");
    EXPECT_EQ(engine::Application::openedUrls(),
              (std::vector<std::string>{"https://chat.example/15550100?text=need%20help",
                                        "mailto:support@example.com?subject=Hi%20%26%20bye&body=a%2Bb"}));
}

TEST_F(ShareHelperTest, WithoutTheChatBaseNoLinkIsOpened) {
    UseSettings(R"({"TW_Brem": {"CountryCode": "1"}})");
    TWSDK::OpenWhatsappChatWithContact("x");
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    EXPECT_EQ(LogCount("WhatsappChatBaseURL is not set"), 1u);
}

TEST_F(ShareHelperTest, AGameRequestIsSentOnlyWhenLoggedInToTheSocialNetwork) {
    platform::LocalSocialLoginSettings settings;
    settings.heldToken = platform::SocialAccessToken{"token", "10001", {"public_profile"}, "facebook", 1767225600, {}};
    auto social = std::make_shared<platform::LocalSocialLogin>(settings);
    TW::FBLogin::SetSocialLogin(social);
    // The SDK holds a login but is not initialised yet: it reports no logged-in user.
    TWSDK::sendFBAppRequest("Play", "Join me");
    EXPECT_TRUE(social->appRequests().empty());
    TW::FBLogin::GetInstance()->InitilizeFBLogin();
    ASSERT_TRUE(social->completeInit(true));
    TWSDK::sendFBAppRequest("Play", "Join me");
    EXPECT_EQ(social->appRequests(), (std::vector<platform::SocialAppRequest>{{"Join me", "Play", ""}}));
    TW::FBLogin::GetInstance()->FacebookLogout();
    TWSDK::sendFBAppRequest("Play", "Again");
    EXPECT_EQ(social->appRequests().size(), 1u);
}

}  // namespace
