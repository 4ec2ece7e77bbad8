// Globals: the cached reply, the player accessors, the experiment variants, the device-preference
// helpers, the settings bitmask and the picture caches.
#include <cmath>
#include <stdexcept>

#include "engine/PlayerPrefs.h"
#include "frame/Globals.h"
#include "frame/Utf8Text.h"
#include "frame/clog.h"
#include "platform/device/Permissions.h"
#include "sdk/ConfigFile.h"
#include "sdk/LoginModes.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/CarromLBUser.h"

namespace {

// The static is built on first use and handed out by reference, so SetPermissions can replace the
// pointer and permissions() can fill it in place.
std::shared_ptr<platform::Permissions>& PermissionsHolder() {
    static std::shared_ptr<platform::Permissions> holder;
    return holder;
}

// Turns an exception from the SDK into a logged null, which lets the accessors below fall back to
// their defaults instead of throwing when there is no user manager.
std::shared_ptr<TW::UserManager> UserMgr() {
    try {
        return TW::TWSDK::GetUserMgr();
    } catch (const std::exception& e) {
        clog::error(e, "No user manager");
        return nullptr;
    }
}

// An empty string counts as missing, so the fallback replaces both.
std::string NonEmptyOr(const std::optional<std::string>& value, const char* fallback) {
    return value && !value->empty() ? *value : std::string(fallback);
}

}  // namespace

std::string Globals::BRINZEL_SUPPORT_MAIL() {
    return TW::ConfigFile::getInstance().Value("CarromConfig", "support_mail");
}
std::string Globals::BRINZEL_PRIVACY_POLICY_URL() {
    return TW::ConfigFile::getInstance().Value("CarromConfig", "privacy_policy_url");
}

// ---- Reply and profile ----------------------------------------------------------------------

std::shared_ptr<CarromPlayerLoadResponse> Globals::getCarromPlayerLoadResponse() {
    // The reply handed to the setter wins. Without one, the user manager is asked on each call and
    // its answer is not stored here, so the error is logged again each time until the setter is
    // called.
    if (carromPlayerLoadResponse) return carromPlayerLoadResponse;
    clog::error("Cached CarromPlayerLoadResponse is NULL!!");
    auto manager = UserMgr();
    return manager ? manager->GetPlayerLoadReponseObject<CarromPlayerLoadResponse>() : nullptr;
}

// Passing null empties the cache and sends the next read back to the user manager.
void Globals::setCarromPlayerLoadResponse(std::shared_ptr<CarromPlayerLoadResponse> response) {
    carromPlayerLoadResponse = std::move(response);
}

// Nothing is cached at this level: each accessor below fetches the profile anew and must cope with
// null, which is what a missing user manager gives.
std::shared_ptr<CarromPlayerProfile> Globals::getCarromPlayerProfile() {
    auto manager = UserMgr();
    return manager ? manager->GetPlayerObject<CarromPlayerProfile>() : nullptr;
}

// ---- Player accessors ---------------------------------------------------------------------

std::string Globals::getPlayerPID() {
    auto profile = getCarromPlayerProfile();
    // The placeholder stands for a missing manager, a missing profile and an empty id alike.
    return NonEmptyOr(profile ? profile->pid : std::nullopt, "no-pid");
}

std::string Globals::getPlayerSNID() {
    auto profile = getCarromPlayerProfile();
    return NonEmptyOr(profile ? profile->snid : std::nullopt, "no-snid");
}

std::string Globals::getPlayerDUID() {
    auto profile = getCarromPlayerProfile();
    return NonEmptyOr(profile ? profile->duid : std::nullopt, "no-duid");
}

std::string Globals::GetUserName() {
    auto profile = getCarromPlayerProfile();
    if (!profile || !profile->username || profile->username->empty()) return "Guest";
    // Repaired before it is measured, so the length check applies to the same text that is
    // returned.
    const std::string name = Utf8Text::Repaired(*profile->username);
    // A length of 20 is kept whole and 21 is cut at the first blank. A long name without a blank
    // still comes back in full.
    return Utf8Text::Length(name) > 20 ? GetFirstName(name) : name;
}

std::string Globals::GetFirstName(const std::string& name) {
    // A blank byte never occurs inside a multi-byte character, so the cut at it keeps characters whole.
    const auto blank = name.find(' ');
    return Utf8Text::Repaired(blank == std::string::npos ? std::string_view(name)
                                                         : std::string_view(name).substr(0, blank));
}

std::string Globals::GetSmallNameToDisplay(const std::string& name, std::size_t length) {
    return Utf8Text::Prefix(name, length);
}

std::string Globals::GetPidStringForDisplayName(const std::optional<std::string>& pid) {
    if (!pid || pid->empty()) return "Guest";
    return "Guest-" + *pid;
}

std::int32_t Globals::GetLevel() {
    auto profile = getCarromPlayerProfile();
    // Without a profile or skills the player counts as level 1, not 0.
    return profile && profile->skills ? profile->skills->level : 1;
}

std::int32_t Globals::GetAvatarID() {
    auto profile = getCarromPlayerProfile();
    return profile && profile->preference ? profile->preference->avatarID : 0;
}

std::int64_t Globals::GetUserCoins() {
    auto profile = getCarromPlayerProfile();
    return profile && profile->economy ? profile->economy->coins : 0;
}

std::int64_t Globals::GetCoinCountFromBlob() { return GetUserCoins(); }

std::int64_t Globals::GetUserGems() {
    auto profile = getCarromPlayerProfile();
    return profile && profile->economy ? profile->economy->gems : 0;
}

// This and the two switches after it read as off when the profile or its preference is missing, so
// false does not prove that the player turned something off.
bool Globals::isSFX() {
    auto profile = getCarromPlayerProfile();
    return profile && profile->preference && profile->preference->isSFX;
}

bool Globals::isBGMusic() {
    auto profile = getCarromPlayerProfile();
    return profile && profile->preference && profile->preference->bgMusic;
}

bool Globals::isVibration() {
    auto profile = getCarromPlayerProfile();
    return profile && profile->preference && profile->preference->isVibration;
}

// The default id stands in only for a missing profile or preference; once there is a preference,
// its strikerID is returned as stored. getEquipedPuckID follows the same rule.
std::optional<std::string> Globals::getEquipedStrickerID() {
    auto profile = getCarromPlayerProfile();
    if (!profile || !profile->preference) return "default_striker";
    return profile->preference->strikerID;
}

std::optional<std::string> Globals::getEquipedPuckID() {
    auto profile = getCarromPlayerProfile();
    if (!profile || !profile->preference) return "default_puck";
    return profile->preference->puckID;
}

// Returns the preference object itself, not a yes or no, and null without a profile. The pointer
// is shared with the profile, so a change made through it changes the profile too. The three
// getters below work alike.
std::shared_ptr<PlayerPreference> Globals::isPlayerPreference() {
    auto profile = getCarromPlayerProfile();
    return profile ? profile->preference : nullptr;
}

std::shared_ptr<PlayerEconomy> Globals::isPlayerEconomy() {
    auto profile = getCarromPlayerProfile();
    return profile ? profile->economy : nullptr;
}

std::shared_ptr<PlayerRewards> Globals::isPlayerFreeReward() {
    auto profile = getCarromPlayerProfile();
    return profile ? profile->rewards : nullptr;
}

std::shared_ptr<PlayerProgression> Globals::GetPlayerProgression() {
    auto profile = getCarromPlayerProfile();
    return profile ? profile->progression : nullptr;
}

// False as well when there is no user manager, so IsFB and IsGuest can both be false and neither
// may be used as the opposite of the other.
bool Globals::IsFB() {
    auto manager = UserMgr();
    return manager && manager->GetLoginMode() == TW::LoginModes::LOGIN_FACEBOOK;
}

bool Globals::IsGuest() {
    auto manager = UserMgr();
    return manager && manager->GetLoginMode() == TW::LoginModes::LOGIN_ANONYMOUS;
}

std::string Globals::getCountry() {
    auto manager = UserMgr();
    return manager ? manager->getServerCountry() : std::string();
}

std::int32_t Globals::GetFbLoginReward() {
    auto reply = getCarromPlayerLoadResponse();
    return reply ? reply->loginReward : 5000;
}

std::shared_ptr<CarromLBUser> Globals::SetCarromLbUser() {
    auto profile = getCarromPlayerProfile();
    // These three parts are dereferenced below without further checks, so a profile lacking one is
    // refused here. The picture data is optional.
    if (!profile || !profile->preference || !profile->economy || !profile->audit) {
        throw std::logic_error("A leaderboard user needs a profile with preference, economy and audit");
    }
    std::optional<std::string> url;
    // Each link of the chain may be null; if one is, url stays empty and the user is built without
    // a picture address.
    if (profile->fbData && profile->fbData->picture && profile->fbData->picture->data) {
        url = profile->fbData->picture->data->url;
    }
    return std::make_shared<CarromLBUser>(profile->pid, profile->snid, profile->duid, profile->preference->avatarID,
                                          profile->economy->coins, profile->username, url, profile->skills,
                                          profile->game_stats, profile->audit->serverCountryCode);
}

// ---- Experiment variants and kill switches -------------------------------------------------

std::optional<std::int32_t> Globals::Experiment(const std::string& key) {
    // No reply, no experiment map and an unknown key all give nullopt, which leaves the choice of
    // default to each caller's value_or.
    auto reply = getCarromPlayerLoadResponse();
    if (!reply || !reply->bz_experiment) return std::nullopt;
    auto entry = reply->bz_experiment->find(key);
    if (entry == reply->bz_experiment->end()) return std::nullopt;
    return entry->second;
}

// Read on every equipment lookup of a match: the key is made once.
std::int32_t Globals::GetEquipmentVariantV0() {
    static const std::string key = "bz_equipment_varient_v0";
    return Experiment(key).value_or(0);
}
std::int32_t Globals::GetChestTrainerV0() {
    // Depends on the equipment variant first: with 0 or 1 there the result is 0 whatever
    // bz_chest_trainer_v0 holds, and from 2 upwards that experiment's own value counts.
    if (GetEquipmentVariantV0() <= 1) return 0;
    return Experiment("bz_chest_trainer_v0").value_or(0);
}
std::int32_t Globals::GetFtueVarient() { return Experiment("bz_ftue_v0").value_or(0); }
std::int32_t Globals::GetFeedbackVarient() { return Experiment("bz_feedback").value_or(0); }
std::int32_t Globals::GetFreestyleVariant() { return Experiment("bz_freestyle").value_or(0); }
std::int32_t Globals::GetLeaderboardVariant() { return Experiment("bz_leaderboard").value_or(0); }
std::int32_t Globals::GetAdvisoryVariant() { return Experiment("bz_pac_v1").value_or(0); }
std::int32_t Globals::GetRushModeVariant() { return Experiment("bz_rush_v0").value_or(0); }
std::int32_t Globals::GetArenaModeVariant() { return Experiment("bz_arena_v0").value_or(0); }
std::int32_t Globals::GetDeepeningVariant() { return Experiment("bz_deepening").value_or(0); }
std::int32_t Globals::GetLuckyShotVariant() { return Experiment("bz_luckyshot").value_or(0); }
std::int32_t Globals::GetPlayerProgressionVarient() { return Experiment("bz_progression_v2_profile").value_or(0); }
std::int32_t Globals::GetPlayerChestFirstVarient() { return Experiment("bz_progression_chest_first").value_or(0); }
// Falls back to 12345, unlike the variants around it, which fall back to 0.
std::int32_t Globals::GetGameModeSeq() { return Experiment("bz_game_mode_seq").value_or(12345); }
std::int32_t Globals::GetWhatTurnDiagnosticsEnabled() { return Experiment("bz_what_turn_diagnostics").value_or(0); }
std::int32_t Globals::GetWhenTurnDiagnosticsEnabled() { return Experiment("bz_when_turn_diagnostics").value_or(0); }
// Only the value 2 turns this on; 1 reads as off, just like a missing experiment.
bool Globals::IsChatAndEmojiV0() { return Experiment("bz_chat_emoji_v0").value_or(0) == 2; }

std::int32_t Globals::GetTextChatKillSwitch() {
    auto reply = getCarromPlayerLoadResponse();
    // Without a reply the value is 1, not the 0 used for missing experiments.
    return reply ? reply->textChatKillSwitch : 1;
}

std::int32_t Globals::GetHighlightShareKillSwitch() {
    auto reply = getCarromPlayerLoadResponse();
    return reply ? reply->highlightShareKillSwitch : 1;
}

// ---- Device preferences -------------------------------------------------------------------

std::int32_t Globals::Getint(const std::string& key) { return engine::PlayerPrefs::GetInt(key, 0); }

void Globals::SetInt(const std::string& key, std::int32_t value) { engine::PlayerPrefs::SetInt(key, value); }

void Globals::CalCulateLoginDay() {
    // Only the day of the month is compared: logins on the same date of two consecutive months
    // count once. Kept as the stored keys have always meant it.
    const std::int32_t today = LocalDayOfMonth();
    const std::int32_t date = Getint("date");
    const std::int32_t day = Getint("day");
    // Getint yields 0 for a key never written, and no day of the month is 0, so this marks the
    // first recorded login.
    if (date == 0) {
        SetInt("date", today);
        SetInt("day", day + 1);
    } else if (date > 0 && date != today) {
        // With date 14 and day 3 stored, a login on the 15th stores day 4 and date 15 and resets
        // popupshowed. A second login on the 15th matches neither branch and changes nothing.
        SetInt("day", day + 1);
        SetInt("date", today);
        SetInt("popupshowed", 0);
    }
}

bool Globals::CheckForFeedbackPopup() {
    // The first call starts the clock by storing the current local time and answers true; later
    // calls measure from that stored time, which is not renewed here.
    if (!engine::PlayerPrefs::HasKey(FEEDBACK_POPUP_KEY)) {
        engine::PlayerPrefs::SetString(FEEDBACK_POPUP_KEY, LocalDateTimeText());
        return true;
    }
    const std::int64_t started = ParseLocalDateTimeText(engine::PlayerPrefs::GetString(FEEDBACK_POPUP_KEY));
    const std::string maxText = TW::ConfigFile::getInstance().Value("Feedback_Config", "max_time", "24");
    std::size_t used = 0;
    const int maxHours = std::stoi(maxText, &used);
    // stoi stops at the first character it cannot use, so "24h" would pass as 24; comparing the 2
    // characters used with the 3 present rejects it. Text without a leading number already throws
    // inside stoi.
    if (used != maxText.size()) throw std::invalid_argument("Feedback_Config max_time is not a number: " + maxText);
    // Dividing as a double keeps part hours: 5400000 ms is 1.5 hours. With a limit of 24, exactly
    // 24.0 hours still answers true and anything beyond answers false.
    const double hours = static_cast<double>(LocalNowMilliseconds() - started) / 3600000.0;
    return hours <= maxHours;
}

// Only the presence of the key matters; its value is not looked at.
bool Globals::CheckForAdvisoryPopup() { return !engine::PlayerPrefs::HasKey(ADVISORY_POPUP_KEY); }

void Globals::SetPermissions(std::shared_ptr<platform::Permissions> permissions) {
    PermissionsHolder() = std::move(permissions);
}

platform::Permissions& Globals::permissions() {
    auto& holder = PermissionsHolder();
    // Created on first need, and again after SetPermissions was given null. The returned reference
    // is to the held object, so do not keep it across a call to SetPermissions, which may destroy
    // that object.
    if (!holder) holder = std::make_shared<platform::LocalPermissions>();
    return *holder;
}

void Globals::AskForMicrophonePermission(SceneName scene) {
    if (permissions().isGranted(kRecordAudioPermission)) return;
    microphonePopupShown = true;
    // The count starts at 1: the first request reports "1" in the stat and stores 2 for the next.
    // It is raised before the player answers, so it counts requests, not refusals.
    const std::int32_t asked = engine::PlayerPrefs::GetInt(MICROPHONE_PERMISSION_POPUP, 1);
    sendGenericStat("popup", 1, "vc_permission", std::to_string(asked), "", "show", SceneNameText(scene));
    SetInt(MICROPHONE_PERMISSION_POPUP, asked + 1);
    // The answer is dropped here; a grant is noticed by the isGranted check of the next call.
    permissions().request({kRecordAudioPermission}, [](const std::string&, bool) {});
}

// ---- Settings bitmask ---------------------------------------------------------------------

std::int32_t Globals::GetCachedSettins() {
    // -1 marks flags not yet loaded. Preferences are read once, and later calls use the copy in
    // memory.
    if (cachedSettingFlags == -1) {
        cachedSettingFlags = engine::PlayerPrefs::GetInt(KEY_CACHE_SETTINGFLAGS, kDefaultSettingFlags);
    }
    return cachedSettingFlags;
}

bool Globals::GetASettingFlag(std::int32_t index) {
    if (index < 0 || index > 30) return false;
    // The shift binds tighter than the mask. With flags 5 (binary 101), index 2 gives 1 and so
    // true, while index 1 gives 2, whose lowest bit is 0, and so false. Index 31 is refused above
    // because it is the sign bit.
    return (GetCachedSettins() >> index & 1) != 0;
}

void Globals::SetASettingFlag(std::int32_t index, bool on) {
    if (index < 0 || index > 30) return;
    // Loads the flags first, so the toggle below works on real settings and not on the -1 marker.
    GetCachedSettins();
    // The XOR flips the bit, so it may run only when the bit differs: flags 5 with index 1
    // switched on become 7, and repeating the call leaves 7. Only memory changes until
    // SaveCachedSettings is called.
    if (GetASettingFlag(index) != on) cachedSettingFlags ^= 1 << index;
}

// Going through the getter means that saving before any read writes back the stored or default
// flags, not the -1 marker.
void Globals::SaveCachedSettings() { engine::PlayerPrefs::SetInt(KEY_CACHE_SETTINGFLAGS, GetCachedSettins()); }

// Call this once the profile is available: without one the three getters return false, and that is
// what would be passed on.
void Globals::SyncCachedSettingsWithGlobal() {
    Cache_SetSound(isSFX());
    Cache_SetMusic(isBGMusic());
    Cache_SetVibration(isVibration());
}

// ---- Picture caches -----------------------------------------------------------------------

std::shared_ptr<const engine::Sprite> Globals::GetFbProfilePic(const std::string& pid) {
    // find is used because operator[] would insert an empty entry for each unknown pid. Null
    // therefore means no entry, or an entry that holds a null picture.
    auto entry = fbProfilePic.find(pid);
    return entry == fbProfilePic.end() ? nullptr : entry->second;
}

void Globals::SetFbProfilePic(std::shared_ptr<const engine::Sprite> picture, const std::string& pid) {
    fbProfilePic[pid] = std::move(picture);
}

void Globals::ListenToFBPicFetch(const std::string& key, const GlobalObserver::GlobalObserverContext& context) {
    (void)key;
    // The pointer form of any_cast gives null for another payload type instead of throwing, so
    // such events are ignored.
    const auto* picture = std::any_cast<FbProfilePicContext>(&context.userdata);
    if (!picture) return;
    SetFbProfilePic(picture->imageSprite, picture->pid);
}

std::optional<std::string> Globals::GetFbProfilePicUrl(const std::string& pid) {
    auto entry = fbProfilePicUrl.find(pid);
    if (entry == fbProfilePicUrl.end()) return std::nullopt;
    return entry->second;
}

void Globals::SetFbProfilePicUrl(const std::string& url, const std::string& pid) { fbProfilePicUrl[pid] = url; }

// Each missing piece yields an empty string. A profile without fbData is logged as a warning only,
// the other gaps as errors.
std::string Globals::GetMyFbProfilePicUrl() {
    auto profile = getCarromPlayerProfile();
    if (!profile) {
        clog::error("GetMyFbProfilePicUrl: no player profile");
        return "";
    }
    if (!profile->fbData) {
        clog::warn("FbData not FOUND!");
        return "";
    }
    if (!profile->fbData->picture || !profile->fbData->picture->data) {
        clog::error("GetMyFbProfilePicUrl: the social profile has no picture data");
        return "";
    }
    return profile->fbData->picture->data->url.value_or("");
}

void Globals::ClearOpponentFbProfilePic() {
    auto profile = getCarromPlayerProfile();
    // Without a profile or an own pid there is nothing to spare, and every cached picture is
    // removed.
    const std::optional<std::string> own = profile ? profile->pid : std::nullopt;
    // The pids are copied out first, because erasing from the map inside the range loop would
    // invalidate the iterator it stands on.
    std::vector<std::string> opponents;
    for (const auto& [pid, picture] : fbProfilePic)
        if (!own || pid != *own) opponents.push_back(pid);
    for (const auto& pid : opponents) {
        fbProfilePic.erase(pid);
        // Erasing a pid that has no stored address does nothing, so the two maps need not hold the
        // same keys.
        fbProfilePicUrl.erase(pid);
    }
}
