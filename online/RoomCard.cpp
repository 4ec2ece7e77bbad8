/*
 * Draws one room's card and turns a tap on it into a game, a coin shortage notice or a voice pack
 * refill. UpdateView redraws the card from modeId, roomId, isLocked, cardType and the amounts, so
 * these have to be set before it runs; CheckForRoomUnlock changes isLocked without redrawing.
 * Voice chat state comes from the loaded player record and the subscription time held by
 * GlobalObserver. A wallet callback decides whether the label shows days, packs or a countdown,
 * and Update runs that countdown while voicePackTimerOn is set. OnClickCard writes the chosen room
 * into gameScene's statics before it loads the scene.
 */
#include "online/RoomCard.h"

#include <algorithm>
#include <bit>

#include "economy/PopupVoicePackRefil.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/LobbyHUDVoicePackInfo.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/PopupController.h"
#include "match/gameScene.h"
#include "online/RoomCardAnim.h"
#include "online/RoomShortage.h"
#include "online/RoomView.h"
#include "platform/device/Permissions.h"
#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWSDK.h"
#include "social/FriendsManager.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Mode "1" and room "3" give "gamemodes/1/3", the folder from which the theme, title, room icon
// and background are loaded.
std::string Path(const std::string& mode, const std::string& room) { return "gamemodes/" + mode + "/" + room; }

void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

// Null until the player record is loaded, and also when that record has no voice part, so callers
// check the result. The shared pointer keeps the data alive while they use it.
std::shared_ptr<const VoiceChatClientData> VoiceData() {
    auto reply = Globals::getCarromPlayerLoadResponse();
    return reply ? reply->voiceChatClientData : nullptr;
}

// Milliseconds left of the voice subscription. Without a GlobalObserver it is 0, which callers
// treat as run out.
std::int64_t SubscriptionLeft() {
    auto* hub = GlobalObserver::GetInstance();
    return hub ? Globals::differenceTimeFromNow(hub->voiceChatSubscriptionRemainingTime) : 0;
}

// A theme colour "#RRGGBB" as the frame reads hexadecimal colours.
engine::Color ParseColor(const std::string& text) {
    // An empty colour gives white without reaching the hexadecimal reader.
    if (text.empty()) return engine::Color::white();
    const Globals::Color c = Globals::GetColorFromHexaDecimal(text);
    return {c.r, c.g, c.b, c.a};
}

// Null while there is no lobby HUD.
LobbyHUDVoicePackInfo* Wallet() {
    auto* top = LobbyMainHUD::getInstance();
    return top ? top->voicePackInfo : nullptr;
}

// The word used in the stats: mode "1" is freestyle, and every other id, "2" and "4" included, is
// reported as carrom.
std::string ModeWord(const std::string& mode) { return mode == "1" ? "freestyle" : "carrom"; }

engine::ui::Text& Label(const char* name, engine::GameObject& parent) {
    auto& text = engine::GameObject::CreateUI(name, &parent).AddComponent<engine::ui::Text>();
    // Labels and pictures lie among the buttons, so they must not catch taps meant for them.
    text.raycastTarget = false;
    return text;
}

engine::ui::Image& Picture(const char* name, engine::GameObject& parent) {
    auto& image = engine::GameObject::CreateUI(name, &parent).AddComponent<engine::ui::Image>();
    image.raycastTarget = false;
    return image;
}

engine::ui::Button& ButtonOn(const char* name, engine::GameObject& parent, std::function<void()> click) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetSizeDelta({200, 80});
    auto& image = object.AddComponent<engine::ui::Image>();
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &image;
    button.onClick.AddListener(std::move(click));
    return button;
}

}  // namespace

// ---- Statics ---------------------------------------------------------------------------------------

bool RoomCard::CanSpendFromMyWallet(const std::string& modeId, const std::string& roomId) {
    auto table = GameModeConfig::getInstance();
    auto room = table ? table->GetRoomConfig(modeId, roomId) : std::nullopt;
    // A room missing from the mode table counts as not affordable. A balance equal to the fee is
    // enough.
    return room && Globals::GetUserCoins() >= room->betamount;
}

std::int64_t RoomCard::GetMissingCoinAmount(const std::string& modeId, const std::string& roomId) {
    auto table = GameModeConfig::getInstance();
    auto room = table ? table->GetRoomConfig(modeId, roomId) : std::nullopt;
    // Positive when coins are short: a fee of 500 with a balance of 200 gives 300. A balance of
    // 800 gives -300, so check CanSpendFromMyWallet first. An unknown room gives 0.
    return room ? room->betamount - Globals::GetUserCoins() : 0;
}

bool RoomCard::IsAssetsAvailable(const std::string& modeId, const std::string& roomId) {
    // The background stands for the whole set of room pictures here. The SDK's assets are asked
    // first, then Resources, and a hit in either is enough.
    const std::string path = Path(modeId, roomId) + "/bg";
    if (TW::TWSDK::LoadAsset<engine::Sprite>(path)) return true;
    return engine::Resources::LoadSprite(path) != nullptr;
}

std::int32_t RoomCard::GetNumberOfPiecesPerPlayer(const std::string& modeId, const std::string& roomId) {
    const auto formation = static_cast<std::uint64_t>(Globals::GetFormation(modeId, roomId).value);
    // Bits 1 to 36: bit 0 is the queen, which belongs to nobody.
    constexpr std::uint64_t kPieces = ((std::uint64_t{1} << 37) - 1) & ~std::uint64_t{1};
    // A formation with bits 0 to 18 set has 19 bits; the mask drops the queen's, and the remaining
    // 18 make 9 pieces for each side. An odd count rounds down.
    return std::popcount(formation & kPieces) / 2;
}

bool RoomCard::IsVoiceChatAvailable() {
    auto voice = VoiceData();
    // Without voice data the answer is no, so code that has seen true here may count on a voice
    // record being present.
    return voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion;
}

std::string RoomCard::VoiceWalletTag() {
    auto voice = VoiceData();
    if (!voice) return "";
    // The tag's suffix tells the two wallets apart in the stats: an hour of subscription reads
    // "3600000ms", five packs read "5g". The subscription flag alone decides, whatever time is
    // left.
    if (voice->hasVoicePackSubscription) return std::to_string(SubscriptionLeft()) + "ms";
    return std::to_string(voice->numberOfActiveVoicePack) + "g";
}

void RoomCard::MicrophoneFollowUp(SceneName scene) {
    Globals::AskForMicrophonePermission(scene);
    const bool granted = Globals::permissions().isGranted(Globals::kRecordAudioPermission);
    const std::string asked = std::to_string(engine::PlayerPrefs::GetInt(Globals::MICROPHONE_PERMISSION_POPUP, 1) - 1);
    // The saved key makes "allow" a stat sent once across sessions. "deny" needs the popup shown
    // flag, which is cleared after sending so that one popup is not counted again on the next tap.
    if (granted && !engine::PlayerPrefs::HasKey(Globals::MICROPHONE_PERMISSION_ALLOW)) {
        Globals::sendGenericStat("button", 1, "allow", asked, "", "vc_permission_popup", SceneNameText(scene));
        engine::PlayerPrefs::SetInt(Globals::MICROPHONE_PERMISSION_ALLOW, 1);
        Globals::microphonePopupShown = false;
    } else if (!granted && Globals::microphonePopupShown) {
        Globals::sendGenericStat("button", 1, "deny", asked, "", "vc_permission_popup", SceneNameText(scene));
        Globals::microphonePopupShown = false;
    }
}

// ---- Hooks -----------------------------------------------------------------------------------------

void RoomCard::Start() {
    // The lobby HUD may be absent, so the subscription is optional. The listener's id is kept for
    // OnDestroy, and a separate flag says whether that id means anything.
    if (auto* wallet = Wallet()) {
        walletListener_ =
            static_cast<int>(wallet->onWalltetUpdateCallback.AddListener([this] { OnVoiceChatWalletUpdate(); }));
        walletSubscribed_ = true;
    }
    UpdateView();
}

void RoomCard::OnDestroy() {
    // The callback captures this card, so it has to be removed before the card goes. The HUD is
    // looked up again rather than remembered, because it can be gone first, and then there is
    // nothing to remove from.
    if (walletSubscribed_)
        if (auto* wallet = Wallet())
            wallet->onWalltetUpdateCallback.RemoveListener(static_cast<engine::ListenerId>(walletListener_));
}

void RoomCard::Update() {
    // OnVoiceChatWalletUpdate sets this flag when less than a day of subscription is left; at
    // other times the frame costs nothing more.
    if (!voicePackTimerOn) return;
    const std::int64_t left = SubscriptionLeft();
    if (left <= 0) {
        // Cleared before the reload, so that running out asks for one reload and not one in every
        // following frame.
        voicePackTimerOn = false;
        if (amountText) amountText->text = "0";
        // Fetches the player record again, since the loaded one still describes the subscription
        // that has ended. Update does not wait for the result.
        auto reload = Globals::ReloadUserInBg();
        (void)reload;
        return;
    }
    // Checked after the expiry branch, so a card without this label still triggers the reload.
    if (!amountText) return;
    const std::int64_t seconds = left / 1000;
    // The largest unit that fits is shown, rounded down: 5,400,000 ms is 5400 seconds and reads
    // "1h", 90,000 ms reads "1m", 45,000 ms reads "45s". The day case matters when the
    // subscription is extended while the countdown runs.
    if (left >= kDayMs)
        amountText->text = std::to_string(left / kDayMs) + "d";
    else if (seconds >= 3600)
        amountText->text = std::to_string(seconds / 3600) + "h";
    else if (seconds >= 60)
        amountText->text = std::to_string(seconds / 60) + "m";
    else
        amountText->text = std::to_string(seconds) + "s";
}

// ---- Views -----------------------------------------------------------------------------------------

void RoomCard::UpdateView() {
    const std::string path = Path(modeId, roomId);
    // Starts from the defaults, so a room whose theme is absent or does not parse gets those and
    // not the colours of the room drawn before.
    config = RoomCardConfig{};
    if (auto text = engine::Resources::LoadText(path + "/colorsAsset")) {
        auto read = TW::Utils::JsonConvert::TryDeserializeObject<RoomCardConfig>(*text);
        if (read)
            config = *read;
        else
            clog::error("Room theme " + path + " does not read: " + read.error());
    }
    if (background) background->color = ParseColor(config.background);
    if (header) header->color = ParseColor(config.header);
    if (footer) footer->color = ParseColor(config.footer);
    if (pattern) pattern->color = ParseColor(config.patternColor);
    // UpdateView runs more than once on a card, for instance again after an unlock. The old
    // animation goes first, so that two never play in the holder.
    if (Anim) {
        engine::GameObject::Destroy(&Anim->gameObject());
        Anim = nullptr;
    }
    if (config.anim && animHolder)
        Anim = &engine::GameObject::CreateUI("RoomCardAnim", animHolder).AddComponent<RoomCardAnim>();
    // An animated theme replaces the still icon. Hiding the parent hides the icon and its shadow
    // together, as Build puts both under one holder.
    if (roomIcons[0] && roomIcons[0]->gameObject().parent()) Show(roomIcons[0]->gameObject().parent(), !config.anim);

    // Sprites are assigned even when loading gave none, which clears the pictures of a room shown
    // earlier.
    const auto title = engine::Resources::LoadSprite(path + "/title");
    const auto room = engine::Resources::LoadSprite(path + "/room");
    for (auto* image : titleImages)
        if (image) image->sprite = title;
    for (auto* image : roomIcons)
        if (image) image->sprite = room;

    if (feeText) feeText->text = Utils::getINCurencyFormatStringWithoutDecimal(betAmount);
    if (rewardText) rewardText->text = Utils::getINCurencyFormatStringWithoutDecimal(rewardAmount);

    // In Build's layout each panel carries its own button, so this swap also decides whether a tap
    // reaches OnClickCard or OnLockedCardClick.
    Show(unlockedPanel, !isLocked);
    Show(lockedPanel, isLocked);
    for (auto* image : roomIcons)
        if (image) image->color = isLocked ? engine::Color(0.4f, 0.4f, 0.4f, 1) : engine::Color::white();
    Show(lockPanel, isLocked);
    Show(unlockLevelHolder, isLocked);
    Show(fullLockHolder, isLocked);
    if (unlockLevelText) {
        // The text can be empty on a locked card: StartRoomcardUnlockAnimation locks a card
        // whatever its configuration, and a room need not have an unlock level.
        const auto level = Globals::GetRoomUnlockLevel(modeId, roomId);
        unlockLevelText->text = isLocked && level ? std::to_string(*level) : "";
    }

    // A room id past the stack sprites shows the last one.
    int index = 0;
    // Text that is not a number, or is too large for an int, throws and falls back to 1, the first
    // stack.
    try {
        index = std::stoi(roomId);
    } catch (const std::exception&) {
        index = 1;
    }
    const int stacks = static_cast<int>(allCoinStacks.size());
    // Room ids count from 1 and the list from 0. With five stacks room "3" gets index 2, room "8"
    // is cut to 5 and gets 4, and room "0" is raised to 0. An empty list gives -1 and skips the
    // clamp, whose upper bound would be below its lower one.
    coinStackIndex = stacks == 0 ? -1 : std::clamp(std::min(stacks, index) - 1, 0, stacks - 1);
    if (coinStackImage && coinStackIndex >= 0)
        coinStackImage->sprite = allCoinStacks[static_cast<std::size_t>(coinStackIndex)];

    // Build leaves the puck count and the voice controls hidden; this is where a private table's
    // card turns them on. The puck count takes the place of the pieces text.
    if (cardType == CARDTYPE::PVT_TABLE && IsVoiceChatAvailable()) {
        if (piecesText) piecesText->gameObject().SetActive(false);
        if (puckCountText) puckCountText->text = std::to_string(GetNumberOfPiecesPerPlayer(modeId, roomId)) + " Pucks";
        Show(puckCountHolder, true);
        Show(toggleHolder, true);
        RefreshToggle();
        OnVoiceChatWalletUpdate();
    }
}

void RoomCard::RefreshToggle() {
    // Slider and label are both derived from isVoiceChatEnabled. The label names what the next tap
    // will do, so it reads "Disable" while voice chat is on.
    if (toggleSlider) toggleSlider->SetValue(isVoiceChatEnabled ? 1.0f : 0.0f);
    if (toggleText) toggleText->text = isVoiceChatEnabled ? "Disable\nVoice Chat" : "Enable\nVoice Chat";
}

void RoomCard::OnVoiceChatWalletUpdate() {
    auto voice = VoiceData();
    if (!voice) return;
    const std::int64_t left = SubscriptionLeft();
    // A subscription with time left takes precedence over single packs. One that has run out falls
    // through to the pack count even though its flag is still set.
    if (voice->hasVoicePackSubscription && left > 0) {
        if (left < kDayMs) {
            if (availabilityText) availabilityText->text = "Available\ntime";
            // Below a day the amount changes while the card is on screen, so Update writes it from
            // the next frame on. The other branches write it here and stop the timer, otherwise
            // Update would overwrite their text.
            voicePackTimerOn = true;
        } else {
            // Whole days, rounded down: 60 hours give 2 and read "2d" with "Days", 30 hours give 1
            // and read "Day".
            const std::int64_t days = left / kDayMs;
            voicePackTimerOn = false;
            if (amountText) amountText->text = std::to_string(days) + "d";
            if (availabilityText) availabilityText->text = std::string("Available\n") + (days == 1 ? "Day" : "Days");
        }
    } else {
        voicePackTimerOn = false;
        if (availabilityText) availabilityText->text = "Available\ngame";
        if (amountText) amountText->text = std::to_string(voice->numberOfActiveVoicePack);
    }
}

void RoomCard::CheckForRoomUnlock() {
    // Rooms are locked by level only in progression variants above 1; otherwise every room is
    // open.
    if (Globals::GetPlayerProgressionVarient() > 1) {
        auto profile = Globals::getCarromPlayerProfile();
        // A profile that is not there yet counts as level 0, which keeps rooms with an unlock
        // level above 0 closed.
        const std::int32_t level = profile && profile->skills ? profile->skills->level : 0;
        const auto unlock = Globals::GetRoomUnlockLevel(modeId, roomId);
        // A room without an unlock level is open. With an unlock level of 5, level 4 is locked and
        // level 5 is not. Only the flag changes here; UpdateView shows it.
        isLocked = unlock && level < *unlock;
    } else {
        isLocked = false;
    }
}

void RoomCard::StartRoomcardUnlockAnimation(std::function<void()> callback) {
    // Puts the card back into its locked look, since CheckForRoomUnlock may already have cleared
    // the flag and the sequence has to start from the lock.
    isLocked = true;
    Show(lockedPanel, true);
    Show(unlockedPanel, false);
    if (auto* audio = AudioController::getInstance()) audio->playUnlockRoom();
    // The card and the callback are passed as parameters, not captured: a coroutine keeps its
    // parameters in its own frame, while captures would die with this local lambda at the end of
    // the method, long before the wait is over.
    auto run = [](RoomCard* card, std::function<void()> done) -> engine::Routine {
        // The sequence's steps: level badge 0.2 s, lock punch 0.8 s, shackle 0.3 s, fade 0.5 s.
        co_await engine::WaitForSeconds(0.2 + 0.8 + 0.3 + 0.5);
        // The flag changes before the redraw, because UpdateView picks the panels from it. The
        // callback comes last and finds the card already unlocked.
        card->isLocked = false;
        card->UpdateView();
        if (done) done();
    };
    // The callback's timing depends on this test: an active card calls it after the 1.8 seconds of
    // the sequence, an inactive one unlocks at once and calls it before this method returns.
    if (gameObject().activeInHierarchy()) {
        StartCoroutine(run(this, std::move(callback)));
    } else {
        isLocked = false;
        UpdateView();
        if (callback) callback();
    }
}

// ---- Buttons ---------------------------------------------------------------------------------------

std::string RoomCard::StatsPhylum() const {
    // Rooms opened from the friends tab are reported as "friends", whatever play type is selected.
    return RoomView::gameFromFriendsTab ? "friends" : gameScene::GetSelectedGamePlayTypeString();
}

void RoomCard::OnLockedCardClick() {
    Globals::sendStats(Counter::button, 1, "play", gameScene::GetSelectedGamePlayTypeString(), modeId + "_" + roomId,
                       "locked", SceneName::room_screen);
}

void RoomCard::OnVoiceChatTooglePressed() {
    isVoiceChatEnabled = !isVoiceChatEnabled;
    // Remembers that the player made a choice, so that OnClickCard can tell a deliberate setting
    // from the default one.
    isVoiceChatTogglePressed = true;
    Globals::sendGenericStat("button", 1, isVoiceChatEnabled ? "enable_vc" : "disable_vc", StatsPhylum(),
                             modeId + "_" + roomId, VoiceWalletTag(), "room_screen");
    RefreshToggle();
}

void RoomCard::OnVoiceChatAddButtonPressed() {
    const std::string m = modeId + "_" + roomId;
    Globals::sendStats(Counter::button, 1, "vc_add", StatsPhylum(), m, VoiceWalletTag(), SceneName::room_screen);
    auto* popups = PopupController::GetInstance();
    auto* refill = popups ? popups->popupVoicePackRefil : nullptr;
    // The tap is counted above even when there is no popup to show. The stats context is set
    // before ShowView, with false marking a refill the player asked for; OnClickCard passes true
    // when it opens the popup by itself.
    if (!refill) return;
    refill->SetStatsContext(StatsPhylum(), SceneName::room_screen, false);
    Globals::sendGenericStat("popup", 1, "vc_refill", StatsPhylum(), m, "show_room_screen", "manual");
    refill->ShowView();
}

void RoomCard::OnClickCard() {
    // Stays 0 for a tap that ends in the coin shortage; once the fee is covered it holds the time
    // of the tap.
    randomRoomSelectionForStats = 0;
    Globals::SendCrashLog(SceneName::room_screen, *this, Globals::CRASH_ACTION::BUTTON, "roomcard");
    const std::string typeText = gameScene::GetSelectedGamePlayTypeString();
    const std::string m = modeId + "_" + roomId;
    Globals::sendStats(Counter::button, 1, ModeWord(modeId), typeText, "", "", SceneName::room_screen);
    if (typeText == Globals::selectedGameModeForRoomScroll) {
        // selectedRoomNumber counts from 0 and room ids from 1, so number 2 matches room "3". The
        // stat's value says whether the tapped room is the one the scroll had selected.
        const bool matches = std::to_string(Globals::selectedRoomNumber + 1) == roomId;
        Globals::sendGenericStat("visit", matches ? 1 : 0, "roomscroll", std::to_string(betAmount), typeText, modeId,
                                 roomId, true);
    }

    // The fee is checked before anything about the game is set. The refused room is stored for the
    // shortage popup, and a pending friend challenge is dropped, since no table will be made for
    // it.
    if (!CanSpendFromMyWallet(modeId, roomId)) {
        Globals::insufficientPopUpModeID = modeId;
        Globals::insufficientPopUpRoomID = roomId;
        FriendsManager::ResetChallenge();
        Globals::SendCrashLog(SceneName::room_screen, *this, Globals::CRASH_ACTION::REJECT, "roomcard");
        Globals::sendStats(Counter::button, 1, "play", typeText, m, "unlocked", SceneName::room_screen);
        Globals::sendStats(Counter::popup, 1, "insufficient_coins_popup", Globals::GetModeName(), m, "show",
                           SceneName::room_screen);
        ShowCoinShortage(GetMissingCoinAmount(modeId, roomId));
        return;
    }
    randomRoomSelectionForStats = Globals::timeNow();
    // Listeners are told before the voice check, so they also hear of a tap that ends in the
    // refill popup and not in a game.
    onRoomcardClick.Invoke();
    clog::debug("RoomCard.randomRoomSelectionForStats " + std::to_string(randomRoomSelectionForStats));

    // Read once, before SetGamePlayType below, so that the stats of this tap carry the same value.
    const std::string phylum = StatsPhylum();
    std::string wallet;
    if (cardType == CARDTYPE::PVT_TABLE) {
        if (IsVoiceChatAvailable()) {
            // Hands the toggle's setting to the game scene.
            gameScene::isGameVoiceChatEnabled = isVoiceChatEnabled;
            wallet = VoiceWalletTag();
            // Three values in one stat: 0 when the toggle was not touched, 1 when the player left
            // it on, -1 when the player left it off.
            const int choice = !isVoiceChatTogglePressed ? 0 : (isVoiceChatEnabled ? 1 : -1);
            Globals::sendStats(Counter::button, choice, "play", phylum, m, wallet, SceneName::room_screen);
            if (isVoiceChatEnabled) {
                Globals::sendStats(Counter::button, 1, "play", phylum, m, wallet, SceneName::room_screen);
                auto voice = VoiceData();
                // The record needs no null check of its own, as IsVoiceChatAvailable is true only
                // when there is one.
                if (!voice->hasVoicePackSubscription && voice->numberOfActiveVoicePack < 1) {
                    Globals::sendGenericStat("popup", 1, "vc_refill", phylum, m, "show_room_screen", "auto");
                    auto* popups = PopupController::GetInstance();
                    if (auto* refill = popups ? popups->popupVoicePackRefil : nullptr) {
                        refill->SetStatsContext(phylum, SceneName::room_screen, true);
                        refill->ShowView();
                    }
                    // No game starts on this tap. The player refills or switches voice chat off,
                    // and then taps again.
                    return;
                }
                // Asked only when voice chat is on and there is a subscription or a pack to use,
                // so other players do not meet the permission prompt here.
                MicrophoneFollowUp(SceneName::room_screen);
            }
        }
        clog::debug("Bet Place for - " + modeId + " : " + roomId);
        // One code serves both the own table and the challenge sent below, which is what brings
        // the friend to the same table.
        const std::string code = Globals::CreateRoomcode(modeId, roomId);
        gameScene::SetGamePlayType(modeId == "1" ? T::ONLINE_PVT_FREE_STYLE_PLAY : T::ONLINE_PVT_PLAY, code);
        gameScene::SetModeId(modeId);
        gameScene::roomTypeId = roomId;
        // With a challenge pending, the code and mode are stored before it is sent. Without one,
        // the reset clears what an earlier challenge may have left.
        if (!FriendsManager::CHALLENGE_PENDING_TYPE.empty()) {
            FriendsManager::CHALLENGE_ROOM_CODE = code;
            FriendsManager::CHALLENGE_MODE_ID = modeId;
            FriendsManager::SendChallenge(code);
        } else {
            FriendsManager::ResetChallenge();
        }
    } else {
        clog::debug("Bet Place for - " + modeId + " : " + roomId);
        // The play type follows the mode the room view shows, and the card's own mode only when
        // there is no view. Modes "2" and "4" share one type, "1" is freestyle, and any other
        // value leaves the type as it was.
        const std::string shown = RoomView::instance ? RoomView::instance->GetCurrentGameMode() : modeId;
        if (shown == "2" || shown == "4")
            gameScene::SetGamePlayType(T::ONLINE_PLAY, Globals::DEFAULT_ROOM_CODE);
        else if (shown == "1")
            gameScene::SetGamePlayType(T::ONLINE_FREE_STYLE_PLAY, Globals::DEFAULT_ROOM_CODE);
        gameScene::SetModeId(modeId);
        gameScene::roomTypeId = roomId;
        FriendsManager::ResetChallenge();
    }
    Globals::cacheCurrentTimeForStats();
    Utils::LoadScene("gameScene", false, false);
    // The wallet tag is empty for random tables and wherever voice chat is not available.
    Globals::sendStats(Counter::button, 1, "play", phylum, m, wallet, SceneName::room_screen);
    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.roomselection",
                                std::to_string(randomRoomSelectionForStats), "", "room_screen");
}

// ---- Layout ----------------------------------------------------------------------------------------

RoomCard& RoomCard::Build(engine::GameObject* parent, const std::string& name) {
    // Builds the widgets but not the room: ids, card type and amounts are left to the caller, who
    // sets them before Start makes the first UpdateView.
    auto& root = engine::GameObject::CreateUI(name, parent);
    root.rectTransform()->SetSizeDelta({600, 800});
    auto& card = root.AddComponent<RoomCard>();
    card.background = &Picture("Background", root);
    card.header = &Picture("Header", root);
    card.footer = &Picture("Footer", root);
    card.pattern = &Picture("Pattern", root);
    card.titleImages[0] = &Picture("Title", root);
    card.titleImages[1] = &Picture("TitleShadow", root);
    auto& icons = engine::GameObject::CreateUI("RoomIcons", &root);
    card.roomIcons[0] = &Picture("RoomIcon", icons);
    card.roomIcons[1] = &Picture("RoomIconShadow", icons);
    card.animHolder = &engine::GameObject::CreateUI("AnimHolder", &root);
    card.coinStackImage = &Picture("CoinStack", root);
    // A stack picture that does not load is skipped and the later ones move up, so UpdateView's
    // index counts the loaded pictures.
    for (int i = 1; i <= 5; ++i)
        if (auto sprite = engine::Resources::LoadSprite("gamemodes/coinstacks/stack" + std::to_string(i)))
            card.allCoinStacks.push_back(sprite);
    card.rewardText = &Label("RewardText", root);
    card.feeText = &Label("FeeText", root);
    card.piecesText = &Label("PiecesText", root);

    card.unlockedPanel = &engine::GameObject::CreateUI("UnlockedPanel", &root);
    // The handlers hold the card by reference. The buttons are children of the card's own object,
    // so they belong to the same tree.
    ButtonOn("PlayButton", *card.unlockedPanel, [&card] { card.OnClickCard(); });
    card.lockedPanel = &engine::GameObject::CreateUI("LockedPanel", &root);
    ButtonOn("LockedButton", *card.lockedPanel, [&card] { card.OnLockedCardClick(); });
    // The lock parts sit below the locked panel and disappear with it when the card unlocks.
    card.lockPanel = &engine::GameObject::CreateUI("LockPanel", card.lockedPanel);
    card.fullLockHolder = &engine::GameObject::CreateUI("FullLock", card.lockPanel);
    card.lockHolder = &engine::GameObject::CreateUI("LockHolder", card.fullLockHolder);
    card.unlockLevelHolder = &engine::GameObject::CreateUI("UnlockLevelHolder", card.lockPanel);
    card.unlockLevelText = &Label("UnlockLevelText", *card.unlockLevelHolder);

    card.puckCountHolder = &engine::GameObject::CreateUI("PuckCountHolder", &root);
    card.puckCountText = &Label("PuckCountText", *card.puckCountHolder);
    card.puckCountHolder->SetActive(false);
    // Below the play button and side by side: a private card shows both with it, and a tap must
    // reach each of the three.
    card.toggleHolder = &engine::GameObject::CreateUI("VoiceToggleHolder", &root);
    card.toggleHolder->rectTransform()->SetAnchoredPosition({0, -280});
    // Both buttons are 200 wide and their positions are 220 apart, which leaves a gap of 20
    // between them.
    ButtonOn("VoiceToggle", *card.toggleHolder, [&card] { card.OnVoiceChatTooglePressed(); })
        .gameObject()
        .rectTransform()
        ->SetAnchoredPosition({-110, 0});
    ButtonOn("VoiceAddButton", *card.toggleHolder, [&card] { card.OnVoiceChatAddButtonPressed(); })
        .gameObject()
        .rectTransform()
        ->SetAnchoredPosition({110, 0});
    card.toggleSlider =
        &engine::GameObject::CreateUI("VoiceSlider", card.toggleHolder).AddComponent<engine::ui::Slider>();
    card.toggleText = &Label("VoiceToggleText", *card.toggleHolder);
    card.amountText = &Label("VoiceAmountText", *card.toggleHolder);
    card.availabilityText = &Label("VoiceAvailabilityText", *card.toggleHolder);
    card.toggleHolder->SetActive(false);
    return card;
}
