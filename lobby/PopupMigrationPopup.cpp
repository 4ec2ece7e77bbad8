/*
 * Shows one server announcement and decides how the player may leave it. ShowGenericPopup copies
 * the record into the widgets and rewires both buttons, and isSoft settles whether the close
 * button appears. That button's active state is in turn what the back key is checked against, so
 * the two ways out open and shut together. Leaving by either goes through HideGenericPopup, and
 * onHideView then lets the lobby's queue continue.
 */
#include "lobby/PopupMigrationPopup.h"

#include <algorithm>
#include <cctype>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "frame/Counter.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/ListenerHelper.h"
#include "lobby/PopupLayout.h"

namespace {

engine::ui::Button* AddButton(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta({260, 100});
    auto& button = object.AddComponent<engine::ui::Button>();
    button.targetGraphic = &object.AddComponent<engine::ui::Image>();
    return &button;
}

}  // namespace

PopupMigrationPopup& PopupMigrationPopup::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupMigrationPopup", parent);
    root.rectTransform()->SetSizeDelta({800, 600});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupMigrationPopup>();
    popup.closeOnBlackOverlayclick = false;
    popup.titleTxt = PopupLayout::AddText("Title", root, {0, 220});
    popup.Message = PopupLayout::AddText("Message", root, {0, 40});
    popup.ActionButton = AddButton("ActionButton", root, {0, -200});
    popup.buttonText = PopupLayout::AddText("Label", popup.ActionButton->gameObject(), {0, 0});
    popup.CloseButton = AddButton("CloseButton", root, {360, 260});
    // Until a soft announcement turns this button on, IsPopableOnDeviceBackBtn answers false.
    popup.CloseButton->gameObject().SetActive(false);
    root.SetActive(false);
    return popup;
}

bool PopupMigrationPopup::IsWebAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return (head.rfind("http://", 0) == 0 && url.size() > 7) || (head == "https://" && url.size() > 8);
}

void PopupMigrationPopup::ShowGenericPopup(const TW::GenericPopupData& data) {
    if (titleTxt) titleTxt->text = data.title.value_or("");
    if (Message) Message->text = data.message.value_or("");
    if (buttonText) buttonText->text = data.buttonText.value_or("");
    ActionButtonUrl = data.buttonClickRedirectUrl.value_or("");
    ImageUrl = data.imageUrl.value_or("");
    isSoft = data.isSoft;
    if (ActionButton) {
        // The popup can be filled more than once, and without this each filling would add another
        // listener, so one click would act several times.
        ActionButton->onClick.RemoveAllListeners();
        engine::Ref<PopupMigrationPopup> self(this);
        ActionButton->onClick.AddListener([self] {
            if (self) self.get()->OnActionButton();
        });
    }
    if (CloseButton) {
        CloseButton->onClick.RemoveAllListeners();
        // A hard announcement gets no listener and a hidden button, including when the same popup
        // showed a soft one before.
        if (isSoft) {
            engine::Ref<PopupMigrationPopup> self(this);
            CloseButton->onClick.AddListener([self] {
                if (self) self.get()->OnCloseButton();
            });
        }
        CloseButton->gameObject().SetActive(isSoft);
    }
    // HideGenericPopup switches these two objects off, so a later announcement has to switch them
    // on again.
    if (Message) Message->gameObject().SetActive(true);
    if (ActionButton) ActionButton->gameObject().SetActive(true);
    ListenerHelper::hasShownMigrationPopup = isSoft;
    Globals::sendStats(Counter::popup, 1, "migration_popup", "", Variant(), "show", SceneName::lobby_screen, true);
    ShowView();
}

void PopupMigrationPopup::OnActionButton() {
    Globals::sendStats(Counter::button, 1, "migrate", "", Variant(), "migration_popup", SceneName::lobby_screen, true);
    // The click is counted before the address is checked, so refused addresses appear in the
    // statistic too. The popup stays open whether or not the browser is opened.
    if (!IsWebAddress(ActionButtonUrl)) {
        clog::warn("Announcement address is not a web address; not opened");
        return;
    }
    engine::Application::OpenURL(ActionButtonUrl);
}

void PopupMigrationPopup::HideGenericPopup() {
    if (ActionButton) {
        ActionButton->onClick.RemoveAllListeners();
        ActionButton->gameObject().SetActive(false);
    }
    if (Message) Message->gameObject().SetActive(false);
    HideView();
}

void PopupMigrationPopup::CrossButtonClick() {
    Globals::sendStats(Counter::button, 1, "exit", "", Variant(), "migration_popup", SceneName::lobby_screen, true);
}

void PopupMigrationPopup::OnCloseButton() {
    // The exit click is reported before the hide begins.
    CrossButtonClick();
    HideGenericPopup();
}

bool PopupMigrationPopup::IsPopableOnDeviceBackBtn() { return CloseButton && CloseButton->gameObject().activeSelf(); }

void PopupMigrationPopup::OnDeviceBackButtonPressed() {
    // The check is repeated here so that a direct call cannot dismiss a hard announcement.
    if (!IsPopableOnDeviceBackBtn()) return;
    OnCloseButton();
}

void PopupMigrationPopup::onHideView(bool calledFromStart) {
    // The hide from the start phase must not move the queue on, as no announcement has been shown
    // yet.
    if (calledFromStart) return;
    Globals::sendStats(Counter::popup, 1, "migration_popup", "", Variant(), "hide", SceneName::lobby_screen, true);
    ListenerHelper::Execute();
}
