/*
 * Fills, shows and answers one reusable dialog whose buttons depend on which callbacks the caller
 * passes. ShowGenericPopup replaces the content, callbacks and statistic keys of the previous use,
 * then picks the layout. A click copies its callback, hides the dialog and only then calls the
 * copy, so one dialog can lead to the next. Build and Awake both bind the buttons, guarded by a
 * flag, because a dialog built hidden may not have been awakened yet.
 */
#include "lobby/PopupGeneric.h"

#include <utility>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ui/Image.h"
#include "frame/Globals.h"

namespace {

engine::GameObject& Rect(const char* name, engine::GameObject& parent, engine::Vector2 position, engine::Vector2 size) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta(size);
    return object;
}

// The text is no raycast target, so a label lying over a button does not swallow the tap meant for
// it.
engine::ui::Text* AddText(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& text = Rect(name, parent, position, {600, 80}).AddComponent<engine::ui::Text>();
    text.raycastTarget = false;
    return &text;
}

// A button is hit where its image is; its label lets taps through to it.
engine::ui::Button* AddButton(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = Rect(name, parent, position, {PopupGeneric::buttonWidth * 2, 100});
    auto* button = &object.AddComponent<engine::ui::Button>();
    button->targetGraphic = &object.AddComponent<engine::ui::Image>();
    AddText("Label", object, {0, 0})->rectTransform().SetSizeDelta({PopupGeneric::buttonWidth * 2, 100});
    return button;
}

void SetShown(engine::ui::Button* button, bool shown) {
    if (button) button->gameObject().SetActive(shown);
}

// The search includes inactive children, since labels are written while the dialog or the button
// itself is still hidden.
void SetLabel(engine::ui::Button* button, const std::string& text) {
    if (!button) return;
    if (auto* label = button->gameObject().GetComponentInChildren<engine::ui::Text>(true)) label->text = text;
}

}  // namespace

PopupGeneric& PopupGeneric::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupGeneric", parent);
    // Anchors from corner to corner with a zero size delta make the root as large as its parent,
    // whatever the screen size.
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    // Created before the panel, so the panel is drawn over it and a tap on the dialog itself does
    // not reach the overlay.
    auto& overlay = engine::GameObject::CreateUI("BlackOverlay", &root);
    overlay.rectTransform()->SetAnchors({0, 0}, {1, 1});
    overlay.rectTransform()->SetSizeDelta({0, 0});
    auto& overlayImage = overlay.AddComponent<engine::ui::Image>();
    overlayImage.color = engine::Color(0, 0, 0, 0.7f);
    auto& overlayButton = overlay.AddComponent<engine::ui::Button>();
    overlayButton.targetGraphic = &overlayImage;

    auto& panel = Rect("Panel", root, {0, 0}, {800, 600});
    panel.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupGeneric>();
    popup.blackOverlay = &overlayButton;
    popup.titleText = AddText("Title", panel, {0, 220});
    popup.msgText = AddText("Message", panel, {0, 60});
    // The paired buttons are 252 wide (126 * 2) and their centres 340 apart, which leaves a gap of
    // 88. The single buttons share the middle position, so at most one of them may be shown at a
    // time.
    popup.positiveBtn = AddButton("PositiveButton", panel, {-170, -200});
    popup.negativeBtn = AddButton("NegativeButton", panel, {170, -200});
    popup.singlePositiveBtn = AddButton("SinglePositiveButton", panel, {0, -200});
    popup.singleNegativeBtn = AddButton("SingleNegativeButton", panel, {0, -200});
    popup.closeBtn = AddButton("CloseButton", panel, {340, 240});
    popup.closeBtn->gameObject().rectTransform()->SetSizeDelta({90, 90});
    for (auto* button :
         {popup.positiveBtn, popup.negativeBtn, popup.singlePositiveBtn, popup.singleNegativeBtn, popup.closeBtn})
        SetShown(button, false);
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupGeneric::Awake() {
    popupInstance = this;
    BindButtons();
}

void PopupGeneric::BindButtons() {
    // Without a positive button the flag stays false, so a later call can still bind once the
    // controls are assigned.
    if (buttonsBound_ || !positiveBtn) return;
    buttonsBound_ = true;
    // The listeners hold a Ref and test it before the call, so a click that arrives after the
    // popup is destroyed does nothing.
    engine::Ref<PopupGeneric> self(this);
    const auto bind = [self](engine::ui::Button* button, void (PopupGeneric::*action)()) {
        if (!button) return;
        button->onClick.AddListener([self, action] {
            if (self) (self.get()->*action)();
        });
    };
    // The paired and the single button of a side share one handler, so the callback runs the same
    // way in either layout.
    bind(positiveBtn, &PopupGeneric::OnPositiveBtnClick);
    bind(singlePositiveBtn, &PopupGeneric::OnPositiveBtnClick);
    bind(negativeBtn, &PopupGeneric::OnNegativeBtnClick);
    bind(singleNegativeBtn, &PopupGeneric::OnNegativeBtnClick);
    bind(closeBtn, &PopupGeneric::OnCrossButtonPressed);
    bind(blackOverlay, &PopupGeneric::OnPointerClickOnBlackOverlayInternal);
}

// Whether a side gets a button depends on its std::function alone, not on its text: a lambda that
// does nothing still earns a button, while a text without a callback shows none. The caller's
// strings and callbacks stay stored until the next call replaces them.
void PopupGeneric::ShowGenericPopup(const std::string& titleTxt, const std::string& msg,
                                    const std::string& positiveBtnText, const std::string& negativeBtnText,
                                    CallBackDelegate_Positive positive, CallBackDelegate_Negative negative,
                                    bool closeOnOverlay, bool controlledUpdateLoop, bool showCloseBtn,
                                    const std::string& kingdom, const std::string& family, const std::string& genus) {
    title = titleTxt;
    crossButtonKingdom = kingdom;
    crossButtonFamily = family;
    crossButtonGenus = genus;
    Globals::sendGenericStat("popup", 1, "generic_popup", titleTxt, msg, "show", "");
    closeBtnShown_ = showCloseBtn;
    SetShown(closeBtn, showCloseBtn);
    callbackPositive = std::move(positive);
    callbackNegative = std::move(negative);
    if (titleText) titleText->text = titleTxt;
    if (msgText) msgText->text = msg;
    closeOnBlackOverlayclick = closeOnOverlay;
    controlUpdateLoop = controlledUpdateLoop;
    // Defaults are written back first because the dialog is reused. If the last use named the
    // button "Buy" and this one passes an empty text, the button reads "OKAY" again.
    SetLabel(positiveBtn, OKEY);
    SetLabel(singlePositiveBtn, OKEY);
    SetLabel(negativeBtn, CANCEL);
    SetLabel(singleNegativeBtn, CANCEL);
    ShowView();

    if (callbackPositive && callbackNegative) {
        SetShown(positiveBtn, true);
        SetShown(negativeBtn, true);
        SetShown(singlePositiveBtn, false);
        SetShown(singleNegativeBtn, false);
        if (!positiveBtnText.empty()) SetLabel(positiveBtn, positiveBtnText);
        if (!negativeBtnText.empty()) SetLabel(negativeBtn, negativeBtnText);
    } else if (!callbackPositive && !callbackNegative) {
        for (auto* button : {positiveBtn, negativeBtn, singlePositiveBtn, singleNegativeBtn}) SetShown(button, false);
        // Without a button the only way out must be a tap outside.
        closeOnBlackOverlayclick = true;
    } else {
        // Exactly one callback is set here. With only a positive one, the pair is hidden,
        // singlePositiveBtn appears in the middle and singleNegativeBtn stays hidden.
        SetShown(positiveBtn, false);
        SetShown(negativeBtn, false);
        SetShown(singlePositiveBtn, static_cast<bool>(callbackPositive));
        SetShown(singleNegativeBtn, static_cast<bool>(callbackNegative));
        if (!positiveBtnText.empty()) SetLabel(singlePositiveBtn, positiveBtnText);
        if (!negativeBtnText.empty()) SetLabel(singleNegativeBtn, negativeBtnText);
    }
}

void PopupGeneric::OnPositiveBtnClick() {
    // Kept through the hide: the callback may show this dialog again with new content.
    auto callback = callbackPositive;
    HideView();
    if (callback) callback();
}

void PopupGeneric::OnNegativeBtnClick() {
    // A copy is called, because a callback that shows this dialog again assigns a new
    // callbackNegative, which would replace the function object while it is still running.
    auto callback = callbackNegative;
    HideView();
    if (callback) callback();
}

void PopupGeneric::OnCrossButtonPressed() {
    Globals::sendGenericStat("button", 1, "cross", "", "", crossButtonFamily, crossButtonGenus);
    HideView();
}

// Reads the label in the child text, also on a hidden button, and gives an empty string when the
// button or its text is missing.
std::string PopupGeneric::LabelOf(const engine::ui::Button* button) {
    if (!button) return "";
    auto* label = button->gameObject().GetComponentInChildren<engine::ui::Text>(true);
    return label ? label->text : "";
}

// The statistic uses the keys of the latest ShowGenericPopup call, so they must still belong to
// the dialog being hidden. A hide from start has no such dialog and sends nothing.
void PopupGeneric::onHideView(bool calledFromStart) {
    if (calledFromStart) return;
    Globals::sendGenericStat("popup", 1, crossButtonKingdom, "", "", "hide", crossButtonGenus);
}

void PopupGeneric::onDestroyView() {
    // Another dialog may have registered itself since, and its pointer must survive this one's
    // destruction.
    if (popupInstance == this) popupInstance = nullptr;
}

PopupBase::CrossButtonStat PopupGeneric::CrossButtonStatistics() const {
    // Any scene other than "lobbyScene" is reported as gameplay.
    const bool lobby = engine::SceneManager::GetActiveSceneName() == "lobbyScene";
    return {"exit_popup", lobby ? SceneName::lobby_screen : SceneName::gameplay_screen, true};
}
