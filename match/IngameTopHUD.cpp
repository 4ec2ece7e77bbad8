/*
 * Routes what the seat panels report to the widgets each side shares. Start() makes this object
 * the observer of the panels it has, and from then on the On... methods translate a player into a
 * side and write to that side's text or coin view. Two groupings work together: SideA() picks the
 * widget by seat, while GetTeam() picks the members by play order, so they match only while
 * opposite seats have play orders of equal parity. Scene references may be null, and a missing
 * widget is skipped.
 */
#include "match/IngameTopHUD.h"

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "frame/Globals.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/Gameplay.h"
#include "match/solver/CarromPlugin.h"

// Drops the null fields, so callers can use the returned pointers without testing them.
std::vector<CarromPlayer*> IngameTopHUD::Panels() const {
    std::vector<CarromPlayer*> panels;
    for (auto* p : {vsType1x1_Player1, vsType1x1_Player2, vsType2x2_Player1, vsType2x2_Player2, vsType2x2_Player3,
                    vsType2x2_Player4}) {
        if (p) panels.push_back(p);
    }
    return panels;
}

bool IngameTopHUD::SideA(const CarromPlayer& player) {
    return player.whichPlayer == CarromPlugin::PLAYER_SELF || player.whichPlayer == CarromPlugin::PLAYER_TOP;
}

void IngameTopHUD::Start() {
    // Done before the aspect test, because the early return below would otherwise leave the panels
    // without an observer.
    for (auto* panel : Panels()) panel->panelObserver = this;
    const float aspect = engine::Camera::main() ? engine::Camera::main()->aspect() : 0.0f;
    if (aspect <= Globals::iPadRatio) return;
    for (auto* panel : Panels()) {
        // The scale is absolute rather than a factor on the current one, so running this twice
        // does not shrink the panels further.
        panel->gameObject().transform().SetLocalScale({ipadUiResizeVal, ipadUiResizeVal, ipadUiResizeVal});
    }
    for (auto* holder : {scoreHolderPlayer1, scoreHolderPlayer2, freeStyleScoreHolderPlayer1,
                         freeStyleScoreHolderPlayer2}) {
        if (holder) holder->transform().SetLocalPosition({0, ipadUiReposVal, 0});
    }
    if (freeStyleHintHolder) freeStyleHintHolder->transform().SetLocalPosition({0, 215, 0});
}

void IngameTopHUD::Enable1x1() {
    if (vsType1x1Panel) vsType1x1Panel->SetActive(true);
}
void IngameTopHUD::Disable1x1() {
    if (vsType1x1Panel) vsType1x1Panel->SetActive(false);
}
void IngameTopHUD::Enable2x2() {
    if (vsType2x2Panel) vsType2x2Panel->SetActive(true);
}
void IngameTopHUD::Disable2x2() {
    if (vsType2x2Panel) vsType2x2Panel->SetActive(false);
}

// The player is part of its own team when the board seats it: with orders 0 to 3, order 2 yields
// the panels with 0 and 2. Without a board the team is empty.
std::vector<CarromPlayer*> IngameTopHUD::GetTeam(const CarromPlayer& player) const {
    std::vector<CarromPlayer*> team;
    if (!board) return team;
    for (const auto& [seat, panel] : board->GetPlayerPositions()) {
        if (panel && panel->playerPlayOrder % 2 == player.playerPlayOrder % 2) team.push_back(panel);
    }
    return team;
}

Coin* IngameTopHUD::GetRedCoin(const CarromPlayer& player) { return SideA(player) ? teamAredCoin : teamBredCoin; }

Coin* IngameTopHUD::GetMyCoinType(const CarromPlayer& player) {
    return SideA(player) ? teamAMyCoinType : teamBMyCoinType;
}

// Sums the team afresh instead of adding a difference, so a repeated report cannot count twice:
// members at 3 and 4 show "7".
void IngameTopHUD::OnScoreUpdate(CarromPlayer& player) {
    int total = 0;
    for (auto* member : GetTeam(player)) total += member->score;
    engine::ui::Text* text = SideA(player) ? teamAScore : teamBScore;
    if (text) text->text = std::to_string(total);
}

void IngameTopHUD::OnSetCoinType(CarromPlayer& player) {
    Coin* view = GetMyCoinType(player);
    if (!view) return;
    view->puckID = player.myPuckID;
    view->tagName = player.IsWhitePlayer() ? "CW" : "CB";
    // The id and tag above are stored in both modes, but the side's view is drawn only in
    // four-player games, where it stands in for the player's own view.
    if (Gameplay::IsFourPlayer()) {
        if (player.myCoinType) player.myCoinType->hideAll();
        view->loadSprite();
        view->showCoinSprite(false);
    }
}

void IngameTopHUD::OnRedCoin(CarromPlayer& player, bool show, bool disabled) {
    Coin* view = GetRedCoin(player);
    if (!view) return;
    if (!show) {
        // A partner who holds the queen (awaiting cover or covered) keeps the side's icon.
        for (auto* member : GetTeam(player)) {
            // The team includes the reporting player, so its own redCoveredStatus must already be
            // below 1 when it asks to hide the icon.
            if (member->redCoveredStatus >= 1) return;
        }
        view->gameObject().SetActive(false);
        return;
    }
    if (!Gameplay::IsFourPlayer()) return;
    view->gameObject().SetActive(true);
    // The tag doubles as a mark that the queen sprite is loaded, so repeated calls only refresh
    // the disabled look.
    if (view->tagName != "CQ") {
        view->tagName = "CQ";
        view->loadSprite();
    }
    view->showCoinSprite(disabled);
}

void IngameTopHUD::RefreshTeamLabels() {
    if (!Gameplay::IsFourPlayer() || !board) return;
    const auto& positions = board->GetPlayerPositions();
    auto it = positions.find(CarromPlugin::PLAYER_SELF);
    if (it == positions.end() || !it->second) return;
    // The local seat's parity names side A, and side B gets the opposite: order 1 gives "Team
    // BLUE" for A and "Team RED" for B, order 2 the reverse.
    const bool odd = it->second->playerPlayOrder % 2 != 0;
    const auto set = [](engine::ui::Image* image, engine::ui::Text* name, const engine::SpritePtr& sprite,
                        const char* text) {
        if (image) image->sprite = sprite;
        if (name) name->text = text;
    };
    set(teamAIdentifierSprite, teamAIdentifierName, odd ? blueTeamSprite : redTeamSprite,
        odd ? "Team BLUE" : "Team RED");
    set(teamBIdentifierSprite, teamBIdentifierName, odd ? redTeamSprite : blueTeamSprite,
        odd ? "Team RED" : "Team BLUE");
}
