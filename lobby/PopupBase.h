// `PopupBase`: the base of every popup of a scene: shown on top of the scene and kept on the
// scene's back-key stack (`PopupController`) while visible. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class PopupBase : public engine::Component {
  public:
    // Pushes the popup on the back-key stack, activates it and runs its show hook.
    void ShowView();
    // Deactivates the popup, takes it off the back-key stack unless calledFromStart, runs its hide
    // hook.
    void HideView(bool calledFromStart = false);
    bool IsViewVisible() const;

  protected:
    virtual void OnShowView() {}
    virtual void OnHideView() {}
};
