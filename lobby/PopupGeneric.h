// `PopupGeneric`: the scene's one shared yes/no dialog (static `popupInstance`): a title, a
// message, a two-button or a single-button layout and an optional close button, with the
// caller's callbacks. `PopupGeneric::Build` lays one out under a parent for a scene's layout and
// for tests. Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupGeneric : public PopupBase {
  public:
    using CallBackDelegate_Positive = std::function<void()>;
    using CallBackDelegate_Negative = std::function<void()>;

    static constexpr float buttonWidth = 126.0f;
    static constexpr const char* OKEY = "OKAY";
    static constexpr const char* CANCEL = "CANCEL";
    static constexpr const char* BUY = "Buy";

    static inline PopupGeneric* popupInstance = nullptr;
    static PopupGeneric* getInstance() { return popupInstance; }

    // ---- Layout ------------------------------------------------------------------------------
    engine::ui::Text* titleText = nullptr;
    engine::ui::Text* msgText = nullptr;
    engine::ui::Button* positiveBtn = nullptr;
    engine::ui::Button* negativeBtn = nullptr;
    engine::ui::Button* singlePositiveBtn = nullptr;
    engine::ui::Button* singleNegativeBtn = nullptr;
    engine::ui::Button* closeBtn = nullptr;
    // The dimmed area around the dialog.
    engine::ui::Button* blackOverlay = nullptr;

    CallBackDelegate_Positive callbackPositive;
    CallBackDelegate_Negative callbackNegative;
    // The last title shown.
    std::string title;
    std::string crossButtonKingdom;
    std::string crossButtonFamily;
    std::string crossButtonGenus;

    // Lays out a hidden dialog named "PopupGeneric" under parent (a scene root when null): the
    // dimmed overlay, title, message, the four buttons ("PositiveButton", "NegativeButton",
    // "SinglePositiveButton", "SingleNegativeButton", each with a "Label") and "CloseButton".
    static PopupGeneric& Build(engine::GameObject* parent);

    void Awake() override;

    // Fills and shows the dialog. Both callbacks: the two-button layout; one: the single button
    // of that side; none: no button, and a tap outside closes the dialog whatever was asked. An
    // empty button text keeps the default label ("OKAY", "CANCEL").
    void ShowGenericPopup(const std::string& title, const std::string& msg, const std::string& positiveBtnText,
                          const std::string& negativeBtnText, CallBackDelegate_Positive callbackPositive,
                          CallBackDelegate_Negative callbackNegative, bool closeOnBlackOverlayclick,
                          bool controlledUpdateLoop, bool showCloseBtn, const std::string& crossButtonKingdom,
                          const std::string& crossButtonFamily, const std::string& crossButtonGenus);

    // The buttons: the dialog hides first, then the callback runs, so a callback that opens the
    // next dialog keeps it open.
    void OnPositiveBtnClick();
    void OnNegativeBtnClick();
    // The close button: its statistic, then the hide; no callback.
    void OnCrossButtonPressed();

    // The back key closes the dialog only while its close button shows (no statistic, no callback).
    bool IsPopableOnDeviceBackBtn() override { return closeBtnShown_; }

    // The label of a button of this dialog ("" without one).
    static std::string LabelOf(const engine::ui::Button* button);

  protected:
    void onHideView(bool calledFromStart) override;
    void onDestroyView() override;
    CrossButtonStat CrossButtonStatistics() const override;

  private:
    void BindButtons();
    bool buttonsBound_ = false;
    bool closeBtnShown_ = false;
};
