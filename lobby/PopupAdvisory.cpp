/*
 * Builds the popup, keeps the static `instance` in step with its life, and makes hiding it run
 * `ListenerHelper::Execute`.
 */
#include "lobby/PopupAdvisory.h"

#include <exception>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupLayout.h"
#include "sdk/ConfigFile.h"

PopupAdvisory& PopupAdvisory::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupAdvisory", parent);
    root.rectTransform()->SetSizeDelta({800, 600});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupAdvisory>();
    auto& join = engine::GameObject::CreateUI("JoinButton", &root);
    join.rectTransform()->SetAnchoredPosition({0, -200});
    join.rectTransform()->SetSizeDelta({260, 100});
    popup.joinButton = &join.AddComponent<engine::ui::Button>();
    popup.joinButton->targetGraphic = &join.AddComponent<engine::ui::Image>();
    // Awake repeats this call with the same `bound_` flag, so a popup laid out elsewhere gets its
    // handler too.
    PopupLayout::BindOnce(popup.bound_, popup.joinButton, popup, &PopupAdvisory::OnJoinBtn);
    root.SetActive(false);
    return popup;
}

void PopupAdvisory::Awake() {
    instance = this;
    PopupLayout::BindOnce(bound_, joinButton, *this, &PopupAdvisory::OnJoinBtn);
}

void PopupAdvisory::onDestroyView() {
    // A newer popup may already have taken `instance` over; its registration must survive this
    // one's end.
    if (instance == this) instance = nullptr;
}

void PopupAdvisory::OnJoinBtn() {
    // An exception while the link is built or opened is only logged, so HideView below still runs
    // and the queue is not left waiting.
    try {
        engine::Application::OpenURL(TW::ConfigFile::getInstance().Value("CarromConfig", "advisoryLink") +
                                     Globals::getPlayerPID());
    } catch (const std::exception& e) {
        clog::error(e, "advisoryLink");
    }
    HideView();
}

void PopupAdvisory::onHideView(bool calledFromStart) {
    // The hide at start ends no turn of the queue, so it must not advance it.
    if (calledFromStart) return;
    ListenerHelper::Execute();
}
