// The SDK root's engine hooks (pause, focus, quit), the background hand-off of statistics, and the
// device plugins' callbacks: in-app update bookkeeping and notifications. See TWSDK.h.
#include <exception>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/SceneManager.h"
#include "sdk/BackgroundStatsUploader.h"
#include "sdk/ConfigFile.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/HeartBeat.h"
#include "sdk/LocalNotif.h"
#include "sdk/NotifRecords.h"
#include "sdk/PushNotif.h"
#include "sdk/StatsService.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TWNotificationUtils.h"
#include "sdk/TWObservable.h"
#include "sdk/TWSDK.h"
#include "sdk/TWSDKServices.h"
#include "sdk/Utility.h"

namespace TW {

namespace {

const char* FlagText(bool flag) { return flag ? "True" : "False"; }

// A row with count 1 whose genus is the active scene's name.
void SceneRow(const std::string& counter, const std::string& kingdom, const std::string& phylum,
              const std::string& classs, const std::string& family) {
    StatsSink::Send(
        StatsRow{counter, 1, kingdom, phylum, classs, family, engine::SceneManager::GetActiveSceneName(), false});
}

// Turns a failed cache read into empty text, so UpdateStatus can compare the state without a try
// block of its own; empty text equals none of the states.
std::string CachedUpdateState(const std::string& entry) {
    try {
        return DiskCacheHandler::getInstance().Value("TWIAU", entry);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

void TWSDK::Awake() {
    // The names registered here are the ones the device plugins send, so they must stay as spelled
    // even if a method is renamed. The handlers capture this and are valid only as long as the
    // component lives.
    RegisterMessageHandler("UpdateStart", [this](const std::string& text) { UpdateStart(text); });
    RegisterMessageHandler("UpdateStatus", [this](const std::string& text) { UpdateStatus(text); });
    RegisterMessageHandler("IAUListenerCallback", [this](const std::string& text) { IAUListenerCallback(text); });
    RegisterMessageHandler("OnPushNotification", [this](const std::string& text) { OnPushNotification(text); });
    RegisterMessageHandler("OnLocalNotification", [this](const std::string& text) { OnLocalNotification(text); });
    RegisterMessageHandler("OnFGMsgReceive", [this](const std::string& text) { OnFGMsgReceive(text); });
}

void TWSDK::OnDestroy() {
    // Only an engine stop destroys the persistent root; a later Init then starts afresh.
    if (IsInitialized() && &Instance() == this) ResetState();
}

// ---- Pause, background hand-off, quit --------------------------------------------------------

void TWSDK::HandleAppkillAndBackgroundEvents() {
    try {
        // Either the service or the action it returns may be missing; the upload settings below
        // are handed over all the same.
        if (auto stats = StatsServiceSlot::Get()) {
            if (auto onDestroy = stats->DoOnDestroy()) onDestroy();
        }
        std::string uploadUrl = ConfigFile::getInstance().Value("TW_Stats", "CurrentServerDetails");
        BackgroundStatsUploader::setAppState(true, (engine::Application::persistentDataPath() / "statsDir").string(),
                                             uploadUrl);
    } catch (const std::exception& error) {
        Utility::AddDebugCrashLog(std::string("exception occured: ") + error.what());
        TWLogger::fatal("Base", error.what());
        throw TWException("Error occured while sending background Stats \n", std::current_exception());
    }
}

void TWSDK::OnApplicationPause(bool paused) {
    Utility::AddDebugCrashLog(std::string("OnApplicationPause ") + FlagText(paused));
    if (paused) {
        // Reported, but the timers below are still switched: left running they would write and
        // upload in the background.
        try {
            HandleAppkillAndBackgroundEvents();
        } catch (const std::exception& error) {
            Utility::AddDebugCrashLogException(error);
        }
    }
    // The two calls take opposite senses: on pause the statistics timers get false and the
    // heartbeat gets true. On resume the same lines switch both back on.
    if (auto stats = StatsServiceSlot::Get()) stats->EnableStatsTimers(!paused);
    HeartBeat::PauseHeartBeat(paused);
    TWNotificationUtils::CheckNotification(paused);
}

void TWSDK::OnApplicationQuit() {
    Utility::AddDebugCrashLog("OnApplicationQuit start");
    TWLogger::info("Base", "TWSDK closed");
    if (auto stats = StatsServiceSlot::Get()) {
        // The timers are switched off before spooling; in the other order they could still be
        // working on the rows while these are spooled.
        stats->EnableStatsTimers(false);
        // Rows still in memory would otherwise die with the process; spooled, the next start
        // uploads them.
        stats->SpoolPendingForNextStart();
    }
    // A failure here is only reported, so the voice shutdown and the closing log entry below still
    // run.
    try {
        HandleAppkillAndBackgroundEvents();
    } catch (const std::exception& error) {
        Utility::AddDebugCrashLogException(error);
    }
    // The registered function is copied and tested first, because the slot stays empty when no
    // social service has filled it.
    if (auto shutdownVoice = TWSDKServices::Social().shutdownVoice) shutdownVoice();
    Utility::AddDebugCrashLog("OnApplicationQuit end");
}

// ---- In-app update bookkeeping ----------------------------------------------------------------

void TWSDK::OnApplicationFocus(bool focused) {
    Utility::AddDebugCrashLog(std::string("OnApplicationFocus ") + FlagText(focused));
    DiskCacheHandler& cache = DiskCacheHandler::getInstance();
    try {
        if (cache.Value("TWIAU", "IMMEDIATE") == "started") {
            SceneRow("popup", "in_app_update", "", "hard", "hide");
            SceneRow("button", "exit", "", "hard", "in_app_update");
            // The entry goes before Quit: left in place, a later focus change that finds "started"
            // would send both rows and quit again.
            cache.deleteSectionEntry("TWIAU", "IMMEDIATE");
            engine::Application::Quit();
        }
    } catch (const std::exception& error) {
        TWLogger::info("Base", std::string("IAU immediate update not started: ") + error.what());
    }
    try {
        if (cache.Value("TWIAU", "FLEXIBLE") == "ustarted") {
            SceneRow("popup", "in_app_update", "", "soft", "hide");
            // The new state limits the hide row to one per popup, since the next focus change no
            // longer finds "ustarted". UpdateStatus reads it to tell that a download starting now
            // follows the popup.
            cache.UpdateData("TWIAU", "FLEXIBLE", "ustartedpopuphidden");
        }
    } catch (const std::exception& error) {
        TWLogger::info("Base", std::string("IAU flexible update not started: ") + error.what());
    }
}

// Records each step as a row and keeps the state that later callbacks read. A flexible update is
// "ustarted" here, "ustartedpopuphidden" after a focus change, has no entry once downloading is
// reported, is "rstarted" when downloaded, and is deleted again when the reload popup is answered.
// An immediate update only has "started", which OnApplicationFocus removes.
void TWSDK::UpdateStart(const std::string& mode) {
    DiskCacheHandler& cache = DiskCacheHandler::getInstance();
    if (mode == "FLEXIBLE") {
        SceneRow("popup", "in_app_update", "", "soft", "show");
        cache.UpdateData("TWIAU", "FLEXIBLE", "ustarted");
    } else if (mode == "IMMEDIATE") {
        SceneRow("popup", "in_app_update", "", "hard", "show");
        cache.UpdateData("TWIAU", "IMMEDIATE", "started");
    } else if (mode == "RELOAD") {
        SceneRow("popup", "in_app_reload", "", "soft", "show");
    } else if (mode == "RELOADSTARTED" || mode == "RELOADCANCELLED") {
        SceneRow("popup", "in_app_reload", "", "soft", "hide");
        SceneRow("button", mode == "RELOADSTARTED" ? "yes" : "no", "", "soft", "in_app_reload");
        // Either answer ends the flexible update's cycle, so the "rstarted" that UpdateStatus
        // stored is removed.
        cache.deleteSectionEntry("TWIAU", "FLEXIBLE");
    } else {
        // An unknown mode is counted without its text and leaves the cache untouched.
        SceneRow("debug", "in_app_update", "", "wrong_mode", "");
    }
}

void TWSDK::UpdateStatus(const std::string& message) {
    DiskCacheHandler& cache = DiskCacheHandler::getInstance();
    const std::string flexible = CachedUpdateState("FLEXIBLE");
    // Without a blank, find returns npos and substr takes the whole text. For "UpdateFailed 5" the
    // first word is "UpdateFailed", which picks the branch, while the row there carries the full
    // message with its detail.
    const std::string firstWord = message.substr(0, message.find(' '));
    if (message == "UpdateDownloading") {
        // Only the first such message after the popup was hidden counts as a press of the update
        // button. The entry is deleted here, so repeated messages send just the debug row.
        if (flexible == "ustartedpopuphidden") {
            SceneRow("button", "update", "", "soft", "in_app_update");
            cache.deleteSectionEntry("TWIAU", "FLEXIBLE");
        }
        SceneRow("debug", "UpdateDownloading", "", "soft", "in_app_update");
    } else if (message == "UpdateDownloaded") {
        // OnApplicationFocus acts only on "ustarted", so this state passes through focus changes
        // unchanged until UpdateStart gets the reload answer.
        cache.UpdateData("TWIAU", "FLEXIBLE", "rstarted");
        SceneRow("debug", "completed", "", "soft", "in_app_update");
        SceneRow("debug", "install_start", "", "soft", "in_app_update");
    } else if (firstWord == "UpdateFailed") {
        SceneRow("debug", message, "", "soft", "in_app_update");
    } else if (message == "UpdateCancelled") {
        SceneRow("button", "not_now", "", "soft", "in_app_update");
    } else if (message == "UpdateInstalling") {
        SceneRow("debug", "update", "", "soft", "in_app_reload");
    } else if (message == "UpdateInstalled") {
        SceneRow("debug", "completed", "", "soft", "in_app_reload");
    } else if (message == "UpdatePending") {
        SceneRow("debug", "Pending", "", "soft", "in_app_update_reload");
    } else {
        // Text that no branch knows is sent as the row's kingdom, so it shows up in the statistics
        // as the plugin worded it.
        SceneRow("debug", message, "", "generic", "in_app_update");
    }
    TWLogger::info("Base", message);
}

void TWSDK::IAUListenerCallback(const std::string& value) {
    TWObservable::Instance().ExecuteListener(value, TWObservableType::ForceUpdate);
}

// ---- Notifications ----------------------------------------------------------------------------

void TWSDK::OnPushNotification(const std::string& userInfo) { OnNotification(userInfo, true); }

void TWSDK::OnLocalNotification(const std::string& userInfo) { OnNotification(userInfo, false); }

// Shared path of both notification kinds: the pairs become a JSON object, and a record holding its
// text goes to the listeners. For example "id=7&type=gift" gives the members id "7" and type
// "gift"; a number stays text. Listeners therefore receive JSON, not the plugin's original form.
void TWSDK::OnNotification(const std::string& userInfo, bool push) {
    auto pairs = ParseURIString(userInfo);
    if (!pairs) {
        // An empty text, or one that repeats a key: outside input, dropped without an event.
        TWLogger::error("Base", "Error parsing user info dictionary string: \"" + userInfo + "\"");
        return;
    }
    platform::json::Json object = platform::json::Json::object();
    for (const auto& [key, value] : *pairs) object[key] = value;
    std::string data;
    try {
        data = object.dump();
    } catch (const platform::json::Json::exception& error) {
        // Not UTF-8: no JSON text can carry it.
        TWLogger::error("Base", std::string("Error parsing user info dictionary string: ") + error.what());
        return;
    }
    if (push) {
        auto record = std::make_shared<PNBackgroundMsgCls>(PNBackgroundMsgCls{data});
        // With no notifier set, the record is also kept as launch data. That happens before the
        // listeners run, so one that reads the launch data can already find this record.
        if (!PushNotif::notifier()) PushNotif::SetAppLaunchData(record);
        TWObservable::Instance().ExecuteListener(record, TWObservableType::PushNotif);
    } else {
        auto record = std::make_shared<LNBackgroundMsgCls>(LNBackgroundMsgCls{data});
        // Same order as for push, but with the local notification's own launch data and listener
        // type.
        if (!LocalNotif::notifier()) LocalNotif::SetAppLaunchData(record);
        TWObservable::Instance().ExecuteListener(record, TWObservableType::LocalNotif);
    }
}

void TWSDK::OnFGMsgReceive(const std::string& text) {
    // The text must be a whole JSON value that is a string, quotes included, or null. A quoted
    // "hi" passes, a bare hi fails to parse, and 5 parses but has the wrong type.
    auto parsed = platform::json::parse(text);
    std::string problem;
    if (!parsed)
        problem = parsed.error();
    else if (!parsed.value().is_string() && !parsed.value().is_null())
        problem = std::string("expected a JSON string, got ") + parsed.value().type_name();
    if (!problem.empty()) {
        TWLogger::error("Base", "error while deserialization: " + problem);
        return;
    }
    auto record = std::make_shared<LNForegroundMsgCls>();
    // For null the record keeps its initial data and the listeners are still called. Listeners of
    // type LocalNotif must expect two record types: this one and the LNBackgroundMsgCls from
    // OnNotification.
    if (parsed.value().is_string()) record->data = parsed.value().get<std::string>();
    TWObservable::Instance().ExecuteListener(record, TWObservableType::LocalNotif);
}

}  // namespace TW
