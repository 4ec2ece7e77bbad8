// `IngameTopHUD`: the game scene's top bar. Holds the seat panels of the one-against-one and the
// four-player layouts, switches between them for the board, and in four-player games shows each
// side's total, coin colour, queen icon and team name. Side A is the seats SELF and TOP, side B
// LEFT and RIGHT; a team is the seats whose play order has the same parity.
// Depends on match/IVsPanelObserver.h and the engine's widgets.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/IVsPanelObserver.h"

class Board;

class IngameTopHUD : public IVsPanelObserver {
  public:
    engine::GameObject* vsType1x1Panel = nullptr;
    engine::GameObject* vsType2x2Panel = nullptr;
    engine::GameObject* scoreHolderPlayer1 = nullptr;
    engine::GameObject* scoreHolderPlayer2 = nullptr;
    engine::GameObject* freeStyleScoreHolderPlayer1 = nullptr;
    engine::GameObject* freeStyleScoreHolderPlayer2 = nullptr;
    engine::GameObject* freeStyleHintHolder = nullptr;
    CarromPlayer* vsType1x1_Player1 = nullptr;
    CarromPlayer* vsType1x1_Player2 = nullptr;
    CarromPlayer* vsType2x2_Player1 = nullptr;
    CarromPlayer* vsType2x2_Player2 = nullptr;
    CarromPlayer* vsType2x2_Player3 = nullptr;
    CarromPlayer* vsType2x2_Player4 = nullptr;
    Coin* teamAredCoin = nullptr;
    Coin* teamBredCoin = nullptr;
    Coin* teamAMyCoinType = nullptr;
    Coin* teamBMyCoinType = nullptr;
    engine::ui::Text* teamAScore = nullptr;
    engine::ui::Text* teamBScore = nullptr;
    engine::SpritePtr redTeamSprite;
    engine::SpritePtr blueTeamSprite;
    engine::ui::Image* teamAIdentifierSprite = nullptr;
    engine::ui::Image* teamBIdentifierSprite = nullptr;
    engine::ui::Text* teamAIdentifierName = nullptr;
    engine::ui::Text* teamBIdentifierName = nullptr;
    Board* board = nullptr;
    float ipadUiResizeVal = 0.5f;
    float ipadUiReposVal = -140.0f;

    void Start() override;

    void Enable1x1();
    void Disable1x1();
    void Enable2x2();
    void Disable2x2();
    // Team names and identifiers by the local seat's play order (four-player games only).
    void RefreshTeamLabels();
    // The board's seats whose play order has the player's parity.
    std::vector<CarromPlayer*> GetTeam(const CarromPlayer& player) const;

    Coin* GetRedCoin(const CarromPlayer& player) override;
    Coin* GetMyCoinType(const CarromPlayer& player) override;
    void OnScoreUpdate(CarromPlayer& player) override;
    void OnSetCoinType(CarromPlayer& player) override;
    void OnRedCoin(CarromPlayer& player, bool show, bool disabled) override;

  private:
    std::vector<CarromPlayer*> Panels() const;
    static bool SideA(const CarromPlayer& player);
};
