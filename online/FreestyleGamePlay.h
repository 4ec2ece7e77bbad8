// `FreestyleGamePlay`: the online freestyle match (mode "1", types 7 and 8): the coins carry points
// (the queen 50, a white coin 20, a black one 10) and the players are told to score the most. The
// game server keeps the scores and the turns as in the classic match; this mode adds its maximum
// score, its first-turn ribbon and tooltip, and the default puck on every seat. Depends on
// online/OnlineGamePlay.h.
//
// Thread safety: main thread only.
#pragma once

#include <string_view>

#include "online/OnlineGamePlay.h"

class FreestyleGamePlay : public OnlineGamePlay {
  public:
    static constexpr int kQueenValue = 50;
    static constexpr int kWhiteValue = 20;
    static constexpr int kBlackValue = 10;
    static constexpr float kRibbonSeconds = 2.0f;
    static constexpr float kTooltipSeconds = 5.0f;
    static constexpr const char* kGoalText = "Score maximum point to win";

    using OnlineGamePlay::OnlineGamePlay;

    // The points of a coin body by its name; -1 for a name that is no coin.
    static int CoinPoints(std::string_view coinName);

    // The sum of the points of the coins on the board.
    int GetFreestyleMaxScore() override;
    // The online reset, then the seats SELF and TOP show the mark of the maximum score.
    void OnBoardCoinReseted() override;
    // The first state's ribbon: "Your Turn" with the goal for the own team, else "Opponents Turn".
    void OnHandleStateRibbonMsg(CarromPlayer* turnPlayer, bool whitePlayer) override;
    // The first state's tooltip on the own seat.
    void OnHandleStateTooltip() override;
    // Every seat plays the catalogue's default puck with its own striker and physics; a seat
    // without an entry (or a start without a context) plays the default striker too.
    void SetPlayerEquipment(const std::optional<CarromGameStartContext>& context) override;
};
