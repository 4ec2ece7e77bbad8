// `PopupInsufficientCoinOrGem`: tells the player how many coins or gems are missing and leads to
// the shop's section of that currency (in a Deepening level, back to the lobby with the gem store
// visit pending). Its convert view trades 2 gems for the coins a room's entry fee lacks.
// `PopupInsufficientCoinOrGem::Build` lays one out under a parent.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupInsufficientCoinOrGem : public PopupBase {
  public:
    enum class VIEW : std::int32_t { CONVERT_VIEW = 0, INSUFFICIENT_VIEW = 1 };

    // The convert view's fixed price.
    static constexpr std::int64_t kConvertGems = 2;

    engine::ui::Text* headerText = nullptr;
    engine::GameObject* convertView = nullptr;
    engine::GameObject* insufficientView = nullptr;
    engine::GameObject* insufficientCoinHolder = nullptr;
    engine::GameObject* insufficientGemHolder = nullptr;
    engine::ui::Text* coinText = nullptr;
    engine::ui::Text* gemText = nullptr;
    engine::ui::Image* insufficientItemImg = nullptr;
    engine::SpritePtr coinSprite;
    engine::SpritePtr gemSprite;
    engine::ui::Text* insufficientTxt = nullptr;
    // The layout's buttons, wired to the operations below.
    engine::ui::Button* insufficientBuyButton = nullptr;
    engine::ui::Button* buyGemButton = nullptr;
    engine::ui::Button* cancelButton = nullptr;
    engine::ui::Button* crossButton = nullptr;

    std::string modeId;
    std::string roomId;
    VIEW currentView = VIEW::INSUFFICIENT_VIEW;
    // "coins" or "gems".
    std::string currentItem;

    // Lays out a hidden popup named "PopupInsufficientCoinOrGem": header, "InsufficientView" (its
    // picture, text and "BuyButton"), "ConvertView" (coin and gem texts, "BuyGemButton",
    // "CancelButton") and "CrossButton".
    static PopupInsufficientCoinOrGem& Build(engine::GameObject* parent);

    void Awake() override;

    // Shows the shortage of itemType ("coins" or "gems").
    void SetInsufficientProperties(const std::string& itemType, std::int64_t missingAmount);
    // Shows the convert view for the room's entry fee.
    void SetCoversionProperties(const std::string& mode, const std::string& room);

    void OnInsufficientBuyButtonPress();
    void OnBuyGemButtonPress();
    void OnCancelButtonPress() { HideView(); }
    void OnCrossButtonPress() { HideView(); }

  private:
    void BindButtons();
    bool buttonsBound_ = false;
};
