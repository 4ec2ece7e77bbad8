// `GameScenePlayerStatsDisplay`: the in-game profile card of a seat's player. Depends on
// lobby/PopupBase.h and realtime/Message.h (the player record).
//
// Thread safety: main thread only.
#pragma once

#include <optional>

#include "lobby/PopupBase.h"
#include "realtime/Message.h"

class GameScenePlayerStatsDisplay : public PopupBase {
  public:
    // The player the card shows.
    std::optional<mg::common::PlayerDisplayInfo> shownPlayer;

    // Fills the card with the player, sends the "profile_popup" statistic and shows the card.
    void OnClick(const mg::common::PlayerDisplayInfo& playerDisplayInfo);
};
