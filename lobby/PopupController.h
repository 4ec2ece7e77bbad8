// `PopupController`: the scene's popup registry (static `instance`, null when the scene has none)
// and its back-key stack: the popups and views the device back key closes, newest on top. Each
// frame a press of the back key closes the top item; with nothing open it asks whether to quit (in
// a match, the match's own exit dialog). The key does nothing while a tutorial runs or a story
// chapter pins the view. Depends on engine/Component.h and lobby/IDeviceBackButtonInterface.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "lobby/IDeviceBackButtonInterface.h"

class InAppFbLoginPopUp;
class PaymentSuccessfulPopup;
class PopupBase;
class PopupDebug;
class PopupDeepeningLevel;
class PopupFriends;
class PopupGameScenePurchase;
class PopupGenericReward;
class PopupInsufficientCoinOrGem;
class PopupLevelUp;
class PopupPlayWithFriends;
class PopupResult;
class PopupRoomJoin;
class PopupStrikerUpgrade;
class PopupUnlock;
class PopupVoicePackRefil;

class PopupController : public engine::Component {
  public:
    static inline PopupController* instance = nullptr;
    static PopupController* GetInstance() { return instance; }

    // The scene's shared popups, laid out; absent where the scene has none. Popups whose own
    // classes have not come yet are reached as plain popups.
    PopupLevelUp* popupLevelUp = nullptr;
    PopupUnlock* popupUnlock = nullptr;
    PopupGenericReward* popupGenericReward = nullptr;
    PopupDeepeningLevel* popupDeepeningLevel = nullptr;
    PopupBase* popupDeepeningLevelEnd = nullptr;
    PopupBase* popupLuckyShot = nullptr;
    PopupBase* popupPauseMenu = nullptr;
    PopupBase* popupChallengeConfirmation = nullptr;
    InAppFbLoginPopUp* inAppFbLoginPopUp = nullptr;
    PopupBase* popupCarromFriendsInfo = nullptr;
    PopupFriends* popupFriends = nullptr;
    PopupPlayWithFriends* popupPlayWithFriends = nullptr;
    PopupRoomJoin* popupRoomJoin = nullptr;
    PopupResult* popupResult = nullptr;
    PopupBase* popupHighlightSharing = nullptr;
    PopupBase* popupDailyRewards = nullptr;
    PopupBase* popupWhatsNew = nullptr;
    PopupBase* popupMigrationPopup = nullptr;
    PopupBase* rateUsManager = nullptr;
    PopupBase* popupMiniSettings = nullptr;
    PopupDebug* popupDebug = nullptr;
    PopupInsufficientCoinOrGem* popupInsufficientCoinOrGem = nullptr;
    PaymentSuccessfulPopup* paymentSuccessfulPopup = nullptr;
    PopupGameScenePurchase* popupGameScenePurchase = nullptr;
    PopupStrikerUpgrade* popupStrikerUpgrade = nullptr;
    PopupBase* dailyAdsPopUp = nullptr;
    PopupVoicePackRefil* popupVoicePackRefil = nullptr;
    PopupBase* popupVoicePackPromotion = nullptr;

    void Awake() override;
    void OnDestroy() override;
    // The back key of this frame.
    void Update() override;

    // Pushes the item; an item already on the stack gets a second entry.
    void Push(IDeviceBackButtonInterface* item);
    // The back key's action: closes the top item when it lets itself be closed; with nothing open,
    // the quit question.
    void Pop();
    // Takes the topmost entry of item off the stack, keeping the order of the rest.
    void Pop(IDeviceBackButtonInterface* item);
    // Closes every item on the stack when the call begins, top first, popable or not.
    void PopAll();
    // Drops every entry of item without closing anything (an item that is being destroyed).
    void Forget(IDeviceBackButtonInterface* item);

    int GetActivePopupCount() const { return static_cast<int>(allPopups_.size()); }
    // The top item; null on an empty stack.
    IDeviceBackButtonInterface* GetTopActivePopup() const { return allPopups_.empty() ? nullptr : allPopups_.back(); }
    // The stack, bottom first.
    const std::vector<IDeviceBackButtonInterface*>& allPopups() const { return allPopups_; }
    // One game-log error line per item, top first: its class name.
    void PrintAllPopups() const;

    // In a match (with the lobby open to the player) the match's exit dialog; anywhere else the
    // quit dialog, whose "Exit" hands the analytics to the background uploader and quits.
    void ShowAppExitConfirmationPopup();

  private:
    std::vector<IDeviceBackButtonInterface*> allPopups_;
};
