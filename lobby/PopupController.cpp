/*
 * Holds raw pointers to the open items in the order they were pushed and turns a back-key press
 * into one close. Update reads the key and calls Pop, which removes the top item and tells it to
 * close, or asks about quitting when the stack is empty. A popup that hides by itself leaves
 * through Pop(item) instead. The stack owns none of its items, so one that is destroyed has to be
 * dropped with Forget.
 */
#include "lobby/PopupController.h"

#include <algorithm>
#include <exception>
#include <string>
#include <typeinfo>

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/SceneName.h"
#include "frame/clog.h"
#include "levels/DeepeningBoard.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "levels/LuckyShotHelper.h"
#include "lobby/PopupGeneric.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "sdk/TWSDK.h"
#include "story/FtueHandler.h"
#include "story/PlayerProgressionManager.h"

namespace {

using Type = Gameplay::GAMEPLAY_TYPE;

std::string RoomClass() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

bool InGameScene() { return engine::SceneManager::GetActiveSceneName() == "gameScene"; }

void SendQuitDialogRow(const char* family) {
    Globals::sendStats(Counter::popup, 1, "exit_popup", gameScene::GetSelectedGamePlayTypeString(), RoomClass(), family,
                       SceneName::lobby_screen);
}

}  // namespace

void PopupController::Awake() {
    instance = this;
    allPopups_.clear();
}

void PopupController::OnDestroy() {
    allPopups_.clear();
    // Another controller may have registered itself by now; only this one's own registration is
    // cleared.
    if (instance == this) instance = nullptr;
}

void PopupController::Update() {
    if (!engine::Input::GetBackKeyDown()) return;
    if (FtueHandler::instance && FtueHandler::instance->isAnyFtueRunning()) return;
    Pop();
}

void PopupController::Push(IDeviceBackButtonInterface* item) {
    if (item) allPopups_.push_back(item);
}

void PopupController::Pop() {
    // Tested before the stack is looked at, so while it holds neither a popup closes nor the quit
    // question appears.
    if (PlayerProgressionManager::PlayerProgressionCheck()) return;
    if (allPopups_.empty()) {
        // A free Lucky Shot is played to its end: the back key has nothing to leave.
        if (InGameScene() && gameScene::selectedGamePlayType == Type::OFFLINE_LUCKY_SHOT &&
            LuckyShotHelper::currentShotType() == LuckyShotHelper::SHOT_CONTEXT::SHOT_CONTEXT_FREE) {
            return;
        }
        ShowAppExitConfirmationPopup();
        return;
    }
    IDeviceBackButtonInterface* top = allPopups_.back();
    if (!top->IsPopableOnDeviceBackBtn()) return;
    // Removed before the call: PopupBase's handler pops itself too, and a handler may push
    // something new, so a pop_back afterwards could drop the wrong entry.
    allPopups_.pop_back();
    top->OnDeviceBackButtonPressed();
}

void PopupController::Pop(IDeviceBackButtonInterface* item) {
    auto it = std::find(allPopups_.rbegin(), allPopups_.rend(), item);
    // A reverse iterator's base() lies one past its element, so it is advanced first to reach the
    // match itself. With A, B, A on the stack, popping A leaves A, B.
    if (it != allPopups_.rend()) allPopups_.erase(std::next(it).base());
}

void PopupController::PopAll() {
    // The count is fixed up front, so items pushed by the handlers do not prolong the loop; the
    // empty test covers handlers that take further entries off.
    const std::size_t count = allPopups_.size();
    for (std::size_t i = 0; i < count && !allPopups_.empty(); ++i) {
        IDeviceBackButtonInterface* top = allPopups_.back();
        allPopups_.pop_back();
        top->OnDeviceBackButtonPressed();
    }
}

void PopupController::Forget(IDeviceBackButtonInterface* item) {
    allPopups_.erase(std::remove(allPopups_.begin(), allPopups_.end(), item), allPopups_.end());
}

void PopupController::PrintAllPopups() const {
    for (auto it = allPopups_.rbegin(); it != allPopups_.rend(); ++it)
        clog::error(Globals::UnqualifiedTypeName(typeid(**it)));
}

void PopupController::ShowAppExitConfirmationPopup() {
    if (InGameScene() && PlayerProgressionManager::IsLobbyAccessible()) {
        Globals::sendStatWithRoomId(Counter::popup, 1, "exit_popup", Globals::GetModeName(), RoomClass(),
                                    "show_ " + SceneNameText(SceneName::gameplay_screen));
        Gameplay* match = Gameplay::GetInstance();
        // The board is paused before the match's dialog opens. The cast gives null for another
        // kind of match and for no match at all.
        if (auto* deepening = dynamic_cast<LocalOfflineDeepeningGameplay*>(match);
            deepening && deepening->deepeningBoard)
            deepening->deepeningBoard->PauseGame();
        if (match) match->ShowExitConfirmationPopup();
        return;
    }
    SendQuitDialogRow("show");
    auto* dialog = PopupGeneric::getInstance();
    if (!dialog) {
        clog::warn("No dialog in this scene for \"Exit\"");
        return;
    }
    dialog->ShowGenericPopup(
        "Exit", "Do you want to exit from Brinzel?", "Cancel", "Exit", [] { SendQuitDialogRow("hide"); },
        [] {
            SendQuitDialogRow("hide");
            // A failure to hand over the analytics is only logged, because Quit has to run either
            // way.
            try {
                TW::TWSDK::HandleAppkillAndBackgroundEvents();
            } catch (const std::exception& e) {
                clog::error(e, "Exit confirmation");
            }
            engine::Application::Quit();
        },
        false, false, true, "", "", "");
}
