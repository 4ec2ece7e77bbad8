// `PopupGameScenePurchase`: the in-match offer of one pack (gems, or a voice pack for voice chat)
// on a pack card with its spinner, and its statistics rows. A successful gem or voice-pack purchase
// in the game scene hides it. `PopupGameScenePurchase::Build` lays one out under a parent.
// Depends on economy/CommonCoinPack.h and lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "economy/CommonCoinPack.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupGameScenePurchase : public PopupBase {
  public:
    CommonCoinPack* pack = nullptr;
    engine::ui::Text* titleText = nullptr;
    engine::ui::Text* msgText = nullptr;
    engine::ui::Button* closeButton = nullptr;
    std::string packId;
    std::string packType;

    // Lays out a hidden popup named "PopupGameScenePurchase": title, message, the card "Pack" (its
    // "BuyButton" buys through this popup) and "CloseButton".
    static PopupGameScenePurchase& Build(engine::GameObject* parent);

    void Awake() override;

    // Fills the card and shows the popup; coinAmount is a decimal integer text.
    void SetProperties(const std::string& title, const std::string& msg, const std::string& id, const std::string& type,
                       const std::string& packName, std::int32_t specialType, const std::string& imgName,
                       const std::string& price, const std::string& coinAmount);
    void BuyButtonPressed();
    void ClosePopup();
    CommonCoinPack* GetCurrentPack() const { return pack; }

  protected:
    void onHideView(bool calledFromStart) override;

  private:
    void BindButtons();
    // The words of this popup's rows: the phylum, the room label and "gems" or "voice".
    std::string Phylum() const;
    std::string Label() const;
    std::string Word() const;
    bool buyBound_ = false;
    bool closeBound_ = false;
};
