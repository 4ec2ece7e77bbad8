/*
 * Runs the life of a popup and keeps the object's active state and the controller's stack in step.
 * ShowView pushes and activates before its hook, HideView deactivates and pops before its own, so
 * a hook sees the finished state. Close button, overlay tap and back key all end in HideView.
 * Sound and stack calls are skipped where the scene has no audio or popup controller.
 */
#include "lobby/PopupBase.h"

#include <charconv>
#include <cstdint>

#include "engine/GameObject.h"
#include "frame/AudioController.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "levels/DeepeningHelper.h"
#include "lobby/PopupController.h"
#include "match/gameScene.h"
#include "sdk/TWLogger.h"

namespace {

void PlayClick() {
    if (auto* sounds = AudioController::getInstance()) sounds->playButtonClick();
}

// The level being played, read as the 16-bit number the statistics count in.
std::int32_t DeepeningLevelCount() {
    std::int32_t level = 0;
    const auto& text = DeepeningHelper::levelToPlay;
    std::from_chars(text.data(), text.data() + text.size(), level);
    // Only the low 16 bits count: level 40000 becomes -25536. Text that does not start with a
    // number leaves 0.
    return static_cast<std::int16_t>(level);
}

}  // namespace

void PopupBase::ShowView() {
    if (auto* sounds = AudioController::getInstance()) sounds->playPopupOpen();
    PushToStack();
    gameObject().SetActive(true);
    onShowView();
}

void PopupBase::HideView(bool calledFromStart) {
    gameObject().SetActive(false);
    if (!calledFromStart) PopFromStack();
    onHideView(calledFromStart);
}

bool PopupBase::IsViewVisible() const { return gameObject().activeInHierarchy(); }

void PopupBase::CrossButtonClicked() {
    // Hiding comes first, so the statistics are read after onHideView has run.
    HideView(false);
    const CrossButtonStat stat = CrossButtonStatistics();
    const std::string screen = SceneNameText(stat.screen);
    if (stat.deepeningLevelRow && gameScene::selectedGamePlayType == Gameplay::GAMEPLAY_TYPE::OFFLINE_DEEPENING) {
        Globals::sendGenericStat("button", DeepeningLevelCount(), "cross", "", "", "", stat.word);
    }
    // One tap writes one row of this pair and the general row at the end, or three rows when the
    // Deepening row applies.
    if (stat.screen == SceneName::gameplay_screen) {
        Globals::sendStatWithRoomId(Counter::button, 1, "cross", Globals::GetModeName(),
                                    gameScene::modeId + "_" + gameScene::roomTypeId, stat.word + "_" + screen);
    } else {
        Globals::sendStats(Counter::button, 1, "cross", Globals::GetModeName(),
                           Globals::insufficientPopUpModeID + "_" + Globals::insufficientPopUpRoomID,
                           "insufficient_coins_popup", SceneName::room_screen);
    }
    Globals::sendStats(Counter::button, 1, "cross", "", "", stat.word, stat.screen);
}

void PopupBase::OnPointerClickOnBlackOverlayInternal() {
    if (!closeOnBlackOverlayclick) return;
    PlayClick();
    HideView();
}

void PopupBase::PushToStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Push(this);
}

void PopupBase::PopFromStack() {
    if (auto* popups = PopupController::GetInstance()) popups->Pop(this);
}

// The controller has already taken the top entry off when the back key leads here; the pop inside
// HideView then finds an entry only if the popup was pushed twice.
void PopupBase::OnDeviceBackButtonPressed() {
    PlayClick();
    HideView();
}

void PopupBase::Start() {
    onStartView();
    if (hideOnStart) HideView(true);
}

void PopupBase::OnDestroy() {
    const std::string name = gameObject().name();
    TWLogger::sendCrashLogs(name + "Ondestroy_start");
    onDestroyView();
    // A stack entry must never outlive its popup: the back key would reach a freed object.
    if (auto* popups = PopupController::GetInstance()) popups->Forget(this);
    TWLogger::sendCrashLogs(name + "Ondestroy_end");
}
