// `LobbyTabBar`: the lobby's bottom tab bar. It only marks which tab is selected: a tab's click
// selects it here, and the page change comes from whatever the scene wired to that click (or from
// the navigation calling SetIndex).
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.h"

class LobbyTabButton;

class LobbyTabBar : public engine::Component {
  public:
    enum class LOBBYTABS : std::int32_t { Friends = 0, LeaderBoard = 1, Home = 2, Equipments = 3, Store = 4 };

    // The tab selected when the bar starts, then the one selected last.
    LOBBYTABS selectedIndex = LOBBYTABS::Home;
    // In tab order.
    std::vector<LobbyTabButton*> buttons;

    void Start() override;

    // Raises onSelection of that tab and onDeselection of every other, in order.
    void SetIndex(LOBBYTABS index);
};
