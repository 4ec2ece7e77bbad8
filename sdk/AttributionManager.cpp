// The attribution service over platform::InstallAttribution. See AttributionManager.h.
#include "sdk/AttributionManager.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "platform/Singleton.h"
#include "platform/json/JsonRecord.h"
#include "sdk/ConfigFile.h"
#include "sdk/CrossPromoManager.h"
#include "sdk/JsonConvert.h"
#include "sdk/StatsService.h"
#include "sdk/TWLogger.h"
#include "sdk/TWSDK.h"

namespace TW {

namespace {

constexpr const char* kModule = "Attribution";

std::mutex& SlotMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<std::string()>& PlayerSource() {
    static std::function<std::string()> source;
    return source;
}
std::shared_ptr<platform::InstallAttribution>& SdkSlot() {
    static std::shared_ptr<platform::InstallAttribution> sdk;
    return sdk;
}
platform::Singleton<AttributionManager>& Holder() {
    static platform::Singleton<AttributionManager> holder("TW::AttributionManager", [] {
        std::lock_guard lock(SlotMutex());
        PlayerSource() = nullptr;
        SdkSlot() = nullptr;
    });
    return holder;
}

// A setting, or "" when absent (reading with a default would write the default into the settings).
std::string Setting(const char* entry) {
    try {
        return ConfigFile::getInstance().Value("TW_Attribution", entry);
    } catch (const std::exception&) {
        return "";
    }
}

std::shared_ptr<platform::InstallAttribution> DefaultSdk() {
    platform::LocalInstallAttributionSettings settings;
    settings.serverUrl = Setting("ServerURL");
    return std::make_shared<platform::LocalInstallAttribution>(settings);
}

std::chrono::milliseconds ConfiguredLinkTimeout() {
    const std::string text = Setting("InviteLinkTimeoutMs");
    if (text.empty()) return AttributionManager::kDefaultInviteLinkTimeout;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0 || value > 600000) {
        TWLogger::error(kModule,
                        "TW_Attribution/InviteLinkTimeoutMs must be a whole number of milliseconds from 1 to "
                        "600000: the default applies");
        return AttributionManager::kDefaultInviteLinkTimeout;
    }
    return std::chrono::milliseconds(value);
}

// The SDK's parser of its callback texts: a JSON object, else nothing.
std::optional<platform::json::Json> CallbackMap(const std::string& text) {
    auto parsed = platform::json::parse(text, Utils::JsonConvert::kReadOptions);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

void ToObject(const std::string& method, const std::string& argument) {
    engine::Application::SendMessage(AttributionManager::kObjectName, method, argument);
}

}  // namespace

const std::vector<std::int32_t> AttributionManager::ATTRIBUTION_RETENTION_TRACKED{1, 2, 3, 4, 5, 6, 7, 14, 30, 60, 90};

AttributionManager::AttributionManager() : inviteLinkTimeout_(ConfiguredLinkTimeout()) {
    std::lock_guard lock(SlotMutex());
    sdk_ = SdkSlot() ? SdkSlot() : DefaultSdk();
}

std::shared_ptr<AttributionManager> AttributionManager::getInstance() {
    auto manager = Holder().getShared([] { return std::make_shared<AttributionManager>(); });
    if (engine::Engine::Current()) {
        if (engine::IsMainThread()) {
            manager->EnsureObject();
        } else {
            std::weak_ptr<AttributionManager> weak = manager;
            engine::PostToMainThread([weak] {
                if (auto made = weak.lock()) made->EnsureObject();
            });
        }
    }
    return manager;
}

void AttributionManager::EnsureObject() {
    {
        std::lock_guard lock(mutex_);
        if (objectMade_) return;
        objectMade_ = true;
    }
    engine::GameObject& object = engine::GameObject::Create(kObjectName);
    engine::GameObject::DontDestroyOnLoad(&object);
    auto& component = object.AddComponent<AttributionComponent>();
    component.manager = weak_from_this();
    component.isHotInstance = true;
}

void AttributionManager::SetPlayerSource(std::function<std::string()> source) {
    std::lock_guard lock(SlotMutex());
    PlayerSource() = std::move(source);
}

void AttributionManager::SetAttributionSdk(std::shared_ptr<platform::InstallAttribution> sdk) {
    std::lock_guard lock(SlotMutex());
    SdkSlot() = std::move(sdk);
}

void AttributionManager::Reset() { Holder().reset(); }

std::string AttributionManager::PlayerId() const {
    std::function<std::string()> source;
    {
        std::lock_guard lock(SlotMutex());
        source = PlayerSource();
    }
    if (source) return source();
    auto stats = StatsServiceSlot::Get();
    return stats ? stats->GetPid() : std::string();
}

void AttributionManager::InitAttribution(const std::string& devKey, const std::string& appID, bool isDebug) {
    if (devKey.empty() || appID.empty()) throw std::invalid_argument("attribution: devKey and appID must not be empty");
    sdk_->setIsDebug(isDebug);
    sdk_->initSDK(devKey, appID, ToObject);
    sdk_->setDeepLinkListener([](const platform::DeepLinkEvent& event) {
        engine::PostToMainThread([event] {
            if (auto manager = Holder().current()) manager->onDeepLinkReceived(event);
        });
    });
    sdk_->startSDK();
    {
        std::lock_guard lock(mutex_);
        debug_ = isDebug;
        AttributionID = sdk_->getAttributionId();
        initialised = true;
    }
    if (!PlayerId().empty()) flushQueuedEvents();
}

void AttributionManager::sendEvent(const std::string& eventName, const Values& eventValues) {
    const std::string pid = PlayerId();
    // The SDK only takes the event over here, so handing it over under the lock keeps the order of
    // events sent from several threads.
    std::lock_guard lock(mutex_);
    if (!initialised || pid.empty()) {
        queuedEvents_.push_back({eventName, eventValues});
        return;
    }
    Event event{eventName, eventValues};
    event.values["userid"] = pid;
    sdk_->sendEvent(event.name, event.values);
    sent_.push_back(std::move(event));
}

void AttributionManager::flushQueuedEvents() {
    const std::string pid = PlayerId();
    std::lock_guard lock(mutex_);
    if (!initialised || pid.empty()) return;
    for (auto& event : queuedEvents_) {
        event.values["userid"] = pid;
        sdk_->sendEvent(event.name, event.values);
        sent_.push_back(std::move(event));
    }
    queuedEvents_.clear();
}

std::string AttributionManager::getAttributionId() const {
    std::lock_guard lock(mutex_);
    return AttributionID;
}

bool AttributionManager::started() const {
    std::lock_guard lock(mutex_);
    return initialised;
}

bool AttributionManager::debug() const {
    std::lock_guard lock(mutex_);
    return debug_;
}

std::vector<AttributionManager::Event> AttributionManager::queuedEvents() const {
    std::lock_guard lock(mutex_);
    return queuedEvents_;
}

std::vector<AttributionManager::Event> AttributionManager::sentEvents() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::chrono::milliseconds AttributionManager::inviteLinkTimeout() const {
    std::lock_guard lock(mutex_);
    return inviteLinkTimeout_;
}

void AttributionManager::SetInviteLinkTimeout(std::chrono::milliseconds timeout) {
    if (timeout <= std::chrono::milliseconds::zero())
        throw std::invalid_argument("attribution: the invite link time limit must be positive");
    std::lock_guard lock(mutex_);
    inviteLinkTimeout_ = timeout;
}

engine::Task<std::string> AttributionManager::generateInviteLink(std::string onlinkId, Values linkParams) {
    auto self = shared_from_this();
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        ticket = nextTicket_++;
    }
    // The SDK has one link field: a request waits until those before it are done.
    struct Served {
        AttributionManager& owner;
        ~Served() {
            std::lock_guard lock(owner.mutex_);
            ++owner.servedTicket_;
        }
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (servedTicket_ == ticket) break;
        }
        co_await engine::Delay(kLinkPollStep);
    }
    Served served{*this};
    Values params = std::move(linkParams);
    params["iscache"] = "false";
    params["is_retargeting"] = "true";
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(mutex_);
        invitelink.clear();
        timeout = inviteLinkTimeout_;
    }
    link_generation_in_progress.store(true);
    sdk_->setAppInviteOneLinkID(onlinkId);
    sdk_->generateUserInviteLink(params, ToObject);
    std::chrono::milliseconds waited{0};
    while (link_generation_in_progress.load() && waited < timeout) {
        co_await engine::Delay(kLinkPollStep);
        waited += kLinkPollStep;
    }
    if (link_generation_in_progress.exchange(false)) {
        TWLogger::error(kModule,
                        "No invite link arrived within " + std::to_string(timeout.count()) + " ms: the link is empty");
        co_return std::string();
    }
    std::string link;
    {
        std::lock_guard lock(mutex_);
        link = invitelink;
    }
    co_return link;
}

void AttributionManager::onInviteLinkGenerated(const std::string& link) {
    if (!link_generation_in_progress.load()) {
        TWLogger::debug(kModule, "onInviteLinkGenerated: no link is awaited, the link is dropped");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        invitelink = link;
    }
    link_generation_in_progress.store(false);
}

void AttributionManager::onConversionDataSuccess(const std::string& conversionData) {
    TWLogger::debug(kModule, "onConversionDataSuccess: " + conversionData);
    auto map = CallbackMap(conversionData);
    if (!map) {
        TWLogger::error(kModule, "onConversionDataSuccess: the conversion data is not a JSON object");
        return;
    }
    auto gameId = map->find("game_id");
    if (gameId == map->end() || gameId->is_null()) return;
    CrossPromoManager::GetInstance()->UpdateConversionData(conversionData);
}

void AttributionManager::onConversionDataFail(const std::string& error) {
    TWLogger::debug(kModule, "onConversionDataFail: " + error);
}

void AttributionManager::onAppOpenAttribution(const std::string& attributionData) {
    TWLogger::debug(kModule, "onAppOpenAttribution: " + attributionData);
    auto map = CallbackMap(attributionData);
    if (!map) {
        TWLogger::error(kModule, "onAppOpenAttribution: the attribution data is not a JSON object");
        return;
    }
    TWSDK::setAppLaunchURI(*map);
}

void AttributionManager::onAppOpenAttributionFailure(const std::string& error) {
    TWLogger::debug(kModule, "onAppOpenAttributionFailure: " + error);
}

void AttributionManager::onDeepLinking(const std::string& response) {
    TWLogger::debug(kModule, "response: " + response);
    auto record = CallbackMap(response);
    if (!record) {
        TWLogger::error(kModule, "onDeepLinking: the deep-link response is not a JSON object");
        return;
    }
    auto params = record->find("deepLink");
    if (params == record->end() || !params->is_object()) return;
    TWSDK::setAppLaunchURI(*params);
}

void AttributionManager::onDeepLinkReceived(const platform::DeepLinkEvent& event) {
    switch (event.status) {
        case platform::DeepLinkEvent::Status::NotFound:
            TWLogger::debug(kModule, "Deep link not found");
            return;
        case platform::DeepLinkEvent::Status::Error:
            TWLogger::debug(kModule, "Deep link error");
            return;
        case platform::DeepLinkEvent::Status::Found:
            break;
    }
    TWLogger::debug(kModule,
                    std::string(event.isDeferred ? "This is a deferred deep link" : "This is a direct deep link") +
                        "{match_type = " + event.matchType + ", deep_link_value = " + event.deepLinkValue +
                        ", media_source = " + event.mediaSource + ", campaign = " + event.campaign + "}");
}

// ---- The persistent scene object -----------------------------------------------------------------

void AttributionComponent::Awake() {
    auto forward = [](void (AttributionManager::*method)(const std::string&)) {
        return [method](const std::string& argument) {
            if (auto current = Holder().current()) ((*current).*method)(argument);
        };
    };
    RegisterMessageHandler("onConversionDataSuccess", forward(&AttributionManager::onConversionDataSuccess));
    RegisterMessageHandler("onConversionDataFail", forward(&AttributionManager::onConversionDataFail));
    RegisterMessageHandler("onAppOpenAttribution", forward(&AttributionManager::onAppOpenAttribution));
    RegisterMessageHandler("onAppOpenAttributionFailure", forward(&AttributionManager::onAppOpenAttributionFailure));
    RegisterMessageHandler("onInviteLinkGenerated", forward(&AttributionManager::onInviteLinkGenerated));
    RegisterMessageHandler("onDeepLinking", forward(&AttributionManager::onDeepLinking));
}

void AttributionComponent::OnDestroy() {
    auto owner = manager.lock();
    if (!isHotInstance || !owner || Holder().current() != owner) {
        TWLogger::warn(kModule, "A stale AttributionManager instance is destroyed: ignored");
        return;
    }
    isHotInstance = false;
    TWLogger::warn(kModule,
                   "The AttributionManager instance is being destroyed although it should live as long as "
                   "the app");
    // Forgotten without the reset hook: the player source and the SDK stay connected.
    (void)Holder().exchange(nullptr);
}

}  // namespace TW
