// `RateUsManager`: the lobby's rating popup: five stars and an optional text. Four stars or more
// lead to the store's in-app review; fewer send the text to the backend ("savePlayerFeedback", not
// awaited). Without network it can be neither submitted nor put off: a ribbon says why and the
// popup stays. It is not part of the lobby's pending-action queue. `RateUsManager::Build` lays one
// out under a parent. Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Sprite.h"
#include "engine/TouchScreenKeyboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "lobby/PopupBase.h"

class RateUsManager : public PopupBase {
  public:
    engine::ui::InputField* feedback = nullptr;
    std::shared_ptr<engine::TouchScreenKeyboard> keyboard;
    std::int32_t numberOfStars = 0;
    std::array<engine::ui::Image*, 5> allStars{};
    engine::SpritePtr selectedStar;
    engine::SpritePtr nonSelectedStar;
    engine::GameObject* RateUsHolder = nullptr;
    engine::ui::Button* SubmitButton = nullptr;
    engine::ui::Button* laterButton = nullptr;
    engine::ui::Button* crossButton = nullptr;
    std::int32_t dayCount = 0;
    std::int32_t popupCount = 0;
    std::string oldText;

    // Lays out a hidden popup named "RateUsManager" ("Holder/Feedback", "Holder/Star1".."Star5",
    // "Holder/SubmitButton", "Holder/LaterButton", "Holder/CrossButton").
    static RateUsManager& Build(engine::GameObject* parent);
    void Awake() override;

    void ShowPopUp();
    void RateUs(std::int32_t StarNumber);
    void OnFeedbackSelected();
    void OnEditing();
    void OnEndEdit();
    void OnSubmitButton();
    void OnLaterButton();
    void onCrossButtonClicked();
    void Submit();

  protected:
    void onStartView() override;
    void onHideView(bool calledFromStart) override;

  private:
    static bool Online();
    void NoInternetRibbon();
    std::string Day() const { return std::to_string(dayCount); }
    std::string Count() const { return std::to_string(popupCount); }
    void Bind();
    bool bound_ = false;
};
