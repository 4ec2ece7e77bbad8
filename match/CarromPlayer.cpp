/*
 * Runs one player's panel: identity, picture, piece colour, held coins, score, timer ring, emoji
 * and voice buttons. Player data enters through SetSDKPlayer, which fills name and level; pictures
 * go through UpdateProfilePic, which falls back to SetAvatarID, and both end in SetPlayerAvatar.
 * Score and coin changes update the panel's own widgets and are then passed to panelObserver,
 * which in four-player matches also supplies the coin views. Widget pointers are tested before
 * use, so a panel may lack parts. SetMyStrickerPuckIDs has to precede SetMyCoinType, which copies
 * the stored puck id into the coin view.
 */
#include "match/CarromPlayer.h"

#include <algorithm>

#include "economy/EquipmentConfig.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "frame/Globals.h"
#include "frame/Utf8Text.h"
#include "frame/clog.h"
#include "lobby/GameScenePlayerStatsDisplay.h"
#include "match/Coin.h"
#include "match/Gameplay.h"
#include "match/IVsPanelObserver.h"
#include "match/gameScene.h"
#include "online/OnlineGamePlay.h"
#include "online/PlayerSearchAnimScroller.h"
#include "online/RoomView.h"
#include "platform/device/Permissions.h"
#include "realtime/MiniGame.h"
#include "sdk/TWSDK.h"
#include "social/AVTalk.h"
#include "social/TextchatAndEmojiController.h"
#include "social/playerEmoticon.h"

namespace {
constexpr engine::Color kWhite{1, 1, 1, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr engine::Color kRed{1, 0, 0, 1};

engine::Color FromHex(const std::string& hex) {
    const auto c = Globals::GetColorFromHexaDecimal(hex);
    return {c.r, c.g, c.b, c.a};
}

// Without a live match this is false, so a panel outside a match may still use a fetched picture.
bool LiveMatchIsOffline() {
    auto* match = Gameplay::GetInstance();
    return match && match->GetGamePlayType() == Gameplay::GAMEPLAY_TYPE::OFFLINE;
}
}  // namespace

// ---- Lifecycle -------------------------------------------------------------------------------------

void CarromPlayer::Awake() {
    // Without a main camera the aspect counts as 0, which keeps the positions the scene was laid
    // out with.
    const float aspect = engine::Camera::main() ? engine::Camera::main()->aspect() : 0.0f;
    if (aspect > Globals::iPadRatio) {
        if (carromScoreHolder) {
            if (auto* rect = carromScoreHolder->rectTransform()) rect->SetAnchoredPosition({0, -10});
        }
        if (playerEmoticonView) {
            if (auto* rect = playerEmoticonView->gameObject().rectTransform()) rect->SetAnchoredPosition({-40, -175});
        }
    }
}

namespace {
// Registering and unregistering both build their delegate here, so the two calls name the same
// seat and the same method.
GlobalObserver::CallbackDelegate_GlobalObserver PictureCallback(CarromPlayer* seat) {
    return GlobalObserver::CallbackDelegate_GlobalObserver::Method(seat, &CarromPlayer::ListenToFBPicFetch);
}
}  // namespace

void CarromPlayer::Start() {
    if (auto* hub = GlobalObserver::GetInstance()) hub->RegisterObserver(GlobalObserver::FB_PIC_FETCH, PictureCallback(this));
    auto& equipment = EquipmentConfig::GetInstance();
    myStrickerPhysics = equipment.GetStrickerPhysicsConfig("default_striker", 0);
    myPuckPhysics = equipment.GetPuckPhysicsConfig("default_puck", 0);
    PrepareViewBasedOnType();
}

// The hub outlives scenes: a seat that stayed registered would be called after it is gone.
void CarromPlayer::OnDestroy() {
    if (auto* hub = GlobalObserver::GetInstance()) hub->UnRegisterObserver(GlobalObserver::FB_PIC_FETCH, PictureCallback(this));
}

// Neither argument is read: whichever picture was announced, the seat looks up its own again, and
// a miss ends in its avatar.
void CarromPlayer::ListenToFBPicFetch(const std::string&, const GlobalObserver::GlobalObserverContext&) {
    UpdateProfilePic();
}

void CarromPlayer::Update() {
    // An empty ring is idle, so the white that SetTimerValue gives it at 0 stays.
    if (!timer || timer->fillAmount() == 0) return;
    const bool low = timer->fillAmount() < 0.3f;
    const engine::Color target = low ? kRed : kGreen;
    const float rate = low ? 2.0f : 0.4f;
    // The fraction of the remaining colour distance covered this frame. A 0.02 s frame gives 0.04
    // when the ring is low and 0.008 otherwise, so red comes in faster than green. The clamp stops
    // a long frame from overshooting the target: 0.6 s at rate 2 would give 1.2.
    const float t = std::clamp(rate * static_cast<float>(engine::Time::deltaTime()), 0.0f, 1.0f);
    const engine::Color c = timer->color;
    timer->color = {c.r + (target.r - c.r) * t, c.g + (target.g - c.g) * t, c.b + (target.b - c.b) * t,
                    c.a + (target.a - c.a) * t};
}

// ---- Seat state --------------------------------------------------------------------------------------

void CarromPlayer::SetSDKPlayer(std::optional<mg::common::PlayerDisplayInfo> info) {
    // Stored before anything else, because IsBotPlayer reads the member and not the argument. A
    // null player shows as "Guest" at level 1.
    sdkPlayer = std::move(info);
    if (sdkPlayer) {
        debugPid = sdkPlayer->pid;
        isBotPlayer = IsBotPlayer();
        SetPlayerName(sdkPlayer->name);
        OverrideOpponentComponentPositions();
        // The level is an optional entry of the player's game data; a player without it is shown
        // at level 1.
        auto it = sdkPlayer->gameData.find("level");
        SetLevel(it != sdkPlayer->gameData.end() ? it->second : "1");
    } else {
        SetPlayerName("Guest");
        SetLevel("1");
    }
}

// rfind with start 0 can match only at the beginning, which makes this a prefix test: "2041" is a
// bot, "1204" is not. Without player data the seat is no bot.
bool CarromPlayer::IsBotPlayer() const { return sdkPlayer && sdkPlayer->pid.rfind("20", 0) == 0; }

void CarromPlayer::SetMyStrickerPuckIDs(const std::string& puckID, const std::string& strickerID,
                                        std::int32_t puckLevel, std::int32_t strickerLevel) {
    myPuckID = puckID;
    myStrickerID = strickerID;
    myPuckLevel = puckLevel;
    myStrickerLevel = strickerLevel;
    const std::string prefix = "Player " + gameObject().name();
    clog::log(prefix + " - puckID : " + puckID);
    clog::log(prefix + " - strikerID : " + strickerID);
    clog::log(prefix + " - puckLevel : " + std::to_string(puckLevel));
    clog::log(prefix + " - strikerLevel : " + std::to_string(strickerLevel));
}

// Mirrors the level badge and the voice button to the other side of an opponent's panel in
// two-seat matches. SetSDKPlayer calls this for each player it receives, so only a positive x is
// flipped: 120 becomes -120, and a second call leaves it there.
void CarromPlayer::OverrideOpponentComponentPositions() {
    if (Gameplay::IsFourPlayer() || isSelf) return;
    if (xpRoot) {
        auto& t = xpRoot->transform();
        const auto p = t.localPosition();
        if (p.x > 0) t.SetLocalPosition({-p.x, p.y, 0});
    }
    if (otherVoiceChatButton) {
        auto& t = otherVoiceChatButton->transform();
        const auto p = t.localPosition();
        if (p.x > 0) {
            t.SetLocalPosition({-p.x, p.y, 0});
            // The icon is flipped only together with its button. Its own x is not tested, so
            // moving this out of the branch would swing it back and forth on repeated calls.
            if (voiceChatIcon) {
                auto& icon = voiceChatIcon->transform();
                const auto q = icon.localPosition();
                icon.SetLocalPosition({-q.x, q.y, 0});
            }
        }
    }
}

// ---- Colour, queen, coins -----------------------------------------------------------------------------

void CarromPlayer::SetMyCoinType(bool whitePlayer) {
    // The puck id and the colour tag are both written before loadSprite, so the sprite is loaded
    // with the new values.
    if (myCoinType) myCoinType->puckID = myPuckID;
    clog::log(std::string(whitePlayer ? "Set my coin type to WHITE for " : "Set my coin type to BLACK for ") +
              gameObject().name());
    if (myCoinType) {
        myCoinType->tagName = whitePlayer ? "CW" : "CB";
        // With four players this panel's own coin view gets its tag but no sprite; the observer is
        // told below and provides the visible one.
        if (!Gameplay::IsFourPlayer()) {
            myCoinType->loadSprite();
            myCoinType->showCoinSprite(false);
        }
    }
    if (panelObserver) panelObserver->SetCoinType(*this);
}

Coin* CarromPlayer::GetMyCoinType() const {
    if (Gameplay::IsFourPlayer() && panelObserver) return panelObserver->GetMyCoinType(*this);
    return myCoinType;
}

// Reads the tag of this panel's own coin view, also in four-player matches, so SetMyCoinType has
// to run first. A seat without that view counts as not white.
bool CarromPlayer::IsWhitePlayer() const { return myCoinType && myCoinType->tagName == "CW"; }

// Colour is the parity of the coin's value: 3 is white's, 4 is black's. A value of -1 means the id
// gave no usable value and belongs to nobody.
bool CarromPlayer::IsMyCoin(const Coin& coin, bool excludeQueen) const {
    const int value = Coin::GetCoinValue(coin.id);
    if (value == -1) {
        clog::error("IsMyCoin. Coin Value is -1 !!!");
        return false;
    }
    if (value == 0 && excludeQueen) return false;
    const bool white = IsWhitePlayer();
    return white ? value % 2 != 0 : value % 2 == 0;
}

// As with the colour coin, the tag goes in before the sprite is loaded, and a four-player match
// leaves showing it to the observer. The disabled flag reaches both views.
void CarromPlayer::ShowRedCoin(bool disabled) {
    if (redCoin) {
        redCoin->tagName = "CQ";
        redCoin->loadSprite();
        if (!Gameplay::IsFourPlayer()) {
            redCoin->gameObject().SetActive(true);
            redCoin->showCoinSprite(disabled);
        }
    }
    if (panelObserver) panelObserver->RedCoin(*this, true, disabled);
}

void CarromPlayer::HideRedCoin() {
    if (redCoin) redCoin->gameObject().SetActive(false);
    if (panelObserver) panelObserver->RedCoin(*this, false, false);
}

Coin* CarromPlayer::GetRedCoin() const {
    if (Gameplay::IsFourPlayer() && panelObserver) return panelObserver->GetRedCoin(*this);
    return redCoin;
}

// Keeps the list free of duplicates, so granting the same coin twice cannot let PopCoin hand it
// out twice. Order of granting is kept.
void CarromPlayer::GrantCoin(const std::string& name) {
    if (std::find(myCoins.begin(), myCoins.end(), name) == myCoins.end()) myCoins.push_back(name);
}

// Removes and returns the earliest granted coin that qualifies, or an empty string if there is
// none. With values 0 and 5 held and exceptQueen set, the coin of value 5 goes and the queen
// stays.
std::string CarromPlayer::PopCoin(bool exceptQueen) {
    for (auto it = myCoins.begin(); it != myCoins.end(); ++it) {
        const int value = Coin::GetCoinValue(*it);
        if (value == -1 || (exceptQueen && value == 0)) continue;
        // Copied before the erase, which destroys the string the iterator points at.
        std::string name = *it;
        myCoins.erase(it);
        return name;
    }
    return "";
}

// ---- Score and ring -----------------------------------------------------------------------------------

void CarromPlayer::SetScore(int newScore) {
    // Setting 0 refreshes even when the score was already 0, so a new match gets its label
    // written. The observer is told in either case, changed or not.
    const bool refresh = newScore != score || newScore == 0;
    score = newScore;
    UpdateView(refresh);
    if (panelObserver) panelObserver->ScoreUpdate(*this);
}

void CarromPlayer::IncrementScore(int deltaScore) {
    score += deltaScore;
    UpdateView(true);
    if (panelObserver) panelObserver->ScoreUpdate(*this);
}

void CarromPlayer::UpdateView(bool isIncremeented) {
    if (!isIncremeented) return;
    // The two modes have separate labels, and only the one for the current mode is written.
    engine::ui::Text* text = Gameplay::IsFreeStyleMode() ? freeStyleScore : scoreText;
    if (!text) return;
    auto& object = text->gameObject();
    if (!Gameplay::IsFourPlayer()) {
        // Running tweens are stopped first, so quick successive scores do not stack their punches
        // on a label that is still scaled.
        engine::Tween::KillAll(object.transform());
        engine::Tween::PunchScale(object.transform(), {1.2f, 1.2f, 1.2f}, 0.25f, 1, 0.25f);
        engine::Tween::Scale(object.transform(), 1.0f, 0.005f);
        object.SetActive(true);
    } else {
        // The label is hidden with four players, but its text below is still kept current.
        object.SetActive(false);
    }
    text->text = std::to_string(score);
}

// Halves the maximum and adds 5 unless the half is a multiple of ten. 120 gives 60 and "/60"; 130
// gives 65 and therefore "/70".
std::string CarromPlayer::FreestyleMaxScoreLabel(int maximum) {
    const int half = maximum / 2;
    return "/" + std::to_string(half % 10 == 0 ? half : half + 5);
}

void CarromPlayer::SetFreestyleMaxScore() {
    auto* match = Gameplay::GetInstance();
    // Without a live match the maximum is 0 and the label reads "/0".
    const int maximum = match ? match->GetFreestyleMaxScore() : 0;
    if (freestyleMaxScore) freestyleMaxScore->text = FreestyleMaxScoreLabel(maximum);
}

void CarromPlayer::SetTimerValue(float val) {
    if (!timer) return;
    timer->SetFillAmount(val);
    // Full and empty rings turn white at once, and the middle band turns green at once. Values
    // below 0.3, and those from 0.8 up to 1, keep their colour here and leave the change to
    // Update, which eases toward red or green.
    if (val == 0 || val == 1) {
        timer->color = kWhite;
    } else if (val >= 0.3f && val < 0.8f) {
        timer->color = kGreen;
    }
}

// ---- Name, level, picture --------------------------------------------------------------------------------

std::string CarromPlayer::ShownName(const std::string& name) {
    std::string first = Globals::GetFirstName(name);
    // The length comes from Utf8Text, since size() would count bytes and cut names in multi-byte
    // scripts too early. The dots are added after shortening, so they come on top of the limit.
    if (Utf8Text::Length(first) > kMaxShownNameLength)
        first = Globals::GetSmallNameToDisplay(first, kMaxShownNameLength) + "...";
    return first;
}

void CarromPlayer::SetPlayerName(const std::string& name) {
    // An empty name leaves the previous one on display.
    if (name.empty()) {
        clog::warn("name is null for player !!!");
        return;
    }
    displayName_ = ShownName(name);
    if (playerNameNormal) playerNameNormal->text = displayName_;
}

void CarromPlayer::ShowHideName(bool flag) {
    if (playerNameNormal) playerNameNormal->gameObject().SetActive(flag);
}

void CarromPlayer::SetLevel(const std::string& level) {
    level_ = level;
    if (xpLevel) xpLevel->text = level;
}

void CarromPlayer::ShowHideXP(bool flag) {
    if (xpRoot) xpRoot->SetActive(flag);
}

void CarromPlayer::SetAvatarID(int id) {
    avatarID = id;
    // A negative id means no avatar is chosen: it is stored, but the picture stays. Returning here
    // also keeps the casts to size_t below from turning it into a huge index.
    if (id < 0) return;
    engine::SpritePtr picture;
    const auto packaged = [&]() -> engine::SpritePtr {
        // Ids count from 1 while the list counts from 0, and id 0 shares the first picture: 0 and
        // 1 give avatars[0], 3 gives avatars[2]. An id past the end gives null.
        const std::size_t index = id == 0 ? 0 : static_cast<std::size_t>(id - 1);
        return index < avatars.size() ? avatars[index] : nullptr;
    };
    if (isSelf) {
        auto profile = Globals::getCarromPlayerProfile();
        const std::string pid = Globals::getPlayerPID();
        engine::SpritePtr own = profile ? Globals::GetFbProfilePic(pid) : nullptr;
        // The player's own fetched picture takes precedence except in an offline game, which uses
        // the packaged one.
        if (own && gameScene::selectedGamePlayType != Gameplay::GAMEPLAY_TYPE::OFFLINE) {
            picture = own;
        } else {
            picture = packaged();
        }
    } else if (IsBotPlayer() || static_cast<std::size_t>(id) > avatars.size()) {
        // Bots, and ids beyond the packaged list, load their picture by path. Odd ids come from
        // the male folder and even ones from the female, so 7 loads "lobby/male/7".
        const std::string folder = id % 2 != 0 ? "lobby/male/" : "lobby/female/";
        picture = TW::TWSDK::LoadAsset<engine::Sprite>(folder + std::to_string(id));
    } else {
        picture = packaged();
    }
    // A picture that could not be found leaves the previous one in place instead of blanking the
    // panel.
    if (picture) SetPlayerAvatar(picture);
    avatarURL.clear();
}

void CarromPlayer::SetPlayerAvatar(engine::SpritePtr sprite) {
    // Null is logged but still applied, which clears the picture; the callers in this class test
    // for null first.
    if (!sprite) clog::log("sprite is null", clog::LEVEL::LEVEL3);
    shownAvatar_ = sprite;
    if (profilePic) profilePic->sprite = sprite;
}

void CarromPlayer::SetAvatarURL(const std::string& url) {
    (void)url;
    clog::error("Not implemented !!!");
}

void CarromPlayer::UpdateProfilePic() {
    // A fetched picture wins if the player is known and the match is not offline. Otherwise the
    // avatar is shown, and an unset id becomes 1, which SetAvatarID then stores.
    if (sdkPlayer && !LiveMatchIsOffline()) {
        if (auto picture = Globals::GetFbProfilePic(sdkPlayer->pid)) {
            SetPlayerAvatar(picture);
            return;
        }
    }
    SetAvatarID(avatarID < 0 ? 1 : avatarID);
}

void CarromPlayer::SetProfileOutLine(engine::SpritePtr sprite) {
    if (outLine) outLine->sprite = std::move(sprite);
}

void CarromPlayer::DoDimPlayerName() {
    if (!playerNameNormal) return;
    engine::Tween::Scale(playerNameNormal->gameObject().transform(), 1.0f, 0.2f);
    playerNameNormal->color = FromHex("6F6F6F");
}

void CarromPlayer::DoBrightPlayerName() {
    if (!playerNameNormal) return;
    // Counterpart of DoDimPlayerName: full white and 1.2 times the size, against grey at normal
    // size, both scaled over 0.2 s.
    playerNameNormal->color = FromHex("FFFFFF");
    engine::Tween::Scale(playerNameNormal->gameObject().transform(), 1.2f, 0.2f);
}

// The animation and the profile holder take turns: showing one hides the other, and
// HideSearchingAnimation reverses it.
void CarromPlayer::ShowSearchingAnimation() {
    if (searchingAnimation) searchingAnimation->gameObject().SetActive(true);
    if (ProfileHolder) ProfileHolder->SetActive(false);
}

void CarromPlayer::HideSearchingAnimation() {
    if (searchingAnimation) searchingAnimation->gameObject().SetActive(false);
    if (ProfileHolder) ProfileHolder->SetActive(true);
}

void CarromPlayer::ShowTeamView(const std::string& txt, TEAMID teamID) {
    if (teamViewRoot) teamViewRoot->SetActive(true);
    if (teamViewTxt) teamViewTxt->text = txt;
    // Each dot is set from the team id, so switching teams also turns off the other team's dot. An
    // id that is neither leaves both off.
    if (teamViewBlueDot) teamViewBlueDot->gameObject().SetActive(teamID == TEAMID::BLUE);
    if (teamViewRedDot) teamViewRedDot->gameObject().SetActive(teamID == TEAMID::RED);
}

void CarromPlayer::HideTeamView() {
    if (teamViewRoot) teamViewRoot->SetActive(false);
}

void CarromPlayer::PrepareViewBasedOnType() {
    if (redCoin) redCoin->gameObject().SetActive(false);
    if (profileType == INGAME_PROFILE_TYPE::ROOMJOIN_PROFILE) {
        if (myCoinType) myCoinType->gameObject().SetActive(false);
        if (carromScoreHolder) carromScoreHolder->SetActive(false);
        if (freestyleScoreHolder) freestyleScoreHolder->SetActive(false);
        if (xpRoot) xpRoot->SetActive(false);
    }
    if (Gameplay::IsFreeStyleMode()) {
        if (freestyleScoreHolder) freestyleScoreHolder->SetActive(true);
        if (carromScoreHolder) carromScoreHolder->SetActive(false);
    } else if (Gameplay::IsClassicMode()) {
        if (freestyleScoreHolder) freestyleScoreHolder->SetActive(false);
        if (carromScoreHolder) carromScoreHolder->SetActive(true);
    }
    UpdateProfilePic();
}

// ---- Touch, emoji, voice ------------------------------------------------------------------------------------

namespace {
std::string RoomClass() { return gameScene::modeId + "_" + gameScene::roomTypeId; }
}  // namespace

void CarromPlayer::OnProfileClick() {
    auto* match = Gameplay::GetInstance();
    // Statistics open only for a known player in a match that is not offline; the click is not
    // counted otherwise.
    if (!statsView || !sdkPlayer || !match || match->GetGamePlayType() == Gameplay::GAMEPLAY_TYPE::OFFLINE) return;
    Globals::sendStatWithRoomId(Counter::button, 1, isSelf ? "player_profile" : "opponent_profile",
                                Globals::GetModeName(), RoomClass(), "gameplay_screen");
    statsView->OnClick(*sdkPlayer);
}

void CarromPlayer::SendEmojiStat(const std::string& emojiId) {
    // The player's own emojis are not counted. A seat without player data still is.
    if (sdkPlayer && sdkPlayer->pid == Globals::getPlayerPID()) return;
    std::string digits = emojiId;
    // "Emoticon5" loses its 8-letter word and leaves "5", which is reported as 6 because the count
    // below is number + 1. An id too large for an int ends in the catch as well.
    if (const auto at = digits.find("Emoticon"); at != std::string::npos) digits.erase(at, 8);
    int number = 0;
    try {
        number = std::stoi(digits);
    } catch (const std::exception&) {
        // An id without a number counts as the first emoji.
        number = 0;
    }
    Globals::sendStatWithRoomId(Counter::popup, number + 1, "emoji_popup_opponent",
                                gameScene::GetSelectedGamePlayTypeString(), RoomClass(), "show");
}

void CarromPlayer::ShowTextEmoticon(const engine::Sprite* icon, const std::string& text, const std::string& emojiId) {
    // Sent before the mute test, so an emoji that muting keeps off the screen is counted too.
    SendEmojiStat(emojiId);
    if (TextchatAndEmojiController::instance && TextchatAndEmojiController::instance->isEmojiMuted) return;
    if (!playerEmoticonView) return;
    // The view is switched off while it is filled, so a message still on display is taken down and
    // the view reappears with the new content. ShowEmoji follows the same steps.
    playerEmoticonView->gameObject().SetActive(false);
    playerEmoticonView->ShowTextEmticon(2, icon, text);
    playerEmoticonView->gameObject().SetActive(true);
}

void CarromPlayer::ShowEmoji(const engine::GameObject& emojiTemplate, const std::string& emojiId) {
    SendEmojiStat(emojiId);
    if (TextchatAndEmojiController::instance && TextchatAndEmojiController::instance->isEmojiMuted) return;
    if (!playerEmoticonView) return;
    playerEmoticonView->gameObject().SetActive(false);
    playerEmoticonView->ShowAnimatedEmoji(2, emojiTemplate);
    playerEmoticonView->gameObject().SetActive(true);
}

bool CarromPlayer::MicrophoneGranted() { return Globals::permissions().isGranted(Globals::kRecordAudioPermission); }

void CarromPlayer::EnableVoiceChat() {
    auto reply = Globals::getCarromPlayerLoadResponse();
    if (!reply || !reply->voiceChatClientData) return;
    const auto& data = *reply->voiceChatClientData;
    // The button needs all three: voice chat not switched off by the server's reply, a supported
    // version, and the microphone permission. Whether the self or the other button appears depends
    // on whose pid the seat holds.
    if (data.killSwitchTurnedOn || data.disabledForUnsupportedVersion || !MicrophoneGranted()) return;
    if (!sdkPlayer) return;
    const bool own = sdkPlayer->pid == Globals::getPlayerPID();
    if (own && selfVoiceChatButton) selfVoiceChatButton->SetActive(true);
    if (!own && otherVoiceChatButton) otherVoiceChatButton->SetActive(true);
}

void CarromPlayer::DisableVoiceChat() {
    if (selfVoiceChatButton) selfVoiceChatButton->SetActive(false);
    if (otherVoiceChatButton) otherVoiceChatButton->SetActive(false);
}

void CarromPlayer::EnableVoiceChatIcon() {
    if (!MicrophoneGranted()) return;
    if (sdkPlayer && voiceChatIcon) voiceChatIcon->SetActive(true);
}

void CarromPlayer::DisableVoiceChatIcon() {
    if (sdkPlayer && voiceChatIcon) voiceChatIcon->SetActive(false);
}

// Resets the flag and the muted marks only; no call goes to the voice service.
void CarromPlayer::SetVoiceChatToDefaultState() {
    isVoiceChatMuted = false;
    if (selfVoiceMuteState) selfVoiceMuteState->SetActive(false);
    if (otherVoiceMuteState) otherVoiceMuteState->SetActive(false);
}

void CarromPlayer::SendVoiceStat(const std::string& kingdom) {
    int count = 0;
    // The count is 1 only when this seat's player hosts the voice channel. The cast gives null for
    // a match of another kind or for no match, which leaves it at 0.
    if (auto* online = dynamic_cast<OnlineGamePlay*>(Gameplay::GetInstance());
        online && sdkPlayer && sdkPlayer->pid == online->voiceChannelHostPid) {
        count = 1;
    }
    const std::string phylum = RoomView::gameFromFriendsTab ? "friends" : gameScene::GetSelectedGamePlayTypeString();
    Globals::sendStatWithRoomId(Counter::button, count, kingdom, phylum, RoomClass(), "gameplay_screen");
}

void CarromPlayer::OnSelfVoiceChatButtonPress() {
    std::string kingdom;
    auto* talk = TW::AVTalk::instance();
    if (talk && sdkPlayer) {
        // The flag decides the direction and is flipped together with the mark, so the button
        // alternates between mute and unmute. Without a voice service or a player, nothing is
        // toggled.
        if (isVoiceChatMuted) {
            talk->UnMute(sdkPlayer->pid);
            if (selfVoiceMuteState) selfVoiceMuteState->SetActive(false);
            isVoiceChatMuted = false;
            kingdom = "unmute_self_vc";
        } else {
            talk->Mute(sdkPlayer->pid);
            if (selfVoiceMuteState) selfVoiceMuteState->SetActive(true);
            isVoiceChatMuted = true;
            kingdom = "mute_self_vc";
        }
    }
    SendVoiceStat(kingdom);
}

void CarromPlayer::OnOtherVoiceChatButtonPress() {
    std::string kingdom;
    auto* talk = TW::AVTalk::instance();
    if (talk && sdkPlayer) {
        if (isVoiceChatMuted) {
            talk->UnMute(sdkPlayer->pid);
            isVoiceChatMuted = false;
            kingdom = "unmute_opponent_vc";
        } else {
            talk->Mute(sdkPlayer->pid);
            isVoiceChatMuted = true;
            kingdom = "mute_opponent_vc";
        }
        // Read after the flip, so the mark here and the message below both carry the new state.
        if (otherVoiceMuteState) otherVoiceMuteState->SetActive(isVoiceChatMuted);
        auto game = Globals::GetMg();
        // The button shows only in a joined private room; without a room there is no one to tell.
        if (game && game->currentGameRoomContext) {
            // Unlike the self button, muting the other player is also announced to the room,
            // naming both the sender and the player concerned.
            mg::common::CVoiceChat message(std::string(Gameplay::GAME_ID), game->GetPid(),
                                           game->currentGameRoomContext->roomId,
                                           isVoiceChatMuted ? "mute" : "unMute", sdkPlayer->pid);
            game->SendMessage(message);
        }
    }
    SendVoiceStat(kingdom);
}

void CarromPlayer::SetTalkingState(float range) {
    if (!sdkPlayer) return;
    const bool own = sdkPlayer->pid == Globals::getPlayerPID();
    engine::ui::Image* indicator = own ? selfVoiceTalkingIndicator : otherVoiceTalkingIndicator;
    // The level is amplified by half and held to the fill range: 0.4 fills 0.6 of the indicator,
    // and anything from about 0.67 fills it completely.
    if (indicator) indicator->SetFillAmount(std::clamp(1.5f * range, 0.0f, 1.0f));
}
