// `InAppFbLoginPopUp`: the social-login benefits popup, shown when a card that needs the social
// login is pressed (the social-login striker while it is not owned). Its login button takes the
// player to the login scene, as the settings page's login does; the close button and a tap
// outside close it. Reached as `PopupController::inAppFbLoginPopUp`; `Build` lays one out.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include "lobby/PopupBase.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

class InAppFbLoginPopUp : public PopupBase {
  public:
    engine::ui::Text* messageText = nullptr;

    // A hidden popup named "InAppFbLoginPopUp" with "LoginButton" and "CrossButton".
    static InAppFbLoginPopUp& Build(engine::GameObject* parent);

    void OnLoginButtonPressed();
    void OnCrossButtonPressed() { HideView(); }

  protected:
    void onShowView() override;
};
