// `DropdownController`: the controller object inside an open dropdown list: keeps the list on the
// back-key stack and closes it on request. Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class DropdownController : public engine::Component {
    // The dropdown copies its template, controller included, for each open list.
    BRINZEL_COPYABLE_COMPONENT(DropdownController)

  public:
    DropdownController() = default;

    // Suppresses the list's closing sound on the next hide.
    bool disableSfx = false;

    void Start() override;
    // Takes the list off the back-key stack (unless this is the dropdown's template) and hides the
    // parent dropdown.
    void ForceHide();

  private:
    DropdownController(const DropdownController&) = default;
    bool IsTemplate() const;
};
