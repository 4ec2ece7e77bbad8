// `PopupBase`: the base of every popup of a scene. A popup is laid out in advance and reused:
// showing it activates its object and puts it on the scene's back-key stack (`PopupController`),
// hiding it deactivates it and takes it off. Concrete popups fill in the four hooks and, where
// they differ, the back-key answers and the words of their close-button statistics.
// Depends on engine/Component.h, lobby/IDeviceBackButtonInterface.h and frame/SceneName.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/Component.h"
#include "frame/SceneName.h"
#include "lobby/IDeviceBackButtonInterface.h"

class PopupBase : public engine::Component, public IDeviceBackButtonInterface {
  public:
    // A tap on the dimmed area around the popup closes it.
    bool closeOnBlackOverlayclick = true;
    // The popup hides itself (without touching the stack) when its object starts.
    bool hideOnStart = false;
    // Kept for the shared dialog; nothing here reads it.
    bool controlUpdateLoop = false;

    // Open sound, push, activate, then the show hook.
    void ShowView();
    // Deactivate, pop (unless calledFromStart, the hide the popup's own start performs), then the
    // hide hook.
    void HideView(bool calledFromStart = false);
    bool IsViewVisible() const;

    // The shared close button: hides the popup, then writes the close-button statistics.
    void CrossButtonClicked();
    // A tap on the dimmed area: with closeOnBlackOverlayclick, a click and the hide.
    void OnPointerClickOnBlackOverlayInternal();

    void PushToStack() final;
    void PopFromStack() final;
    // A click and the hide; answers true. Popups that close otherwise override both.
    void OnDeviceBackButtonPressed() override;
    bool IsPopableOnDeviceBackBtn() override { return true; }

    void Start() final;
    void OnDestroy() final;

  protected:
    // The word and screen of the close-button statistics; deepeningLevelRow adds the row counting
    // the Deepening level being played while that mode is selected.
    struct CrossButtonStat {
        std::string word;
        SceneName screen = SceneName::lobby_screen;
        bool deepeningLevelRow = false;
    };
    virtual CrossButtonStat CrossButtonStatistics() const { return {}; }

    // The hooks; empty unless a popup has something to do.
    virtual void onStartView() {}
    virtual void onShowView() {}
    virtual void onHideView(bool calledFromStart) { (void)calledFromStart; }
    virtual void onDestroyView() {}
};
