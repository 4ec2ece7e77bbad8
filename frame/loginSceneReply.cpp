// The login scene's reply handling: the game's login callback, the shared state a login sets, the
// Deepening and Lucky Shot start data, the first scene and its load, and the deep-link handler.
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>

#include "engine/Application.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "frame/ConfigManager.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/PlayerExtentionData.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "frame/loginScene.h"
#include "levels/DeepeningHelper.h"
#include "levels/LuckyShotData.h"
#include "levels/LuckyShotHelper.h"
#include "levels/PlayerCacheData.h"
#include "lobby/ListenerHelper.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/PopupPlayWithFriends.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "online/OnlineGamePlay.h"
#include "online/RoomView.h"
#include "platform/device/Permissions.h"
#include "sdk/StatsService.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/FriendsManager.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"

namespace {

using CRASH = Globals::CRASH_ACTION;

// Files every breadcrumb under the login screen; the sender defaults to "loginScene", and
// InitPlayerProgression passes its own name so that its steps can be told apart.
void Crumb(CRASH action, const std::string& param, const char* sender = "loginScene") {
    Globals::SendCrashLogNamed(SceneName::login_screen, sender, action, param);
}

// True only when voice data came with the login, neither switch turns it off and a subscription is
// held. Both callers dereference voiceChatClientData after a true result, so the null test has to
// stay part of this check.
bool VoiceSubscriptionRuns(const CarromPlayerLoadResponse& response) {
    const auto& voice = response.voiceChatClientData;
    return voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion &&
           voice->hasVoicePackSubscription;
}

// A board id read as a 16-bit count; anything that is not such a number counts 0.
std::int32_t BoardCount(const std::optional<std::string>& id) {
    std::int16_t value = 0;
    if (!id) return 0;
    auto [end, ec] = std::from_chars(id->data(), id->data() + id->size(), value);
    // The whole text must parse and fit 16 bits: "7" gives 7, while "12a" stops early, "40000" is
    // out of range and an empty text has no digits, so these three are logged and give 0. A
    // missing id gives 0 without a warning.
    if (ec != std::errc() || end != id->data() + id->size()) {
        clog::warn("Lucky Shot board id is not a number: " + *id);
        return 0;
    }
    return value;
}

}  // namespace

// ---- The login callback --------------------------------------------------------------------------

void loginScene::HandleLoginCallback(std::shared_ptr<TW::PlayerLoadResponse> reply) {
    try {
        // The throws in this block only lead to the catch below, which logs and returns. A bad
        // reply here therefore shows the player nothing; the visible login error comes from
        // handleLoadResponse.
        if (!reply) throw std::runtime_error("no login reply");
        auto response = reply->getResponseData<CarromPlayerLoadResponse>();
        if (!response) throw std::runtime_error("the login reply has no data");
        // Published before the voice part, so a missing hub still leaves the response in place for
        // InitPlayerProgression, which reads the progression scene data from it.
        Globals::carromPlayerLoadResponse = response;
        if (VoiceSubscriptionRuns(*response)) {
            auto* hub = GlobalObserver::GetInstance();
            if (!hub) throw std::runtime_error("the event hub is missing");
            // Stored as a point in time rather than a duration: with the clock at 1,000,000 ms and
            // 60,000 ms remaining, the deadline is 1,060,000.
            hub->voiceChatSubscriptionRemainingTime =
                engine::Time::UtcNowMilliseconds() + response->voiceChatClientData->remainingTimeForSubscriptionEnd;
            if (engine::SceneManager::GetActiveSceneName() == "lobbyScene" && LobbyMainHUD::instance &&
                LobbyMainHUD::instance->voicePackInfo)
                LobbyMainHUD::instance->voicePackInfo->UpdateView();
        }
    } catch (const std::exception& e) {
        clog::error(std::string("Handle Login Callback Error : ") + e.what());
    }
}

// ---- Reply handling ----------------------------------------------------------------------------

engine::Task<void> loginScene::handleLoadResponse(std::shared_ptr<TW::PlayerLoadResponse> reply) {
    // The scene can be destroyed while one of the awaits below is pending. This reference is
    // tested after them, before any member is touched again.
    engine::Ref<loginScene> self(this);
    Crumb(CRASH::START, "handleLoadResponse");
    clog::debug("handleLoadResponse");
    // Holds the first error text. Once it is set, each later stage is skipped and control falls to
    // the single failure block near the end, so a new stage should test it too.
    std::optional<std::string> failure;
    try {
        auto* hub = GlobalObserver::GetInstance();
        if (!hub) throw std::runtime_error("the event hub is missing");
        hub->RegisterObserver(GlobalObserver::FB_PIC_FETCH,
                              GlobalObserver::CallbackDelegate_GlobalObserver::Function(&Globals::ListenToFBPicFetch));
        Globals::isNewFbUser = reply->isNewUser;
        auto response = reply->getResponseData<CarromPlayerLoadResponse>();
        if (!response) throw std::runtime_error("the login reply has no data");
        const std::int64_t now = engine::Time::UtcNowMilliseconds();
        // One clock reading serves every deadline set here, so they stay consistent with each
        // other. The reward and voice times are added as they come, in milliseconds, but
        // dailyAdsAvailableTime is in seconds and is scaled first: 90 becomes 90,000. A part
        // missing from the reply leaves its old deadline unchanged.
        if (response->rewards) hub->freeRewardRemainingTime = now + response->rewards->nextRewardAvailableIn;
        if (response->clientAdProperty)
            hub->dailyAdsRemainingTime = now + response->clientAdProperty->dailyAdsAvailableTime * 1000;
        if (VoiceSubscriptionRuns(*response))
            hub->voiceChatSubscriptionRemainingTime =
                now + response->voiceChatClientData->remainingTimeForSubscriptionEnd;
        auto profile = Globals::getCarromPlayerProfile();
        if (!profile || !profile->economy) throw std::runtime_error("player profile not found");
        LuckyShotHelper::cachedCoin = profile->economy->coins;
        LuckyShotHelper::freeShotRemainingTime = now + response->luckyShotDeltaTime;
        // From here on the mode table exists, and handleQueryParams checks a link's mode as well
        // as its digits.
        GameModeConfig::init(response->gameModes);
        auto configs = ConfigManager::GetInstance();
        if (!configs) throw std::runtime_error("ConfigManager not loaded");
        configs->UpdateConfgs();
        Globals::RecordCurrentUserDataToCache();
        OnlineGamePlay::debugGameServerURL = response->gsRoot.value_or("");
        if (auto stats = TW::TWSDK::StatsInstance()) {
            // One "Open" row is written per handled login, named after its mode; NONE writes no
            // row.
            switch (TW::TWSDK::GetUserMgr()->GetLoginMode()) {
                case TW::LoginModes::LOGIN_ANONYMOUS:
                    stats->Open("guestLogin", 1, 0, 0);
                    break;
                case TW::LoginModes::LOGIN_FACEBOOK:
                    stats->Open("fbLogin", 1, 0, 0);
                    break;
                case TW::LoginModes::LOGIN_APPLE:
                    stats->Open("appleLogin", 1, 0, 0);
                    break;
                case TW::LoginModes::NONE:
                    break;
            }
        }
    } catch (const std::exception& e) {
        failure = e.what();
        Globals::SendCrashException(e);
    }
    // Variants 0 and 1 skip the request and 2 upwards makes it; the Lucky Shot stage uses the same
    // threshold.
    if (!failure && Globals::GetDeepeningVariant() > 1) {
        Crumb(CRASH::START, "handleDeepeningData");
        try {
            // The returned reply is ignored on purpose of control flow: a null one means the
            // server gave no progress, and the login carries on. Only an exception becomes a
            // failure.
            co_await HandleDeepeningData();
        } catch (const std::exception& e) {
            failure = e.what();
            Globals::SendCrashException(e);
        }
        Crumb(CRASH::END, "handleDeepeningData");
    }
    // Unlike the stage before it, this one also tests self, because the Deepening await may have
    // outlived the scene and HandleLuckyShot is a member call.
    if (!failure && self && Globals::GetLuckyShotVariant() > 1) {
        Crumb(CRASH::START, "handleLuckyShotData");
        try {
            co_await HandleLuckyShot();
        } catch (const std::exception& e) {
            failure = e.what();
            Globals::SendCrashException(e);
        }
        Crumb(CRASH::END, "handleLuckyShotData");
    }
    if (!self) co_return;  // the scene went while a start method was answered
    if (!failure) {
        try {
            // Runs last because it picks the first scene from what the earlier stages left behind,
            // including luckyShotAutoLoadPending set by HandleLuckyShot.
            InitPlayerProgression();
        } catch (const std::exception& e) {
            failure = e.what();
            Globals::SendCrashException(e);
        }
    }
    if (failure) {
        Globals::sendGenericStat("preloader", 0, "handleLogin", *failure, "", "", "", true);
        clog::error("handleLoadResponse failed: " + *failure);
        // No player is left on a loading bar that never moves: the error, then the login view.
        startLoginLoad = false;
        LoginError("Login error.");
    }
    Crumb(CRASH::END, "handleLoadResponse");
}

// Fetches the cloud copy of the Deepening progress and has it compared with the local save before
// the first scene is chosen. The comparison is awaited, so the login does not move on until it has
// finished.
engine::Task<std::shared_ptr<TW::PlayerLoadResponse>> loginScene::HandleDeepeningData() {
    platform::json::Json payload = platform::json::Json::object();
    payload["updateData"] = false;
    auto reply = co_await TW::TWSDK::GetUserMgr()->callGameMethod("getDeepeningPlayerProgress", payload);
    if (!reply) {
        Globals::sendGenericStat("visit", 0, "deepeningdata", "", "", "", "", true);
        co_return nullptr;
    }
    Globals::sendGenericStat("visit", 1, "deepeningdata", "", "", "", "", true);
    if (auto extension = reply->getResponseData<PlayerExtentionData>()) {
        // Each layer of the reply may be absent: the extension data, the player cache in it, or
        // the Deepening save in that. If one is, the comparison is skipped and the reply is still
        // returned.
        if (auto cache = Globals::getPlayerCacheData(*extension)) {
            if (auto save = cache->getPlayerCache<DeepeningSaveData>())
                co_await DeepeningHelper::CompareCloudAndLocalSavedData(save);
        }
    }
    co_return reply;
}

engine::Task<std::shared_ptr<TW::PlayerLoadResponse>> loginScene::HandleLuckyShot() {
    engine::Ref<loginScene> self(this);
    auto reply = co_await TW::TWSDK::GetUserMgr()->callGameMethod("processLuckyShotLogin", nullptr);
    if (!reply) {
        Globals::sendGenericStat("visit", 0, "luckyshot", "", "", "", "", true);
        clog::error("LuckyShot error");
        co_return nullptr;
    }
    auto data = reply->getResponseData<LuckyShotData>();
    // Tested before any shared Lucky Shot state is written, so a reply without data, or one
    // arriving after the scene has gone, changes nothing and counts no successful visit.
    if (!data || !self) co_return reply;
    Globals::sendGenericStat("visit", 1, "luckyshot", "", "", "", "", true);
    LuckyShotHelper::SetLuckyShotData(data);
    auto board = Globals::getLuckyShotBoardConfig(*data);
    LuckyShotHelper::SetLuckyShotBoardConfig(board);
    LuckyShotHelper::luckyShotFreeShotConfig = Globals::getLuckyShotFreeShotConfig(*data);
    // A free shot takes precedence: the paid type is chosen only when the data holds no free shot
    // configuration. The "free" or "paid" word of the statistics row below is read back from this
    // choice.
    LuckyShotHelper::SetCurrentShotType(LuckyShotHelper::luckyShotFreeShotConfig
                                            ? LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_FREE
                                            : LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_PAID);
    LuckyShotHelper::luckyShotPaidShotConfig = Globals::getLuckyShotPaidShotConfig(*data);
    // An accepted challenge beats the automatic Lucky Shot, but only if private tables are open to
    // the player. With a challenge pending and the tables still closed, the automatic branch can
    // run.
    if (IsPnChallengePending() && PlayerProgressionManager::IsPrivateTableAccessible()) {
        clog::debug("HandleLuckyShot challenge");
    } else if (data->autoShowAvailable) {
        // The game scene's mode, room and play type are set now because the later load passes only
        // a scene name.
        gameScene::SetModeId("2");
        gameScene::roomTypeId = RoomView::DEFAULT_ROOMID;
        gameScene::SetGamePlayType(Gameplay::GAMEPLAY_TYPE::OFFLINE_LUCKY_SHOT, Globals::DEFAULT_ROOM_CODE);
        const bool free = LuckyShotHelper::currentShotType() == LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_FREE;
        Globals::sendStats(Counter::visit, BoardCount(board ? board->id : std::nullopt), "lucky_shot", "auto",
                           free ? "free" : "paid", "", SceneName::none, true);
        Globals::cacheCurrentTimeForStats();
        Crumb(CRASH::GENERIC, "shouldLoadGameScene");
        // Only a request: InitPlayerProgression reads it after the progression checks, so a player
        // eligible for progression does not go straight to the game scene.
        luckyShotAutoLoadPending = true;
    }
    co_return reply;
}

bool loginScene::IsPnChallengePending() const { return FriendsManager::IsPnAcceptedChallengePending(); }

// Chooses the first scene. Eligible progression decides first, then a pending automatic Lucky
// Shot, then the lobby. The eligible branch returns on every path, so the lower choices serve only
// players outside it.
void loginScene::InitPlayerProgression() {
    auto crumb = [](const std::string& what) { Crumb(CRASH::GENERIC, what, "InitPlayerProgression"); };
    crumb("start ");
    auto response = Globals::carromPlayerLoadResponse;
    auto progression = Globals::GetPlayerProgression();
    if (progression && Globals::GetPlayerProgressionVarient() > 1) {
        if (progression->isEligible) {
            crumb("start_eligible ");
            PlayerProgressionManager::SetAllScenes(response ? response->progressionSceneData : std::nullopt,
                                                   progression->currentProgress.value_or(""), true);
            const std::string id = PlayerProgressionManager::GetNextSceneIdToStart();
            // "-1" is the id that means no progression scene is left to start, so the player goes
            // to the lobby as usual.
            if (id == "-1") {
                clog::debug("Progression DONE!!!");
                SceneLoader("lobbyScene", true);
                return;
            }
            auto scene = PlayerProgressionManager::GetSceneToLoad(id);
            if (!scene) {
                crumb("start_eligible 2");
                // With no scene known for the id, the lobby loads with its listener check pending.
                // When a scene is known but is not the active one, the lobby loads too, with that
                // check off.
                SceneLoader("lobbyScene", true);
            } else if (*scene == engine::SceneManager::GetActiveSceneName()) {
                PlayerProgressionManager::StartPregressionScene(id);
            } else {
                crumb("start_eligible 1");
                SceneLoader("lobbyScene", false);
            }
            return;
        }
        crumb("start_not_eligible");
    }
    crumb("no_ppr");
    if (luckyShotAutoLoadPending) {
        SceneLoader("gameScene", false);
    } else {
        SceneLoader("lobbyScene", true);
    }
}

// ---- The first scene's load --------------------------------------------------------------------

void loginScene::SceneLoader(const std::string& sceneName, bool isCheckPending) {
    // Set before the load begins, so the flag already holds its value when the new scene comes up.
    Utils::listenerCheckPending = isCheckPending;
    startLoginLoad = false;
    clog::debug("First scene: " + sceneName);
    Utils::SetCrashCustomKey("prevScene", "loginScene");
    Utils::SetCrashCustomKey("currentScene", sceneName);
    asyncLoad = engine::SceneManager::LoadSceneAsync(sceneName);
    if (!asyncLoad) return;
    // Activation is held back so that the scene does not switch before the bar has nearly filled;
    // the routine below releases it.
    asyncLoad->SetAllowSceneActivation(false);
    const float from = loadingProgressBar ? loadingProgressBar->value() : 0.0f;
    barTween_ = engine::Tween::Value(
        from, 1.0f, 2.0f,
        [bar = loadingProgressBar](float value) {
            if (bar) bar->SetValue(value);
        },
        this);
    // The lambda captures nothing and takes its state as parameters, because a coroutine keeps its
    // parameters in its own frame, while captures would die with the temporary lambda at the end
    // of this statement.
    loadRoutine_ = StartCoroutine([](loginScene* self, std::shared_ptr<engine::AsyncOperation> load) -> engine::Routine {
        while (!load->isDone()) {
            float bar = self->loadingProgressBar ? self->loadingProgressBar->value() : 1.0f;
            // Both must be ready: a load at 0.9 with the bar at 0.95 still waits. Without a
            // progress bar the value counts as 1.0, so the load alone decides.
            if (load->progress() >= 0.9f && bar >= 0.98f) {
                load->SetAllowSceneActivation(true);
                self->SetBar(1.0f);
                bar = 1.0f;
            }
            // Capped and rounded for display: 0.654 shows "65%", and a value over 1 shows "100%".
            if (self->loadingViewText)
                self->loadingViewText->text = std::to_string(std::lround(std::min(bar, 1.0f) * 100)) + "%";
            co_await engine::NextFrame();
        }
    }(this, asyncLoad));
}

// ---- Deep links --------------------------------------------------------------------------------

bool loginScene::IsRoomCodeText(const std::string& roomCode) {
    if (roomCode.size() != 6 && roomCode.size() != 7) return false;
    // Plain range tests accept ASCII digits only, so "123456" passes while "12a456" and "12 456"
    // fail.
    for (char c : roomCode)
        if (c < '0' || c > '9') return false;
    return true;
}

bool loginScene::IsUsableRoomCode(const std::string& roomCode) {
    // The form is checked first, so the mode lookup below is only given six or seven digits.
    if (!IsRoomCodeText(roomCode)) return false;
    auto table = GameModeConfig::getInstance();
    return table && table->GetModeConfig(Globals::GetModeIDFromRoomCode(roomCode)).has_value();
}

void loginScene::RefuseDeepLink(const std::string& roomCode, std::function<void()> afterClose) {
    clog::warn("Deep link room code refused: " + roomCode);
    if (!PopupGeneric::popupInstance) {
        // An empty callback is allowed; handleQueryParams passes one.
        if (afterClose) afterClose();
        return;
    }
    ShowDialog("Invalid link !!!", "Please check the link.", "OKAY", "", std::move(afterClose), nullptr, true, false,
               true);
}

void loginScene::StoreDeepLink(const std::string& roomCode, const char* breadcrumb) {
    Crumb(CRASH::GENERIC, breadcrumb);
    // Stored before the scene test, so a link opened outside the lobby is kept, while in the lobby
    // the listener queue is rebuilt and run at once.
    ListenerHelper::deepLinkRoomCode = roomCode;
    if (engine::SceneManager::GetActiveSceneName() != "lobbyScene") return;
    // A challenge already being handled is not interrupted; the code just stays stored. A running
    // "ftue" action is cancelled first, before the queue restarts.
    if (ListenerHelper::currentAction == "challengePn") return;
    if (ListenerHelper::currentAction == "ftue" && FtueHandler::instance) FtueHandler::instance->CancelCurrentFtue();
    ListenerHelper::Init();
    ListenerHelper::Execute();
}

void loginScene::handleQueryParams(const std::optional<QueryMap>& queryParams) {
    // Only absent parameters raise the dialog. A map that is present but has neither key passes
    // through the loop without effect.
    if (!queryParams) {
        Crumb(CRASH::REJECT, "handleQueryParams");
        ShowDialog("Invalid link !!!", "Please check the link.", "OKAY", "", [] {}, nullptr, true, false, true);
        clog::debug("no URI  params found");
        return;
    }
    const bool inGame = engine::SceneManager::GetActiveSceneName() == "gameScene";
    // Both keys are tried in this order, so if a link carries two usable codes outside a game, the
    // one under "deep_link_value" is stored last.
    const std::pair<const char*, const char*> keys[] = {{"roomCode", "handleQueryParams-roomCode"},
                                                        {"deep_link_value", "handleQueryParams-deeplink"}};
    for (const auto& [key, breadcrumb] : keys) {
        auto found = queryParams->find(key);
        if (found == queryParams->end() || !PlayerProgressionManager::IsPrivateTableAccessible()) continue;
        // A link is outside input: a code that cannot name a private room is refused rather than
        // handed to the join. Before the first login there is no mode table yet; such a code is
        // kept and the lobby's queue checks its mode when it runs the join.
        if (!IsRoomCodeText(found->second) || (GameModeConfig::getInstance() && !IsUsableRoomCode(found->second))) {
            RefuseDeepLink(found->second, nullptr);
            continue;
        }
        if (inGame) {
            Crumb(CRASH::GENERIC, "handleQueryParams-gamescene");
            // Copied because the dialog's button can be pressed after this call has returned, when
            // the caller's map may be gone.
            const std::string code = found->second;
            ShowDialog(
                "Join Table", "Exit current game and join new table !!!", "Join", "Cancel",
                [code] { JoinFromGame(code); }, [] { clog::debug("User cancelled pvt join popup."); }, false, true,
                true);
        } else {
            StoreDeepLink(found->second, breadcrumb);
        }
    }
}

// Runs when the player confirms the dialog: leaves the match, settles the microphone permission,
// then opens the join popup with the code. With no live match it only warns and still goes on.
void loginScene::JoinFromGame(const std::string& roomCode) {
    if (Gameplay* match = Gameplay::GetInstance()) {
        match->ExitToLobby();
    } else {
        clog::warn("No live match to leave for the table join");
    }
    Globals::AskForMicrophonePermission(SceneName::login_screen);
    const bool granted = Globals::permissions().isGranted(Globals::kRecordAudioPermission);
    const auto permissionRow = [](const char* kingdom) {
        // The stored counter defaults to 1 and is reported one lower, so an unset value sends "0"
        // and a stored 3 sends "2".
        const std::int32_t asked = engine::PlayerPrefs::GetInt(Globals::MICROPHONE_PERMISSION_POPUP, 1);
        Globals::sendGenericStat("button", 1, kingdom, std::to_string(asked - 1), "", "vc_permission_popup",
                                 "login_screen", false);
    };
    if (granted) {
        // The stored key makes the "allow" row a one-time event: later joins with the permission
        // granted find it and send nothing.
        if (!engine::PlayerPrefs::HasKey(Globals::MICROPHONE_PERMISSION_ALLOW)) {
            permissionRow("allow");
            engine::PlayerPrefs::SetInt(Globals::MICROPHONE_PERMISSION_ALLOW, 1);
            Globals::microphonePopupShown = false;
        }
    } else if (Globals::microphonePopupShown) {
        permissionRow("deny");
        Globals::microphonePopupShown = false;
    }
    if (PopupController::instance && PopupController::instance->popupPlayWithFriends)
        PopupController::instance->popupPlayWithFriends->ShowJoinPvtBoard(roomCode, true);
}
