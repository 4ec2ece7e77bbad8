// The install attribution SDK: started with a developer key and an app id, it reports in-app
// events, hands over the install's conversion data, app-open attribution and deep links, and
// builds invite links from a link template. It answers by method name, with one text argument, on
// the message sink given at initialisation ("onConversionDataSuccess", "onConversionDataFail",
// "onAppOpenAttribution", "onAppOpenAttributionFailure", "onDeepLinking") or with the link
// request ("onInviteLinkGenerated"); a deep link also raises the deep-link listener. A link that
// cannot be made is never answered: the SDK has no failure callback.
//
// The local stand-in speaks to the stand-in server's attribution routes (tools/devserver): every
// event is posted there, in order; the start's reply supplies conversion data, app-open attribution
// and a deep link; the link route builds invite links. Without a server address nothing leaves the
// device and the start brings nothing. Requests go out one after the other on a thread of the
// stand-in's own, which also delivers the answers; a link request supersedes an unanswered earlier
// one, whose late answer is dropped.
// Depends on platform/http/HttpClient.h.
//
// Thread safety: any thread; the sink and the listener run on the stand-in's thread, outside locks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class HttpClient;

// The SDK's own names of events and parameters.
namespace attribution {
inline constexpr const char* kFirstLaunchEvent = "install_first_launch";
inline constexpr const char* kFirstPurchaseEvent = "install_first_purchase";
inline constexpr const char* kPurchaseEvent = "install_purchase";
inline constexpr const char* kAdWatchedEvent = "install_ad_watched";
inline constexpr const char* kAdClickedEvent = "install_ad_clicked";
inline constexpr const char* kSubParameter1 = "sub1";
inline constexpr const char* kAdTypeParameter = "ad_type";
inline constexpr const char* kAdSetParameter = "ad_set";
}  // namespace attribution

using AttributionValues = std::map<std::string, std::string>;
using AttributionMessageSink = std::function<void(const std::string& method, const std::string& argument)>;

struct DeepLinkEvent {
    enum class Status { Found, NotFound, Error };
    Status status = Status::NotFound;
    bool isDeferred = false;
    std::string matchType;
    std::string deepLinkValue;
    std::string mediaSource;
    std::string campaign;
    std::string error;  // Error: the SDK's text
};
using DeepLinkListener = std::function<void(const DeepLinkEvent&)>;

class InstallAttribution {
  public:
    virtual ~InstallAttribution() = default;
    virtual void setIsDebug(bool debug) = 0;
    virtual void initSDK(const std::string& devKey, const std::string& appId,
                         AttributionMessageSink conversionListener) = 0;
    virtual void setDeepLinkListener(DeepLinkListener listener) = 0;
    virtual void startSDK() = 0;
    virtual std::string getAttributionId() const = 0;
    virtual void sendEvent(const std::string& name, const AttributionValues& values) = 0;
    virtual void setAppInviteOneLinkID(const std::string& templateId) = 0;
    // The link goes to callbackObject as "onInviteLinkGenerated".
    virtual void generateUserInviteLink(const AttributionValues& parameters, AttributionMessageSink callbackObject) = 0;
};

struct LocalInstallAttributionSettings {
    // The stand-in server's base address ("http://127.0.0.1:18080"); empty: no server.
    std::string serverUrl;
    std::chrono::milliseconds requestTimeout{10000};
};

class LocalInstallAttribution : public InstallAttribution {
  public:
    // The route paths below the server address.
    static constexpr const char* kStartPath = "/attribution/v1/start";
    static constexpr const char* kEventPath = "/attribution/v1/event";
    static constexpr const char* kInviteLinkPath = "/attribution/v1/inviteLink";

    explicit LocalInstallAttribution(LocalInstallAttributionSettings settings = {});
    // Stops the thread; what has not gone out is dropped.
    ~LocalInstallAttribution() override;
    LocalInstallAttribution(const LocalInstallAttribution&) = delete;
    LocalInstallAttribution& operator=(const LocalInstallAttribution&) = delete;

    void setIsDebug(bool debug) override;
    void initSDK(const std::string& devKey, const std::string& appId,
                 AttributionMessageSink conversionListener) override;
    void setDeepLinkListener(DeepLinkListener listener) override;
    void startSDK() override;
    std::string getAttributionId() const override;
    void sendEvent(const std::string& name, const AttributionValues& values) override;
    void setAppInviteOneLinkID(const std::string& templateId) override;
    void generateUserInviteLink(const AttributionValues& parameters, AttributionMessageSink callbackObject) override;

    // Waits until every request handed over so far has been answered; false on timeout.
    bool waitIdle(std::chrono::milliseconds timeout) const;

  private:
    using Job = std::function<void()>;
    void Enqueue(Job job);
    void Run();
    // The reply body of a POST to path, or nullopt when no 2xx reply came.
    std::optional<std::string> Post(const std::string& path, const std::string& body);
    void DeliverStart(const std::string& reply, const AttributionMessageSink& sink, const DeepLinkListener& listener);

    const LocalInstallAttributionSettings settings_;
    std::unique_ptr<HttpClient> http_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool debug_ = false;
    bool stopping_ = false;
    bool busy_ = false;
    std::string devKey_;
    std::string appId_;
    std::string templateId_;
    std::uint64_t linkRequest_ = 0;
    AttributionMessageSink sink_;
    DeepLinkListener deepLinks_;
    std::deque<Job> jobs_;
    std::thread thread_;
};

}  // namespace platform
