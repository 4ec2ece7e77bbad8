// `PopupUnlock`: the room-unlocked popup of the result screen and of story chapters: a picture, a
// header, the item's name and one button, which hides the popup and then runs the callback. The
// back key leaves it open. `PopupUnlock::Build` lays one out under a parent.
// Depends on lobby/PopupBase.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "lobby/PopupBase.h"

class PopupUnlock : public PopupBase {
  public:
    engine::ui::Image* unlockImg = nullptr;
    engine::ui::Text* headerText = nullptr;
    engine::ui::Text* unlockItemName = nullptr;
    engine::ui::Text* buttonText = nullptr;
    engine::ui::Button* button = nullptr;
    std::function<void()> endCallback;
    // The class word of the popup's statistics rows.
    std::string statItem;

    // Lays out a hidden popup named "PopupUnlock" (picture, header, name, "Button" with its label).
    static PopupUnlock& Build(engine::GameObject* parent);

    void Awake() override;

    // Fills and shows the popup. An empty callback keeps the one of an earlier showing.
    void Show(engine::SpritePtr unlockSprite, const std::string& headerTxt, const std::string& itemName,
              const std::string& buttonTxt, std::function<void()> callback, const std::string& stat);
    // Hides, then runs the callback when there is one.
    void OnButtonClicked();

    bool IsPopableOnDeviceBackBtn() override { return false; }

  protected:
    void onShowView() override;
    void onHideView(bool calledFromStart) override;

  private:
    void BindButton();
    bool buttonBound_ = false;
};
