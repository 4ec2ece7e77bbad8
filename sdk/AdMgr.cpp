// Ad mediation over the device's ad network. See AdMgr.h.
#include "sdk/AdMgr.h"

#include <any>

#include "engine/MainThread.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "platform/Singleton.h"
#include "sdk/NotifRecords.h"
#include "sdk/PaymentStore.h"
#include "sdk/PushNotif.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDK.h"
#include "sdk/TWSDKPlayer.h"
#include "sdk/TWServerConfigMgr.h"
#include "sdk/UserManager.h"

namespace TW {

namespace {

// Runs rewarded ads on the local ad network and passes their outcome to the game's handler.
// InitializeAdMediation builds one mediator, starts it, subscribes it to pushes and then publishes
// it. Showing an ad claims the single running slot; watching it marks a reward as pending, and a
// matching backend push consumes that mark and triggers a new login, whose reply goes to the
// handler. Network callbacks and the push listener hold weak pointers, so events arriving after
// the mediator is gone do nothing.
constexpr const char* kModule = "AdMediation";

// The function-local static is constructed on first use, so callers do not depend on the order of
// static initialisation.
platform::Singleton<platform::LocalAdNetwork>& NetworkHolder() {
    static platform::Singleton<platform::LocalAdNetwork> holder("TW::AdMgr.network");
    return holder;
}

platform::Singleton<IAdMediator>& MediatorHolder() {
    static platform::Singleton<IAdMediator> holder("TW::AdMgr.mediator");
    return holder;
}

std::shared_ptr<platform::LocalAdNetwork> TakeNetwork() {
    return NetworkHolder().getShared([] {
        platform::LocalAdNetworkSettings settings;
        // The engine's clock, so that load delays follow a test's manual clock.
        settings.nowMilliseconds = [] { return engine::Time::clock().NowNanoseconds() / 1000000; };
        return platform::LocalAdNetwork::Make(std::move(settings));
    });
}

// Empty when there is no user manager.
std::string PlayerId() {
    auto users = TWSDK::GetUserMgr();
    return users ? users->GetPid() : "";
}

// The mediator over the ad network. The network calls back on its worker and pushes arrive on
// the push service's thread while the game asks from the main thread: its state is locked.
class AdNetworkMediation final : public IAdMediator, public std::enable_shared_from_this<AdNetworkMediation> {
  public:
    AdNetworkMediation(std::shared_ptr<platform::LocalAdNetwork> network, AdConfig config,
                       std::shared_ptr<IAdsHandler> handler)
        : network_(std::move(network)), config_(std::move(config)), handler_(std::move(handler)) {}

    // Must run once a shared_ptr owns the object, so it cannot move into the constructor, where
    // weak_from_this() would be empty. The handler hears of the initialisation before
    // InitializeAdMediation has published the mediator, so it cannot fetch the instance from that
    // callback.
    void Start() {
        handler_->HandleAdMediationInit(AdMediatortype::Network1, true, {"local"});
        std::weak_ptr<AdNetworkMediation> weak = weak_from_this();
        network_->SetPushSink([](const std::string& data) {
            // Stands for the push service: the backend's push reaches the device.
            auto parsed = platform::json::Json::parse(data, nullptr, false);
            // With exceptions switched off, malformed JSON comes back as a discarded value, and
            // the push is dropped.
            if (parsed.is_discarded()) return;
            PNForegroundMsgCls message;
            message.sender = "backend";
            // Builds {"Message": {"Data": ...}}, the nesting that processReward unpacks; the two
            // must change together.
            message.args = {{"Message", {{"Data", parsed}}}};
            PushNotif::GetInstance()->DeliverMessage(message);
        });
    }

    // Custom units carry the network's id directly; for others adUnitId names a placement whose id
    // is looked up in the config. A null unit or a missing entry yields an empty string instead of
    // an exception, which showing and the loaded check treat as no ad.
    std::string ResolveId(const AdUnit& unit) const {
        if (!unit) return "";
        if (unit->adUnitIDType == AdUnitIDType::Custom) return unit->adUnitId;
        try {
            return config_.Value(unit->adUnitId, AdConfig::kAndroidUnitKey);
        } catch (const std::exception& error) {
            TWLogger::error(kModule, std::string("Not able to find the ad placement data in config ") + error.what());
            return "";
        }
    }

    void LoadRewardedAd(const AdUnit& unit) override {
        const std::string id = ResolveId(unit);
        std::weak_ptr<AdNetworkMediation> weak = weak_from_this();
        network_->Load(id, [weak](bool loaded, const std::string& error) {
            auto self = weak.lock();
            // A load may finish after the mediator was released; the weak pointer neither keeps it
            // alive nor lets the callback touch a dead object.
            if (!self) return;
            if (!loaded) {
                TWLogger::info(kModule, "Rewarded ad failed to load an ad with error : " + error);
                self->handler_->HandleAdLoadFailure(AdMediatortype::Network1, AdType::RewardedAd, TWAdErrorCode::LOAD,
                                                    "Rewarded ad could not be loaded. Reason:" + error);
                return;
            }
            TWLogger::info(kModule, "Rewarded ad loaded with response : local");
            self->handler_->HandleAdLoadSuccess(AdMediatortype::Network1, AdType::RewardedAd);
        });
    }

    void ShowRewardedAd(const AdUnit& unit, const std::vector<std::pair<std::string, std::string>>& customParams,
                        const std::string&) override {
        const std::string id = ResolveId(unit);
        if (id.empty()) return;
        // Checked before the running slot, so a unit that is not loaded gets NOT_READY even while
        // another ad is showing.
        if (!network_->IsLoaded(id)) {
            TWLogger::info(kModule, "RewardedAd is not ready yet");
            handler_->HandleAdOpenedFailure(AdMediatortype::Network1, AdType::RewardedAd, TWAdErrorCode::NOT_READY,
                                            "RewardedAd is not ready yet");
            return;
        }
        {
            std::unique_lock lock(mutex_);
            if (showingAd_) {
                const bool same = showingAd_ == unit;
                // Unlocks before calling the handler, which may call back into the mediator;
                // mutex_ is not recursive.
                lock.unlock();
                handler_->HandleAdOpenedFailure(
                    AdMediatortype::Network1, AdType::RewardedAd,
                    same ? TWAdErrorCode::SAME_AD_RUNNING : TWAdErrorCode::DIFFERENT_AD_RUNNING,
                    same ? "Same ad is already running" : "Different ad is already running");
                return;
            }
            // Claimed under the same lock as the check, so two simultaneous calls cannot both
            // pass. The slot is freed when the ad closes or fails to show.
            showingAd_ = unit;
        }
        auto params = customParams;
        // processReward compares the push's TWSDK_ADID with the resolved id of the pending unit,
        // so the id must travel with the custom data under this key.
        params.emplace_back("TWSDK_ADID", id);
        // The user id of the call is not used: the backend grants to the logged-in player.
        platform::AdVerification verification{PlayerId(), AdCustomData(params), id};
        std::weak_ptr<AdNetworkMediation> weak = weak_from_this();
        platform::AdShowEvents events;
        events.opened = [weak] {
            if (auto self = weak.lock())
                self->handler_->HandleAdOpenedSuccess(AdMediatortype::Network1, AdType::RewardedAd);
        };
        events.rewarded = [weak] {
            auto self = weak.lock();
            if (!self) return;
            AdUnit showing;
            {
                std::lock_guard lock(self->mutex_);
                // Remembered separately because the ad can close before the backend's push
                // arrives, and closing empties showingAd_.
                self->adRewardPending_ = self->showingAd_;
                showing = self->showingAd_;
            }
            self->handler_->HandleAdRewardWatched(AdMediatortype::Network1, showing);
        };
        events.closed = [weak] {
            auto self = weak.lock();
            if (!self) return;
            AdUnit showing;
            {
                std::lock_guard lock(self->mutex_);
                showing = std::move(self->showingAd_);
                // Moving from a value need not leave it empty, so the reset frees the slot
                // explicitly.
                self->showingAd_.reset();
            }
            // The slot is already empty after a failed show or an earlier close, so the handler is
            // not told of a close a second time.
            if (!showing) return;
            self->handler_->HandleAdClosedSuccess(AdMediatortype::Network1, AdType::RewardedAd, showing);
        };
        events.failedToShow = [weak](const std::string& error) {
            auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard lock(self->mutex_);
                // Without this, each later show would be refused as already running.
                self->showingAd_.reset();
            }
            self->handler_->HandleAdOpenedFailure(AdMediatortype::Network1, AdType::RewardedAd, TWAdErrorCode::SHOW,
                                                  error);
        };
        // Called with mutex_ released, since the event callbacks lock it themselves.
        network_->Show(id, std::move(verification), std::move(events));
    }

    bool DestroyRewardedAd(const AdUnit&) override { return false; }

    bool IsRewardedAdLoaded(const AdUnit& unit) override {
        const std::string id = ResolveId(unit);
        return !id.empty() && network_->IsLoaded(id);
    }

    // Accepts a push when its type is adReward and its ad id matches the unit whose reward is
    // pending; anything else is ignored without a report to the handler. For a pending unit
    // resolving to "a1", Data must hold pnType "adReward" and TWSDK_ADID "a1". A match clears the
    // pending mark and schedules the login.
    void processReward(const std::any& event) override {
        // The pointer form of any_cast yields null for an event of another type instead of
        // throwing.
        const auto* message = std::any_cast<std::shared_ptr<PNForegroundMsgCls>>(&event);
        if (!message || !*message) return;
        const platform::json::Json& args = (*message)->args;
        if (!args.is_object() || !args.contains("Message") || !args["Message"].is_object() ||
            !args["Message"].contains("Data") || !args["Message"]["Data"].is_object())
            return;
        const platform::json::Json& data = args["Message"]["Data"];
        TWLogger::debug(kModule, "Data: " + data.dump());
        auto text = [&](const char* key) {
            // A missing or non-string field reads as empty, so a malformed push fails the
            // comparisons below rather than throwing.
            return data.contains(key) && data[key].is_string() ? data[key].get<std::string>() : std::string();
        };
        if (text("pnType") != "adReward") return;
        AdUnit pending;
        {
            std::lock_guard lock(mutex_);
            // Copied so that the id can be resolved, which may log, without holding the lock.
            pending = adRewardPending_;
        }
        if (!pending || text("TWSDK_ADID") != ResolveId(pending)) return;
        {
            std::lock_guard lock(mutex_);
            // The lock was released since the copy was taken, so the mark is checked again. If the
            // same push is delivered twice at once, one call clears the mark and the other stops
            // here.
            if (adRewardPending_ != pending) return;
            adRewardPending_.reset();
        }
        std::weak_ptr<AdNetworkMediation> weak = weak_from_this();
        // The login is a main-thread task; the handler hears of its reply there.
        engine::PostToMainThread([weak] {
            if (auto self = weak.lock()) self->Relogin();
        });
    }

  private:
    // Static with the owner passed by value: the coroutine frame holds its own shared_ptr, keeping
    // the mediator alive across the co_await. A member coroutine would hold just a raw this
    // pointer.
    static engine::Task<void> ReloginTask(std::shared_ptr<AdNetworkMediation> self) {
        std::shared_ptr<PlayerLoadResponse> reply;
        try {
            // With no user manager, or when the login throws, reply stays null and the handler is
            // still told that the reward was earned. Handlers must therefore accept a null reply.
            if (auto users = TWSDK::GetUserMgr()) reply = co_await users->AutoLogin(platform::json::Json());
        } catch (const std::exception& error) {
            TWLogger::error(kModule, std::string("Re-login after an ad reward failed: ") + error.what());
        }
        AdUnit showing;
        {
            std::lock_guard lock(self->mutex_);
            // Read after the login, so it is empty if the ad has closed by then.
            showing = self->showingAd_;
        }
        self->handler_->HandleAdRewardEarned(AdMediatortype::Network1, showing, std::move(reply));
    }
    void Relogin() { ReloginTask(shared_from_this()); }

    std::shared_ptr<platform::LocalAdNetwork> network_;
    AdConfig config_;
    std::shared_ptr<IAdsHandler> handler_;
    // Guards the two units below. The other members are set in the constructor and not reassigned,
    // so they are read without it. Release it before calling the handler or the network.
    std::mutex mutex_;
    // Set from an accepted show until the ad closes or fails to show; empty means that a new ad
    // may start.
    AdUnit showingAd_;
    // Set when the ad reports its reward and cleared by the matching push. It survives closing,
    // and a later reward overwrites it.
    AdUnit adRewardPending_;
};

}  // namespace

const char* TWAdErrorCodeName(TWAdErrorCode code) {
    switch (code) {
        case TWAdErrorCode::UNKNOWN:
            return "UNKNOWN";
        case TWAdErrorCode::SAME_AD_RUNNING:
            return "SAME_AD_RUNNING";
        case TWAdErrorCode::DIFFERENT_AD_RUNNING:
            return "DIFFERENT_AD_RUNNING";
        case TWAdErrorCode::SAME_AD_LOADED:
            return "SAME_AD_LOADED";
        case TWAdErrorCode::LOAD:
            return "LOAD";
        case TWAdErrorCode::NOT_READY:
            return "NOT_READY";
        case TWAdErrorCode::SHOW:
            return "SHOW";
    }
    // Reached for a value outside the enumerators, such as one cast from an integer.
    return "UNKNOWN";
}

// The separators are the percent-encoded forms of & and =, so one pair a, 1 gives "true%26a%3D1",
// which decodes to "true&a=1". Keys and values are appended as given, and no pairs give "true".
std::string AdCustomData(const std::vector<std::pair<std::string, std::string>>& params) {
    std::string data = "true";
    for (const auto& [key, value] : params) data += "%26" + key + "%3D" + value;
    return data;
}

AdConfig::AdConfig(const Map* clientMap) {
    if (clientMap) {
        // A client map replaces the server's config entirely, even when it is empty; the two are
        // not merged.
        adConfig_ = *clientMap;
        return;
    }
    try {
        auto store = TWServerConfigMgr::getInstance().getConfig<AdStore>("AdConfig");
        // Thrown inside the try, so a missing document ends in the same exception as any other
        // failure here.
        if (!store || !store->config.is_object()) throw TWException("no AdConfig document");
        for (const auto& [placement, entries] : store->config.items()) {
            if (!entries.is_object()) continue;
            for (const auto& [key, value] : entries.items())
                if (value.is_string()) adConfig_[placement][key] = value.get<std::string>();
        }
    } catch (const std::exception&) {
        throw TWException("Not able to init adConfig");
    }
}

// Uses find because the map is const and must not gain entries. The exception names the missing
// part, and ResolveId logs it.
std::string AdConfig::Value(const std::string& section, const std::string& entry) const {
    auto placement = adConfig_.find(section);
    if (placement == adConfig_.end()) throw TWException("Missing ad placement " + section);
    auto value = placement->second.find(entry);
    if (value == placement->second.end()) throw TWException("Missing ad entry " + entry + " of " + section);
    return value->second;
}

std::shared_ptr<IAdMediator> AdMgr::InitializeAdMediation(std::shared_ptr<IAdsHandler> adsHandler, AdMediatortype type,
                                                          const std::vector<std::string>*,
                                                          const AdConfig::Map* clientAdConfig) {
    // Held from the check to the publication, so two concurrent calls cannot both create a
    // mediator.
    std::lock_guard lock(mutex_);
    if (MediatorHolder().current()) throw TWException("ADMediation is already initialized");
    if (type == AdMediatortype::None) {
        auto users = TWSDK::GetUserMgr();
        if (!users || users->GetPid().empty()) throw TWException("You need to login first");
        auto player = users->GetPlayerObject<TWSDKPlayer>();
        // The stored number is cast without a range check; the tests below refuse everything
        // except Network1.
        type = static_cast<AdMediatortype>(player ? player->adMediatortype : 0);
    }
    if (type == AdMediatortype::Network2) throw TWException("Error Occured while initializing Ad Mediation");
    const std::string failure = "Error Occured while initializing Ad Mediation: ";
    if (type != AdMediatortype::Network1) throw TWException(failure + "This mediator type is not implemented");
    try {
        // Reading the config can throw; the catch below adds the common prefix to its message.
        auto mediator = std::make_shared<AdNetworkMediation>(TakeNetwork(), AdConfig(clientAdConfig), adsHandler);
        mediator->Start();
        std::weak_ptr<AdNetworkMediation> weak = mediator;
        PushNotif::GetInstance()->AddListener(
            TWListener::Keyed(this, "AdMediation.processReward", [weak](const std::any& event) {
                if (auto m = weak.lock()) m->processReward(event);
            }));
        // Published last, so if an earlier step throws, the holder stays empty and initialisation
        // can be tried again.
        MediatorHolder().exchange(mediator);
        return mediator;
    } catch (const std::exception& error) {
        throw TWException(failure + error.what());
    }
}

std::shared_ptr<IAdMediator> AdMgr::GetAdMediationInstance() const {
    auto mediator = MediatorHolder().current();
    if (!mediator) throw TWException("Please initialize the Ad Mediation");
    return mediator;
}

void AdMgr::SetNetwork(std::shared_ptr<platform::LocalAdNetwork> network) {
    // A running mediator keeps the network it was built with, so a replacement must be set before
    // InitializeAdMediation to be used by it.
    NetworkHolder().exchange(std::move(network));
}

void AdMgr::Reset() {
    // Emptying this holder allows a new initialisation. Callers still holding the old mediator
    // keep it, and its network, alive.
    MediatorHolder().reset();
    NetworkHolder().reset();
}

}  // namespace TW
