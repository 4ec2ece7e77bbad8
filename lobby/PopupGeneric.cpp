// Placeholder shared dialog.
#include "lobby/PopupGeneric.h"

#include "frame/clog.h"

void PopupGeneric::ShowGenericPopup(const std::string& title, const std::string& msg,
                                    const std::string& positiveBtnText, const std::string& negativeBtnText,
                                    std::function<void()> callbackPositive, std::function<void()> callbackNegative,
                                    bool closeOnBlackOverlayclick, bool controlledUpdateLoop, bool showCloseBtn,
                                    const std::string&, const std::string&, const std::string&) {
    clog::log("Popup: " + title + " - " + msg);
    shown.push_back({title, msg, positiveBtnText, negativeBtnText, std::move(callbackPositive),
                     std::move(callbackNegative), closeOnBlackOverlayclick, controlledUpdateLoop, showCloseBtn});
}
