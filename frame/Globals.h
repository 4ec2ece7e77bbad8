// `Globals`: the process-wide state of the game and the shared operations every other part calls.
// State (GlobalsState.cpp): the cached game part of the current reply, the typed accessors of the
// player record with their defaults, the experiment variants and kill switches, the app-wide flags
// and constants, the device-preference helpers, the cached settings bitmask and the two
// profile-picture caches. Helpers (GlobalsHelpers.cpp, GlobalsRooms.cpp): private room codes and the
// mode table's room lookups, the clock and local time, the analytics entry points, crash
// breadcrumbs, the local free-reward notification, the one realtime client, the background reload,
// the gem-for-coins room join, the support-message prefix and the previous-totals cache, and the
// colour and Base64 conversions.
// Depends on the player model (frame/), the SDK (sdk/), the realtime client (realtime/), the game
// scene's selection (match/), the online client bridge (online/), the lobby (lobby/) and social/.
//
// Thread safety: main thread only; nothing is locked. Other threads reach these values only after
// moving to the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "engine/Sprite.h"
#include "engine/Task.h"
#include "frame/CarromPlayerLoadResponse.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Counter.h"
#include "frame/GlobalObserver.h"
#include "frame/SceneName.h"

class CarromLBUser;
struct LuckyShotBoardConfig;
struct LuckyShotData;
struct LuckyShotFreeShotConfig;
struct LuckyShotPaidShotConfig;
struct PlayerCacheData;
struct PlayerExtentionData;
namespace mg {
class MiniGame;
}
namespace platform {
class Permissions;
}

class Globals {
  public:
    // ---- Constants ---------------------------------------------------------------------------
    static inline const std::string CONST_MG_GAME_ID = "brinzel";
    static inline const std::string DEFAULT_ROOM_CODE = "default";
    static inline const std::string DEFAULT_BOARD_ID = "b0";
    static inline const std::string FEEDBACK_POPUP_KEY = "feedBackPopup";
    static inline const std::string FEEDBACK_POPUP_SHOW_KEY = "feedBackPopupShow";
    static inline const std::string ADVISORY_POPUP_KEY = "advisoryPopup";
    static inline const std::string WHATS_NEW_POPUP_KEY = "whatsNewPopup";
    static inline const std::string MICROPHONE_PERMISSION_POPUP = "microphonePermissionPopup";
    static inline const std::string MICROPHONE_PERMISSION_ALLOW = "microphonePermissionAllow";
    static inline const std::string COIN_TYPE = "coins";
    static inline const std::string GEM_TYPE = "gems";
    static inline const std::string KEY_CACHE_SETTINGFLAGS = "cache_settingFlags";
    static constexpr float iPadRatio = 0.6f;
    static constexpr float tabletRatio = 0.7f;
    static constexpr std::int32_t kDefaultSettingFlags = 1023;
    static inline const std::string kRecordAudioPermission = "android.permission.RECORD_AUDIO";
    // The support e-mail address: setting "CarromConfig"/"support_mail" of the packaged settings,
    // set per deployment. Throws TW::TWException when the settings lack it.
    static std::string BRINZEL_SUPPORT_MAIL();
    // The privacy-policy page: setting "CarromConfig"/"privacy_policy_url", per deployment. Throws
    // TW::TWException when the settings lack it.
    static std::string BRINZEL_PRIVACY_POLICY_URL();

    // ---- App-wide state ----------------------------------------------------------------------
    static inline std::shared_ptr<CarromPlayerLoadResponse> carromPlayerLoadResponse;
    static inline std::map<std::string, std::shared_ptr<const engine::Sprite>> fbProfilePic;
    static inline std::map<std::string, std::string> fbProfilePicUrl;
    static inline std::int32_t cachedSettingFlags = -1;
    static inline bool isNewFbUser = false;
    static inline bool didLogout = false;
    static inline bool microphonePopupShown = false;
    static inline bool visitToVoicePackStorePending = false;
    static inline std::int32_t gameCount = 0;
    static inline std::int32_t onlineGameCount = 0;
    static inline bool isRoomUnlockAnimationPending = false;
    static inline std::string pendingUnlockRoomId;
    static inline std::int32_t myOldRankOnFriendLb = 0;
    static inline bool isPopUpshowed = false;
    static inline bool isBackToLobbyFromGameScene = false;
    static inline std::int32_t selectedRoomNumber = 0;
    static inline std::string selectedGameModeForRoomScroll = "online_random";
    static inline std::string insufficientPopUpModeID;
    static inline std::string insufficientPopUpRoomID;
    static inline std::string feedbackString;
    static inline std::string feedbackNumber;

    // ---- Reply and profile -------------------------------------------------------------------
    // The cached record; without one, the error "Cached CarromPlayerLoadResponse is NULL!!" and the
    // current login's typed reply data (null before a login).
    static std::shared_ptr<CarromPlayerLoadResponse> getCarromPlayerLoadResponse();
    static void setCarromPlayerLoadResponse(std::shared_ptr<CarromPlayerLoadResponse> response);
    // The current login's player record; null before the first login.
    static std::shared_ptr<CarromPlayerProfile> getCarromPlayerProfile();

    // ---- Player accessors (each gives its default without a profile or the part read) ---------
    static std::string getPlayerPID();
    static std::string getPlayerSNID();
    static std::string getPlayerDUID();
    // Names are measured and cut in characters (frame/Utf8Text.h); what they give is valid UTF-8.
    static std::string GetUserName();
    static std::string GetFirstName(const std::string& name);
    static std::string GetSmallNameToDisplay(const std::string& name, std::size_t length);
    static std::string GetPidStringForDisplayName(const std::optional<std::string>& pid);
    static std::int32_t GetLevel();
    static std::int32_t GetAvatarID();
    static std::int64_t GetUserCoins();
    static std::int64_t GetCoinCountFromBlob();
    static std::int64_t GetUserGems();
    static bool isSFX();
    static bool isBGMusic();
    static bool isVibration();
    static std::optional<std::string> getEquipedStrickerID();
    static std::optional<std::string> getEquipedPuckID();
    static std::shared_ptr<PlayerPreference> isPlayerPreference();
    static std::shared_ptr<PlayerEconomy> isPlayerEconomy();
    static std::shared_ptr<PlayerRewards> isPlayerFreeReward();
    static std::shared_ptr<PlayerProgression> GetPlayerProgression();
    static bool IsFB();
    static bool IsGuest();
    static std::string getCountry();
    static std::int32_t GetFbLoginReward();
    // A leaderboard user from the profile; needs a profile with preference, economy and audit
    // (std::logic_error otherwise).
    static std::shared_ptr<CarromLBUser> SetCarromLbUser();

    // ---- Experiment variants and kill switches ----------------------------------------------
    static std::int32_t GetEquipmentVariantV0();
    static std::int32_t GetChestTrainerV0();
    static std::int32_t GetFtueVarient();
    static std::int32_t GetFeedbackVarient();
    static std::int32_t GetFreestyleVariant();
    static std::int32_t GetLeaderboardVariant();
    static std::int32_t GetAdvisoryVariant();
    static std::int32_t GetRushModeVariant();
    static std::int32_t GetArenaModeVariant();
    static std::int32_t GetDeepeningVariant();
    static std::int32_t GetLuckyShotVariant();
    static std::int32_t GetPlayerProgressionVarient();
    static std::int32_t GetPlayerChestFirstVarient();
    static std::int32_t GetGameModeSeq();
    static std::int32_t GetWhatTurnDiagnosticsEnabled();
    static std::int32_t GetWhenTurnDiagnosticsEnabled();
    static bool IsChatAndEmojiV0();
    static std::int32_t GetGameNextVariant() { return 2; }
    static std::int32_t GetTextChatKillSwitch();
    static std::int32_t GetHighlightShareKillSwitch();

    // ---- Device preferences ------------------------------------------------------------------
    static std::int32_t Getint(const std::string& key);
    static void SetInt(const std::string& key, std::int32_t value);
    static void CalCulateLoginDay();
    // Throws std::invalid_argument for a stored time or a "max_time" that does not read.
    static bool CheckForFeedbackPopup();
    static bool CheckForAdvisoryPopup();
    static void AskForMicrophonePermission(SceneName scene);
    // The runtime permissions of the device (a local stand-in that grants nothing by default).
    static void SetPermissions(std::shared_ptr<platform::Permissions> permissions);
    static platform::Permissions& permissions();

    // ---- Settings bitmask (bit 0 sound effects, 1 music, 2 vibration; set = on) ---------------
    static std::int32_t GetCachedSettins();
    static bool GetASettingFlag(std::int32_t index);
    static void SetASettingFlag(std::int32_t index, bool on);
    static void Cache_SetSound(bool on) { SetASettingFlag(0, on); }
    static void Cache_SetMusic(bool on) { SetASettingFlag(1, on); }
    static void Cache_SetVibration(bool on) { SetASettingFlag(2, on); }
    static bool Cache_IsSoundOn() { return GetASettingFlag(0); }
    static bool Cache_IsMusicOn() { return GetASettingFlag(1); }
    static bool Cache_IsVibrationOn() { return GetASettingFlag(2); }
    static void SaveCachedSettings();
    static void SyncCachedSettingsWithGlobal();

    // ---- Picture caches ----------------------------------------------------------------------
    static std::shared_ptr<const engine::Sprite> GetFbProfilePic(const std::string& pid);
    static void SetFbProfilePic(std::shared_ptr<const engine::Sprite> picture, const std::string& pid);
    static std::optional<std::string> GetFbProfilePicUrl(const std::string& pid);
    static void SetFbProfilePicUrl(const std::string& url, const std::string& pid);
    static std::string GetMyFbProfilePicUrl();
    static void ClearOpponentFbProfilePic();
    // The hub's "FB_PIC_FETCH" callback: stores the downloaded picture under its pid; nothing when
    // the context carries no FbProfilePicContext.
    static void ListenToFBPicFetch(const std::string& key, const GlobalObserver::GlobalObserverContext& context);

    // ---- Room codes and the mode table's rooms ---------------------------------------------------
    // A new code for a room of a mode: the mode id followed by roomId + n * c, with n the mode's
    // room count and c drawn from the operating system's random source. Throws std::invalid_argument
    // for a mode without rooms in the table or a room id that is not a number.
    static std::string CreateRoomcode(const std::string& modeId, const std::string& roomId);
    // The range [lo, hi) CreateRoomcode draws c from for a room of a mode with that many rooms:
    // the ceiling of 100000 / n up to int(999999 / n - n), so that every code has six digits after
    // its mode whatever the room. Throws std::invalid_argument when no c fits.
    static std::pair<std::int64_t, std::int64_t> RoomCodeDrawRange(std::size_t rooms, std::int64_t room);
    // The room a code of 6 or 7 digits stands for (1..n); absent, with an error line, for any other
    // code or a mode not in the table.
    static std::optional<std::string> GetRoomIDFromRoomCode(const std::string& roomCode, const std::string& modeId);
    // The mode a code stands for: its first digit (7 digits), "2" (6 digits), else "0" with an
    // error line.
    static std::string GetModeIDFromRoomCode(const std::string& roomCode);
    // The room's name and unlock level; absent for an unknown room or before the first login.
    static std::optional<std::string> GetRoomName(const std::string& modeId, const std::string& roomId);
    static std::optional<std::int32_t> GetRoomUnlockLevel(const std::string& modeId, const std::string& roomId);
    // The reply's formation the room names; 8191 (the queen and coins 1 to 12) with an error line
    // when anything on the way is missing.
    static FormationStruct GetFormation(const std::string& modeId, const std::string& roomTypeId);

    // ---- Clock and local time ----------------------------------------------------------------
    static inline constexpr std::int64_t epocStartTime = 0;
    // Whole seconds since 1970 UTC at the class's first use.
    static std::int64_t AppStartTime();
    static std::int64_t timeNow();
    static std::int64_t differenceTimeFromNow(std::int64_t t) { return t - timeNow(); }
    static std::int64_t differenceTime(std::int64_t a, std::int64_t b) { return b - a; }
    static void getDeltaMillisecondsInReadableTime(std::int64_t ms, std::int64_t& hours, std::int64_t& minutes,
                                                   std::int64_t& seconds);
    static double GetCurrentTimeInHour();
    static void cacheCurrentTimeForStats();
    static double getSceneLoadTimeForStats();
    // The local zone as a fixed offset from UTC in minutes; unset = the machine's zone at each
    // reading. Local readings take the engine clock's UTC time through it.
    static void SetLocalZoneOffsetMinutes(std::optional<std::int32_t> minutes);
    // The local time as "yyyy-MM-dd HH:mm:ss", and its reading back (std::invalid_argument when it
    // does not read).
    static std::string LocalDateTimeText();
    static std::int64_t ParseLocalDateTimeText(const std::string& text);
    // The local wall time as milliseconds since 1970-01-01 00:00 local, and its day of the month.
    static std::int64_t LocalNowMilliseconds();
    static std::int32_t LocalDayOfMonth();

    // ---- Analytics ---------------------------------------------------------------------------
    static void sendGenericStat(const std::string& counter, std::int32_t count, const std::string& kingdom,
                                const std::string& phylum, const std::string& clazz, const std::string& family,
                                const std::string& genus, bool dispatchNow = false);
    static void sendStats(Counter counter, std::int32_t count, const std::string& kingdom, const std::string& phylum,
                          const std::string& clazz, const std::string& family, SceneName genus,
                          bool dispatchNow = false);
    static void sendStatWithRoomId(Counter counter, std::int32_t count, const std::string& kingdom,
                                   const std::string& phylum, const std::string& clazz, const std::string& family,
                                   bool dispatchNow = false);
    static std::string GetCurrentSceneName();
    static SceneName GetCurrentSceneNameForStats();
    static std::string GetModeName();

    // ---- Crash reporting ---------------------------------------------------------------------
    enum class CRASH_ACTION : std::int32_t { START = 0, END = 1, REJECT = 2, BUTTON = 3, POPUP = 4, GENERIC = 5 };
    static std::string CrashActionName(CRASH_ACTION action);
    // The breadcrumb scene + "_" + the sender's declared type name + "_" + action (+ "_" + param
    // when not empty). A text sender gives "String", a type object "Type".
    template <class Sender>
    static void SendCrashLog(SceneName scene, const Sender& sender, CRASH_ACTION action, const std::string& param) {
        (void)sender;
        SendCrashLogNamed(scene, SenderTypeName<Sender>(), action, param);
    }
    static void SendCrashLogNamed(SceneName scene, const std::string& senderType, CRASH_ACTION action,
                                  const std::string& param);
    static std::string CrashLogText(SceneName scene, const std::string& senderType, CRASH_ACTION action,
                                    const std::string& param);
    static void SendCrashException(const std::exception& exception);
    // The unqualified class name of T ("ConfigManager"), "String" for texts, "Type" for type objects.
    template <class T>
    static std::string SenderTypeName() {
        using U = std::remove_cvref_t<std::decay_t<T>>;
        if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                      std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
            return "String";
        } else if constexpr (std::is_same_v<U, std::type_info>) {
            return "Type";
        } else {
            return UnqualifiedTypeName(typeid(U));
        }
    }
    static std::string UnqualifiedTypeName(const std::type_info& type);

    // ---- Notifications -----------------------------------------------------------------------
    static void registerLocalNotif(std::int32_t delayMs, std::int32_t id, const std::string& counter,
                                   const std::string& kingdom, const std::string& title, const std::string& message);
    static void cancelAllLocalNotif();

    // ---- Realtime client and app quit --------------------------------------------------------
    static std::shared_ptr<mg::MiniGame> GetMg();
    // Lets go of the realtime client (with its connection and watchdog thread) at process end.
    static void ReleaseMg();
    static std::string GetCurrentGameRoomIDIfAvailable();
    static void OnApplicationQuitGlobal();

    // ---- Player reload and purchases ---------------------------------------------------------
    static engine::Task<bool> ReloadUserInBg();
    static engine::Task<void> ConvertRoomJoinGemToCoin(std::string modeId, std::string roomId);

    // ---- Support and previous totals ---------------------------------------------------------
    static std::string GetFeedBackPrefixString();
    struct PreviousUserCache {
        std::int64_t xpValue = 0;
        std::int64_t xpMaxValue = 0;
        std::int64_t coins = 0;
        std::int64_t gems = 0;
        std::int32_t level = 0;
        bool operator==(const PreviousUserCache&) const = default;
    };
    static void RecordCurrentUserDataToCache();
    static PreviousUserCache GetUserDataFromCache() { return previousUserCache; }
    static void SetUserLevelToCache(std::int32_t level) { previousUserCache.level = level; }

    // ---- Level-mode and Lucky Shot records of the login methods -------------------------------
    // Conversions of the JSON values the login methods carry; an absent (or null) value gives null,
    // a value that does not convert throws std::runtime_error naming the record.
    static std::shared_ptr<PlayerCacheData> getPlayerCacheData(const PlayerExtentionData& extension);
    static std::shared_ptr<LuckyShotBoardConfig> getLuckyShotBoardConfig(const LuckyShotData& data);
    static std::shared_ptr<LuckyShotFreeShotConfig> getLuckyShotFreeShotConfig(const LuckyShotData& data);
    static std::shared_ptr<LuckyShotPaidShotConfig> getLuckyShotPaidShotConfig(const LuckyShotData& data);

    // ---- Small conversions -------------------------------------------------------------------
    struct Color {
        float r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Color&) const = default;
    };
    // "#" put in front unless present, then an HTML colour (#rgb, #rrggbb, #rrggbbaa or one of the
    // basic colour names, "red" or "#Red" alike); anything else gives all four components 0.
    static Color GetColorFromHexaDecimal(const std::string& hex);
    // Base 16, divided by 255; std::invalid_argument when it is not a base-16 number.
    static float HexToFLoatNormalized(const std::string& hex);
    static std::string EncodeToBase64(const std::string& text);
    // std::invalid_argument for text that is not standard padded Base64.
    static std::string DecodeBase64(const std::string& text);

    // Back to a fresh process's values (tests).
    static void ResetState();

  private:
    static std::optional<std::int32_t> Experiment(const std::string& key);
    static PreviousUserCache previousUserCache;
    static inline std::shared_ptr<mg::MiniGame> carromMiniGame;
};
