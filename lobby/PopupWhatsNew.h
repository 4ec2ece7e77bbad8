// `PopupWhatsNew`: the note about what the installed version brings, shown at most once per
// configured version on a device (packaged settings "Whats_New": "version", "msg"; preference
// "whatsNewPopup" the version last handled). A brand-new player never sees the note of the version
// they installed. Hiding it moves the lobby's queue on. `PopupWhatsNew::Build` lays one out.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupWhatsNew : public PopupBase {
  public:
    static inline const std::string WHATS_NEW_PREF = "whatsNewPopup";

    engine::ui::Text* msgTxt = nullptr;
    engine::ui::Button* okButton = nullptr;
    engine::ui::Button* closeButton = nullptr;
    std::int32_t currentAppVersion = 0;
    std::string msg;

    // Lays out a hidden popup named "PopupWhatsNew" ("Message", "OkButton", "CloseButton").
    static PopupWhatsNew& Build(engine::GameObject* parent);
    void Awake() override;

    // Shows the note when its version is new to this device, else moves the queue on.
    void CheckAndShow();
    void OnOkButton();
    void OnCloseButton();

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    void Bind();
    bool okBound_ = false;
    bool closeBound_ = false;
};
