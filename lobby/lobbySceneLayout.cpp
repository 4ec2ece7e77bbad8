// The lobby scene's layout: the bars and pages, the home page's mode and offline buttons, the room
// view's own parts, the popups on their canvas and the scene's controllers.
#include "economy/ClientChestManager.h"
#include "economy/DailyAdsManager.h"
#include "economy/DailyAdsPopUp.h"
#include "economy/IAPControlManager.h"
#include "economy/PaymentSuccessfulPopup.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "economy/PopupStrikerUpgrade.h"
#include "economy/PopupVoicePackPromotion.h"
#include "economy/PopupVoicePackRefil.h"
#include "engine/AudioSource.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Globals.h"
#include "lobby/CoinVFXController.h"
#include "lobby/CopyToClipBoard.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/LobbySettingsView.h"
#include "lobby/PopupAdvisory.h"
#include "lobby/PopupClassicModes.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDailyRewards.h"
#include "lobby/PopupFbLoginPrompt.h"
#include "lobby/PopupFeedback.h"
#include "lobby/PopupFreestyleModes.h"
#include "lobby/PopupGeneric.h"
#include "lobby/PopupGenericReward.h"
#include "lobby/PopupLayout.h"
#include "lobby/PopupMigrationPopup.h"
#include "lobby/PopupOfflineModes.h"
#include "lobby/PopupPlayWithFriends.h"
#include "lobby/PopupUnlock.h"
#include "lobby/PopupWhatsNew.h"
#include "lobby/RateUsManager.h"
#include "lobby/RibbonText.h"
#include "lobby/UserProfileView.h"
#include "lobby/lobbyScene.h"
#include "online/RoomView.h"
#include "social/InAppFbLoginPopUp.h"
#include "social/IncomingFreindsNotif.h"
#include "story/FtueHandler.h"

namespace {

// A button of the home page that runs one of the controller's handlers.
engine::GameObject& HomeButton(const char* name, engine::GameObject& parent, engine::Vector2 position,
                               void (lobbyScene::*handler)()) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta({300, 140});
    auto& image = object.AddComponent<engine::ui::Image>();
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &image;
    PopupLayout::AddText("Label", object, {0, 0})->text = name;
    button.onClick.AddListener([handler] {
        if (auto* lobby = lobbyScene::instance) (lobby->*handler)();
    });
    return object;
}

engine::GameObject& Face(const char* name, engine::GameObject& parent, bool on) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.SetActive(on);
    return object;
}

// The popups on a canvas over the pages: the registry with its back-key stack, the daily ad offer,
// the voice-pack refill and promotion, the private-table join, the offline and online mode pickers,
// the daily reward, the rating popup, the reward notice, the unlock popup, the chest slots' popup and
// opening view, and the shared dialog (last, over the others), hidden; the friend-request banner,
// idle; and the centre ribbon.
void BuildPopups(lobbyScene& lobby) {
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& popups = engine::GameObject::CreateUI("PopupController", &canvas);
    auto& controller = popups.AddComponent<PopupController>();
    // First, under the rest: the promotion shows by itself on the first visit, and what the player
    // opens from these (the play-with-friends popup, the purchase confirmation) lies over them.
    controller.dailyAdsPopUp = &DailyAdsPopUp::Build(&popups);
    controller.popupVoicePackRefil = &PopupVoicePackRefil::Build(&popups);
    controller.popupVoicePackPromotion = &PopupVoicePackPromotion::Build(&popups);
    controller.popupPlayWithFriends = &PopupPlayWithFriends::Build(&popups, &lobby);
    lobby.popupOfflineModes = &PopupOfflineModes::Build(&popups, &lobby);
    lobby.popupClassicModes = &PopupClassicModes::Build(&popups, &lobby);
    lobby.popupFreestyleModes = &PopupFreestyleModes::Build(&popups, &lobby);
    controller.popupDailyRewards = &PopupDailyRewards::Build(&popups);
    controller.rateUsManager = &RateUsManager::Build(&popups);
    controller.popupGenericReward = &PopupGenericReward::Build(&popups);
    controller.popupUnlock = &PopupUnlock::Build(&popups);
    controller.popupStrikerUpgrade = &PopupStrikerUpgrade::Build(&popups);
    controller.inAppFbLoginPopUp = &InAppFbLoginPopUp::Build(&popups);
    controller.popupInsufficientCoinOrGem = &PopupInsufficientCoinOrGem::Build(&popups);
    controller.paymentSuccessfulPopup = &PaymentSuccessfulPopup::Build(&popups);
    controller.popupMigrationPopup = &PopupMigrationPopup::Build(&popups);
    controller.popupWhatsNew = &PopupWhatsNew::Build(&popups);
    PopupAdvisory::Build(&popups);
    PopupFeedback::Build(&popups);
    PopupFbLoginPrompt::Build(&popups);
    if (lobby.chestPanel) ClientChestManager::Build(*lobby.chestPanel, popups);
    PopupGeneric::Build(&popups);
    IncomingFreindsNotif::Build(&canvas);
    RibbonText::Build(&canvas);
}

// The home page: the five mode buttons in their laid-out order under their holder, the offline and
// Lucky Shot buttons, the equipment entry, the chest slots, the daily ad offer's button, the two
// countdown buttons' faces.
void BuildHome(lobbyScene& lobby, LobbyMainHUD& top, LobbyBottomHUD& navigation) {
    engine::GameObject& home = *top.homeViewHolder;
    auto& modes = engine::GameObject::CreateUI("GameModeButtons", &home);
    lobby.gameModeButtonHolders = &modes;
    lobby.playOnlineCarrom = &HomeButton("PlayOnlineCarrom", modes, {-320, 160}, &lobbyScene::OnPlayOnlineCarrom);
    lobby.playFreestyle = &HomeButton("PlayFreestyle", modes, {0, 160}, &lobbyScene::OnPlayOnlineFreestyleCarrom);
    lobby.playFriends = &HomeButton("PlayWithFriends", modes, {320, 160}, &lobbyScene::OnPlayWithFriendsClick);
    lobby.voiceChatIconInFriendsButton = &Face("VoiceChatIcon", *lobby.playFriends, false);
    lobby.play2v2 = &HomeButton("PlayOnline2v2", modes, {-160, 0}, &lobbyScene::OnPlayOnline2v2);
    lobby.deepeingGameModeButton = &HomeButton("PlayDeepening", modes, {160, 0}, &lobbyScene::OnPlayDeepeningLevels);
    lobby.playOfflineBtn = &HomeButton("PlayOffline", home, {-200, -200}, &lobbyScene::OnOfflineModeClick);
    lobby.luckyShotButton = &HomeButton("PlayLuckyShot", home, {200, -200}, &lobbyScene::OnPlayOfflineLuckyShot);
    lobby.luckyShotAvailableGo = &Face("Available", *lobby.luckyShotButton, false);
    lobby.luckyShotUnavailableGo = &Face("Unavailable", *lobby.luckyShotButton, true);
    lobby.luckyShotTimerText = PopupLayout::AddText("TimerText", *lobby.luckyShotUnavailableGo, {0, -40});
    lobby.EquipmentButton = &HomeButton("EquipmentButton", home, {0, -360}, nullptr);
    lobby.EquipmentButton->GetComponent<engine::ui::Button>()->onClick.RemoveAllListeners();
    lobby.EquipmentButton->GetComponent<engine::ui::Button>()->onClick.AddListener([] {
        if (auto* bar = LobbyBottomHUD::getInstance()) bar->SelectEquipmentView();
    });
    // Its slots are laid out with the popups (BuildPopups): the chest popup and the opening view
    // belong on the popups' canvas, over the pages.
    auto& chests = engine::GameObject::CreateUI("ChestPanel", &home);
    chests.rectTransform()->SetAnchoredPosition({0, -560});
    lobby.chestPanel = &chests;
    DailyAdsManager::Build(home);

    if (auto* reward = navigation.freeRewardButton) {
        auto* button = reward->GetComponent<engine::ui::Button>();
        lobby.freeRewardsBtn = button;
        if (button)
            button->onClick.AddListener([] {
                if (auto* scene = lobbyScene::instance) scene->OnFreeRewardsClicked();
            });
        lobby.freeRewardAvailableGo = &Face("Available", *reward, false);
        lobby.freeRewardUnavailableGo = &Face("Unavailable", *reward, true);
        lobby.freeRewardText = PopupLayout::AddText("TimerText", *lobby.freeRewardUnavailableGo, {0, -40});
    }
}

}  // namespace

void lobbyScene::BuildLayout() {
    // The lobby's bars and pages on their own canvas, under the popups'.
    auto& lobbyCanvas = engine::GameObject::CreateUI("LobbyCanvas");
    lobbyCanvas.AddComponent<engine::ui::Canvas>();
    auto& top = LobbyMainHUD::Build(&lobbyCanvas);
    auto& navigation = LobbyBottomHUD::Build(&lobbyCanvas, top);
    if (auto* rooms = navigation.roomView) {
        rooms->homeView = top.homeViewHolder;
        RoomView::LayOut(*rooms);
    }

    // The lobby's sound board (its music), the "copied" indicator, and the settings and profile
    // pages laid into the navigation's page holders.
    auto& audioObject = engine::GameObject::Create("AudioController");
    auto& audio = audioObject.AddComponent<AudioController>();
    auto& music = engine::GameObject::Create("LobbyBG", &audioObject).AddComponent<engine::AudioSource>();
    music.clip = engine::Resources::LoadAudioClip("audio/lobbyBG");
    music.loop = true;
    audio.lobbyBG = &music;
    if (navigation.settingsViewHolder && navigation.profileViewHolder) {
        engine::GameObject::CreateUI("CopyToClipBoard", navigation.profileViewHolder).AddComponent<CopyToClipBoard>();
        auto& settings = LobbySettingsView::Build(*navigation.settingsViewHolder);
        settings.viewHolder->SetActive(true);
        settings.viewHolder = navigation.settingsViewHolder;
        auto& profile = UserProfileView::Build(*navigation.profileViewHolder, "UserProfileView");
        profile.viewHolder = navigation.profileViewHolder;
        if (auto player = Globals::getCarromPlayerProfile()) profile.SetRefCode(player->refcode.value_or(""));
    }

    // The controller is made inactive and woken once its parts are set: its wake reads them.
    auto& object = engine::GameObject::Create("lobbyScene");
    object.SetActive(false);
    auto& lobby = object.AddComponent<lobbyScene>();
    BuildHome(lobby, top, navigation);
    BuildPopups(lobby);
    ItemEffectFactory::Build(nullptr);
    CoinVFXController::Build(nullptr);
    engine::GameObject::Create("FtueHandler").AddComponent<FtueHandler>();
    // The purchase side: the first lobby's copy survives, later ones go at once.
    engine::GameObject::Create("IAPControlManager").AddComponent<IAPControlManager>();
    object.SetActive(true);
}
