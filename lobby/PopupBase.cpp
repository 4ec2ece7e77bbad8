#include "lobby/PopupBase.h"

#include "engine/GameObject.h"
#include "frame/AudioController.h"
#include "lobby/PopupController.h"

void PopupBase::ShowView() {
    if (auto* sounds = AudioController::getInstance()) sounds->playPopupOpen();
    if (PopupController::instance) PopupController::instance->PushToBackStack(this);
    gameObject().SetActive(true);
    OnShowView();
}

void PopupBase::HideView(bool calledFromStart) {
    gameObject().SetActive(false);
    if (!calledFromStart && PopupController::instance) PopupController::instance->RemoveFromBackStack(this);
    OnHideView();
}

bool PopupBase::IsViewVisible() const { return gameObject().activeInHierarchy(); }
