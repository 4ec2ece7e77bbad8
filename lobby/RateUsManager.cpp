/*
 * Asks the player for a star rating and sends it one of two ways: low ratings go to the game's own
 * feedback call, high ones to the platform's review dialog. ShowPopUp counts the showing on the
 * device, a star tap stores the rating and enables the submit button, and OnSubmitButton picks the
 * way. Submitting and postponing need a connection; without one the popup stays open under a
 * ribbon, while the cross closes it regardless. The statistics rows carry the day and the showing
 * count.
 */
#include "lobby/RateUsManager.h"

#include <exception>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupLayout.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "services/InAppReview.h"

namespace {

engine::ui::Button* AddButton(const std::string& name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta({200, 90});
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    return &button;
}

}  // namespace

RateUsManager& RateUsManager::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("RateUsManager", parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<RateUsManager>();
    popup.closeOnBlackOverlayclick = true;
    auto& holder = engine::GameObject::CreateUI("Holder", &root);
    popup.RateUsHolder = &holder;
    popup.selectedStar = engine::Sprite::Create("star_selected");
    popup.nonSelectedStar = engine::Sprite::Create("star_unselected");
    // The stars stand 120 apart around the middle, from -240 to 240. The index is captured by
    // value, so star i reports i + 1, a rating from 1 to 5.
    for (int i = 0; i < 5; ++i) {
        auto* star = AddButton("Star" + std::to_string(i + 1), holder, {-240.0f + 120.0f * i, 180});
        auto* image = star->gameObject().GetComponent<engine::ui::Image>();
        image->sprite = popup.nonSelectedStar;
        popup.allStars[static_cast<std::size_t>(i)] = image;
        engine::Ref<RateUsManager> self(&popup);
        star->onClick.AddListener([self, i] {
            if (self) self.get()->RateUs(i + 1);
        });
    }
    auto& field = engine::GameObject::CreateUI("Feedback", &holder);
    field.rectTransform()->SetSizeDelta({600, 160});
    popup.feedback = &field.AddComponent<engine::ui::InputField>();
    popup.feedback->textComponent = PopupLayout::AddText("Text", field, {0, 0});
    popup.SubmitButton = AddButton("SubmitButton", holder, {120, -220});
    // Off until RateUs has stored a rating, so a submit by button has a star count to work with.
    popup.SubmitButton->interactable = false;
    popup.laterButton = AddButton("LaterButton", holder, {-120, -220});
    popup.crossButton = AddButton("CrossButton", holder, {360, 310});
    popup.Bind();
    root.SetActive(false);
    return popup;
}

void RateUsManager::Awake() { Bind(); }

// Does nothing until the submit button exists, and does not mark itself as done then. An Awake
// that runs before the layout is finished therefore leaves the binding to the call at the end of
// Build.
void RateUsManager::Bind() {
    if (bound_ || !SubmitButton) return;
    bound_ = true;
    // Throwaway flags are enough for BindOnce here, because bound_ already guards all three
    // buttons together.
    bool a = false, b = false, c = false;
    PopupLayout::BindOnce(a, SubmitButton, *this, &RateUsManager::OnSubmitButton);
    PopupLayout::BindOnce(b, laterButton, *this, &RateUsManager::OnLaterButton);
    PopupLayout::BindOnce(c, crossButton, *this, &RateUsManager::onCrossButtonClicked);
}

// The day is read from the preferences once, when the view starts, and not again on each showing.
void RateUsManager::onStartView() { dayCount = engine::PlayerPrefs::GetInt("day", 0); }

// Raises the stored count by one, so a device with 2 earlier showings stores 3. The row goes last,
// after popupCount has its new value.
void RateUsManager::ShowPopUp() {
    ShowView();
    engine::PlayerPrefs::SetInt("popupshowed", 1);
    popupCount = engine::PlayerPrefs::GetInt("popupCount", 0) + 1;
    engine::PlayerPrefs::SetInt("popupCount", popupCount);
    Globals::sendStats(Counter::popup, 1, "rate_us", Day(), Count(), "show", SceneName::lobby_screen);
}

// Repaints the whole row, so a lower second choice also clears stars: a rating of 3 fills indexes
// 0 to 2 and empties 3 and 4. The last tap before submitting counts.
void RateUsManager::RateUs(std::int32_t StarNumber) {
    numberOfStars = StarNumber;
    for (std::size_t i = 0; i < allStars.size(); ++i)
        if (allStars[i])
            allStars[i]->sprite = static_cast<std::int32_t>(i) < StarNumber ? selectedStar : nonSelectedStar;
    if (SubmitButton) SubmitButton->interactable = true;
    Globals::sendStats(Counter::button, StarNumber, "star", Day(), Count(), "rate_us", SceneName::lobby_screen);
}

void RateUsManager::OnFeedbackSelected() {
    // A keyboard that is already up is kept; opening another would start with empty text.
    if (engine::TouchScreenKeyboard::visible()) return;
    keyboard = engine::TouchScreenKeyboard::Open("", engine::TouchScreenKeyboardType::Default);
}

// Lifts the whole holder by 135 while the feedback is being typed; OnEndEdit sets it back to 0.
void RateUsManager::OnEditing() {
    if (RateUsHolder) RateUsHolder->transform().SetLocalPosition({0, 135, 0});
}

void RateUsManager::OnEndEdit() {
    if (RateUsHolder) RateUsHolder->transform().SetLocalPosition({0, 0, 0});
    if (!feedback) return;
    // The text is written back without a notification, so this does not set off the field's change
    // listeners.
    oldText = feedback->text();
    feedback->SetTextWithoutNotify(oldText);
}

// Reads the network state the SDK keeps and sends nothing itself, so a request may still fail
// after a true.
bool RateUsManager::Online() {
    return TW::TWSDK::platformSpecificNetworkState.load() != engine::NetworkReachability::NotReachable;
}

void RateUsManager::NoInternetRibbon() {
    if (auto* ribbon = RibbonText::getInstance()) ribbon->ShowRibbon("No Internet", "Please Check Your Internet", 2);
}

// The text is read before the popup hides, because the rows below need to know whether it was
// blank. Those rows are sent offline as well, so they count attempts and not only delivered
// ratings.
void RateUsManager::OnSubmitButton() {
    const std::string text = feedback ? feedback->text() : "";
    if (Online()) {
        // Ratings 1 to 3 go to the backend with the text. Ratings 4 and 5 open the review dialog,
        // and the typed text is then not sent; only whether it was blank reaches the statistics.
        if (numberOfStars < 4)
            Submit();
        else
            TW::InAppReview::ShowTheReview();
        HideView();
        // Set only on the online path, so an offline attempt does not mark the device as having
        // submitted.
        engine::PlayerPrefs::SetInt("submitted", 1);
    } else {
        NoInternetRibbon();
    }
    Globals::sendStats(Counter::button, text.empty() ? 0 : 1, "text", Day(), Count(), "rate_us",
                       SceneName::lobby_screen);
    Globals::sendStats(Counter::visit, numberOfStars, "Rating", text.empty() ? "text_blank" : "text_filled", Day(),
                       Count(), SceneName::none);
    Globals::sendStats(Counter::button, numberOfStars, "submit", Day(), Count(), "rate_us", SceneName::lobby_screen);
}

// Offline the popup stays open, but the row is sent either way.
void RateUsManager::OnLaterButton() {
    if (Online())
        HideView();
    else
        NoInternetRibbon();
    Globals::sendStats(Counter::button, 1, "later", Day(), Count(), "rate_us", SceneName::lobby_screen);
}

void RateUsManager::onCrossButtonClicked() {
    Globals::sendStats(Counter::button, 1, "cross", Day(), Count(), "rate_us", SceneName::lobby_screen);
    HideView();
}

// The reply is not waited for. A missing user manager is thrown on purpose, so that it ends in the
// same log line as a call that throws.
void RateUsManager::Submit() {
    try {
        auto manager = TW::TWSDK::GetUserMgr();
        if (!manager) throw std::runtime_error("no user manager");
        (void)manager->callGameMethod("savePlayerFeedback",
                                      {{"feedback", feedback ? feedback->text() : ""}, {"phoneNumber", ""}});
    } catch (const std::exception& e) {
        clog::error(e, " Exception");
    }
}

void RateUsManager::onHideView(bool calledFromStart) {
    // Only a hiding after the start counts, which pairs this row with the one ShowPopUp sends.
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, 1, "rate_us", Day(), Count(), "hide", SceneName::lobby_screen);
}
