// `ListenerHelper`: the lobby's queue of actions that wait for the player (a challenge accepted from
// a push, a deep-linked table, the tutorial, a tapped local notification, ...). `Init` fills it from
// the current state, `Execute` runs one action at a time in a fixed priority and only in the lobby
// scene; an action that shows a popup calls `Execute` again when the popup closes.
// Depends on the standard library.
//
// Thread safety: main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

class FlyObject;
class PopupController;

class ListenerHelper {
  public:
    // The keys, in Execute's priority order.
    static inline const std::string TW_GENERIC_POPUP_KEY = "twGenericPopup";
    static inline const std::string CHALLENGE_KEY = "challengePn";
    static inline const std::string DEEP_LINK_KEY = "deepLinkChallenge";
    static inline const std::string FRIEND_REQUEST_NOTIF = "friendRequestNotif";
    static inline const std::string FTUE_KEY = "ftue";
    static inline const std::string DEEPENING_LEVEL_UP_KEY = "deepeningLevelUp";
    static inline const std::string FB_REWARD_KEY = "fbReward";
    static inline const std::string LN_KEY = "ln";
    static inline const std::string FEEDBACK_KEY = "feedback";
    static inline const std::string ADVISORY_KEY = "advisory";
    static inline const std::string WHATS_NEW_KEY = "whatsNew";
    static inline const std::string VOICE_CHAT_PROMOTION_KEY = "voiceChatPromotion";

    // Device preferences the actions keep.
    static inline const std::string FEEDBACK_POPUP_SHOW_PREF = "feedBackPopupShow";
    static inline const std::string ADVISORY_POPUP_PREF = "advisoryPopup";
    static inline const std::string MICROPHONE_REQUESTS_PREF = "microphonePermissionPopup";
    static inline const std::string MICROPHONE_ALLOW_PREF = "microphonePermissionAllow";

    // A soft server announcement was shown in this process (a hard one leaves it false).
    static inline bool hasShownMigrationPopup = false;
    // The lobby's popup registry, taken at each Init.
    static inline PopupController* popupController = nullptr;

    // The key of the action Execute started last; empty when it found the queue empty.
    static inline std::string currentAction;
    // The room code of a deep link that waits to be joined (empty when none).
    static inline std::string deepLinkRoomCode;

    // Puts a fresh local-notification entry in the queue (replacing one already there).
    static void AddLnListener();
    // Fills the queue from the current state and clears Utils::listenerCheckPending.
    static void Init();
    // Runs the waiting action of highest priority (see the .cpp for the order).
    static void Execute();
    // Collects the social-login reward ("collectLoginReward"), flies its coins in the lobby and
    // moves the queue on.
    static void CollectReward();
    // A flying coin reached the top bar.
    static void OnCoinCollectionEnd(FlyObject& flyObject);

    // Puts an action under a key of the priority table (replacing one already there); keys outside
    // the table are refused (false).
    static bool AddAction(const std::string& key, std::function<void()> action);
    static bool HasAction(const std::string& key);
    // The queue holds the first-time tutorial's entry.
    static bool IsFtueYetToExecute();
    // The queue holds a challenge accepted from a push or a deep-linked table.
    static bool IsAnyChallengePending();
    static std::size_t PendingCount();

    static void ResetState();

  private:
    static inline std::map<std::string, std::function<void()>> allActionItems_;
};
