// `PopupFeedback`: the lobby's free-text feedback with a phone number, opened by the pending-action
// queue. Both the submit and the close button send the texts to the backend ("savePlayerFeedback",
// not awaited); the close button (and the back key) keeps them for the next opening in this run.
// Hiding it moves the queue on. `PopupFeedback::Build` lays one out under a parent.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "engine/TouchScreenKeyboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "lobby/PopupBase.h"

class PopupFeedback : public PopupBase {
  public:
    static inline PopupFeedback* instance = nullptr;
    static PopupFeedback* GetInstance() { return instance; }

    engine::ui::InputField* feedback = nullptr;
    engine::ui::InputField* phoneNumber = nullptr;
    engine::ui::Button* submitButton = nullptr;
    engine::ui::Button* closeButton = nullptr;
    // The on-screen keyboard this popup opened, if any.
    std::shared_ptr<engine::TouchScreenKeyboard> keyboard;

    // Lays out a hidden popup named "PopupFeedback" ("Feedback", "PhoneNumber", "SubmitButton",
    // "CloseButton").
    static PopupFeedback& Build(engine::GameObject* parent);

    void Awake() override;

    void OnFeedbackSelected();
    void OnPhoneNumberSelected();
    void OnSubmitButton();
    void CloseView();
    void OnDeviceBackButtonPressed() override;
    void Submit();

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;
    void onDestroyView() override;

  private:
    void OpenKeyboard();
    bool HasText() const;
    void Bind();
    bool bound_ = false;
};
