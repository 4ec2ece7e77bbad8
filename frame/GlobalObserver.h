// `GlobalObserver`: the game's persistent hub, one scene object kept across scene loads. It
// - keeps keyed callback lists and raises them ("FB_PIC_FETCH": a downloaded profile picture);
// - listens to the SDK's push, local-notification and friends events and routes them to the social
//   and notification parts, always on the main thread (events raised elsewhere are posted there);
// - holds the absolute deadlines (ms since 1970 UTC, 0 = passed) that the server's remaining times
//   become, and watches the level mode's energy refill each frame;
// - runs the timed routines that outlive a screen: the challenge-accept timer, the wait for an
//   ad-reward push, picture downloads and the deferred voice-channel join.
// The first hub made wins; a later one destroys itself.
// Push and notification payloads are outside input: one that lacks a needed key or does not parse
// is dropped with a log line.
// Depends on engine/Component.h, engine/Routine.h, engine/Task.h, sdk/NotifRecords.h and the game
// parts it routes to (social/, lobby/, story/, services/, levels/).
//
// Thread safety: the three SDK listeners may be called from any thread; everything else on the
// main thread.
#pragma once

#include <any>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "engine/Task.h"
#include "engine/ui/Image.h"
#include "platform/json/JsonRecord.h"
#include "sdk/NotifRecords.h"

// The payload of "FB_PIC_FETCH".
struct FbProfilePicContext {
    std::string pid;
    std::shared_ptr<const engine::Sprite> imageSprite;
};

// The statistics record an "uninstall" push carries (only p_count, p_kingdom and p_class are used).
struct PNCountStatContext {
    std::string p_pid;
    std::string p_install_os;
    std::string p_counter;
    std::int32_t p_count = 0;
    std::string p_kingdom;
    std::string p_phylum;
    std::string p_class;
    std::string p_family;
    std::string p_genus;
    std::string instance_id;
    std::string p_country;
    std::string p_city;
    std::string p_isp;
    std::string p_appversion;
};
BRINZEL_JSON_RECORD(PNCountStatContext, p_pid, p_install_os, p_counter, p_count, p_kingdom, p_phylum, p_class,
                    p_family, p_genus, instance_id, p_country, p_city, p_isp, p_appversion)

class GlobalObserver : public engine::Component {
  public:
    // The payload of an event.
    struct GlobalObserverContext {
        std::any userdata;
    };

    // A keyed callback. Two are equal when they name the same method on the same target, or the
    // same free function; one made from a bare callable equals only its copies.
    class CallbackDelegate_GlobalObserver {
      public:
        using Callback = std::function<void(const std::string& key, const GlobalObserverContext& context)>;

        template <class T>
        static CallbackDelegate_GlobalObserver Method(T* target,
                                                      void (T::*method)(const std::string&, const GlobalObserverContext&)) {
            std::string identity = typeid(T).name();
            identity.append(reinterpret_cast<const char*>(&method), sizeof(method));
            return CallbackDelegate_GlobalObserver(target, std::move(identity),
                                                   [target, method](const std::string& key, const GlobalObserverContext& c) {
                                                       (target->*method)(key, c);
                                                   });
        }
        static CallbackDelegate_GlobalObserver Function(void (*function)(const std::string&, const GlobalObserverContext&));
        explicit CallbackDelegate_GlobalObserver(Callback callback);

        void operator()(const std::string& key, const GlobalObserverContext& context) const { callback_(key, context); }
        bool operator==(const CallbackDelegate_GlobalObserver& other) const;

      private:
        CallbackDelegate_GlobalObserver(const void* target, std::string identity, Callback callback)
            : target_(target), identity_(std::move(identity)), callback_(std::move(callback)) {}
        const void* target_ = nullptr;
        std::string identity_;  // empty for a bare callable: then only copies (same shared tag) are equal
        std::shared_ptr<const int> tag_;
        Callback callback_;
    };

    static inline const std::string FB_PIC_FETCH = "FB_PIC_FETCH";

    // The hub, or null (then "Global observer is null!!" at debug level).
    static GlobalObserver* GetInstance();

    // ---- deadlines and flags (ms since 1970 UTC; 0 = passed); nothing resets them at logout
    std::int64_t freeRewardRemainingTime = 0;
    std::int64_t dailyAdsRemainingTime = 0;
    std::int64_t LeaderboardRemainingTime = 0;
    std::int64_t freeDeepeningEnergyRemainingTime = 0;
    std::int64_t voiceChatSubscriptionRemainingTime = 0;
    bool startDeepeningEnergyTimer = false;
    std::int32_t deepeingEnergyCountCache = 0;
    bool isLnCallbackPending = false;
    bool isChallengeTimerRunning = false;

    // ---- keyed callbacks
    // False, with a warning, when an equal callback is already registered under the key.
    bool RegisterObserver(const std::string& key, const CallbackDelegate_GlobalObserver& callback);
    void UnRegisterObserver(const std::string& key, const CallbackDelegate_GlobalObserver& callback);
    // Calls the key's callbacks in order on this thread; a callback's exception ends the raising and
    // reaches the caller.
    void TriggerEventForKey(const std::string& key, const GlobalObserverContext& context);
    std::size_t ObserverCount(const std::string& key) const;

    // ---- pictures
    // A routine for the caller's own object: downloads the picture unless the URL is empty or the pid
    // has one, raises "FB_PIC_FETCH" when an image arrived, and calls callback (when set) with 1
    // after every download, failed or not.
    engine::Routine GetFbProfilePic(std::string url, std::string pid, std::function<void(int)> callback);
    // Downloads a friend's picture on the hub into the image (when it still exists) and the friends'
    // picture cache.
    void GetFbFriendProfilePic(const std::string& url, const std::string& pid, engine::Ref<engine::ui::Image> image);
    // Destroys every child of parent at once, last first.
    static void DestroyAllChildren(engine::GameObject* parent);

    // ---- timers (seconds of game time)
    void StartChallengeTimer(double challengeWaitTime, double waitUiTime);
    void StopChallengeTimer();
    void StartAdsPnCheckCoroutine(float delay, std::function<void()> callback);
    void StopAdsPnCheckCoroutine();

    // ---- voice
    // Settles the voice pack for the room with the server, takes the reply's voice data into the
    // cached reply, then joins at the end of the frame.
    engine::Task<void> CheckAndJoinVoiceChannel(std::string roomId);
    void JoinHostedVoiceChannel();
    // Cancels a join that has not run yet; nothing otherwise.
    void LeaveVoiceChannel();

    // ---- SDK listeners (any thread)
    void PnListener(const std::any& message);
    void LocalNotifListener(const std::any& message);
    void OnCarromFriendListener(const std::any& message);

    // ---- payload readers (outside input; never throw)
    // The push data as a map of texts; nothing when it is not a JSON object of texts.
    static std::optional<std::map<std::string, std::string>> ParsePushData(const std::string& data);
    // The data map of a foreground push record (under "Message" then "Data").
    static std::optional<std::map<std::string, std::string>> ForegroundPushData(const platform::json::Json& args);
    static std::optional<TW::NotifStat> ParseNotifStat(const std::string& data, std::string* error = nullptr);
    static std::optional<PNCountStatContext> ParsePnCountStat(const std::string& data);

    // Forgets the hub (tests).
    static void ResetState() { instance_ = nullptr; }

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void HandlePush(const std::any& message);
    void HandleLocalNotif(const std::any& message);
    void HandleFriendEvent(const std::any& message);
    void HandleFriendRequestPush(const std::map<std::string, std::string>& data);
    // Runs the handling here when on the main thread, else posts it there.
    void OnMainThread(std::function<void(GlobalObserver&)> handling);
    engine::Routine ChallengeTimer(double challengeWaitTime, double waitUiTime);
    engine::Routine AdsPnCheck(float delay, std::function<void()> callback);
    engine::Routine FriendPicture(std::string url, std::string pid, engine::Ref<engine::ui::Image> image);
    engine::Routine DeferredJoin();
    void CheckDeepeningEnergy();

    static inline GlobalObserver* instance_ = nullptr;
    bool duplicate_ = false;
    std::map<std::string, std::vector<CallbackDelegate_GlobalObserver>> observers_;
    engine::Coroutine challengeTimer_;
    engine::Coroutine adCallbackPnnCheckCoroutine_;
    engine::Coroutine pendingVoiceJoin_;
};
