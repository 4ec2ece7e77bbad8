#include "lobby/PopupGeneric.h"

#include "frame/Globals.h"

void PopupGeneric::ShowGenericPopup(const std::string& titleText, const std::string& msg,
                                    const std::string& positiveBtnText, const std::string& negativeBtnText,
                                    std::function<void()> callbackPositive, std::function<void()> callbackNegative,
                                    bool closeOnBlackOverlayclick, bool controlledUpdateLoopFlag, bool showCloseBtn,
                                    const std::string& crossButtonKingdom, const std::string& crossButtonFamily,
                                    const std::string& crossButtonGenus) {
    (void)crossButtonKingdom;
    (void)crossButtonFamily;
    (void)crossButtonGenus;
    title = titleText;
    message = msg;
    twoButtons = callbackPositive && callbackNegative;
    if (!positiveBtnText.empty()) positiveText = positiveBtnText;
    if (!negativeBtnText.empty()) negativeText = negativeBtnText;
    positive_ = std::move(callbackPositive);
    negative_ = std::move(callbackNegative);
    closeOnBlackOverlayClick = closeOnBlackOverlayclick;
    controlledUpdateLoop = controlledUpdateLoopFlag;
    showCloseButton = showCloseBtn;
    ShowView();
    Globals::sendStatWithRoomId(Counter::popup, 1, "generic_popup", Globals::GetModeName(), "", "show");
}

void PopupGeneric::OnPositiveButton() {
    auto callback = positive_;
    HideView();
    if (callback) callback();
}

void PopupGeneric::OnNegativeButton() {
    auto callback = negative_;
    HideView();
    if (callback) callback();
}
