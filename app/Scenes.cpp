// Scene registration for the client: the splash, the login scene, and the lobby and game scenes
// as far as they exist.
#include "app/Scenes.h"

#include "economy/IAPControlManager.h"
#include "economy/PaymentSuccessfulPopup.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "economy/PopupStrikerUpgrade.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/SceneChange.h"
#include "frame/clog.h"
#include "frame/loginScene.h"
#include "lobby/CoinVFXController.h"
#include "lobby/CopyToClipBoard.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/ListenerHelper.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/LobbyMainHUD.h"
#include "lobby/LobbySettingsView.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/PopupGenericReward.h"
#include "lobby/PopupPlayWithFriends.h"
#include "lobby/PopupUnlock.h"
#include "lobby/RibbonText.h"
#include "lobby/UserProfileView.h"
#include "match/gameScene.h"
#include "social/InAppFbLoginPopUp.h"
#include "story/FtueHandler.h"

namespace app {

namespace {

constexpr const char* kPlaceholderScene = "empty";

// The lobby's start as far as the lobby exists: its pending-action queue runs (a deep-link room
// code stored during the login is joined from here).
class LobbySceneStart : public engine::Component {
  protected:
    void Start() override {
        clog::log("lobbyScene");
        ListenerHelper::Init();
        ListenerHelper::Execute();
    }
};

// The popups of the placeholder lobby, on a canvas so that they take taps: the registry with its
// back-key stack, the private-table join, the reward notice, the unlock popup and the shared
// dialog (last, over the others), hidden; and the centre ribbon.
void BuildPopups() {
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& popups = engine::GameObject::CreateUI("PopupController", &canvas);
    auto& controller = popups.AddComponent<PopupController>();
    auto& join = engine::GameObject::Create("PopupPlayWithFriends", &popups);
    controller.popupPlayWithFriends = &join.AddComponent<PopupPlayWithFriends>();
    join.SetActive(false);
    controller.popupGenericReward = &PopupGenericReward::Build(&popups);
    controller.popupUnlock = &PopupUnlock::Build(&popups);
    controller.popupStrikerUpgrade = &PopupStrikerUpgrade::Build(&popups);
    controller.inAppFbLoginPopUp = &InAppFbLoginPopUp::Build(&popups);
    controller.popupInsufficientCoinOrGem = &PopupInsufficientCoinOrGem::Build(&popups);
    controller.paymentSuccessfulPopup = &PaymentSuccessfulPopup::Build(&popups);
    PopupGeneric::Build(&popups);
    RibbonText::Build(&canvas);
}

// The lobby's bars and pages on their own canvas, under the popups': the top bar, then the page
// scroll with the bottom bar and the navigation.
void BuildNavigation() {
    auto& canvas = engine::GameObject::CreateUI("LobbyCanvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& topBar = LobbyMainHUD::Build(&canvas);
    LobbyBottomHUD::Build(&canvas, topBar);
}

// The lobby's sound board (its music), the "copied" indicator, and the settings and profile pages
// laid into the navigation's page holders.
void BuildSettingsAndProfilePages() {
    auto& audioObject = engine::GameObject::Create("AudioController");
    auto& audio = audioObject.AddComponent<AudioController>();
    auto& music = engine::GameObject::Create("LobbyBG", &audioObject).AddComponent<engine::AudioSource>();
    music.clip = engine::Resources::LoadAudioClip("audio/lobbyBG");
    music.loop = true;
    audio.lobbyBG = &music;

    LobbyBottomHUD* bar = LobbyBottomHUD::instance;
    if (!bar || !bar->settingsViewHolder || !bar->profileViewHolder) return;
    engine::GameObject::CreateUI("CopyToClipBoard", bar->profileViewHolder).AddComponent<CopyToClipBoard>();
    auto& settings = LobbySettingsView::Build(*bar->settingsViewHolder);
    settings.viewHolder->SetActive(true);
    settings.viewHolder = bar->settingsViewHolder;
    auto& profile = UserProfileView::Build(*bar->profileViewHolder, "UserProfileView");
    profile.viewHolder = bar->profileViewHolder;
    if (auto player = Globals::getCarromPlayerProfile()) profile.SetRefCode(player->refcode.value_or(""));
}

void BuildLobby() {
    BuildNavigation();
    BuildSettingsAndProfilePages();
    BuildPopups();
    ItemEffectFactory::Build(nullptr);
    CoinVFXController::Build(nullptr);
    engine::GameObject::Create("FtueHandler").AddComponent<FtueHandler>();
    engine::GameObject::Create("lobbyScene").AddComponent<LobbySceneStart>();
    // The purchase side: the first lobby's copy survives, later ones go at once.
    engine::GameObject::Create("IAPControlManager").AddComponent<IAPControlManager>();
}

void BuildGame() { gameScene::BuildLayout(); }

}  // namespace

void RegisterScenes() {
    engine::SceneManager::RegisterScene("splash", &SceneChange::BuildLayout);
    engine::SceneManager::RegisterScene("loginScene", &loginScene::BuildLayout);
    engine::SceneManager::RegisterScene("lobbyScene", &BuildLobby);
    engine::SceneManager::RegisterScene("gameScene", &BuildGame);
}

std::string FirstScene() {
    if (engine::SceneManager::HasScene("splash")) return "splash";
    if (!engine::SceneManager::HasScene(kPlaceholderScene))
        engine::SceneManager::RegisterScene(kPlaceholderScene, [] {});
    return kPlaceholderScene;
}

}  // namespace app
