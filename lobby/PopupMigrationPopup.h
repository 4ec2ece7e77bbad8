// `PopupMigrationPopup`: the server's announcement in the lobby, filled from the login reply's
// generic popup record. A soft announcement has a close button and gives way to the back key; a
// hard one has neither and keeps the lobby covered. Its action button opens the announcement's
// address in the browser (web addresses only). Hiding it moves the lobby's queue on.
// `PopupMigrationPopup::Build` lays one out under a parent. Depends on lobby/PopupBase.h and
// sdk/PlayerLoadResponse.h.
//
// Thread safety: main thread only.
#pragma once

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"
#include "sdk/PlayerLoadResponse.h"

class PopupMigrationPopup : public PopupBase {
  public:
    engine::ui::Text* titleTxt = nullptr;
    engine::ui::Text* Message = nullptr;
    engine::ui::Button* ActionButton = nullptr;
    engine::ui::Text* buttonText = nullptr;
    engine::ui::Button* CloseButton = nullptr;

    std::string ActionButtonUrl;
    // Kept from the record; not displayed.
    std::string ImageUrl;
    bool isSoft = false;

    // Lays out a hidden popup named "PopupMigrationPopup" ("Title", "Message", "ActionButton",
    // "CloseButton").
    static PopupMigrationPopup& Build(engine::GameObject* parent);

    void ShowGenericPopup(const TW::GenericPopupData& data);
    void HideGenericPopup();
    // The close button's statistic.
    void CrossButtonClick();
    void OnActionButton();

    // A click and the hide, for a soft announcement; a hard one is never popped.
    void OnDeviceBackButtonPressed() override;
    bool IsPopableOnDeviceBackBtn() override;

    // Only web addresses are handed to the browser: the address comes from the server.
    static bool IsWebAddress(const std::string& url);

  protected:
    void onHideView(bool calledFromStart) override;

  private:
    std::string Variant() const { return isSoft ? "soft" : "hard"; }
    void OnCloseButton();
};
