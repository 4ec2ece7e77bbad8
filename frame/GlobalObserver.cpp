// The game's persistent hub. See GlobalObserver.h.
#include "frame/GlobalObserver.h"

#include <algorithm>
#include <utility>

#include "engine/MainThread.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "frame/CarromPlayerLoadResponse.h"
#include "frame/Globals.h"
#include "frame/LoadingPanel.h"
#include "frame/MainThreadDispatcher.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/ListenerHelper.h"
#include "match/gameScene.h"
#include "platform/device/Permissions.h"
#include "platform/http/HttpClient.h"
#include "sdk/JsonConvert.h"
#include "sdk/LocalNotif.h"
#include "sdk/PlayerFriendsResponse.h"
#include "sdk/PushNotif.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "services/LnHandler.h"
#include "social/FriendMessages.h"
#include "social/FriendsManager.h"
#include "social/IncomingChallenge.h"
#include "social/VoiceChatManager.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"

namespace {

// A payload as the SDK raises it (a shared record) or as a plain record; null when it is neither.
template <class T>
const T* As(const std::any& message) {
    // The pointer form of any_cast gives null on another type instead of throwing, so the forms
    // can be tried in turn. To std::any a shared_ptr<T> and a shared_ptr<const T> are unrelated
    // types, hence two probes. The result points into the message or its record and must not be
    // used after the message is gone.
    if (const auto* shared = std::any_cast<std::shared_ptr<T>>(&message)) return shared->get();
    if (const auto* shared = std::any_cast<std::shared_ptr<const T>>(&message)) return shared->get();
    return std::any_cast<T>(&message);
}

// Without a handler this counts as not running.
bool FtueRunning() { return FtueHandler::instance && FtueHandler::instance->isAnyFtueRunning(); }

// The image download's reply, filled on the client's worker and read by the routine.
struct PictureDownload {
    // Guards both fields below: the worker writes them while the main thread may be asking for
    // them.
    std::mutex mutex;
    bool done = false;
    platform::HttpResponse response;
};

// Starts the request and returns at once with the record its reply will land in. The completion
// handler holds its own reference to that record, so a reply that arrives after the waiting
// routine was stopped still has somewhere valid to go. The client is static and shared by the
// downloads, so it outlives each single call.
std::shared_ptr<PictureDownload> StartPictureDownload(const std::string& url) {
    static platform::HttpClient client;
    auto download = std::make_shared<PictureDownload>();
    client.downloadImageAsync(url, [download](platform::HttpResponse response) {
        std::lock_guard lock(download->mutex);
        download->response = std::move(response);
        // Set under the same lock as the response, so a reader that sees done as true also sees
        // the complete response.
        download->done = true;
    });
    return download;
}

// The condition the picture routines wait on. It takes the lock briefly and never waits for the
// download itself.
bool Finished(const std::shared_ptr<PictureDownload>& download) {
    std::lock_guard lock(download->mutex);
    return download->done;
}

// A picture of the whole image, or null (with the reason at debug level) when none arrived.
std::shared_ptr<const engine::Sprite> PictureOf(const std::shared_ptr<PictureDownload>& download,
                                                const std::string& pid) {
    std::lock_guard lock(download->mutex);
    const platform::HttpResponse& response = download->response;
    if (!response.ok()) {
        // Without a reply there is no HTTP status to report, so the client's own error text is
        // logged instead.
        clog::debug(response.replied() ? "HTTP error " + std::to_string(response.status) : response.error);
        return nullptr;
    }
    // A successful status does not prove that the body is an image; the size is read from the
    // bytes and doubles as that check.
    auto size = engine::PictureSize(response.body);
    if (!size) {
        clog::debug("The picture of " + pid + " is no image");
        return nullptr;
    }
    // The sprite's name comes from the player id: pid "42" gives "fbpic_42".
    return engine::Sprite::Create("fbpic_" + pid, *size);
}

}  // namespace

// ---- callbacks

GlobalObserver::CallbackDelegate_GlobalObserver GlobalObserver::CallbackDelegate_GlobalObserver::Function(
    void (*function)(const std::string&, const GlobalObserverContext&)) {
    // Builds the identity from the raw bytes of the function pointer, so two delegates made
    // separately from one function compare equal and either can unregister the other. The length
    // is passed because the bytes may contain zeros, which would end a C string early.
    std::string identity = "function:";
    identity.append(reinterpret_cast<const char*>(&function), sizeof(function));
    return CallbackDelegate_GlobalObserver(nullptr, std::move(identity), function);
}

// A std::function cannot be compared with another, so each delegate built this way gets a fresh
// tag. Copies share the tag and stay equal; wrapping the same lambda a second time gives a
// different delegate, so the registrant has to keep the first one to unregister it.
GlobalObserver::CallbackDelegate_GlobalObserver::CallbackDelegate_GlobalObserver(Callback callback)
    : tag_(std::make_shared<const int>(0)), callback_(std::move(callback)) {}

bool GlobalObserver::CallbackDelegate_GlobalObserver::operator==(const CallbackDelegate_GlobalObserver& other) const {
    // When either side lacks an identity, the tags decide. The test for a set tag keeps two
    // delegates without tags from passing as equal.
    if (identity_.empty() || other.identity_.empty()) return tag_ && tag_ == other.tag_;
    return target_ == other.target_ && identity_ == other.identity_;
}

// ---- lifetime

GlobalObserver* GlobalObserver::GetInstance() {
    // The log does not replace a check: null is still returned before Awake has run and after
    // OnDestroy, and callers must handle it.
    if (!instance_) clog::debug("Global observer is null!!");
    return instance_;
}

void GlobalObserver::Awake() {
    if (instance_ && instance_ != this) {
        // Start, Update and OnDestroy look at this flag, so a second hub neither registers
        // listeners nor checks the energy timer while it is being removed.
        duplicate_ = true;
        clog::warn("Global observer already exist. Deleting new instance !!!");
        engine::GameObject::Destroy(&gameObject());
        return;
    }
    instance_ = this;
    // Keeps the hub across scene changes; its observers, timers and listeners belong to it and
    // would otherwise end with the scene.
    engine::GameObject::DontDestroyOnLoad(&gameObject());
}

void GlobalObserver::Start() {
    if (duplicate_) return;
    clog::debug("GlobalObserver START");
    // A launch payload is delivered while its listener is added, so it is handled during this start.
    TW::PushNotif::GetInstance()->AddListener(TW::TWListener::Method(this, &GlobalObserver::PnListener));
    // OnDestroy builds its listeners anew from the same object and method to remove them, so a
    // method changed here has to be changed there too.
    const auto localListener = TW::TWListener::Method(this, &GlobalObserver::LocalNotifListener);
    if (auto local = TW::LocalNotif::notifier()) {
        local->AddListener(localListener);
    } else {
        // Without a notifier the listener goes directly into the SDK hub, under the type by which
        // OnDestroy removes it.
        TW::TWObservable::Instance().RegisterListener(localListener, TW::TWObservableType::LocalNotif);
    }
    TW::FriendsManager::GetInstance().AddListener(TW::TWListener::Method(this, &GlobalObserver::OnCarromFriendListener));
}

void GlobalObserver::Update() {
    if (!duplicate_) CheckDeepeningEnergy();
}

void GlobalObserver::OnDestroy() {
    if (duplicate_) return;
    clog::debug("GlobalObserver OnDestroy");
    // The SDK hub outlives this object: its listeners must not call into a destroyed hub.
    auto& hub = TW::TWObservable::Instance();
    hub.UnregisterListener(TW::TWListener::Method(this, &GlobalObserver::PnListener), TW::TWObservableType::PushNotif);
    hub.UnregisterListener(TW::TWListener::Method(this, &GlobalObserver::LocalNotifListener),
                           TW::TWObservableType::LocalNotif);
    hub.UnregisterListener(TW::TWListener::Method(this, &GlobalObserver::OnCarromFriendListener),
                           TW::TWObservableType::Friends);
    // From here on, handling that was queued for the main thread finds no hub and is dropped.
    if (instance_ == this) instance_ = nullptr;
}

// ---- keyed callbacks

bool GlobalObserver::RegisterObserver(const std::string& key, const CallbackDelegate_GlobalObserver& callback) {
    // A new key gets an empty list here. Callbacks are kept in the order of registration, which is
    // also the order in which they are called.
    auto& list = observers_[key];
    if (std::find(list.begin(), list.end(), callback) != list.end()) {
        clog::warn("Observer already exists in the list. Ignoring !!!");
        return false;
    }
    list.push_back(callback);
    return true;
}

void GlobalObserver::UnRegisterObserver(const std::string& key, const CallbackDelegate_GlobalObserver& callback) {
    auto it = observers_.find(key);
    if (it == observers_.end()) {
        clog::warn("UnRegisterObserver failed. Couldn't find the key - " + key);
        return;
    }
    auto& list = it->second;
    auto found = std::find(list.begin(), list.end(), callback);
    if (found == list.end()) {
        clog::warn("UnRegisterObserver failed. Couldn't find observer in the list.");
        return;
    }
    // The key stays even when its list becomes empty, so a further removal reports a missing
    // observer rather than a missing key.
    list.erase(found);
}

void GlobalObserver::TriggerEventForKey(const std::string& key, const GlobalObserverContext& context) {
    auto it = observers_.find(key);
    if (it == observers_.end()) return;
    clog::debug("Global observer event trigger for key - " + key);
    // A copy: a callback that destroys its own registrant (and so unregisters) must not break the walk.
    const auto callbacks = it->second;
    // Because the walk uses the copy, a callback unregistered during it is still called this time,
    // and one registered during it waits for the next trigger. Registrants must tolerate one late
    // call.
    for (const auto& callback : callbacks) callback(key, context);
}

std::size_t GlobalObserver::ObserverCount(const std::string& key) const {
    auto it = observers_.find(key);
    return it == observers_.end() ? 0 : it->second.size();
}

// ---- energy

void GlobalObserver::CheckDeepeningEnergy() {
    // Runs every frame, so the cheapest test comes first and the work below is reached once per
    // started timer.
    if (!startDeepeningEnergyTimer) return;
    auto reply = Globals::carromPlayerLoadResponse;
    if (!reply || !reply->deepeningConversionValues) return;
    // At the cap there is no free energy to wait for: with a cap of 5, a cached count of 5 or more
    // returns here. The timer flag stays set, so the check goes on by itself once the count drops
    // below the cap.
    if (deepeingEnergyCountCache >= reply->deepeningConversionValues->deepeningMaxEnergyCap) return;
    // A positive difference means the moment still lies ahead.
    if (Globals::differenceTimeFromNow(freeDeepeningEnergyRemainingTime) > 0) return;
    // Lowered before the call, so the next frames do not ask again, and a timer restarted from
    // within the call is not switched off afterwards.
    startDeepeningEnergyTimer = false;
    DeepeningHelper::UpdateDeepeningEnergy();
}

// ---- pictures

engine::Routine GlobalObserver::GetFbProfilePic(std::string url, std::string pid, std::function<void(int)> callback) {
    // An empty url or a picture already held ends the routine here without calling callback, so a
    // caller must not rely on it to learn that a picture exists.
    if (url.empty() || Globals::GetFbProfilePic(pid)) co_return;
    clog::debug("Started async download of FB profile pic " + url + " : player : " + pid);
    auto download = StartPictureDownload(url);
    // By reference: GCC 12 destroys the temporaries of a co_await operand twice, and a captured
    // shared pointer would lose a count it never had (the frame keeps download alive meanwhile).
    co_await engine::WaitUntil([&download] { return Finished(download); });
    if (auto picture = PictureOf(download, pid)) {
        // The hub is looked up again after the wait instead of being remembered, since it may have
        // been destroyed or replaced while the download ran.
        if (auto* hub = GetInstance()) {
            GlobalObserverContext context;
            context.userdata = FbProfilePicContext{pid, picture};
            hub->TriggerEventForKey(FB_PIC_FETCH, context);
        }
    }
    // Reports that the attempt is over, not that it succeeded: the value is 1 with or without a
    // picture.
    if (callback) callback(1);
}

void GlobalObserver::GetFbFriendProfilePic(const std::string& url, const std::string& pid,
                                           engine::Ref<engine::ui::Image> image) {
    StartCoroutine(FriendPicture(url, pid, std::move(image)));
}

// The texts are taken by value because the routine goes on after its caller has returned;
// references could dangle by the time the download finishes.
engine::Routine GlobalObserver::FriendPicture(std::string url, std::string pid, engine::Ref<engine::ui::Image> image) {
    if (url.empty()) co_return;
    auto download = StartPictureDownload(url);
    co_await engine::WaitUntil([&download] { return Finished(download); });  // by reference, as above
    auto picture = PictureOf(download, pid);
    // The image is tested after the wait, when its state matters. Without one the picture is
    // neither shown nor stored.
    if (!picture || !image) co_return;
    image->sprite = picture;
    FriendsManager::AddFbPicture(pid, picture);
}

void GlobalObserver::DestroyAllChildren(engine::GameObject* parent) {
    if (!parent) return;
    auto& transform = parent->transform();
    // Goes from the last child to the first, so a removal does not shift the indices still to be
    // visited: with three children the order is 2, 1, 0. Counting upwards would skip a child after
    // each removal.
    for (int i = transform.childCount() - 1; i >= 0; --i)
        engine::GameObject::DestroyImmediate(&transform.GetChild(i)->gameObject());
}

// ---- timers

void GlobalObserver::StartChallengeTimer(double challengeWaitTime, double waitUiTime) {
    isChallengeTimerRunning = true;
    challengeTimer_ = StartCoroutine(ChallengeTimer(challengeWaitTime, waitUiTime));
}

// Ends the wait early without declaring the challenge failed: the stopped routine never reaches
// its closing part, and acceptedChallenge is left as it is.
void GlobalObserver::StopChallengeTimer() {
    isChallengeTimerRunning = false;
    StopCoroutine(challengeTimer_);
    challengeTimer_ = {};
}

// Waits in two stages, both measured from the start. With waitUiTime 3 and challengeWaitTime 10,
// the loading panel appears after 3 seconds, and after 10 the loop ends and the accepted challenge
// is reported as failed. StopChallengeTimer has to be called before then if the challenge goes
// ahead.
engine::Routine GlobalObserver::ChallengeTimer(double challengeWaitTime, double waitUiTime) {
    const double start = engine::Time::timeAsDouble();
    for (;;) {
        const double elapsed = engine::Time::timeAsDouble() - start;
        if (elapsed > challengeWaitTime) break;
        if (elapsed > waitUiTime) {
            LoadingPanel* panel = LoadingPanel::GetInstance();
            // The loop comes by every frame; the visibility test keeps it from reopening the panel
            // and sending the stat again while the panel is up.
            if (panel && !panel->IsVisible()) {
                panel->ShowView("Accepting the challenge");
                if (LobbyBottomHUD::instance && IncomingChallenge::instance) {
                    // The room code comes from the challenge accepted through a push when one is
                    // pending, otherwise from the incoming challenge shown in the game.
                    const std::string roomCode = FriendsManager::IsPnAcceptedChallengePending()
                                                     ? FriendsManager::pnAcceptedChallenge->roomCode
                                                     : IncomingChallenge::instance->challengeRoomCode;
                    // The stat carries whole seconds; the cast cuts the fraction off, so 3.7 is
                    // sent as 3.
                    Globals::sendGenericStat("popup", static_cast<std::int32_t>(waitUiTime), "friends_loading", "carrom",
                                             SceneNameText(Globals::GetCurrentSceneNameForStats()), "", roomCode);
                }
            }
        }
        co_await engine::NextFrame();
    }
    if (FriendsManager::acceptedChallenge) {
        // A copy, so the id and room code stay valid even if the failure handling clears or
        // replaces acceptedChallenge.
        const AcceptedChallenge challenge = *FriendsManager::acceptedChallenge;
        FriendsManager::OnChallengeFailed(challenge.pid, challenge.roomCode);
    } else {
        clog::warn("Accepted challenge was not SET!!!");
    }
    FriendsManager::acceptedChallenge.reset();
    isChallengeTimerRunning = false;
}

// Calls the callback once after the delay, unless StopAdsPnCheckCoroutine comes first. The stored
// handle is what makes that stop possible.
void GlobalObserver::StartAdsPnCheckCoroutine(float delay, std::function<void()> callback) {
    adCallbackPnnCheckCoroutine_ = StartCoroutine(AdsPnCheck(delay, std::move(callback)));
}

void GlobalObserver::StopAdsPnCheckCoroutine() {
    if (!adCallbackPnnCheckCoroutine_) return;
    StopCoroutine(adCallbackPnnCheckCoroutine_);
    adCallbackPnnCheckCoroutine_ = {};
}

engine::Routine GlobalObserver::AdsPnCheck(float delay, std::function<void()> callback) {
    co_await engine::WaitForSeconds(delay);
    // Forgotten before the callback runs: if the callback starts a new check, clearing the handle
    // afterwards would lose the new one and leave it impossible to stop.
    adCallbackPnnCheckCoroutine_ = {};
    if (callback) callback();
}

// ---- voice

engine::Task<void> GlobalObserver::CheckAndJoinVoiceChannel(std::string roomId) {
    platform::json::Json payload = {
        {"roomId", roomId}, {"modeId", gameScene::modeId}, {"roomTypeId", gameScene::roomTypeId}};
    auto reply = co_await TW::TWSDK::GetUserMgr()->callGameMethod("handleVoicePackConsumption", payload);
    // Each failure on the way ends the task with a log entry and leaves the cached voice data as
    // it was.
    if (!reply) {
        clog::error("Joining voice channel not possible!");
        co_return;
    }
    // The cached reply may be gone (a logout while the call ran): there is nothing to update then,
    // and no room to speak in.
    auto cached = Globals::carromPlayerLoadResponse;
    if (!cached) {
        clog::error("Joining voice channel not possible! No cached player data");
        co_return;
    }
    std::shared_ptr<VoiceChatClientData> voice;
    try {
        voice = reply->getResponseData<VoiceChatClientData>();
    } catch (const std::exception& error) {
        clog::error(error, "Joining voice channel not possible!");
        co_return;
    }
    // Stored before the join is started, so code running during the join already finds the new
    // data in the cached reply.
    cached->voiceChatClientData = voice;
    // The hub may have gone while the call ran.
    if (GetInstance() == this) JoinHostedVoiceChannel();
}

// The join itself happens at the end of the frame; the handle is kept so that LeaveVoiceChannel
// can still withdraw it.
void GlobalObserver::JoinHostedVoiceChannel() { pendingVoiceJoin_ = StartCoroutine(DeferredJoin()); }

void GlobalObserver::LeaveVoiceChannel() {
    // A join that has run to its end does not clear its own handle, so running() tells a waiting
    // one from a finished one.
    if (pendingVoiceJoin_ && pendingVoiceJoin_.running()) StopCoroutine(pendingVoiceJoin_);
    pendingVoiceJoin_ = {};
}

engine::Routine GlobalObserver::DeferredJoin() {
    co_await engine::WaitForEndOfFrame();
    // Permission and manager are looked at after the wait, in the state they have when joining. If
    // either is absent, no channel is joined.
    if (Globals::permissions().isGranted("android.permission.RECORD_AUDIO") && VoiceChatManager::instance)
        VoiceChatManager::instance->JoinChannel();
}

// ---- SDK listeners

void GlobalObserver::OnMainThread(std::function<void(GlobalObserver&)> handling) {
    // On the main thread the handling finishes before this returns. Start depends on that for a
    // launch payload, which is delivered while the listener is being added.
    if (engine::IsMainThread()) {
        handling(*this);
        return;
    }
    // Raised on another thread: game state lives on the main thread, so the handling goes there, to
    // whichever hub is live when it runs.
    MainThreadDispatcher::Enqueue([handling = std::move(handling)] {
        if (instance_) handling(*instance_);
    });
}

void GlobalObserver::PnListener(const std::any& message) {
    clog::log("Got PN");
    if (!message.has_value()) return;
    // The message is captured by value, since the handling may run after the sender's own copy is
    // gone.
    OnMainThread([message](GlobalObserver& hub) { hub.HandlePush(message); });
}

void GlobalObserver::LocalNotifListener(const std::any& message) {
    if (!message.has_value()) return;
    OnMainThread([message](GlobalObserver& hub) { hub.HandleLocalNotif(message); });
}

void GlobalObserver::OnCarromFriendListener(const std::any& message) {
    // Friend events are queued even when raised on the main thread, so they never run inside the
    // sender's call. An empty message is passed on too, and HandleFriendEvent warns about it.
    MainThreadDispatcher::Enqueue([message] {
        if (instance_) instance_->HandleFriendEvent(message);
    });
}

// Sorts a push by its record type and then by "pnType". Background records carry their data as
// JSON text and lead to a challenge, an uninstall stat or a friend request; foreground records
// carry a JSON tree, and of these just friend requests are acted on. A missing or different
// "pnType" is dropped without a log entry.
void GlobalObserver::HandlePush(const std::any& message) {
    if (const auto* background = As<TW::PNBackgroundMsgCls>(message)) {
        clog::log("BG PN");
        auto data = ParsePushData(background->data);
        if (!data) {
            clog::log("Push data is not an object of texts; dropped");
            return;
        }
        auto type = data->find("pnType");
        if (type == data->end()) return;
        // Confirms that the keys exist before they are read with at(), which throws on a missing
        // key. The log names the first one that is absent.
        auto need = [&](std::initializer_list<const char*> keys) {
            for (const char* key : keys) {
                if (!data->contains(key)) {
                    clog::log(std::string("Push \"") + type->second + "\" without \"" + key + "\"; dropped");
                    return false;
                }
            }
            return true;
        };
        if (type->second == "challenge_pn") {
            if (!need({"playerId", "roomId"})) return;
            clog::log("Interact with PN");
            FriendsManager::OnPnInteraction(data->at("playerId"), data->at("roomId"));
        } else if (type->second == "uninstall") {
            auto stat = data->find("uninstallStatObject");
            if (stat == data->end()) return;
            // The stat is JSON text inside a text value, so it needs a second parse of its own.
            auto context = ParsePnCountStat(stat->second);
            if (!context) {
                clog::log("Push \"uninstall\" with an unreadable \"uninstallStatObject\"; dropped");
                return;
            }
            Globals::sendGenericStat("push_notif_interact", context->p_count, context->p_kingdom, "", context->p_class,
                                     "", "");
        } else if (type->second == "friendRequest") {
            HandleFriendRequestPush(*data);
        }
        return;
    }
    if (const auto* foreground = As<TW::PNForegroundMsgCls>(message)) {
        clog::log("FG PN");
        auto data = ForegroundPushData(foreground->args);
        if (!data) {
            clog::log("Push data is not an object of texts; dropped");
            return;
        }
        auto type = data->find("pnType");
        if (type != data->end() && type->second == "friendRequest") HandleFriendRequestPush(*data);
    }
}

// Shared by background and foreground pushes. All four keys are checked before anything is sent,
// so an incomplete push leaves no stat behind and does not reach FriendsManager.
void GlobalObserver::HandleFriendRequestPush(const std::map<std::string, std::string>& data) {
    for (const char* key : {"notifType", "playerId", "receiverId", "playerName"}) {
        if (!data.contains(key)) {
            clog::log(std::string("Push \"friendRequest\" without \"") + key + "\"; dropped");
            return;
        }
    }
    Globals::sendGenericStat("push_notif", 1, "in_game_friend", "receive", data.at("playerId"), "client", "");
    FriendsManager::OnFriendNotifPnInteraction(data.at("notifType"), data.at("playerId"), data.at("receiverId"),
                                               data.at("playerName"));
}

// A foreground notification is just counted; a background one also opens the free reward, at once
// or later, depending on where the player is. Data that cannot be parsed ends either path before a
// stat is sent.
void GlobalObserver::HandleLocalNotif(const std::any& message) {
    if (const auto* foreground = As<TW::LNForegroundMsgCls>(message)) {
        std::string error;
        auto stat = ParseNotifStat(foreground->data.value_or(""), &error);
        if (!stat) {
            clog::debug("Forground Exception: " + error);
            return;
        }
        Globals::sendGenericStat("local_notif", stat->count, "foreground", stat->kingdom, stat->clazz, stat->family,
                                 stat->genus);
        return;
    }
    if (const auto* background = As<TW::LNBackgroundMsgCls>(message)) {
        std::string error;
        auto stat = ParseNotifStat(background->data, &error);
        if (!stat) {
            clog::debug("Exception Occured while deserializing" + error);
            return;
        }
        if (PlayerProgressionManager::IsLobbyAccessible()) {
            if (engine::SceneManager::GetActiveSceneName() != "lobbyScene") {
                // Outside the lobby scene the opening is left pending through this flag, and the
                // stat below is still sent.
                isLnCallbackPending = true;
            } else if (FtueRunning()) {
                isLnCallbackPending = true;
                ListenerHelper::AddLnListener();
                // This branch ends before the "open" stat at the bottom; the others go on to it.
                return;
            } else if (LnHandler::instance) {
                LnHandler::instance->OnFreeRewardLNOpened();
            }
        } else {
            // While the lobby is not accessible nothing is opened or left pending, but the
            // notification still counts as opened in the stat.
            clog::debug("Player progression OnGoing");
        }
        Globals::sendGenericStat("local_notif_interact", stat->count, "open", stat->kingdom, "android", "local", "");
    }
}

void GlobalObserver::HandleFriendEvent(const std::any& message) {
    if (!message.has_value()) {
        clog::warn("FB data is NULL!!!");
        return;
    }
    // These two types are known but need no work here; returning now keeps them away from the
    // warning at the end.
    if (As<TW::PlayerFriendsResponse>(message) || As<FriendRequestMsg>(message)) return;
    if (const auto* challenge = As<Challenge>(message)) {
        // A challenge that arrives while an FTUE runs is dropped, not kept for later.
        if (FtueRunning()) {
            clog::warn("Ftue running");
            return;
        }
        FriendsManager::OnIncomingChallenge(*challenge);
        return;
    }
    if (const auto* reply = As<ChallengeMsg>(message)) {
        FriendsManager::OnChallengeMessage(*reply);
        return;
    }
    if (const auto* status = As<TW::OnlineStatusChangeMessage>(message)) {
        FriendsManager::UpdateFriendStatus(status->changedStatus);
        return;
    }
    clog::warn("Not recognizing msg");
}

// ---- payload readers

std::optional<std::map<std::string, std::string>> GlobalObserver::ParsePushData(const std::string& data) {
    auto parsed = TW::Utils::JsonConvert::TryDeserializeObject<std::map<std::string, std::string>>(data);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<std::map<std::string, std::string>> GlobalObserver::ForegroundPushData(const platform::json::Json& args) {
    // Descends one level at a time and gives nullopt as soon as one is absent. The expected shape
    // is {"Message": {"Data": {"pnType": "friendRequest"}}}, from which the inner object becomes
    // the map.
    if (!args.is_object()) return std::nullopt;
    auto message = args.find("Message");
    if (message == args.end() || !message->is_object()) return std::nullopt;
    auto data = message->find("Data");
    if (data == message->end()) return std::nullopt;
    // Data is already parsed JSON here, so it is converted directly, under the read options that
    // JsonConvert defines, instead of going through text again.
    auto parsed = platform::json::fromJson<std::map<std::string, std::string>>(*data, TW::Utils::JsonConvert::kReadOptions);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

std::optional<TW::NotifStat> GlobalObserver::ParseNotifStat(const std::string& data, std::string* error) {
    auto parsed = TW::Utils::JsonConvert::TryDeserializeObject<TW::NotifStat>(data);
    if (!parsed) {
        // The reason is written on failure alone, and callers that do not need it may pass null.
        if (error) *error = parsed.error();
        return std::nullopt;
    }
    return std::move(parsed).value();
}

std::optional<PNCountStatContext> GlobalObserver::ParsePnCountStat(const std::string& data) {
    auto parsed = TW::Utils::JsonConvert::TryDeserializeObject<PNCountStatContext>(data);
    // The parser's reason is not passed on; HandlePush logs a text of its own for this case.
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}
