// The lobby scene controller. See lobbyScene.h; the layout is in lobbySceneLayout.cpp.
#include "lobby/lobbyScene.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "economy/ClientChestManager.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/MainThreadDispatcher.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "levels/LuckyShotData.h"
#include "levels/LuckyShotHelper.h"
#include "levels/PopupDeepeningLevel.h"
#include "lobby/ListenerHelper.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDailyRewards.h"
#include "lobby/PopupOfflineModes.h"
#include "lobby/PopupPlayWithFriends.h"
#include "lobby/RateUsManager.h"
#include "lobby/RibbonText.h"
#include "lobby/UserProfileView.h"
#include "match/gameScene.h"
#include "online/GameModeView.h"
#include "online/OnlineGamePlay.h"
#include "online/RoomView.h"
#include "sdk/ErrorResponse.h"
#include "sdk/FBUserData.h"
#include "sdk/LoginResponse.h"
#include "sdk/MethodCallResponse.h"
#include "sdk/TWSDK.h"
#include "sdk/URIHandler.h"
#include "sdk/UserManager.h"
#include "social/FriendsManager.h"
#include "social/FriendsView.h"
#include "social/LeaderboardManager.h"
#include "story/PlayerProgressionManager.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

// Layout references may be null when an object was not laid out, so the null check lives here and
// callers can gate optional objects without testing them first.
void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// Longer steps send a START crumb and a matching END with the same text, so a START without its
// END shows which step was running when the log stopped. Keep the pairs together when adding an
// early return.
void Crumb(Globals::CRASH_ACTION action, const std::string& text) {
    Globals::SendCrashLogNamed(SceneName::lobby_screen, "lobbyScene", action, text);
}

// Without a main camera the ratio falls back to 0.5625, which is 9 / 16, a portrait phone.
float Aspect() {
    auto* camera = engine::Camera::main();
    return camera ? camera->aspect() : 0.5625f;
}

void MusicDown() {
    if (auto* audio = AudioController::getInstance()) audio->SetLobbyBgVolume(0.15f);
}

// A board id read as a 16-bit count; anything else counts 0.
std::int32_t BoardCount(const std::optional<std::string>& id) {
    // The 16-bit target makes from_chars report an error for larger numbers, so "40000" counts 0.
    // The end check rejects trailing text, so "12a" also counts 0 instead of 12, and an empty id
    // fails the parse.
    std::int16_t value = 0;
    if (!id) return 0;
    auto [end, ec] = std::from_chars(id->data(), id->data() + id->size(), value);
    return ec == std::errc() && end == id->data() + id->size() ? value : 0;
}

void SetAnchored(engine::GameObject* object, engine::Vector2 position) {
    if (object && object->rectTransform()) object->rectTransform()->SetAnchoredPosition(position);
}

// Compares raw enum values, so the result depends on the numbering of GAMEPLAY_TYPE: inserting or
// reordering values between 4 and 8 changes which matches trigger the reload in LateReloadUser.
bool IsOnlineOrLuckyShot(T type) {
    const auto v = static_cast<std::int32_t>(type);
    return (v >= 4 && v <= 8) || type == T::OFFLINE_LUCKY_SHOT;
}

}  // namespace

// ---- Pure rules -------------------------------------------------------------------------------------

std::optional<std::int32_t> lobbyScene::RoomIndexForCoins(std::int64_t coins) {
    // The floors must stay ascending, and the loop bound of 7 must match their number. The index
    // is also the card that DecideRoomBasedOnCoins scrolls to, so a new floor needs a card at the
    // same place.
    static constexpr std::int64_t kFloors[] = {1000, 2500, 13000, 26500, 54000, 277500, 500000};
    std::optional<std::int32_t> index;
    // There is no early exit: the last floor reached wins. With 30000 coins the floors 1000, 2500,
    // 13000 and 26500 pass and 54000 does not, which gives index 3. With 999 coins nothing passes
    // and the result stays empty.
    for (std::int32_t i = 0; i < 7; ++i)
        if (coins >= kFloors[i]) index = i;
    return index;
}

std::optional<std::array<int, 5>> lobbyScene::ModeOrder(std::int32_t sequence) {
    // 12345 is the order already laid out, so it returns nothing and ApplyModeOrder leaves the
    // buttons alone.
    if (sequence == 12345) return std::nullopt;
    const std::string digits = std::to_string(sequence);
    // The length test alone would let -1234 through, since the sign counts as a character; the
    // digit range check below rejects it.
    if (digits.size() != 5) return std::nullopt;
    std::array<int, 5> order{};
    std::array<bool, 5> taken{};
    // Digit k names the target slot of button k, counted from 1. 21345 becomes {1, 0, 2, 3, 4},
    // which swaps the first two buttons. The taken flags reject a repeated digit such as 11345,
    // which would stack two buttons on one slot and leave another empty.
    for (std::size_t k = 0; k < 5; ++k) {
        const int d = digits[k] - '0';
        if (d < 1 || d > 5 || taken[static_cast<std::size_t>(d - 1)]) return std::nullopt;
        taken[static_cast<std::size_t>(d - 1)] = true;
        order[k] = d - 1;
    }
    return order;
}

bool lobbyScene::ShouldShowRating(std::int32_t day, std::int32_t submitted, std::int32_t shownToday, bool backFromGame,
                                  std::int32_t onlineGames) {
    // These three conditions outrank the day rules: the player must have come back from a match,
    // must not have submitted a rating and must not have seen the popup under the stored shown
    // value.
    if (!backFromGame || shownToday > 0 || submitted > 0) return false;
    if (day == 2 || day == 3 || day == 5 || day == 7 || day == 10) return true;
    // Day 1 needs exactly three online games. On a return with two or four the popup stays away,
    // whereas the listed later days ignore the game count.
    return day == 1 && onlineGames == 3;
}

// Builds the label for the offline popup's statistic, not a text for the player. With Rush at
// variant 2 and Arena at 1 it gives "Offline_Multiplayer-Rush".
std::string lobbyScene::GetAvailableOfflineModes() {
    std::string modes = "Offline_Multiplayer";
    if (Globals::GetRushModeVariant() >= 2) modes += "-Rush";
    if (Globals::GetArenaModeVariant() >= 2) modes += "-Arena";
    return modes;
}

// Pads to at least two characters and never shortens: 7 gives "07", 12 gives "12" and 125 stays
// "125".
std::string lobbyScene::AddZeroIfLessThanTen(std::int64_t value) {
    return (value <= 9 ? "0" : "") + std::to_string(value);
}

std::string lobbyScene::GetTimeFormated(std::int64_t millisec) {
    std::int64_t hours = 0, minutes = 0, seconds = 0;
    // The sign is dropped first, so the split works on a length of time whichever side of now it
    // lies. One hour, two minutes and five seconds come out as "01 : 02 : 05".
    Globals::getDeltaMillisecondsInReadableTime(millisec < 0 ? -millisec : millisec, hours, minutes, seconds);
    return AddZeroIfLessThanTen(hours) + " : " + AddZeroIfLessThanTen(minutes) + " : " + AddZeroIfLessThanTen(seconds);
}

// ---- Hooks ------------------------------------------------------------------------------------------

void lobbyScene::Awake() {
    // Set in Awake so that other code finds the lobby before Start has run; OnDestroy clears it
    // again.
    instance = this;
    Show(lobbyFacebookLoginButton, !Globals::IsFB());
    const float aspect = Aspect();
    // The two ratio checks are independent, so a screen wide enough for both gets the new anchors
    // and position as well as the smaller scale.
    if (aspect > Globals::iPadRatio) {
        if (chestPanel && chestPanel->rectTransform()) chestPanel->rectTransform()->SetAnchors({0, 0.115f}, {1, 0.35f});
        SetAnchored(gameModeButtonHolders, {0, 10});
    }
    // Scaling the holder shrinks the mode buttons together and keeps their spacing in proportion,
    // so the positions that ApplyModeOrder swaps remain valid.
    if (aspect > Globals::tabletRatio && gameModeButtonHolders)
        gameModeButtonHolders->transform().SetLocalScale({0.65f, 0.65f, 0.65f});
}

void lobbyScene::ApplyModeOrder() {
    const std::int32_t sequence = Globals::GetGameModeSeq();
    const auto order = ModeOrder(sequence);
    if (!order) {
        // 12345 is a normal value and passes silently; only a malformed sequence from the
        // experiment is worth a warning.
        if (sequence != 12345)
            clog::warn("Game mode sequence " + std::to_string(sequence) +
                       " is not five digits 1 to 5; the laid-out order stays");
        return;
    }
    // This order gives the sequence digits their meaning: the first digit places playOnlineCarrom,
    // the last deepeingGameModeButton. Reordering the array changes the result of sequences
    // already in use.
    std::array<engine::GameObject*, 5> buttons = {playOnlineCarrom, playFreestyle, playFriends, play2v2,
                                                  deepeingGameModeButton};
    std::array<engine::Vector2, 5> positions{};
    // All positions are read before any button moves. Moving in the same pass would let a later
    // button pick up a slot that had already been overwritten: with 21345, both of the first two
    // buttons would end on one spot.
    for (std::size_t k = 0; k < 5; ++k)
        if (buttons[k] && buttons[k]->rectTransform()) positions[k] = buttons[k]->rectTransform()->anchoredPosition();
    for (std::size_t k = 0; k < 5; ++k) SetAnchored(buttons[k], positions[static_cast<std::size_t>((*order)[k])]);
}

void lobbyScene::ApplyVariantGates() {
    // This gate only opens the leaderboard. Below variant 2 the text, colour and button state stay
    // as the layout made them, so the layout has to supply the locked look.
    if (Globals::GetLeaderboardVariant() >= 2) {
        if (leaderboardText) {
            leaderboardText->text = "Leaderboard";
            leaderboardText->color = engine::Color::white();
        }
        if (leaderBoardButton) leaderBoardButton->interactable = true;
        for (auto* icon : leaderboardIcons)
            if (icon) icon->color = engine::Color::white();
    }
    if (Globals::GetFreestyleVariant() <= 1) Show(playFreestyle, false);
    if (Globals::GetDeepeningVariant() <= 1) {
        Show(deepeingGameModeButton, false);
        // Moves the holder down once the levels button is hidden. As Start runs after Awake, this
        // replaces the wide-screen position of {0, 10} set there; the scale and the chest panel's
        // anchors are kept.
        SetAnchored(gameModeButtonHolders, {0, Aspect() > 0.6f ? -25.0f : -50.0f});
    }
    auto reply = Globals::getCarromPlayerLoadResponse();
    // The conditional yields a temporary, and binding it to a const reference keeps it alive to
    // the end of the function. Without a load reply it is null, which hides the voice icon below.
    const auto& voice = reply ? reply->voiceChatClientData : nullptr;
    Show(voiceChatIconInFriendsButton, voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion);
    Show(luckyShotButton, Globals::GetLuckyShotVariant() >= 2);
    // Unlike the "at least 2" gates, this one tests for exactly 0 and 1, and any other value shows
    // both the chest panel and the equipment button.
    const std::int32_t equipment = Globals::GetEquipmentVariantV0();
    Show(chestPanel, equipment != 0 && equipment != 1);
    Show(EquipmentButton, equipment != 0 && equipment != 1);
}

void lobbyScene::RatingRule() {
    // Reads popupController, so Start must assign it before calling this. The cast gives null both
    // for a missing object and for one of another type, and the rule then ends without marking the
    // popup as shown.
    auto* rating = popupController ? dynamic_cast<RateUsManager*>(popupController->rateUsManager) : nullptr;
    if (!rating) return;
    const std::int32_t day = engine::PlayerPrefs::GetInt("day", 0);
    const std::int32_t submitted = engine::PlayerPrefs::GetInt("submitted", 0);
    const std::int32_t shown = engine::PlayerPrefs::GetInt("popupshowed", 0);
    if (!ShouldShowRating(day, submitted, shown, Globals::isBackToLobbyFromGameScene, Globals::onlineGameCount)) return;
    rating->ShowPopUp();
    // Stored only once the popup has been asked to show. ShouldShowRating refuses any value above
    // 0, so the next return from a match does not ask again while this value stands.
    engine::PlayerPrefs::SetInt("popupshowed", 1);
}

void lobbyScene::Start() {
    clog::log("lobbyScene");
    // The order is settled before the gates hide buttons, so a hidden button still takes part in
    // the swap and the visible ones get the slots the sequence gives them.
    ApplyModeOrder();
    Crumb(Globals::CRASH_ACTION::START, "lobbyStart");
    Globals::CalCulateLoginDay();
    ApplyVariantGates();
    // Needed before RatingRule further down and by the button handlers, which do nothing with
    // their popups while this is null.
    popupController = PopupController::GetInstance();
    TW::TWSDK::TriggerURIHandlers();
    const double loadTime = Globals::getSceneLoadTimeForStats();

    engine::Ref<lobbyScene> self(this);
    // The delegate holds this lobby, so it is kept in a member: OnDestroy needs an equal one to
    // unregister.
    picObserver_ = GlobalObserver::CallbackDelegate_GlobalObserver::Method(this, &lobbyScene::ListenToFBPicFetch);
    if (auto* hub = GlobalObserver::GetInstance()) {
        // Registered before the picture fetch starts, so that its notification finds the lobby
        // listening.
        hub->RegisterObserver(GlobalObserver::FB_PIC_FETCH, *picObserver_);
        auto player = Globals::getCarromPlayerProfile();
        const auto& fb = player ? player->fbData : nullptr;
        const std::string url =
            fb && fb->picture && fb->picture->data ? fb->picture->data->url.value_or("") : std::string();
        // An empty url, left by any missing link in the profile's picture chain, skips the fetch.
        if (!url.empty()) StartCoroutine(hub->GetFbProfilePic(url, Globals::getPlayerPID(), nullptr));
    }
    Globals::sendStats(Counter::visit, 1, "lobby_screen", "", "", std::to_string(static_cast<std::int64_t>(loadTime)),
                       SceneName::none);

    // Clears what a friends match or a challenge may have left in static state, which outlives the
    // scene. Without it a fresh lobby could still count as joining a friend's room.
    RoomView::gameFromFriendsTab = false;
    FriendsManager::ResetChallenge();
    FriendsManager::ResetAllIncomingChallenge();
    FriendsManager::isJoiningFbRoom = false;
    if (auto* friends = FriendsView::GetInstance()) friends->LoadFriends();

    RatingRule();

    auto reply = Globals::getCarromPlayerLoadResponse();
    // Assigned on each lobby start, also without a root in the reply, so a server address from an
    // earlier reply does not linger.
    OnlineGamePlay::debugGameServerURL = reply && reply->gsRoot ? *reply->gsRoot : std::string();
    clog::debug("debugGameServerURL " + OnlineGamePlay::debugGameServerURL);
    clog::log("Registering observables for TW events");
    // Kept for the same reason as picObserver_: OnDestroy removes the listener by this value.
    loginListener_ = TW::TWListener::Method(this, &lobbyScene::OnTWUpdateView);
    TW::UserManager::AddListener(*loginListener_);
    // The deep-link listener stays registered when the lobby goes; it reaches only a live lobby, on
    // the main thread, and registers once (equal listeners are kept once).
    TW::URIHandler::getInstance().AddListener(TW::TWListener::Function(&lobbyScene::DeepLinkListener));
    if (auto* chests = ClientChestManager::instance) chests->UpdateView();

    // The late routines are static and work through globals and singletons, so they hold no
    // pointer to this lobby should it go while they wait.
    StartCoroutine(LateReloadUser());
    if (auto* profile = UserProfileView::getInstance()) {
        auto player = Globals::getCarromPlayerProfile();
        profile->SetRefCode(player && player->refcode ? *player->refcode : "");
    }
    StartCoroutine(LateListenerCheck());
    // Any of the flags starts the routine, which then picks one of them by its own order of
    // precedence.
    if (DeepeningHelper::visitToGemStorePending || DeepeningHelper::visitToCoinStorePending ||
        Globals::visitToVoicePackStorePending)
        StartCoroutine(LateStoreVisit());
    Crumb(Globals::CRASH_ACTION::END, "lobbyStart");
}

engine::Routine lobbyScene::LateReloadUser() {
    co_await engine::WaitForSeconds(0.1);
    // The selected play type is static and still names the match the player came from. Other
    // offline matches skip the reload.
    if (IsOnlineOrLuckyShot(gameScene::GetSelectedGamePlayType())) {
        auto reload = Globals::ReloadUserInBg();
        (void)reload;
    }
    // The routine does not await the reload, so this reads the profile as it stands now. Without
    // skills the leaderboard is not started in this pass.
    auto profile = Globals::getCarromPlayerProfile();
    if (profile && profile->skills)
        if (auto* board = LeaderboardManager::instance) board->UnlockAndInitializeLb();
}

engine::Routine lobbyScene::LateListenerCheck() {
    const std::int32_t variant = Globals::GetPlayerProgressionVarient();
    // An eligible player goes to the story first. The co_return below applies to both outcomes, so
    // even when the id "-1" reports the story as finished, the pending-action queue does not run
    // in this pass.
    if (variant >= 2 && PlayerProgressionManager::IsEligible() && PlayerProgressionHandler::instance) {
        const std::string next = PlayerProgressionManager::GetNextSceneIdToStart();
        if (next == "-1")
            clog::debug("Progression DONE!!!");
        else
            PlayerProgressionHandler::instance->StartScene(next);
        co_return;
    }
    // Reached when the player is not eligible or no handler exists. While the story still keeps
    // the lobby closed, the queue must not open anything over it.
    if (variant >= 2 && !PlayerProgressionManager::IsLobbyAccessible()) co_return;
    co_await engine::WaitForSeconds(0.1);
    ListenerHelper::Init();
    // A first-time action runs at once unless a challenge is waiting; otherwise the queue gets
    // another 0.1 seconds before it runs.
    if (ListenerHelper::IsFtueYetToExecute() && !ListenerHelper::IsAnyChallengePending()) {
        ListenerHelper::Execute();
        co_return;
    }
    co_await engine::WaitForSeconds(0.1);
    // The player may have started a match during the wait, so the queue runs only if the lobby is
    // still the active scene.
    if (engine::SceneManager::GetActiveSceneName() == "lobbyScene") ListenerHelper::Execute();
}

engine::Routine lobbyScene::LateStoreVisit() {
    co_await engine::WaitForSeconds(0.5);
    auto* navigation = LobbyBottomHUD::getInstance();
    // One store opens per lobby start, gems before coins before voice packs. If the gem and coin
    // flags are both set, only the gem flag is cleared here and the coin visit waits for the next
    // lobby start. The flag is cleared before the store opens, so that one request is not served
    // twice.
    if (DeepeningHelper::visitToGemStorePending) {
        DeepeningHelper::visitToGemStorePending = false;
        if (navigation) navigation->AddGem();
    } else if (DeepeningHelper::visitToCoinStorePending) {
        DeepeningHelper::visitToCoinStorePending = false;
        if (navigation) navigation->AddCoin();
    } else if (Globals::visitToVoicePackStorePending) {
        Globals::visitToVoicePackStorePending = false;
        if (navigation) navigation->AddVoicePack();
    }
}

void lobbyScene::Update() {
    // Until a reply with rewards is there, the free-reward objects keep their laid-out state.
    if (auto reply = Globals::getCarromPlayerLoadResponse(); reply && reply->rewards) {
        auto* hub = GlobalObserver::GetInstance();
        deltaTimer = Globals::differenceTimeFromNow(hub ? hub->freeRewardRemainingTime : 0);
        // Zero counts as available, so exactly one of the two states is on. The text is rewritten
        // only while time remains, which keeps a negative difference from ever being formatted as
        // a countdown.
        Show(freeRewardAvailableGo, deltaTimer <= 0);
        Show(freeRewardUnavailableGo, deltaTimer > 0);
        if (deltaTimer > 0 && freeRewardText) freeRewardText->text = GetTimeFormated(deltaTimer);
    }
    // Same threshold as the button's gate in ApplyVariantGates: with the button hidden there is no
    // countdown to keep.
    if (Globals::GetLuckyShotVariant() >= 2) {
        const std::int64_t left = Globals::differenceTimeFromNow(LuckyShotHelper::freeShotRemainingTime);
        Show(luckyShotAvailableGo, left <= 0);
        Show(luckyShotUnavailableGo, left > 0);
        if (left > 0 && luckyShotTimerText) luckyShotTimerText->text = GetTimeFormated(left);
    }
}

// The shared refresh behind SDK updates, deep links and regained focus. The bars and the chest
// manager are each checked, as an update can arrive while one of them is absent.
void lobbyScene::UpdateView() {
    Crumb(Globals::CRASH_ACTION::START, "UpdateView");
    clog::debug("Update lobby view");
    TW::TWSDK::TriggerURIHandlers();
    if (auto* top = LobbyMainHUD::getInstance()) top->UpdateView();
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->UpdateView();
    if (auto* chests = ClientChestManager::instance) chests->UpdateView();
    Crumb(Globals::CRASH_ACTION::END, "UpdateView");
}

void lobbyScene::OnTWUpdateView(const std::any& status) {
    engine::Ref<lobbyScene> self(this);
    // The caller may be on any thread, so the views are touched only inside the queued work. The
    // status is captured by copy because the caller's object may be gone by then, and the
    // reference to the lobby is tested again because the lobby may be too.
    MainThreadDispatcher::Enqueue([self, status] {
        if (!self) return;
        std::string word;
        bool handled = true;
        bool sound = false;
        bool error = false;
        // The pointer form of any_cast gives null on a mismatch instead of throwing. It needs the
        // exact type, so a payload must be sent as precisely this kind of shared_ptr; one that
        // holds null falls through to the unhandled case.
        if (auto* call = std::any_cast<std::shared_ptr<TW::MethodCallResponse>>(&status); call && *call) {
            word = (*call)->methodName;
            // Only the two reward calls earn the success sound; other method calls just refresh
            // the views.
            sound = word == "collectRewards" || word == "collectLoginReward";
        } else if (auto* login = std::any_cast<std::shared_ptr<TW::LoginResponse>>(&status); login && *login) {
            word = (*login)->loginMode;
        } else if (auto* failure = std::any_cast<std::shared_ptr<TW::ErrorResponse>>(&status); failure && *failure) {
            word = (*failure)->error;
            error = true;
            clog::debug("OnTWUpdateView -- > err " + word);
        } else {
            handled = false;
        }
        // An unknown payload ends here, before the START crumb, with no refresh and no write to
        // the cache.
        if (!handled) return;
        Crumb(Globals::CRASH_ACTION::START, "OnTWUpdateView" + word);
        // An error shows the ribbon but does not stop the refresh: the views and the cached user
        // data are brought up to date as after a success.
        if (error)
            if (auto* ribbon = RibbonText::instance)
                ribbon->ShowRibbon("Network Error", "Check your connection !!!", 2);
        self->UpdateView();
        Globals::RecordCurrentUserDataToCache();
        if (sound)
            if (auto* audio = AudioController::getInstance()) audio->playQueenCoverSuccess(0.5f);
        Crumb(Globals::CRASH_ACTION::END, "OnTWUpdateView" + word);
    });
}

void lobbyScene::OnDeepLinkInteraction(const std::any&) { UpdateView(); }

void lobbyScene::DeepLinkListener(const std::any& obj) {
    // The instance is read inside the queued work, not here: it is a plain pointer owned by the
    // main thread, and a lobby destroyed in the meantime then shows up as null.
    MainThreadDispatcher::Enqueue([obj] {
        if (auto* lobby = instance) lobby->OnDeepLinkInteraction(obj);
    });
}

void lobbyScene::ListenToFBPicFetch(const std::string&, const GlobalObserver::GlobalObserverContext&) {
    Crumb(Globals::CRASH_ACTION::START, "FB fetch");
    // A new picture needs only the top bar, so this avoids the full UpdateView, which would also
    // trigger the URI handlers again.
    if (auto* top = LobbyMainHUD::getInstance()) top->UpdateView();
    Crumb(Globals::CRASH_ACTION::END, "FB fetch");
}

void lobbyScene::OnApplicationFocus(bool focused) {
    clog::debug(std::string("lobbyScene OnApplicationFocus ") + (focused ? "True" : "False"));
    Crumb(Globals::CRASH_ACTION::GENERIC, std::string("OnApplicationFocus") + (focused ? "True" : "False"));
    // Losing focus is only logged. On return the views may be stale, so the refresh runs then; the
    // statistic's count tells the two apart, 1 for gained and 0 for lost.
    if (focused) UpdateView();
    Globals::sendStatWithRoomId(Counter::debug, focused ? 1 : 0, "lobby.c.onapp_focus", "", "", "lobby_screen");
}

void lobbyScene::OnApplicationQuit() {
    clog::debug("lobbyScene OnApplicationQuit");
    Crumb(Globals::CRASH_ACTION::GENERIC, "OnApplicationQuit");
    Globals::OnApplicationQuitGlobal();
    Globals::sendStatWithRoomId(Counter::debug, 1, "lobby.c.onapp_quit", "", "", "lobby_screen");
}

void lobbyScene::OnDestroy() {
    Crumb(Globals::CRASH_ACTION::START, "OnDestroy");
    if (auto* audio = AudioController::getInstance()) audio->stopLobbyBg();
    // Both registrations point at this object and must end with it. The optionals are empty if
    // Start never ran, in which case there is nothing to remove.
    if (loginListener_) TW::UserManager::RemoveListener(*loginListener_);
    if (picObserver_)
        if (auto* hub = GlobalObserver::GetInstance())
            hub->UnRegisterObserver(GlobalObserver::FB_PIC_FETCH, *picObserver_);
    clog::log("Un-Registering observables TW events");
    Crumb(Globals::CRASH_ACTION::END, "OnDestroy");
    // When scenes overlap, a new lobby's Awake may already have replaced the pointer, and the old
    // lobby must not clear it.
    if (instance == this) instance = nullptr;
}

// ---- Online buttons ---------------------------------------------------------------------------------

void lobbyScene::StartOnlineMode(int type, const char* kingdom, const char* visitClass, const char* crumb,
                                 const std::string& mode, void (*build)()) {
    // The type comes in as an int because the header does not see the enum; callers cast it and it
    // is cast back here.
    gameScene::SetGamePlayType(static_cast<T>(type), Globals::DEFAULT_ROOM_CODE);
    Globals::sendStats(Counter::visit, 1, "room_screen", "online_random", visitClass, "", SceneName::none);
    Globals::sendStats(Counter::button, 1, kingdom, "", "game_mode", "", SceneName::lobby_screen);
    Crumb(Globals::CRASH_ACTION::BUTTON, crumb);
    // The builders passed in are plain functions that use RoomView::instance unchecked, so build
    // must stay inside this null check.
    if (auto* rooms = RoomView::instance) {
        rooms->currentMode = mode;
        build();
    }
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->SelectRoomView();
    MusicDown();
    // Comes after build, since it looks up the mode's view by name and scrolls it.
    DecideRoomBasedOnCoins(mode);
}

void lobbyScene::OnPlayOnlineCarrom() {
    StartOnlineMode(static_cast<int>(T::ONLINE_PLAY), "play_carrom", "carrom", "playOnline", RoomView::GAMEMODE_CLASSIC,
                    [] { RoomView::instance->CreateOnlineCarromView(); });
}

void lobbyScene::OnPlayOnline2v2() {
    // Shares the ONLINE_PLAY type with the classic mode; only the mode id and the view built for
    // it tell the two apart.
    StartOnlineMode(static_cast<int>(T::ONLINE_PLAY), "play_2v2", "carrom", "playOnline2v2",
                    RoomView::GAMEMODE_CLASSIC_2x2, [] { RoomView::instance->CreateOnline2v2CarromView(); });
}

void lobbyScene::OnPlayOnlineFreestyleCarrom() {
    StartOnlineMode(static_cast<int>(T::ONLINE_FREE_STYLE_PLAY), "play_freestyle", "freestyle", "playFreestyle",
                    RoomView::GAMEMODE_FREESTYLE, [] { RoomView::instance->CreateOnlineFreeStyleCarromView(); });
}

void lobbyScene::DecideRoomBasedOnCoins(const std::string& modeId) {
    auto* rooms = RoomView::instance;
    GameModeView* view = rooms ? rooms->GetView("onlineplay_" + modeId) : nullptr;
    const std::int64_t coins = Globals::GetUserCoins();
    const auto index = RoomIndexForCoins(coins);
    // Below 1000 coins, or without the mode's view, neither the carousel nor selectedRoomNumber
    // changes, so the earlier selection stays.
    if (!view || !index) return;
    clog::debug("Room for " + std::to_string(coins) + " coins: card " + std::to_string(*index));
    view->AutoScroll(*index);
    // Stored together with the scroll so that the selected room and the card in view agree: 30000
    // coins scroll to card 3 and store 3.
    Globals::selectedRoomNumber = *index;
}

void lobbyScene::OnCreateFriendsBoard() {
    auto* rooms = RoomView::instance;
    // A copy, not a reference: currentMode may be rewritten below, and SetModeId must still get
    // the mode the player chose.
    const std::string m = rooms ? rooms->currentMode : RoomView::GAMEMODE_CLASSIC;
    gameScene::SetGamePlayType(m == "2" ? T::ONLINE_PVT_PLAY : T::ONLINE_PVT_FREE_STYLE_PLAY,
                               Globals::DEFAULT_ROOM_CODE);
    Globals::sendStats(Counter::visit, 1, "room_screen", "online_private",
                       m == "2" || m == "4" ? "carrom" : "freestyle", "", SceneName::none);
    Globals::sendStats(Counter::button, 1, "Create", "", "", "play_with_friends_popup", SceneName::lobby_screen);
    Crumb(Globals::CRASH_ACTION::BUTTON, "playPvt");
    if (rooms) {
        // Mode "4" has its private view built as mode "2", and currentMode stays "2" afterwards.
        // The match itself still receives "4" through SetModeId.
        if (m == "4") rooms->currentMode = "2";
        rooms->CreateOnlinePvtCarromView();
    }
    gameScene::SetModeId(m);
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->SelectRoomView();
    MusicDown();
}

// ---- Other buttons ----------------------------------------------------------------------------------

void lobbyScene::OnJoinPvtTable() {
    Globals::sendStats(Counter::button, 1, "join_friends_board", "", "game_mode", "play_with_friends_popup",
                       SceneName::lobby_screen);
    Crumb(Globals::CRASH_ACTION::BUTTON, "roomCode");
    if (popupController && popupController->popupPlayWithFriends)
        popupController->popupPlayWithFriends->ShowJoinPvtBoard("", false);
}

void lobbyScene::OnPlayWithFriendsClick() {
    if (popupController && popupController->popupPlayWithFriends) popupController->popupPlayWithFriends->ShowView();
    Globals::sendStats(Counter::button, 1, "play_with_friends", "", "game mode", "", SceneName::lobby_screen);
    Globals::sendStats(Counter::popup, 1, "play_with_friends_popup", "", "", "show", SceneName::lobby_screen);
}

void lobbyScene::OnOfflineModeClick() {
    Globals::sendStats(Counter::button, 1, "offline_modes", "", "", "", SceneName::lobby_screen);
    if (popupOfflineModes) popupOfflineModes->ShowView();
    // Carries the list of open modes, so the statistic shows what the player could choose from at
    // that moment.
    Globals::sendStats(Counter::popup, 1, "offline_modes_popup", GetAvailableOfflineModes(), "", "",
                       SceneName::lobby_screen);
}

void lobbyScene::OnPlayOfflineCarrom() {
    // The match settings are static fields of gameScene, so they must be written before LoadScene;
    // that is how the choice reaches the next scene.
    gameScene::SetModeId("2");
    gameScene::roomTypeId = RoomView::DEFAULT_ROOMID;
    gameScene::SetGamePlayType(T::OFFLINE, Globals::DEFAULT_ROOM_CODE);
    Crumb(Globals::CRASH_ACTION::BUTTON, "playOffline");
    Globals::sendStats(Counter::button, 1, "play_offline_multiplayer", "", "game_mode", "offline_modes_popup",
                       SceneName::lobby_screen);
    // Taken right before the load, so that time spent on the steps above does not count towards
    // it.
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("gameScene", false, false);
}

void lobbyScene::OnPlayOfflineDevilCarrom() {
    gameScene::SetModeId("2");
    gameScene::roomTypeId = RoomView::DEFAULT_ROOMID;
    // Apart from the extra "Rush" statistic, the type is what separates this from
    // OnPlayOfflineCarrom. The crumb text is the same for both, so look to the statistics to tell
    // them apart.
    gameScene::SetGamePlayType(T::Rush, Globals::DEFAULT_ROOM_CODE);
    Crumb(Globals::CRASH_ACTION::BUTTON, "playOffline");
    Globals::sendStatWithRoomId(Counter::button, 1, "Rush", "", "", "lobby_screen");
    Globals::sendStats(Counter::button, 1, "play_rush", "", "game_mode", "offline_modes_popup",
                       SceneName::lobby_screen);
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("gameScene", false, false);
}

void lobbyScene::OnPlayOfflineBotCarrom() {
    gameScene::SetGamePlayType(T::OFFLINE_BOT, Globals::DEFAULT_ROOM_CODE);
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("gameScene", false, false);
}

void lobbyScene::OnPlayDeepeningLevels() {
    Globals::sendStats(Counter::button, 1, "play_singleplayer_progression", "", "game_mode", "",
                       SceneName::lobby_screen);
    auto* top = LobbyMainHUD::getInstance();
    // The holder hangs off the top bar, so it is reached through that. This handler only hides the
    // home page and both bars; bringing them back is up to the way out of the level popup.
    if (top && top->homeViewHolder) top->homeViewHolder->SetActive(false);
    if (popupController && popupController->popupDeepeningLevel) popupController->popupDeepeningLevel->ShowView();
    if (top) top->gameObject().SetActive(false);
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->gameObject().SetActive(false);
}

void lobbyScene::OnPlayOfflineDeepeningCarrom() {
    // Closed before the scene change, since the match can be started from the level popup opened
    // by OnPlayDeepeningLevels.
    if (popupController && popupController->popupDeepeningLevel) popupController->popupDeepeningLevel->HideView();
    gameScene::SetModeId("2");
    gameScene::roomTypeId = RoomView::DEFAULT_ROOMID;
    gameScene::SetGamePlayType(T::OFFLINE_DEEPENING, Globals::DEFAULT_ROOM_CODE);
    Crumb(Globals::CRASH_ACTION::BUTTON, "playOffline_deepenig");
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("gameScene", false, false);
}

void lobbyScene::OnPlayOfflineLuckyShot() {
    // Despite its offline type this mode needs a connection. The check comes before anything is
    // written, so a refused start leaves the selected mode, the popup and the statistics
    // untouched.
    if (TW::TWSDK::platformSpecificNetworkState.load() == engine::NetworkReachability::NotReachable) {
        if (auto* ribbon = RibbonText::instance) ribbon->ShowRibbon("No Internet", "Please Check Your Internet", 2);
        return;
    }
    if (popupController && popupController->popupDeepeningLevel) popupController->popupDeepeningLevel->HideView();
    gameScene::SetModeId("2");
    gameScene::roomTypeId = RoomView::DEFAULT_ROOMID;
    gameScene::SetGamePlayType(T::OFFLINE_LUCKY_SHOT, Globals::DEFAULT_ROOM_CODE);
    Crumb(Globals::CRASH_ACTION::BUTTON, "playOffline_luckyShot");
    // Stays 0 when there is no shot data, no board config or no numeric id, and is sent as the
    // count of the visit statistic.
    std::int32_t board = 0;
    if (auto data = LuckyShotHelper::GetLuckyShotData())
        if (auto config = Globals::getLuckyShotBoardConfig(*data)) board = BoardCount(config->id);
    const bool paid = LuckyShotHelper::currentShotType() == LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_PAID;
    Globals::sendStats(Counter::visit, board, "lucky_shot", "click", paid ? "paid" : "free", "", SceneName::none);
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("gameScene", false, false);
}

void lobbyScene::OnFreeRewardsClicked() {
    Crumb(Globals::CRASH_ACTION::BUTTON, "freeReward");
    if (popupController && popupController->popupDailyRewards) popupController->popupDailyRewards->ShowView();
    Globals::sendStats(Counter::button, 1, "free_rewards", "", "", "", SceneName::lobby_screen);
}

void lobbyScene::OnWhatsAppButtonClicked() {
    Crumb(Globals::CRASH_ACTION::BUTTON, "whatsApp");
    Globals::sendStats(Counter::button, 1, "whatsapp_support", "", "", "", SceneName::lobby_screen);
    const std::string details = Globals::GetFeedBackPrefixString();
    // Asks for the installed app first and falls back to a mail, so the player can reach support
    // either way. Both messages carry the same details.
    if (TW::TWSDK::TargetExists("com.whatsapp"))
        TW::TWSDK::OpenWhatsappChatWithContact("Hi, Brinzel Team,\n My " + details);
    else
        TW::TWSDK::OpenGmailWithContact(Globals::BRINZEL_SUPPORT_MAIL(), "Carrom Support",
                                        "Hi, Brinzel Team,\n \n My " + details);
}

void lobbyScene::ShowAppExitConfirmationPopup() {
    Globals::sendStats(
        Counter::popup, 1, "exit_popup",
        gameScene::GetSelectedGamePlayTypeString() + "_" + gameScene::modeId + "_" + gameScene::roomTypeId, "", "show",
        SceneName::lobby_screen);
    if (popupController) popupController->ShowAppExitConfirmationPopup();
    Crumb(Globals::CRASH_ACTION::POPUP, "ExitConfirmation");
}
