/*
 * Collects a feedback text and a phone number and sends them to the backend when the player
 * submits or closes. onShowView fills the fields from two Globals strings that CloseView writes,
 * so text left by closing reappears at the next opening. Both exits send their statistic, call
 * Submit while the fields still hold the text, and then hide; onHideView drops the keyboard and
 * runs the next queued action.
 */
#include "lobby/PopupFeedback.h"

#include <exception>

#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "frame/AudioController.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupLayout.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"

namespace {

// The text child is handed to the field as its textComponent, so the field has something to draw
// its input with.
engine::ui::InputField* AddField(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta({600, 120});
    auto& field = object.AddComponent<engine::ui::InputField>();
    field.textComponent = PopupLayout::AddText("Text", object, {0, 0});
    return &field;
}

engine::ui::Button* AddButton(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta({260, 100});
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    return &button;
}

}  // namespace

PopupFeedback& PopupFeedback::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupFeedback", parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupFeedback>();
    popup.feedback = AddField("Feedback", root, {0, 150});
    popup.phoneNumber = AddField("PhoneNumber", root, {0, 0});
    popup.phoneNumber->contentType = engine::ui::InputField::ContentType::IntegerNumber;
    popup.submitButton = AddButton("SubmitButton", root, {0, -220});
    popup.closeButton = AddButton("CloseButton", root, {360, 310});
    // Bound before the root goes inactive, because Awake may not run until the first show.
    popup.Bind();
    root.SetActive(false);
    return popup;
}

void PopupFeedback::Awake() {
    instance = this;
    Bind();
}

// BindOnce works on one flag per button, so the two buttons need separate local flags; sharing one
// would let the first binding block the second. Awake calls this again after Build, and bound_
// keeps a click from running its handler twice.
void PopupFeedback::Bind() {
    if (bound_) return;
    bool submitBound = false;
    bool closeBound = false;
    PopupLayout::BindOnce(submitBound, submitButton, *this, &PopupFeedback::OnSubmitButton);
    PopupLayout::BindOnce(closeBound, closeButton, *this, &PopupFeedback::CloseView);
    bound_ = submitBound || closeBound;
}

void PopupFeedback::onDestroyView() {
    if (instance == this) instance = nullptr;
}

// Returns early only when the keyboard opened here is still the current one. If another has
// replaced it, or none was opened yet, a new one is requested.
void PopupFeedback::OpenKeyboard() {
    if (keyboard && engine::TouchScreenKeyboard::current() == keyboard) return;
    keyboard = engine::TouchScreenKeyboard::Open("", engine::TouchScreenKeyboardType::Default);
}

void PopupFeedback::OnFeedbackSelected() { OpenKeyboard(); }
void PopupFeedback::OnPhoneNumberSelected() { OpenKeyboard(); }

// One filled field is enough: an empty feedback with a phone number still counts as text. A field
// that was not laid out counts as empty.
bool PopupFeedback::HasText() const {
    return (feedback && !feedback->text().empty()) || (phoneNumber && !phoneNumber->text().empty());
}

void PopupFeedback::onShowView() {
    // Set without notifying, so that restoring old text does not look like typing to the field's
    // listeners.
    if (feedback) feedback->SetTextWithoutNotify(Globals::feedbackString);
    if (phoneNumber) phoneNumber->SetTextWithoutNotify(Globals::feedbackNumber);
    // The keyboard comes up by itself only for an empty feedback field; restored text stays
    // visible until the player selects a field.
    if (feedback && feedback->text().empty()) {
        OpenKeyboard();
        feedback->Select();
    }
    Globals::sendStats(Counter::popup, 1, "feedback_popup", "", "", "show", SceneName::none);
}

void PopupFeedback::OnSubmitButton() {
    // Only the submit button sets this preference; closing leaves it untouched, although closing
    // sends the texts too.
    engine::PlayerPrefs::SetInt(ListenerHelper::FEEDBACK_POPUP_SHOW_PREF, 1);
    Globals::sendStats(Counter::button, HasText() ? 1 : 0, "feedback_popup", "submit", "", "", SceneName::none);
    Submit();
    HideView();
}

void PopupFeedback::CloseView() {
    // Stored before the hide, since these strings are what the next onShowView puts back into the
    // fields.
    Globals::feedbackString = feedback ? feedback->text() : "";
    Globals::feedbackNumber = phoneNumber ? phoneNumber->text() : "";
    Globals::sendStats(Counter::button, HasText() ? 1 : 0, "feedback_popup", "cross", "", "", SceneName::none);
    Submit();
    HideView();
}

void PopupFeedback::OnDeviceBackButtonPressed() {
    if (auto* audio = AudioController::getInstance()) audio->playButtonClick();
    CloseView();
}

// A missing manager is thrown into the catch below, so it ends up in the log like other exceptions
// and the caller still goes on to HideView. Missing fields are sent as empty strings, and the
// phone number travels as text, not as a number.
void PopupFeedback::Submit() {
    try {
        auto manager = TW::TWSDK::GetUserMgr();
        if (!manager) throw std::runtime_error("no user manager");
        platform::json::Json payload = {{"feedback", feedback ? feedback->text() : ""},
                                        {"phoneNumber", phoneNumber ? phoneNumber->text() : ""}};
        // Not awaited: the player is not told about a failed save (the backend client logs it).
        (void)manager->callGameMethod("savePlayerFeedback", std::move(payload));
    } catch (const std::exception& e) {
        clog::error(e, " Exception");
    }
}

void PopupFeedback::onHideView(bool calledFromStart) {
    if (calledFromStart) return;
    if (keyboard) {
        keyboard.reset();
    }
    ListenerHelper::Execute();
    Globals::sendStats(Counter::popup, 1, "feedback_popup", "", "", "hide", SceneName::none);
}
