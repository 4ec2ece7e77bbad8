/*
 * Builds and runs the end-of-match popup: Build makes the object tree, ShowResult fills it from
 * the finished match, and the button handlers pass the player's choice to two stored callbacks.
 * The layout steps run while the popup may still be inactive, so coin bursts wait in whenShown_
 * until ShowStep starts them. A level-up delays the later steps: decoration, highlight preview and
 * room unlock then hang on the hide event of the level-up popup. The chest and unlock steps share
 * isRoomUnlockPending, and exit and play again can stay disabled until the unlock is settled. A
 * small second popup at the end hands a recorded highlight to the share sheet.
 */
#include "online/PopupResult.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/Camera.h"
#include "engine/Resources.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "frame/AudioController.h"
#include "frame/Counter.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/CoinVFXController.h"
#include "lobby/PopupController.h"
#include "lobby/PopupLevelUp.h"
#include "lobby/PopupUnlock.h"
#include "lobby/Tooltip.h"
#include "lobby/UiScaler.h"
#include "match/CarromPlayer.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/PopupRoomJoin.h"
#include "online/RoomView.h"
#include "sdk/TWRecorder.h"
#include "sdk/TWSDK.h"
#include "services/StatsController.h"
#include "story/PlayerProgressionManager.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
using Seat = CarromPlugin::PLAYER_POSITION_ID;

// The text, image, button and seat builders below all create their objects here, so placement is
// handled in one spot.
engine::GameObject& UI(const char* name, engine::GameObject& parent, engine::Vector2 position = {},
                       engine::Vector2 size = {}) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta(size);
    return object;
}

// Raycasts are off so that a label lying over a button does not take the tap meant for it.
engine::ui::Text* AddText(const char* name, engine::GameObject& parent, engine::Vector2 position = {}) {
    auto& text = UI(name, parent, position).AddComponent<engine::ui::Text>();
    text.raycastTarget = false;
    return &text;
}

// Pictures made here are decoration and let taps through. AddButton makes its own image instead,
// because it needs the hits.
engine::ui::Image* AddImage(const char* name, engine::GameObject& parent, engine::Vector2 position = {}) {
    auto& image = UI(name, parent, position).AddComponent<engine::ui::Image>();
    image.raycastTarget = false;
    return &image;
}

// A button is hit where its image is; without one a tap goes through it.
engine::ui::Button* AddButton(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    // The size is given here because this rectangle becomes the tap area, 240 by 100 units.
    auto& object = UI(name, parent, position, {240, 100});
    auto* image = &object.AddComponent<engine::ui::Image>();
    auto* button = &object.AddComponent<engine::ui::Button>();
    button->targetGraphic = image;
    return button;
}

// Assembles one seat whose picture, name, level and score are all children of a single object, so
// placing that object places the whole seat. Both panels use it. The picture sits in its own
// ProfileHolder and can be moved without the name.
CarromPlayer* BuildSeatView(const char* name, engine::GameObject& parent, engine::Vector2 position, bool leftTooltip) {
    auto& object = UI(name, parent, position);
    auto& view = object.AddComponent<CarromPlayer>();
    view.profileType = CarromPlayer::INGAME_PROFILE_TYPE::ROOMJOIN_PROFILE;
    view.ProfileHolder = &UI("ProfileHolder", object);
    view.profilePic = AddImage("ProfilePic", *view.ProfileHolder);
    view.playerNameNormal = AddText("Name", object, {0, -110});
    view.xpRoot = &UI("XP", object, {0, 90});
    view.xpLevel = AddText("Level", *view.xpRoot);
    view.carromScoreHolder = &UI("ScoreHolder", object, {0, -150});
    view.scoreText = AddText("Score", *view.carromScoreHolder);
    view.voiceChatIcon = &UI("VoiceIcon", object, {60, 60});
    view.voiceChatIcon->SetActive(false);
    view.tooltip = &Tooltip::Build(object, leftTooltip);
    object.AddComponent<UiScaler>();
    return &view;
}

// Null is accepted, so the show steps can switch optional parts without testing each field first.
void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}
// Hides the whole button, unlike SetInteractable, which leaves it visible but tinted and dead to
// taps.
void SetActive(engine::ui::Button* button, bool active) {
    if (button) button->gameObject().SetActive(active);
}

// Adds to the present height, so a second call lifts the object again. NewModeWinBanner guards
// against that with bannerRaised_.
void Raise(engine::GameObject* object, float by) {
    if (!object) return;
    auto& t = object->transform();
    auto p = t.localPosition();
    p.y += by;
    t.SetLocalPosition(p);
}

// Keeps the height, so a button that is moved sideways stays in its row.
void SetX(engine::ui::Button* button, float x) {
    if (!button) return;
    auto* rect = button->gameObject().rectTransform();
    auto p = rect->anchoredPosition();
    rect->SetAnchoredPosition({x, p.y});
}

// A disabled button takes the disabled tint; an enabled one its own colour back.
void SetInteractable(engine::ui::Button* button, bool flag, engine::Color disabled) {
    if (!button) return;
    button->interactable = flag;
    // The cast gives null for a missing graphic or one that is not an image; such a button still
    // changes its interactable state, just without a tint.
    if (auto* image = dynamic_cast<engine::ui::Image*>(button->targetGraphic.get()))
        image->color = flag ? engine::Color::white() : disabled;
}

// Decides who gets winnings, coin burst and level-up steps. ONLINE_BOT counts as online, and so do
// both private types.
bool IsOnlineType(T type) {
    return type == T::ONLINE_PLAY || type == T::ONLINE_BOT || type == T::ONLINE_PVT_PLAY ||
           type == T::ONLINE_FREE_STYLE_PLAY || type == T::ONLINE_PVT_FREE_STYLE_PLAY;
}
// A subset of the online types. It switches the voice choice on in ShowResult and brings up the
// rematch button in the two-player layout.
bool IsPrivateType(T type) { return type == T::ONLINE_PVT_PLAY || type == T::ONLINE_PVT_FREE_STYLE_PLAY; }
// For these two types ApplyTheme hides the ray and, if a room picture loads, the room icon and
// title as well.
bool IsOfflineThemeless(T type) { return type == T::OFFLINE || type == T::OFFLINE_BOT; }

// Null both before a load reply has arrived and when the reply carries no voice data, so callers
// test one pointer only.
std::shared_ptr<VoiceChatClientData> VoiceData() {
    auto reply = Globals::getCarromPlayerLoadResponse();
    return reply ? reply->voiceChatClientData : nullptr;
}
// Missing data counts as unavailable, and either of the two switches is enough to turn voice off.
bool VoiceAvailable() {
    auto voice = VoiceData();
    return voice && !voice->killSwitchTurnedOn && !voice->disabledForUnsupportedVersion;
}

// Without a main camera this is false, and callers use the ordinary positions.
bool TabletShaped() {
    auto* camera = engine::Camera::main();
    return camera && camera->aspect() > Globals::iPadRatio;
}

// Joins mode and room for the statistics: mode "2" with room "5" gives "2_5".
std::string RoomClass() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

PopupController* Popups() { return PopupController::GetInstance(); }

// Copies what a result view shows of a match seat.
void TakeSeat(CarromPlayer* view, const CarromPlayer* seat) {
    if (!view) return;
    // An empty seat clears the stored player, since the view is reused when the popup is shown
    // again and would otherwise keep the one from the earlier match.
    if (!seat) {
        view->SetSDKPlayer(std::nullopt);
        return;
    }
    view->SetAvatarID(seat->avatarID);
    view->SetSDKPlayer(seat->sdkPlayer);
}
// Both layouts call this after RefreshView, so the name and level written here are the last word
// on those labels.
void TakeNameAndLevel(CarromPlayer* view, const CarromPlayer* seat) {
    if (!view || !seat) return;
    view->SetLevel(seat->GetLevel());
    if (view->playerNameNormal) view->playerNameNormal->text = seat->GetDisplayName();
}
// Result views show no scores, so both score holders are hidden. The layouts call TakeSeat first,
// so that the picture is updated with the new avatar id and player already in place.
void RefreshView(CarromPlayer* view) {
    if (!view) return;
    SetActive(view->carromScoreHolder, false);
    SetActive(view->freestyleScoreHolder, false);
    view->UpdateProfilePic();
    if (view->tooltip) view->tooltip->ResetTooltip();
}

std::string Lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// ---- Chest labels ----------------------------------------------------------------------------------

std::string PopupResult::ChestLabel(const std::string& type) { return type == "PROGRESSION" ? "TRAINER" : type; }

// ---- Layout --------------------------------------------------------------------------------------

PopupResult& PopupResult::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupResult", parent);
    // Anchors in opposite corners together with a zero size delta stretch the root over its whole
    // parent.
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    auto& popup = root.AddComponent<PopupResult>();
    popup.gameBG = AddImage("GameBg", root);
    popup.gamebgGlow = AddImage("GameBgGlow", root);
    popup.gameRay = AddImage("Ray", root);
    popup.titleIcon = AddImage("Title", root, {0, 700});
    popup.roomIcon = AddImage("RoomIcon", root, {0, 550});

    auto& one = UI("Panel1vs1", root);
    popup.panel1vs1 = &one;
    popup.playerLeft = BuildSeatView("PlayerLeft", one, {-250, 0}, true);
    // The avatar is only the picture holder of the left seat, so the banner can lift it while name
    // and level stay put.
    popup.leftAvatar = popup.playerLeft->ProfileHolder;
    popup.leftWinnerProfileDecoration = &UI("LeftDecoration", one, {-250, 89});
    popup.rightWinnerProfileDecoration = &UI("RightDecoration", one, {250, 89});
    popup.psLeft = &UI("ParticlesLeft", one, {-250, 0});
    popup.psRight = &UI("ParticlesRight", one, {250, 0});
    popup.vsText = &UI("Versus", one);
    // The right seat gets a wrapper of its own, so NewModeWinBanner can hide the opponent with one
    // switch and leave the view's own active flag alone.
    popup.playerRightObject = &UI("RightPlayer", one);
    popup.playerRight = BuildSeatView("PlayerRight", *popup.playerRightObject, {250, 0}, false);
    popup.bootAmountTxt1vs1 = AddText("BootAmount", one, {0, -300});
    popup.rushModeLegendText = AddText("Legend", one, {0, 200});
    // Which side won is not known yet, and the legend belongs to the banner, so these start
    // hidden.
    for (auto* object : {popup.leftWinnerProfileDecoration, popup.rightWinnerProfileDecoration, popup.psLeft,
                         popup.psRight, &popup.rushModeLegendText->gameObject()})
        object->SetActive(false);

    auto& four = UI("Panel2vs2", root);
    popup.panel2vs2 = &four;
    popup.player2vs2WinnerLeft = BuildSeatView("WinnerLeft", four, {-250, 200}, true);
    popup.player2vs2WinnerRight = BuildSeatView("WinnerRight", four, {250, 200}, false);
    popup.player2vs2LoserRLeft = BuildSeatView("LoserLeft", four, {-250, -200}, true);
    popup.player2vs2LoserRight = BuildSeatView("LoserRight", four, {250, -200}, false);
    popup.winnerDot2vs2 = &UI("WinnerDot", four, {0, 350});
    popup.winnerDotTxt2vs2 = AddText("Label", *popup.winnerDot2vs2);
    popup.loserDot2vs2 = &UI("LoserDot", four, {0, -50});
    popup.loserDotTxt2vs2 = AddText("Label", *popup.loserDot2vs2);
    popup.bootAmountTxt2vs2 = AddText("BootAmount", four, {0, -400});
    popup.rewardTxt2vs2 = AddText("Reward", four, {0, 450});
    popup.chestViewRoot2vs2 = &UI("Chest2vs2", four, {0, 500});
    popup.chestImage2vs2 = AddImage("ChestImage", *popup.chestViewRoot2vs2);
    popup.chestTxt2vs2 = AddText("ChestText", *popup.chestViewRoot2vs2, {0, -80});
    // ShowChest2vs2 reveals this after its delay.
    popup.chestViewRoot2vs2->SetActive(false);
    // The two-player panel is the starting state; ShowStep picks the right one on each show.
    four.SetActive(false);

    popup.gameBootRoot = &UI("GameBoot", root, {0, -450});
    popup.winAmountImage = AddImage("WinAmount", *popup.gameBootRoot);
    popup.coin = &UI("Coin", *popup.gameBootRoot);
    popup.gameBootAmountStaticText = AddText("StaticAmount", *popup.gameBootRoot, {0, -60});

    popup.chestHolder = &UI("ChestHolder", root, {0, -150});
    popup.chestImg = AddImage("ChestImage", *popup.chestHolder);
    popup.chestShine = &UI("Shine", *popup.chestHolder);
    popup.chestTxt = AddText("ChestText", *popup.chestHolder, {0, -80});
    popup.chestShine->SetActive(false);
    popup.chestHolder->SetActive(false);
    // Sprites are stored in the order of kChestTypes, because OnCoinAnimationEnd uses the position
    // of the type as the index here. A slot is added for each type even if its sprite is missing;
    // skipping one would shift all later types onto the wrong picture.
    for (const char* type : kChestTypes)
        popup.allChestSprites.push_back(engine::Resources::LoadSprite(std::string("chests/") + Lower(type)));

    popup.voiceChatHolder = &UI("VoiceChat", root, {0, -600});
    popup.voiceChatToogle = &UI("Toggle", *popup.voiceChatHolder, {}, {120, 60}).AddComponent<engine::ui::Slider>();
    popup.voiceChatToggleBg = AddImage("ToggleBg", *popup.voiceChatHolder);
    popup.voiceChatText = AddText("Label", *popup.voiceChatHolder, {150, 0});
    popup.voiceChatHolder->SetActive(false);

    popup.gifShare = AddButton("GifShareButton", root, {400, -700});
    popup.gifPreview = &UI("GifPreview", root, {0, 300});
    popup.gifPreview->SetActive(false);

    // The starting positions 100 left and right of the centre match the pair layout of
    // SetPlayAgainButton.
    popup.newGameBtn = AddButton("NewGameButton", root, {-100, -800});
    popup.playAgainBtn = AddButton("PlayAgainButton", root, {100, -800});
    popup.exitToLobbyBtn = AddButton("ExitButton", root, {-420, 880});
    popup.exitToLobbyButtonCenter = AddButton("ExitButtonCenter", root, {0, -950});
    // Must come after the last button is made. BindButtons sets its flag as soon as it finds one
    // of the main buttons, so a button added later would have no action.
    popup.BindButtons();
    // Starts inactive. Coroutines prepared before the first show therefore have to go through
    // StartWhenShown.
    root.SetActive(false);
    return popup;
}

// Works before or after Build has filled the fields: too early, it finds no buttons and leaves the
// flag unset; too late, it finds the flag set and returns.
void PopupResult::Awake() { BindButtons(); }

void PopupResult::BindButtons() {
    if (buttonsBound_) return;
    // With none of the main buttons present the flag stays false, so a later call can still do the
    // binding.
    if (!playAgainBtn && !exitToLobbyBtn && !newGameBtn) return;
    buttonsBound_ = true;
    // Listeners keep this handle and test it before use, so a click does nothing once it is empty.
    engine::Ref<PopupResult> self(this);
    // Missing buttons are skipped, which lets a layout leave some out. The action is copied into
    // the listener because it must outlive this call.
    const auto bind = [&](engine::ui::Button* button, auto action) {
        if (!button) return;
        button->onClick.AddListener([self, action] {
            if (self) action(*self);
        });
    };
    bind(playAgainBtn, [](PopupResult& p) { p.OnPlayAgain(true); });
    bind(newGameBtn, [](PopupResult& p) { p.OnPlayNext(); });
    bind(exitToLobbyBtn, [](PopupResult& p) { p.OnExitToLobby(false); });
    bind(exitToLobbyButtonCenter, [](PopupResult& p) { p.OnExitToLobby(false); });
    bind(gifShare, [](PopupResult& p) { p.OnGIFShareButtonClicked(); });
    if (voiceChatToogle) {
        // A touch flips the choice; the slider is then set back to the choice without notice.
        voiceChatToogle->onValueChanged.AddListener([self](float) {
            if (self) self->OnVoiceChatTooglePressed();
        });
    }
}

// ---- Showing -------------------------------------------------------------------------------------

bool PopupResult::IsOnline() const {
    // Before a match has been handed over, the type selected for play decides.
    return IsOnlineType(gameplay_ ? gameplay_->GetGamePlayType() : gameScene::GetSelectedGamePlayType());
}

// Prepares and shows the result of one match. A null gameplay skips the seat layouts and counts as
// not won; a null levelUp means no level was gained, and the follow-up steps run at once. The
// order matters: theme and layouts read the members set first, and the chest step needs the popup
// to be active.
void PopupResult::ShowResult(Gameplay* gameplay, CallBackDelegate_PlayAgain onPlayAgain,
                             CallBackDelegate_ExitToLobby onExitToLobby, CarromPlayer* winnerPlayer,
                             std::shared_ptr<const LevelUpInfo> levelUp) {
    gameplay_ = gameplay;
    winner = winnerPlayer;
    fourPlayer_ = Gameplay::IsFourPlayer();
    const T type = gameplay ? gameplay->GetGamePlayType() : gameScene::GetSelectedGamePlayType();
    highlightSaved_ = gameplay && gameplay->GetHighlightSaved() == 1;
    // A missing winner counts as not won, which also leaves out the win sound and the coin credit.
    ownTeamWon_ = gameplay && winnerPlayer && gameplay->IsMyTeam(winnerPlayer);

    // 1. Chest and voice.
    chestType = gameplay ? gameplay->gameEndChestRewardType : std::nullopt;
    // When voice is available but the match is not private, neither branch runs, and the holder
    // and the choice keep their state.
    if (!VoiceAvailable()) {
        SetActive(voiceChatHolder, false);
        isVoiceChatSelected = false;
        RefreshVoiceToggle();
    } else if (IsPrivateType(type)) {
        SetActive(voiceChatHolder, true);
        isVoiceChatSelected = true;
        RefreshVoiceToggle();
    }

    // 2.-3.
    if (gameplay) gameplay->HideIngameLowPriorityUIs();
    // Reads gameplay_ to find the match type, so it has to follow the assignments above.
    ApplyTheme();

    // 4.
    callbackPlayAgain = std::move(onPlayAgain);
    callbackExitToLobby = std::move(onExitToLobby);
    // Tests the member, not the parameter, which has been moved from by now. Without a callback
    // nobody could answer a rematch, so the button is hidden.
    SetPlayAgainButton(false, static_cast<bool>(callbackPlayAgain));
    // Has to follow the call above: in a four-player match it hides both buttons, which the call
    // above may just have shown.
    SetActivePlayAgainBtn(static_cast<bool>(callbackPlayAgain));
    SetActiveExitBtn(true);

    // 5.-6.
    if (gameplay) {
        // Besides filling the seats, each layout points gameBootAmountText at its own label, and
        // the winnings step below writes there.
        if (fourPlayer_)
            ShowFourPlayerLayout(*gameplay);
        else
            ShowTwoPlayerLayout(*gameplay);
    }

    // 7.-8.
    if (ownTeamWon_) {
        if (auto* audio = AudioController::getInstance()) audio->playGameEndWin(0.7f);
    }
    // Comes after the layouts so that their coin bursts are already waiting when ShowStep empties
    // the queue, and before the steps below, which start coroutines directly.
    ShowView();

    // 9. Winnings, level-up, unlock and highlight: online results with a mode table only.
    auto modes = GameModeConfig::getInstance();
    if (IsOnlineType(type) && modes) {
        const auto room = modes->GetRoomConfig(gameScene::modeId, gameScene::roomTypeId);
        // A room missing from the mode table gives a reward of 0, so the amount labels still get a
        // value.
        const std::int64_t reward = room ? room->reward : 0;
        // A cached balance of 500 with a reward of 200 becomes 700. The credit is made on each
        // such call, so showing one won match twice would add it twice.
        if (ownTeamWon_) PopupRoomJoin::SetCachedCoin(PopupRoomJoin::CachedCoin() + reward);
        // Null when no layout has run yet, as happens without a gameplay.
        if (gameBootAmountText) {
            gameBootAmountText->text = Utils::getINCurencyFormatString(reward, false);
            if (fourPlayer_) gameBootAmountText->text += " Coins";
        }
        if (gameBootAmountStaticText)
            gameBootAmountStaticText->text = Utils::getINCurencyFormatStringWithoutDecimal(reward);
        auto* popups = Popups();
        PopupLevelUp* levelUpPopup = popups ? popups->popupLevelUp : nullptr;
        if (levelUp && levelUpPopup) {
            levelUpPopup->ShowLevelUp(static_cast<std::int32_t>(levelUp->newLevel), levelUp->rewardAmount, ownTeamWon_,
                                      reward, true, kLevelUpVisibleDelay);
            // Decoration and highlight preview wait until the level-up popup closes, so they do
            // not play out underneath it.
            engine::Ref<PopupResult> self(this);
            StartLevelUpHide(pendingWorksListener_, [self] {
                if (self) self->DoPendingWorks();
            });
            if (!fourPlayer_ && PlayerProgressionManager::IsRoomScrollAnimationAccessible() &&
                Globals::GetPlayerProgressionVarient() > 1) {
                // Both buttons are locked so the player cannot leave before a possible room unlock
                // is announced. CheckForRoomUnlock or LateUnlockPopupShow enables them again.
                SetActiveExitBtn(false);
                SetActivePlayAgainBtn(false);
                // Kept in a member because CheckForRoomUnlock runs later, when the level-up info
                // is no longer at hand.
                newLevel = static_cast<std::int32_t>(levelUp->newLevel);
                StartLevelUpHide(roomUnlockListener_, [self] {
                    if (self) self->CheckForRoomUnlock();
                });
            }
        } else if (!levelUp) {
            // The same two steps as in DoPendingWorks, run at once because there is no level-up
            // popup to wait for.
            if (HighlightPreviewDue()) StartCoroutine(ShowHighlightPreview(kHighlightPreviewSeconds));
            DecorationWorks();
        }
    }

    // 10.
    numberOfPlayer = fourPlayer_ ? 4 : 2;
    ++startTriggers;
    // Called directly, without waiting for the coin burst, which runs on its own delays. chestType
    // was set in the first step, and the chest coroutines can start now that the popup has been
    // shown.
    OnCoinAnimationEnd();
}

void PopupResult::RefreshVoiceToggle() {
    // Setting the value without notice is essential: a normal change would call the slider's
    // listener, which flips the choice again.
    if (voiceChatToogle) voiceChatToogle->SetValueWithoutNotify(isVoiceChatSelected ? 1.0f : 0.0f);
    if (voiceChatToggleBg)
        voiceChatToggleBg->sprite = isVoiceChatSelected ? voiceChatToggleEnableImg : voiceChatToggleDisableImg;
    // The label names what a tap will do, not the present state, so it reads "Disable" while voice
    // is on.
    if (voiceChatText) voiceChatText->text = isVoiceChatSelected ? "Disable" : "Enable";
}

// Dresses the popup for the current mode and room. Title, background, glow and room pictures are
// optional: one that does not load leaves the sprite already in place.
void PopupResult::ApplyTheme() {
    const T type = gameplay_ ? gameplay_->GetGamePlayType() : gameScene::GetSelectedGamePlayType();
    // Mode "2" and room "5" give "gamemodes/2/5". The background is looked up by room alone, here
    // under "gamemodes/boards/b5".
    const std::string theme = "gamemodes/" + gameScene::modeId + "/" + gameScene::roomTypeId;
    const auto load = [](const std::string& path) { return TW::TWSDK::LoadAsset<engine::Sprite>(path); };
    auto title = load(theme + "/title");
    auto background = load("gamemodes/boards/b" + gameScene::roomTypeId + "/gamebg");
    auto glow = load(theme + "/popupGlow");
    auto ray = load(theme + "/ray");
    auto room = load(theme + "/room");
    if (winAmountImage) {
        winAmountImage->sprite = engine::Resources::LoadSprite(theme + "/winAmount");
        winAmountImage->gameObject().SetActive(IsOnlineType(type));
    }
    if (titleIcon && title) titleIcon->sprite = title;
    if (gameBG && background) gameBG->sprite = background;
    if (gamebgGlow && glow) gamebgGlow->sprite = glow;
    if (gameRay) {
        // Offline types hide the ray even if one was loaded. For the others a missing ray leaves
        // both picture and visibility unchanged.
        if (IsOfflineThemeless(type)) {
            gameRay->gameObject().SetActive(false);
        } else if (ray) {
            gameRay->sprite = ray;
            gameRay->gameObject().SetActive(true);
        }
    }
    // An image without a sprite is hidden so it does not show as a blank box. This is the final
    // state only if no room picture loaded.
    if (titleIcon) titleIcon->gameObject().SetActive(titleIcon->sprite != nullptr);
    if (room) {
        const bool shown = !IsOfflineThemeless(type);
        if (roomIcon) {
            roomIcon->sprite = room;
            roomIcon->gameObject().SetActive(shown);
        }
        // Overrides the state set above: offline types lose the title as well, while the others
        // still need a sprite for it.
        if (titleIcon) titleIcon->gameObject().SetActive(shown && titleIcon->sprite != nullptr);
    }
}

void PopupResult::ShowFourPlayerLayout(Gameplay& gameplay) {
    auto winners = gameplay.GetMyTeam(winner);
    auto losers = gameplay.GetOpponentTeam(winner);
    // A team may have fewer than two players; the missing one becomes null, and TakeSeat then
    // clears that view.
    const auto member = [](const std::vector<CarromPlayer*>& team, std::size_t i) -> CarromPlayer* {
        return i < team.size() ? team[i] : nullptr;
    };
    const std::pair<CarromPlayer*, CarromPlayer*> views[] = {{player2vs2WinnerLeft, member(winners, 0)},
                                                             {player2vs2WinnerRight, member(winners, 1)},
                                                             {player2vs2LoserRLeft, member(losers, 0)},
                                                             {player2vs2LoserRight, member(losers, 1)}};
    // If the match never started, the views are filled only when both teams are complete with two
    // players. Otherwise they are just refreshed and keep the names and players they had.
    const bool fill = gameplay.IsGameStarted() || (winners.size() == 2 && losers.size() == 2);
    for (auto [view, seat] : views) {
        if (fill) TakeSeat(view, seat);
        RefreshView(view);
        if (fill) TakeNameAndLevel(view, seat);
    }
    // The play order of the winner decides the team colour: 1 or 3 is odd and makes the winners
    // blue and the losers red, 0 or 2 the reverse. Without a winner the winners' side is labelled
    // red.
    const bool odd = winner && winner->playerPlayOrder % 2 == 1;
    const auto mark = [](engine::GameObject* dot, engine::ui::Text* label, const engine::SpritePtr& sprite,
                         const char* text) {
        if (dot) {
            // A dot made by Build carries no image, so there only the label changes. A missing
            // sprite keeps the old picture.
            if (auto* image = dot->GetComponent<engine::ui::Image>(); image && sprite) image->sprite = sprite;
        }
        if (label) label->text = text;
    };
    mark(winnerDot2vs2, winnerDotTxt2vs2, odd ? blueDot2vs2 : redDot2vs2, odd ? "Team BLUE" : "Team RED");
    mark(loserDot2vs2, loserDotTxt2vs2, odd ? redDot2vs2 : blueDot2vs2, odd ? "Team RED" : "Team BLUE");
    gameBootAmountText = bootAmountTxt2vs2;
    // In a four-player match this hides play again and next game altogether, whatever the flag.
    SetActivePlayAgainBtn(false);
    // Coins fly from the reward text to both winners. There is no pulse, because that part of
    // CoinBurst compares the two seats of the other panel.
    StartWhenShown(CoinBurst({player2vs2WinnerLeft, player2vs2WinnerRight},
                             rewardTxt2vs2 ? &rewardTxt2vs2->gameObject() : nullptr, false));
}

void PopupResult::ShowTwoPlayerLayout(Gameplay& gameplay) {
    const T type = gameplay.GetGamePlayType();
    // Brings up the rematch button for private matches even when no callback was given;
    // OnPlayAgain then simply closes the popup.
    if (IsPrivateType(type)) SetPlayAgainButton(false, true);
    CarromPlayer* self = gameplay.GetCarromPlayer(Seat::PLAYER_SELF);
    CarromPlayer* top = gameplay.GetCarromPlayer(Seat::PLAYER_TOP);
    // The first test matters: with no winner and no own seat both pointers are null and would
    // compare equal.
    const bool selfWon = winner && winner == self;
    SetActive(leftWinnerProfileDecoration, selfWon);
    SetActive(rightWinnerProfileDecoration, !selfWon);
    if (auto* decoration = selfWon ? leftWinnerProfileDecoration : rightWinnerProfileDecoration) {
        auto p = decoration->transform().localPosition();
        // The decoration sits a little lower on wide screens, at 75 instead of the 89 used by
        // Build. Its sideways position is kept.
        decoration->transform().SetLocalPosition({p.x, TabletShaped() ? 75.0f : 89.0f, 0});
    }
    TakeSeat(playerLeft, self);
    if (playerLeft) playerLeft->SetSelf(true);
    TakeSeat(playerRight, top);
    // An empty opponent seat counts as not a bot, which also clears the flag left by an earlier
    // match.
    if (playerRight) playerRight->isBotPlayer = top && top->IsBotPlayer();
    for (auto* view : {playerLeft, playerRight}) {
        if (!view) continue;
        // With voice unavailable the icons are left alone; otherwise they show whether voice was
        // on in the last game.
        if (VoiceAvailable()) {
            if (wasLastGameVoiceChatEnabled)
                view->EnableVoiceChatIcon();
            else
                view->DisableVoiceChatIcon();
        }
        RefreshView(view);
    }
    TakeNameAndLevel(playerLeft, self);
    TakeNameAndLevel(playerRight, top);
    gameBootAmountText = bootAmountTxt1vs1;
    const bool online = IsOnlineType(type);
    // The coin that the burst starts from is a child of this object, so both appear for online
    // matches only.
    SetActive(gameBootRoot, online);
    if (online) {
        // Anything but an own win sends the coins to the right seat, in line with the decoration
        // above.
        CarromPlayer* winnerView = selfWon ? playerLeft : playerRight;
        StartWhenShown(CoinBurst({winnerView}, coin, true));
    }
}

// Takes over a routine and runs it now or, while the popup is inactive, keeps it until ShowStep.
// Starting it on an inactive object would lose it.
void PopupResult::StartWhenShown(engine::Routine routine) {
    if (gameObject().activeInHierarchy())
        StartCoroutine(std::move(routine));
    else
        whenShown_.push_back(std::move(routine));
}

// Sends coins to the given views and, if asked, makes the first of them pulse. The list is taken
// by value because the routine outlives its caller and needs its own copy across the waits.
engine::Routine PopupResult::CoinBurst(std::vector<CarromPlayer*> to, engine::GameObject* from, bool pulse) {
    co_await engine::WaitForSeconds(kCoinBurstDelay);
    // Positions are read after the wait, so the coins aim at where the views stand at that moment.
    std::vector<engine::Vector3> targets;
    for (auto* view : to)
        if (view) targets.push_back(view->gameObject().transform().position());
    if (auto* effect = CoinVFXController::GetInstance(); effect && from && !targets.empty())
        effect->ShowCoinVfx(from->transform().position(), targets);
    // The target list may hold null entries, so the first one is tested before it is used as the
    // pulsing view.
    if (!pulse || to.empty() || !to.front()) co_return;
    co_await engine::WaitForSeconds(kWinnerPulseDelay);
    CarromPlayer* view = to.front();
    CarromPlayer* other = view == playerLeft ? playerRight : playerLeft;
    if (!other) co_return;
    // Full size is taken from the seat that does not pulse, since the winner's own scale changes
    // during the effect. At a scale of 1.0 the small size is 0.8.
    const engine::Vector3 full = other->gameObject().transform().localScale();
    const engine::Vector3 small{full.x - 0.2f, full.y - 0.2f, full.z - 0.2f};
    for (int i = 0; i < kWinnerPulses; ++i) {
        // Each pulse snaps to the small size and grows back. The wait equals the length of the
        // tween, so one pulse ends before the next begins.
        view->gameObject().transform().SetLocalScale(small);
        engine::Tween::Scale(view->gameObject().transform(), full, kWinnerPulseStep);
        co_await engine::WaitForSeconds(kWinnerPulseStep);
    }
}

// ---- Show step, hiding and destruction ------------------------------------------------------------

void PopupResult::onShowView() { ShowStep(); }

// Puts the popup into its starting state on each show. It hides the chest, so the chest step in
// ShowResult has to come after it.
void PopupResult::ShowStep() {
    SetActive(panel1vs1, !fourPlayer_);
    SetActive(panel2vs2, fourPlayer_);
    SetActive(chestHolder, false);
    SetActive(exitToLobbyBtn, true);
    SetActive(exitToLobbyButtonCenter, false);
    // Any non-zero switch value allows sharing, whereas the preview in HighlightPreviewDue needs
    // exactly 1. Both need a saved highlight.
    SetActive(gifShare, Globals::GetHighlightShareKillSwitch() != 0 && highlightSaved_);
    SetActive(gifPreview, false);
    Globals::sendStats(Counter::visit, 1, "game_result_screen", Globals::GetModeName(), RoomClass(), "",
                       SceneName::none);
    StartCoroutine(Firecrackers());
    // The queue is moved out before anything starts, so a routine that queues another does not
    // change the list being walked. The clear gives the moved-from vector a definite empty state.
    auto waiting = std::move(whenShown_);
    whenShown_.clear();
    for (auto& routine : waiting) StartCoroutine(std::move(routine));
}

engine::Routine PopupResult::Firecrackers() {
    co_await engine::WaitForSeconds(kFirecrackersDelay);
    // The controller is fetched after the wait, so no pointer is held across it.
    if (auto* audio = AudioController::getInstance()) audio->PlayFirecrackersSfx();
}

void PopupResult::onHideView(bool) {
    // The winner belongs to the match, not to the popup, so the pointer is dropped once the result
    // is no longer shown.
    winner = nullptr;
    if (winAmountImage) winAmountImage->color = engine::Color::white();
    for (auto* view : {playerLeft, playerRight, player2vs2WinnerLeft, player2vs2WinnerRight, player2vs2LoserRLeft,
                       player2vs2LoserRight})
        if (view && view->gameObject().activeInHierarchy())
            if (auto* scaler = view->gameObject().GetComponent<UiScaler>()) scaler->UpdateView();
    // Without this, closing the level-up popup later would run the unlock step on a hidden result.
    StopLevelUpHide(roomUnlockListener_);
    SetActive(gifPreview, false);
    isRoomUnlockPending = false;
    if (auto* audio = AudioController::getInstance()) audio->StopFirecrackersSfx();
}

// Ends whatever could call back into the popup after it is gone: running and waiting coroutines,
// the chest flight, and both listeners on the level-up popup, which is a separate object.
void PopupResult::onDestroyView() {
    StopAllCoroutines();
    whenShown_.clear();
    chestFlight_.Kill();
    wasLastGameVoiceChatEnabled = false;
    StopLevelUpHide(roomUnlockListener_);
    StopLevelUpHide(pendingWorksListener_);
}

// Stores at most one listener per id: an earlier one is removed first, so repeated shows do not
// stack up actions. Without a level-up popup the action is dropped and the id stays 0.
void PopupResult::StartLevelUpHide(engine::ListenerId& id, std::function<void()> action) {
    StopLevelUpHide(id);
    auto* popups = Popups();
    if (!popups || !popups->popupLevelUp) return;
    id = popups->popupLevelUp->onHideCallback.AddListener(std::move(action));
}

// An id of 0 means no listener, which makes repeated calls harmless. DoPendingWorks and
// CheckForRoomUnlock call this from within the event itself, so each action runs once.
void PopupResult::StopLevelUpHide(engine::ListenerId& id) {
    if (id == 0) return;
    auto* popups = Popups();
    if (popups && popups->popupLevelUp) popups->popupLevelUp->onHideCallback.RemoveListener(id);
    id = 0;
}

// ---- Chest and room unlock ---------------------------------------------------------------------------

void PopupResult::OnCoinAnimationEnd() {
    const std::int32_t variant = Globals::GetEquipmentVariantV0();
    // No chest is shown for a missing or empty type, nor for variants 0 and 1. A pending unlock is
    // still announced, with a delay of its own.
    if (!chestType || chestType->empty() || variant == 0 || variant == 1) {
        if (isRoomUnlockPending) StartCoroutine(LateUnlockPopupShow(kPendingUnlockWithoutChestDelay));
        return;
    }
    engine::ui::Image* image = fourPlayer_ ? chestImage2vs2 : chestImg;
    engine::ui::Text* text = fourPlayer_ ? chestTxt2vs2 : chestTxt;
    // A type outside the known list keeps the picture already there but still gets its text.
    const auto known = std::find(std::begin(kChestTypes), std::end(kChestTypes), *chestType);
    if (known != std::end(kChestTypes)) {
        const auto index = static_cast<std::size_t>(known - std::begin(kChestTypes));
        if (image && index < allChestSprites.size() && allChestSprites[index]) image->sprite = allChestSprites[index];
    }
    // The label can differ from the type: "PROGRESSION" is shown as "TRAINER".
    if (text) text->text = ChestLabel(*chestType);

    if (fourPlayer_) {
        if (text && isRoomUnlockPending) text->gameObject().SetActive(true);
        StartCoroutine(ShowChest2vs2());
        // The two-player branch needs no such line, because FlyChest1vs1 starts the unlock itself.
        if (isRoomUnlockPending) StartCoroutine(LateUnlockPopupShow(kUnlockPopupDelay));
    } else {
        FlyChest1vs1();
    }
    if (auto* audio = AudioController::getInstance()) audio->PlayChestGrantSFX();
}

engine::Routine PopupResult::ShowChest2vs2() {
    // The picture and text are set before this wait begins, so the chest appears complete.
    co_await engine::WaitForSeconds(kChestShowDelay2vs2);
    SetActive(chestViewRoot2vs2, true);
}

// Flies the chest from the title to its resting place in two seconds: it grows for 1.0, moves to
// the middle point in 0.2 while shrinking to 0.3, then moves to the target in 0.8, back at full
// size after the first 0.6 of that.
void PopupResult::FlyChest1vs1() {
    if (!chestHolder || !chestImg) return;
    auto* rect = chestHolder->rectTransform();
    engine::Vector3 target;
    engine::Vector3 mid;
    if (TabletShaped()) {
        target = {0, -150, 0};
        mid = {0, 250, 0};
    } else {
        // The resting place must be read before the chest is moved onto the title below; read
        // later, it would be the title's position.
        const auto laid = rect->anchoredPosition();
        target = {laid.x, laid.y, 0};
        // On a screen 2400 high the middle point lies at 1200.
        mid = {0, static_cast<float>(engine::Screen::height() / 2), 0};
    }
    if (titleIcon) {
        const auto start = titleIcon->gameObject().rectTransform()->anchoredPosition();
        // Without a title icon the chest starts from its resting place.
        rect->SetAnchoredPosition(start);
    }
    SetActive(chestShine, false);
    chestHolder->SetActive(true);
    auto& image = chestImg->gameObject().transform();
    // Only the picture is scaled to nothing, not the holder, so the text beside it is not scaled
    // along.
    image.SetLocalScale({0, 0, 0});
    engine::Ref<PopupResult> self(this);
    // The pending flag is read when this runs, not when it is made, so the call at landing also
    // sees an unlock found during the flight.
    const auto unlock = [self] {
        if (self && self->isRoomUnlockPending) self->StartCoroutine(self->LateUnlockPopupShow(kUnlockPopupDelay));
    };
    // An earlier flight must end first, or two sequences would move the same chest at once.
    chestFlight_.Kill();
    auto sequence = engine::Sequence::Create();
    sequence.Append(engine::Tween::Scale(image, 1.0f, 1.0f));
    sequence.Append(engine::Tween::AnchorPos(*rect, {mid.x, mid.y}, 0.2f));
    // Join runs alongside the step just appended, while Append waits for the steps before it.
    sequence.Join(engine::Tween::Scale(image, 0.3f, 0.2f));
    sequence.Append(engine::Tween::AnchorPos(*rect, {target.x, target.y}, 0.8f));
    sequence.Join(engine::Tween::Scale(image, 1.0f, 0.6f));
    // The shine and the growing label wait for the landing. The popup may be gone by then, hence
    // the test.
    sequence.OnComplete([self, unlock] {
        if (!self) return;
        SetActive(self->chestShine, true);
        if (self->chestTxt) {
            auto& label = self->chestTxt->gameObject().transform();
            label.SetLocalScale({0, 0, 0});
            engine::Tween::Scale(label, 1.0f, 0.5f);
        }
        unlock();
    });
    unlock();
    // Kept so that onDestroyView or the next flight can stop it.
    chestFlight_ = sequence;
}

// Runs once the level-up popup closes and settles whether the new level opened a room. Its outcome
// decides when exit and play again become usable.
void PopupResult::CheckForRoomUnlock() {
    StopLevelUpHide(roomUnlockListener_);
    auto modes = GameModeConfig::getInstance();
    // Holds a copy, because the room table is only in scope inside the inner block.
    std::optional<RoomConfig> found;
    if (modes) {
        if (auto rooms = modes->GetModeConfig(gameScene::modeId)) {
            // Needs an exact match: level 7 finds a room that unlocks at 7, not one at 5. The
            // first match ends the search.
            for (const auto& [id, room] : *rooms)
                if (room.unlockAtLevel == newLevel) {
                    found = room;
                    break;
                }
        }
    }
    if (found) {
        Globals::isRoomUnlockAnimationPending = true;
        // The id travels through this global, which LateUnlockPopupShow reads after its delay. A
        // room without an id leaves it empty.
        Globals::pendingUnlockRoomId = found->roomid.value_or("");
        isRoomUnlockPending = true;
        // The chest step that would announce the unlock has run already: without this the popup
        // never comes and exit and play again stay disabled.
        StartCoroutine(LateUnlockPopupShow(kUnlockPopupDelay));
        // Leaves the buttons disabled; LateUnlockPopupShow enables them after the announcement.
        return;
    }
    // With a progression chest available the buttons are not enabled here and stay as they are.
    if (!PlayerProgressionManager::IsProgressionChestAvailable()) {
        SetActiveExitBtn(true);
        SetActivePlayAgainBtn(static_cast<bool>(callbackPlayAgain));
    }
}

// Announces the unlocked room after a delay and then gives the buttons back.
engine::Routine PopupResult::LateUnlockPopupShow(float delay) {
    co_await engine::WaitForSeconds(delay);
    auto* popups = Popups();
    if (popups && popups->popupUnlock) {
        // A copy, so the picture path and the name lookup use the same id even if the global
        // changes.
        const std::string roomId = Globals::pendingUnlockRoomId;
        const std::string name = Globals::GetRoomName("2", roomId).value_or("");
        popups->popupUnlock->Show(engine::Resources::LoadSprite("gamemodes/2/" + roomId + "/room"), "New Room Unlocked",
                                  name, "Okay", nullptr, Lower(name));
    }
    // Stands outside the test on purpose: without an unlock popup the player must still be able to
    // leave. Play again also needs its callback.
    SetActiveExitBtn(true);
    SetActivePlayAgainBtn(static_cast<bool>(callbackPlayAgain));
}

// ---- Level-up follow-ups, decoration and highlight ------------------------------------------------------

bool PopupResult::HighlightPreviewDue() const { return Globals::GetHighlightShareKillSwitch() == 1 && highlightSaved_; }

// The delayed counterpart of the last branch in ShowResult, run when the level-up popup closes.
// Removing the listener makes it a single run.
void PopupResult::DoPendingWorks() {
    DecorationWorks();
    if (HighlightPreviewDue()) StartCoroutine(ShowHighlightPreview(kHighlightPreviewSeconds));
    StopLevelUpHide(pendingWorksListener_);
}

void PopupResult::DecorationWorks() {
    // The particle objects exist only in the two-player panel, and without a match the own seat is
    // unknown.
    if (fourPlayer_ || !gameplay_) return;
    // Same rule as in ShowTwoPlayerLayout, so particles and decoration end up on the same side.
    const bool selfWon = winner && winner == gameplay_->GetCarromPlayer(Seat::PLAYER_SELF);
    SetActive(psLeft, selfWon);
    SetActive(psRight, !selfWon);
}

engine::Routine PopupResult::ShowHighlightPreview(float seconds) {
    SetActive(gifPreview, true);
    co_await engine::WaitForSeconds(seconds);
    // onHideView hides the preview too, in case the popup closes before this wait is over.
    SetActive(gifPreview, false);
}

// ---- Banner ---------------------------------------------------------------------------------------

void PopupResult::NewModeWinBanner() {
    // Turns the two-player panel into a banner for one player by removing the opponent and the
    // versus sign.
    SetActive(vsText, false);
    SetActive(playerRightObject, false);
    if (rushModeLegendText) {
        rushModeLegendText->text = kLegendText;
        rushModeLegendText->gameObject().SetActive(true);
    }
    // Once per popup: showing the banner again must not push the avatar off the screen.
    if (bannerRaised_) return;
    bannerRaised_ = true;
    // Avatar and decoration rise by the same amount, so they stay aligned.
    Raise(leftAvatar, kBannerAvatarRise);
    Raise(leftWinnerProfileDecoration, kBannerAvatarRise);
}

// ---- Seats and buttons -------------------------------------------------------------------------------

CarromPlayer* PopupResult::GetCPlayerInstanceOfResultScreen(const std::string& pid) const {
    // Only the views of the current layout are searched, since those of the other panel may still
    // hold players from an earlier result. An unknown id gives null.
    const std::vector<CarromPlayer*> views =
        Gameplay::IsFourPlayer() ? std::vector<CarromPlayer*>{player2vs2WinnerLeft, player2vs2WinnerRight,
                                                              player2vs2LoserRLeft, player2vs2LoserRight}
                                 : std::vector<CarromPlayer*>{playerLeft, playerRight};
    for (auto* view : views)
        if (view && view->IsMe(pid)) return view;
    return nullptr;
}

void PopupResult::SetPlayAgainButton(bool showPlayNext, bool showRematch) {
    SetActive(newGameBtn, showPlayNext);
    SetActive(playAgainBtn, showRematch);
    // Shown together, the buttons sit 100 to either side of the centre; a single one is centred at
    // 0.
    if (showPlayNext && showRematch) {
        SetX(newGameBtn, -100);
        SetX(playAgainBtn, 100);
    } else {
        SetX(newGameBtn, 0);
        SetX(playAgainBtn, 0);
    }
}

void PopupResult::SetActivePlayAgainBtn(bool flag) {
    if (Gameplay::IsFourPlayer()) {
        // Four-player matches offer neither choice, so the flag is ignored and both buttons
        // disappear.
        SetActive(playAgainBtn, false);
        SetActive(newGameBtn, false);
        return;
    }
    // Only the rematch button follows the flag; next game keeps its state.
    SetInteractable(playAgainBtn, flag, disabledMat);
}

// The centred exit button is not affected, and ShowStep keeps it hidden.
void PopupResult::SetActiveExitBtn(bool flag) { SetInteractable(exitToLobbyBtn, flag, disabledMat); }

void PopupResult::OnPlayAgain(bool) {
    Globals::sendStats(Counter::button, 1, "play_again", "", "", "", SceneName::none);
    // Keep the answer alive through the call: it may show this popup again with a new one.
    auto answer = callbackPlayAgain;
    // The first argument asks for a rematch, the second for a next game. An answer of true closes
    // the popup, false keeps it open, and no callback at all closes it.
    if (!answer || answer(!Gameplay::IsFourPlayer(), false)) HideView();
}

void PopupResult::OnPlayNext() {
    Globals::sendStats(Counter::button, 1, "next_game", "", "", "", SceneName::game_result_screen);
    auto answer = callbackPlayAgain;
    // The flags are the reverse of those in OnPlayAgain: no rematch, but a next game.
    if (!answer || answer(false, true)) HideView();
}

void PopupResult::OnExitToLobby(bool isDeviceBackButtonPressed) {
    if (!isDeviceBackButtonPressed)
        Globals::sendStatWithRoomId(Counter::button, 1, "back", Globals::GetModeName(), RoomClass(),
                                    "game_result_screen");
    // Without a callback the popup stays open and the global flag below is not set.
    if (!callbackExitToLobby) {
        clog::warn("Result popup exit without a callback");
        return;
    }
    // The copy keeps the function alive even if the call replaces or clears the member. After it
    // only a global is touched, so the popup itself is no longer needed.
    auto leave = callbackExitToLobby;
    leave();
    Globals::isBackToLobbyFromGameScene = true;
}

void PopupResult::OnDeviceBackButtonPressed() {
    // A hardware key press has no on-screen button behind it, so the click sound is played here.
    // The "back" statistic is left out through the argument.
    if (auto* sounds = AudioController::getInstance()) sounds->playButtonClick();
    OnExitToLobby(true);
}

void PopupResult::OnVoiceChatTooglePressed() {
    isVoiceChatSelected = !isVoiceChatSelected;
    isVoiceChatTogglePressed = true;
    std::string family;
    // A subscription reports its remaining time, such as "90000ms"; otherwise the number of active
    // packs is sent, such as "3g". Without voice data the field stays empty.
    if (auto voice = VoiceData()) {
        family = voice->hasVoicePackSubscription ? std::to_string(voice->remainingTimeForSubscriptionEnd) + "ms"
                                                 : std::to_string(voice->numberOfActiveVoicePack) + "g";
    }
    Globals::sendGenericStat("button", 1, isVoiceChatSelected ? "enable_vc" : "disable_vc",
                             RoomView::gameFromFriendsTab ? "friends" : gameScene::GetSelectedGamePlayTypeString(),
                             RoomClass(), family, "game_result_screen");
    // Comes last so that slider, picture and label follow the flipped choice, wherever the touch
    // left the slider.
    RefreshVoiceToggle();
}

void PopupResult::OnGIFShareButtonClicked() {
    auto* popups = Popups();
    // Does nothing when the sharing popup is not there.
    if (popups && popups->popupHighlightSharing) popups->popupHighlightSharing->ShowView();
}

// ---- Highlight sharing ------------------------------------------------------------------------------

PopupHighlightSharing& PopupHighlightSharing::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupHighlightSharing", parent);
    auto& popup = root.AddComponent<PopupHighlightSharing>();
    popup.shareButton = AddButton("ShareButton", root, {0, -300});
    // The listener tests this handle, so a late click on a popup that is gone has no effect.
    engine::Ref<PopupHighlightSharing> self(&popup);
    popup.shareButton->onClick.AddListener([self] {
        if (self) self->OnGIFShareButtonClicked();
    });
    root.SetActive(false);
    return popup;
}

// Looks at the popup's own switch only: it counts as visible even while a parent object is
// inactive.
bool PopupHighlightSharing::IsVisible() const { return gameObject().activeSelf(); }

void PopupHighlightSharing::OnGIFShareButtonClicked() {
    std::map<std::string, std::string> texts;
    // The texts are copied, so they do not depend on the reply staying around while the sheet is
    // prepared.
    if (auto reply = Globals::getCarromPlayerLoadResponse(); reply && reply->highlightShareConfig)
        texts = *reply->highlightShareConfig;
    const auto text = [&](const char* key) {
        auto it = texts.find(key);
        if (it != texts.end()) return it->second;
        // The server's texts may lack an entry: the sheet still opens, with that text empty.
        clog::warn(std::string("highlightShareConfig has no \"") + key + "\"; sharing it empty");
        return std::string();
    };
    TW::TWRecorder::ShareConfig config;
    config.modalTitle = text("title");
    config.message = text("message");
    auto stats = TW::StatsController::GetInstance();
    // Without a stats controller the entry is still sent, with an empty pid.
    config.data = {{"pid", stats ? stats->GetPid() : std::string()}};
    config.strategy = TW::TWRecorder::ShareStrategy::Link;
    TW::TWRecorder::GetInstance().shareRecording(config);
}
