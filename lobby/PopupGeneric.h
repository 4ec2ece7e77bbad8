// Placeholder until the lobby's popups arrive: `PopupGeneric.ShowGenericPopup`, the shared dialog.
// This form keeps the dialogs shown so a caller (or a test) can press their buttons.
// Depends on the standard library.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class PopupGeneric {
  public:
    struct Shown {
        std::string title, msg, positiveBtnText, negativeBtnText;
        std::function<void()> callbackPositive, callbackNegative;
        bool closeOnBlackOverlayclick = false, controlledUpdateLoop = false, showCloseBtn = false;
    };
    static void ShowGenericPopup(const std::string& title, const std::string& msg, const std::string& positiveBtnText,
                                 const std::string& negativeBtnText, std::function<void()> callbackPositive,
                                 std::function<void()> callbackNegative, bool closeOnBlackOverlayclick,
                                 bool controlledUpdateLoop, bool showCloseBtn, const std::string& crossButtonKingdom = "",
                                 const std::string& crossButtonFamily = "", const std::string& crossButtonGenus = "");
    static inline std::vector<Shown> shown;
};
