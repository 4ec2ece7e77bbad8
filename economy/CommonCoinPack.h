// `CommonCoinPack`: the card of one purchasable pack (in the shop and in the in-match offer): its
// price, name, amount (coins and gems as a short amount, voice packs in days or games with the
// calendar for days), its art "IAP/<image>" and the buy button, which counts the press, starts the
// card's spinner and starts the purchase.
// Depends on economy/SpinnerManager.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "economy/SpinnerManager.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class CommonCoinPack : public engine::Component {
    BRINZEL_COPYABLE_COMPONENT(CommonCoinPack)

  public:
    CommonCoinPack() = default;
    // A copy binds its own button when it wakes.
    CommonCoinPack(const CommonCoinPack& other);

    std::string PackID;
    std::string LocalPrice;
    std::string PackName;
    std::string CoinImageName;
    std::int64_t CoinAmount = 0;
    std::string packType;
    std::int32_t specialType = 0;

    engine::ui::Text* LocalPriceText = nullptr;
    engine::ui::Text* PackNameText = nullptr;
    engine::ui::Text* CoinAmountext = nullptr;
    engine::ui::Text* calenderTextForVoicePack = nullptr;
    engine::ui::Image* CoinImage = nullptr;
    engine::GameObject* calenderImgForVoicePack = nullptr;
    SpinnerManager* spinRef = nullptr;
    engine::ui::Button* buyButton = nullptr;

    // Lays out a card named name under parent: texts "Price", "Name", "Amount", the image "Image",
    // the calendar "Calendar" with its text (hidden), the spinner "Spinner" (its icon hidden) and the
    // button "BuyButton", which buys through onClick unless ownBuy is false (its owner wires it).
    static CommonCoinPack& Build(const char* name, engine::GameObject* parent, bool ownBuy = true);

    void Awake() override;
    void RemapReferences(const engine::CopyMap& map) override;

    void SetPackProperties(const std::string& type, std::int32_t special);
    // The buy button.
    void onClick();

    // The count of the buy row: the amount, a day voice pack's duration in milliseconds, held to
    // the count's 32 bits.
    std::int32_t BuyRowCount() const;

    // " Day"/" Days" (special type 1) or " Game"/" Games" (2) for the amount; "" for another type.
    static std::string VoicePackUnit(std::int64_t amount, std::int32_t special);
    // Whether a catalogue art name is a plain name (no path), which alone is loaded under "IAP/".
    static bool IsArtName(const std::string& name);

  private:
    bool buttonBound_ = false;
};
