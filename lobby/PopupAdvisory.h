// `PopupAdvisory`: the invitation to the players' advisory panel; its join button opens the
// advisory form (packaged setting "CarromConfig"/"advisoryLink", the player id appended) in the
// browser. The pending-action queue shows it; hiding it moves the queue on.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include "engine/ui/Button.h"
#include "lobby/PopupBase.h"

class PopupAdvisory : public PopupBase {
  public:
    static inline PopupAdvisory* instance = nullptr;
    static PopupAdvisory* GetInstance() { return instance; }

    engine::ui::Button* joinButton = nullptr;

    // Lays out a hidden popup named "PopupAdvisory" ("JoinButton").
    static PopupAdvisory& Build(engine::GameObject* parent);
    void Awake() override;
    void OnJoinBtn();

  protected:
    void onHideView(bool calledFromStart) override;
    void onDestroyView() override;

  private:
    bool bound_ = false;
};
