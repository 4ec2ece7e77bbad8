// `IVsPanelObserver`: what the seat panels report to their observer (the top bar): score, coin
// colour and queen changes, and the shared icons that show a seat's side. Depends on
// engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include "engine/Component.h"

class CarromPlayer;
class Coin;

class IVsPanelObserver : public engine::Component {
  public:
    void ScoreUpdate(CarromPlayer& player) { OnScoreUpdate(player); }
    void SetCoinType(CarromPlayer& player) { OnSetCoinType(player); }
    void RedCoin(CarromPlayer& player, bool show, bool disabled) { OnRedCoin(player, show, disabled); }

    // The queen icon and the colour icon that show the player's side.
    virtual Coin* GetRedCoin(const CarromPlayer& player) = 0;
    virtual Coin* GetMyCoinType(const CarromPlayer& player) = 0;
    virtual void OnScoreUpdate(CarromPlayer& player) = 0;
    virtual void OnSetCoinType(CarromPlayer& player) = 0;
    virtual void OnRedCoin(CarromPlayer& player, bool show, bool disabled) = 0;
};
