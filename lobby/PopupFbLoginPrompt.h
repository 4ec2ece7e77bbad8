// `PopupFbLoginPrompt`: the invitation to log in with the social network for its coin reward. Its
// login button logs the guest out and returns to the login scene, where the player picks the
// social login. Hiding it moves the lobby's queue on. `PopupFbLoginPrompt::Build` lays one out.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupFbLoginPrompt : public PopupBase {
  public:
    static inline PopupFbLoginPrompt* instance = nullptr;
    static PopupFbLoginPrompt* GetInstance() { return instance; }

    engine::ui::Text* loginRewardText = nullptr;
    engine::ui::Button* loginButton = nullptr;

    // Lays out a hidden popup named "PopupFbLoginPrompt" ("Reward", "LoginButton").
    static PopupFbLoginPrompt& Build(engine::GameObject* parent);
    void Awake() override;
    void OnFBLogin();

  protected:
    void onStartView() override { instance = this; }
    void onShowView() override;
    void onHideView(bool calledFromStart) override;
    void onDestroyView() override;

  private:
    bool bound_ = false;
};
