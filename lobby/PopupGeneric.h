// `PopupGeneric`: the scene's one shared dialog (static `popupInstance`): a title, a message and
// one or two buttons whose callbacks the caller gives. Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "lobby/PopupBase.h"

class PopupGeneric : public PopupBase {
  public:
    static inline PopupGeneric* popupInstance = nullptr;

    // What the dialog shows now.
    std::string title;
    std::string message;
    std::string positiveText = "OK";
    std::string negativeText = "Cancel";
    bool twoButtons = false;
    bool closeOnBlackOverlayClick = false;
    bool controlledUpdateLoop = false;
    bool showCloseButton = false;

    void Awake() override { popupInstance = this; }
    void OnDestroy() override {
        if (popupInstance == this) popupInstance = nullptr;
    }

    // With both callbacks the two-button layout, labelled with the given texts when not empty.
    // Sends the dialog's own "generic_popup" show statistic.
    void ShowGenericPopup(const std::string& titleText, const std::string& msg, const std::string& positiveBtnText,
                          const std::string& negativeBtnText, std::function<void()> callbackPositive,
                          std::function<void()> callbackNegative, bool closeOnBlackOverlayclick,
                          bool controlledUpdateLoopFlag, bool showCloseBtn, const std::string& crossButtonKingdom,
                          const std::string& crossButtonFamily, const std::string& crossButtonGenus);

    // The two buttons: hide the dialog, then run their callback.
    void OnPositiveButton();
    void OnNegativeButton();

  private:
    std::function<void()> positive_;
    std::function<void()> negative_;
};
