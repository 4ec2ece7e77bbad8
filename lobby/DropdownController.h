// `DropdownController`: the controller inside a dropdown's list. The dropdown copies its template
// (named "Template"), controller included, for each open list; the copy is on the back-key stack
// while the list is open, and the back key closes the dropdown. Depends on engine/Component.h and
// lobby/IDeviceBackButtonInterface.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"
#include "lobby/IDeviceBackButtonInterface.h"

class DropdownController : public engine::Component, public IDeviceBackButtonInterface {
    // The dropdown copies its template, controller included, for each open list.
    BRINZEL_COPYABLE_COMPONENT(DropdownController)

  public:
    // The object name of the dropdown's template, whose controller stays off the stack.
    static constexpr const char* NAME_TO_CHECK = "Template";

    DropdownController() = default;

    // When set, closing the list makes no click sound; cleared each time the list opens.
    bool disableSfx = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Takes the list off the stack and hides the dropdown it belongs to.
    void ForceHide();

    void PushToStack() override;
    // A click (unless disableSfx or the scene has no audio), then off the stack.
    void PopFromStack() override;
    // Hides the dropdown.
    void OnDeviceBackButtonPressed() override;
    bool IsPopableOnDeviceBackBtn() override { return true; }

  private:
    DropdownController(const DropdownController&) = default;
    bool IsTemplate() const;
};
