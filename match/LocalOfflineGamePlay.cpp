/*
 * Applies the classic two-seat rules to each finished shot and shows the outcome. OnFinishTurn is
 * the hub: it calls EvaluatePoints, which reads what was pocketed, decides foul, win and queen
 * state, and sorts the coins into a grant and a return list that GrantCoin and ReturnCoin carry
 * out with flights. The answer decides whether the turn stays or passes, unless the match is won.
 * Between shots a queen awaiting its cover lives in waitingRed and in the seat's redCoveredStatus,
 * and the two must be kept in step. The remaining hooks prepare the seats and drive ribbons,
 * tooltips, sounds and statistics.
 */
#include "match/LocalOfflineGamePlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupDebug.h"
#include "lobby/RibbonText.h"
#include "lobby/Tooltip.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Stricker.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/PopupResult.h"

using T = Gameplay::GAMEPLAY_TYPE;

namespace {

AudioController* Audio() { return AudioController::gameAudioController; }

std::string BoolText(bool value) { return value ? "True" : "False"; }

// Shortest decimal text of a float ("12.5", "-3"), as the statistics rows carry it.
template <class Number>
std::string DecimalText(Number value) {
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // value, which fits easily for a float or double. It writes no terminating zero, so the
    // string's end must come from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
std::string FloatText(float value) { return DecimalText(value); }

bool Contains(const std::vector<Coin*>& list, const Coin* coin) {
    return std::find(list.begin(), list.end(), coin) != list.end();
}

void AddOnce(std::vector<Coin*>& list, Coin* coin) {
    // Compares by pointer, so a view already in the list is not handled twice. Null is dropped
    // here because the loops over these lists dereference each entry without a test.
    if (coin && !Contains(list, coin)) list.push_back(coin);
}

// A non-negative 32-bit random number in decimal, for the analytics room id.
std::string RandomRoomNumber() { return std::to_string(engine::Random::Range(0, 0x7FFFFFFF)); }

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

LocalOfflineGamePlay::LocalOfflineGamePlay(Board* boardValue, GAMEPLAY_TYPE type,
                                           CallbackDelegateToScene_OnExitToLobby onExitToLobby)
    : Gameplay(boardValue, type, std::move(onExitToLobby)) {
    PreInitGamePlay(FORMATION::FORMATION0, 0);

    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    const int avatar = Globals::GetAvatarID();
    if (bottom) {
        bottom->avatarID = avatar;
        bottom->SetLevel(std::to_string(Globals::GetLevel()));
    }
    if (top) {
        // A panel without avatar art keeps the id (no modulo by zero).
        const int count = static_cast<int>(top->avatars.size());
        // Two pictures on from the local player's, wrapping at the end: with 10 pictures, avatar 9
        // gives (9 + 2) % 10 = 1. With three or more pictures the two seats get different ones.
        top->avatarID = count > 0 ? (avatar + 2) % count : avatar + 2;
    }
    if (bottom) bottom->UpdateProfilePic();
    if (top) top->UpdateProfilePic();

    Globals::gameCount += 1;
    Globals::sendStats(Counter::visit, 1, "gameplay_screen", Globals::GetModeName(),
                       gameScene::modeId + "_" + gameScene::roomTypeId,
                       DecimalText(Globals::getSceneLoadTimeForStats()), SceneName::gameplay_screen);
}

LocalOfflineGamePlay::~LocalOfflineGamePlay() = default;

// ---- Queries --------------------------------------------------------------------------------------

CarromPlayer* LocalOfflineGamePlay::GetOtherCarromPlayer(const CarromPlayer* checkPlayer) const {
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    // Whatever is not the bottom seat, null included, is answered with the bottom seat. The answer
    // can itself be null when that seat is missing.
    if (checkPlayer && checkPlayer == bottom) return GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    return bottom;
}

// ---- Screen helpers -------------------------------------------------------------------------------

void LocalOfflineGamePlay::ShowSeatTooltip(CarromPlayer* seat, const std::string& text, float seconds) {
    if (seat && seat->tooltip) seat->tooltip->ShowToolTip(text, seconds, nullptr, false);
}

void LocalOfflineGamePlay::ShowRibbon(const std::string& text, const std::string& second, float seconds) {
    if (auto* ribbon = RibbonText::instance) ribbon->ShowRibbon(text, second, seconds);
}

// ---- Shot evaluation ------------------------------------------------------------------------------

bool LocalOfflineGamePlay::EvaluatePoints(CarromPlayer* turnPlayer, bool& turnPlayerWin, bool& opponentPlayerWin) {
    // Both flags and lastOutcome are written even when there is nothing to evaluate, so the result
    // of an earlier shot does not survive a missing seat or board.
    turnPlayerWin = false;
    opponentPlayerWin = false;
    ShotOutcome outcome;
    if (!turnPlayer || !board) {
        lastOutcome = outcome;
        return false;
    }
    CarromPlayer* other = GetOtherCarromPlayer(turnPlayer);

    bool foul = false;
    Coin* queen = isQueenPotted();
    const bool queenPotted = queen != nullptr;
    // Kept beyond this call: if the queen is pocketed without a cover, the seat's next shot needs
    // this view to collect the queen or send it back.
    if (queen) waitingRed = queen;

    const bool strikerFoul = isStrickerPotted();
    // Status 1 is a queen pocketed and waiting for its cover, 2 a covered one. Both count as
    // claimed, so a seat that covers the queen with its last coin wins instead of fouling.
    const auto claimed = [](const CarromPlayer* p) {
        return p && (p->redCoveredStatus == 1 || p->redCoveredStatus == 2);
    };
    const bool queenUnclaimed = !queenPotted && !claimed(turnPlayer) && !claimed(other);
    const bool queenInFormation = isQueenInFormation();
    const int turnLeft = getNumberOfPlayersCoinsInBoard(turnPlayer);
    const int otherLeft = getNumberOfPlayersCoinsInBoard(other);
    std::vector<Coin*> turnPotted;
    std::vector<Coin*> otherPotted;
    getAllOfPlayersCoinsPotted(turnPlayer, turnPotted, true);
    getAllOfPlayersCoinsPotted(other, otherPotted, true);
    // A copy taken before the changes below, which must judge the seat as the shot found it. In a
    // foul the field drops from 1 to 0 first, yet the later test must still see 1, or the queen
    // would be returned a second time.
    const int status = turnPlayer->redCoveredStatus;

    // The queen must go before the last coin only while it is unclaimed, and only in a formation
    // that has a queen. Without the second test a game played without one could not be won by
    // clearing the coins.
    const bool queenRulePending = queenUnclaimed && queenInFormation;
    // The order of the cases matters. A pocketed striker is a foul even if the shot also cleared
    // the seat's last coin. Next, a seat with no coins left wins unless the queen is pending. With
    // coins left on both sides nothing is decided. The last case is an opponent with none left: if
    // the turn seat still has 3, the opponent wins when the queen was covered earlier, but it is a
    // foul when the queen is pending, was pocketed just now or awaits its cover.
    if (strikerFoul) {
        foul = true;
    } else if (turnLeft == 0) {
        if (queenRulePending) {
            foul = true;
        } else {
            turnPlayerWin = true;
        }
    } else if (otherLeft > 0) {
        foul = false;
    } else if (queenRulePending || queenPotted || status == 1) {
        foul = true;
    } else {
        opponentPlayerWin = true;
    }

    std::vector<Coin*> returnList;
    std::vector<Coin*> grantList;
    bool keepTurn = false;
    bool queenGrantedWithoutView = false;

    if (foul) {
        // A foul on the cover shot loses the queen: the claim is dropped, coin 0 goes back into
        // the solver and the held view is removed without a flight. With the status at 0 the queen
        // can be claimed afresh later.
        if (status == 1) {
            turnPlayer->redCoveredStatus = 0;
            turnPlayer->HideRedCoin();
            CarromPlugin::PluginCarrom_addCoinToBoard(0);
            if (Coin* held = waitingRed.get()) held->startSelfDestructionAnimation();
            waitingRed.reset();
        }
        for (Coin* coin : turnPotted) returnList.push_back(coin);
        // The queen pocketed in a foul goes back too, unless the pending cover already put it back.
        if (queenPotted && status != 1) {
            AddOnce(returnList, queen);
            waitingRed.reset();
        }
        // The other seat profits from its coins pocketed in a foul, but must not be left with none
        // on the board, because a foul does not end the match. With 2 pocketed and 0 left, the
        // first returns and the second is granted, which leaves 1 in play.
        if (otherLeft > 0) {
            for (Coin* coin : otherPotted) grantList.push_back(coin);
        } else if (!otherPotted.empty()) {
            returnList.push_back(otherPotted.front());
            for (std::size_t i = 1; i < otherPotted.size(); ++i) grantList.push_back(otherPotted[i]);
        }
        // The penalty comes out of coins collected in earlier shots, since the grants of this one
        // are made further down. The score drops at once and the coin goes back through the solver
        // without a flight. A seat with nothing collected, or an empty answer from PopCoin, means
        // no penalty.
        if (!turnPlayer->GetMyCoins().empty()) {
            const std::string popped = turnPlayer->PopCoin(true);
            if (!popped.empty()) {
                clog::log("Popped " + popped);
                turnPlayer->IncrementScore(-1);
                CarromPlugin::PluginCarrom_addCoinToBoard(Coin::GetCoinValue(popped));
                outcome.penalty = popped;
            }
        }
        Foul(turnPlayer, strikerFoul);
        keepTurn = false;
    } else {
        if (status == 0 && queenPotted) {
            // An own coin pocketed in the same shot covers the queen at once, whichever fell
            // first. Otherwise the seat holds the queen with status 1 and keeps the turn;
            // waitingRed stays set for the cover shot.
            if (!turnPotted.empty()) {
                turnPlayer->redCoveredStatus = 2;
                turnPlayer->ShowRedCoin(false);
                clog::log("a) redCoverStatus changing to 2");
                AddOnce(grantList, queen);
                waitingRed.reset();
                QueenCoverSucccess(turnPlayer);
            } else {
                turnPlayer->redCoveredStatus = 1;
                turnPlayer->ShowRedCoin(true);
                QueenJustPocketed(turnPlayer);
            }
        } else if (status == 1) {
            // There is one cover shot only. An own coin makes the claim final; anything else, a
            // shot that pockets just an opponent's coin included, cancels it and sends the queen
            // back.
            turnPlayer->redCoveredStatus = turnPotted.empty() ? 0 : 2;
            clog::log("b) redCoverStatus changing to " + std::to_string(turnPlayer->redCoveredStatus));
            // Without the held view (it went with the scene's views) the queen still changes
            // hands: collected without a flight, or put back through the solver. Otherwise a
            // failed cover would leave the board without its queen and nobody could win.
            if (turnPlayer->redCoveredStatus == 2) {
                turnPlayer->ShowRedCoin(false);
                if (Coin* held = waitingRed.get()) {
                    AddOnce(grantList, held);
                } else {
                    clog::warn("The queen to cover has no view; collected without a flight");
                    turnPlayer->GrantCoin("c0");
                    outcome.granted.push_back("c0");
                    queenGrantedWithoutView = true;
                }
                waitingRed.reset();
                QueenCoverSucccess(turnPlayer);
            } else {
                turnPlayer->HideRedCoin();
                if (Coin* held = waitingRed.get()) {
                    AddOnce(returnList, held);
                } else {
                    clog::warn("The queen to return has no view; put back without a flight");
                    CarromPlugin::PluginCarrom_addCoinToBoard(0);
                    outcome.returned.push_back("c0");
                }
                waitingRed.reset();
                QueenCoverFailed(turnPlayer);
            }
        }
        // Pocketing only the opponent's coins does not keep the turn. A failed cover passes it as
        // well, because it failed for want of an own coin.
        keepTurn = queenPotted || !turnPotted.empty();
        for (Coin* coin : turnPotted) grantList.push_back(coin);
        for (Coin* coin : otherPotted) grantList.push_back(coin);
    }

    clog::log("Turn status - strickerFoul:" + BoolText(strikerFoul) + ", foul:" + BoolText(foul) +
              ", turnPlayer.redCoveredStatus:" + std::to_string(turnPlayer->redCoveredStatus) +
              ", turnPlayerWin:" + BoolText(turnPlayerWin) + ", opponentPlayerWin:" + BoolText(opponentPlayerWin));

    // A queen collected without a view bypasses GrantCoin, which does the counting for the others,
    // so it is counted here.
    int playerCount = queenGrantedWithoutView ? 1 : 0;
    int opponentCount = 0;
    for (Coin* coin : grantList) {
        outcome.granted.push_back(coin->id);
        GrantCoin(turnPlayer, *coin, playerCount, opponentCount);
    }
    // Announced once per shot, after the whole list has been handled, not once per coin.
    if (!grantList.empty()) PoketedCoin(turnPlayer);

    for (Coin* coin : returnList) {
        outcome.returned.push_back(coin->id);
        ReturnCoin(*coin);
    }
    if (!returnList.empty()) CoinBackToBoard(turnPlayer);

    outcome.strikerFoul = strikerFoul;
    outcome.foul = foul;
    outcome.keepTurn = keepTurn;
    outcome.turnPlayerWin = turnPlayerWin;
    outcome.opponentPlayerWin = opponentPlayerWin;
    outcome.playerCount = playerCount;
    outcome.opponentCount = opponentCount;
    // The two flags tell which side ran out of coins while the queen was pending: the seat that
    // shot, or its opponent.
    SendShotStats(turnPlayer, outcome, foul && turnLeft == 0 && queenRulePending,
                  foul && otherLeft == 0 && queenRulePending);
    lastOutcome = std::move(outcome);
    return keepTurn;
}

void LocalOfflineGamePlay::GrantCoin(CarromPlayer* turnPlayer, Coin& coin, int& playerCount, int& opponentCount) {
    const int value = Coin::GetCoinValue(coin.id);
    if (value == 0) clog::log("Queen in the grant list !!!");
    const int turnParity = turnPlayer->IsWhitePlayer() ? 1 : 0;
    // Ownership follows parity: odd values belong to white, even ones to black. With white on
    // turn, value 3 gives 3 % 2 = 1 and stays with that seat, while value 4 gives 0 and goes to
    // the other. The queen needs its own test, because 0 is even and would otherwise go to black
    // whoever pocketed it.
    const bool toTurnSeat = value == 0 || value % 2 == turnParity;
    CarromPlayer* owner = toTurnSeat ? turnPlayer : GetOtherCarromPlayer(turnPlayer);
    if (!owner) return;
    (toTurnSeat ? playerCount : opponentCount) += 1;
    clog::log("GRANT : " + coin.id + " to " + owner->gameObject().name());
    // The coin is handed to the seat at once, but the score rises only when the flight lands, so
    // the two can differ while the coin is in the air. Code that needs the true holding should not
    // read it from the score.
    owner->GrantCoin(coin.id);
    coin.SetCoinShine(false);

    const Coin* icon = value == 0 ? owner->GetRedCoin() : owner->GetMyCoinType();
    const engine::Vector3 target = icon ? icon->gameObject().transform().position() : engine::Vector3{};
    // The seat may be gone by the time the flight lands (scene left): look it up by reference.
    engine::Ref<CarromPlayer> ownerRef(owner);
    // The score counts ordinary coins only; the queen flies to the seat like the others but adds
    // 0.
    const int points = value == 0 ? 0 : 1;
    coin.startFlyToPlayer(
        target,
        [ownerRef, points](Coin& flown) {
            if (CarromPlayer* seat = ownerRef.get()) seat->IncrementScore(points);
            flown.startSelfDestructionAnimation();
        },
        1.0f);
}

void LocalOfflineGamePlay::ReturnCoin(Coin& coin) {
    clog::log("RETURN TO BOARD : " + coin.id);
    const std::string id = coin.id;
    // The solver gets the coin back before the board is searched, so that a view the board holds
    // for it by then is the one found below.
    CarromPlugin::PluginCarrom_addCoinToBoard(Coin::GetCoinValue(id));
    engine::Vector3 target{};
    engine::Ref<Coin> fresh;
    if (board) {
        auto it = board->coins.find(id);
        if (it != board->coins.end()) fresh = it->second;
    }
    if (Coin* view = fresh.get(); view && view != &coin) {
        // This second view already stands where the coin will lie, so it gives the flight its
        // target and stays hidden until the pocketed view lands there. Otherwise the same coin
        // would be seen twice.
        view->setHideOnStart(true);
        view->hideAll();
        target = view->gameObject().transform().position();
    } else {
        // Reached when the board has no view for the id or still lists the flying one itself. The
        // emptied handle makes the landing step skip unHide, and the flight goes to the default
        // target.
        fresh.reset();
    }
    coin.startFlyToPlayer(
        target,
        [fresh](Coin& flown) {
            if (Coin* view = fresh.get()) view->unHide();
            flown.startSelfDestructionAnimation();
        },
        0.5f);
}

void LocalOfflineGamePlay::SendShotStats(const CarromPlayer* turnPlayer, const ShotOutcome& outcome,
                                         bool queenRuleFoulTurn, bool queenRuleFoulOther) const {
    const std::string prefix = turnPlayer->IsWhitePlayer() ? "player1_" : "player2_";
    const std::string family = std::to_string(turnCounter);
    const std::string phylum = "offline_multiplayer";
    int playerCount = outcome.playerCount;
    // A foul gives -1 whatever was granted. Otherwise the class is 1 when the turn seat gained at
    // least one coin and 0 when it gained none, even if the opponent did.
    const std::string shotClass = outcome.foul ? "-1" : (playerCount > 0 ? "1" : "0");
    Globals::sendGenericStat("game_shot", playerCount, "", "manual", shotClass, family, roomId);
    // These rows do not exclude each other: a pocketed striker in a shot that also clears the
    // seat's last coin with the queen pending sends both the striker and the lastplayer row.
    if (outcome.foul && outcome.strikerFoul) {
        Globals::sendGenericStat("game_pocket", -1, "", phylum, prefix + "striker", family, roomId);
    }
    if (queenRuleFoulTurn)
        Globals::sendGenericStat("game_pocket", -1, "", phylum, prefix + "lastplayer", family, roomId);
    if (queenRuleFoulOther) {
        Globals::sendGenericStat("game_pocket", -1, "", phylum, prefix + "lastopponent", family, roomId);
    }
    if (turnPlayer->redCoveredStatus == 1) {
        Globals::sendGenericStat("game_pocket", 1, "", phylum, prefix + "uncoveredqueen", family, roomId);
    }
    if (turnPlayer->redCoveredStatus == 2) {
        Globals::sendGenericStat("game_pocket", 1, "", phylum, prefix + "playerfollow", family, roomId);
        playerCount -= 1;
    }
    if (playerCount >= 1)
        Globals::sendGenericStat("game_pocket", playerCount, "", phylum, prefix + "player", family, roomId);
    if (outcome.opponentCount >= 1) {
        Globals::sendGenericStat("game_pocket", outcome.opponentCount, "", phylum, prefix + "opponent", family, roomId);
    }
}

// ---- Hooks ------------------------------------------------------------------------------------------

void LocalOfflineGamePlay::OnUpdate() { Gameplay::OnUpdate(); }

void LocalOfflineGamePlay::OnResultGenerated(CarromPlayer* winnerPlayer) {
    // The next match opens with the bottom seat again, so the ribbon for the first handover is
    // armed once more.
    isFirstTurn = true;
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    std::string text;
    std::string second;
    // Against the computer the texts address the bottom seat as "You"; with two people at one
    // device both are named by number. A null winner reads as a win of the top seat. Only the
    // two-player type sends game_end from here.
    if (gamePlayType == T::OFFLINE_BOT) {
        const bool localWon = winnerPlayer && winnerPlayer == bottom;
        text = localWon ? "You Won" : "Opponent Won";
        second = localWon ? "Congratulations!" : "Better Luck Next Time!";
    } else if (gamePlayType == T::OFFLINE) {
        text = winnerPlayer && winnerPlayer == bottom ? "Player 1 Won" : "Player 2 Won";
        second = "Congratulations!";
        const std::size_t collected = winnerPlayer ? winnerPlayer->GetMyCoins().size() : 0;
        Globals::sendGenericStat("game_end", 1, "0", "offline_multiplayer", std::to_string(collected), "1", roomId);
    }
    ShowRibbon(text, second, 2.0f);
    if (auto* ribbon = RibbonText::instance) ribbon->closeGraphiti();
    if (auto* audio = Audio()) {
        audio->playYouWin(1);
        audio->stopQueenCoverSound();
    }
}

void LocalOfflineGamePlay::OnResultGeneratedTimerExpire(CarromPlayer* winnerPlayer,
                                                        std::shared_ptr<const LevelUpInfo> levelUp, WINTYPE type) {
    (void)type;
    auto* popups = PopupController::instance;
    auto* popup = popups ? popups->popupResult : nullptr;
    if (!popup) {
        clog::error("No result popup in the scene");
        return;
    }
    // The answers reach whichever match is live when the player presses, never a finished one.
    popup->ShowResult(
        this,
        [](bool rematch, bool playNext) {
            // The cast gives null both when there is no match and when the live one is of another
            // kind; the press is then answered with false and nothing is reset.
            auto* live = dynamic_cast<LocalOfflineGamePlay*>(Gameplay::GetInstance());
            return live ? live->OnPlayAgain(rematch, playNext) : false;
        },
        [] {
            if (auto* live = dynamic_cast<LocalOfflineGamePlay*>(Gameplay::GetInstance())) live->OnExitFromResult();
        },
        winnerPlayer, std::move(levelUp));
}

bool LocalOfflineGamePlay::OnPlayAgain(bool rematch, bool playNext) {
    (void)rematch, (void)playNext;
    // Both arguments are ignored: whichever answer the player gave, the board is reset and the
    // match starts over.
    ResetGameBoard();
    return true;
}

void LocalOfflineGamePlay::OnExitFromResult() {
    ExitToLobby();
    // Only statics from here on: leaving may already have dropped this match.
    Globals::sendStatWithRoomId(Counter::debug, 1, "gameplay.c.exittolobby", Globals::GetModeName(),
                                "reason.resultpopup_exit_offline", "gameplay_screen");
}

// Running out of time ends the turn here. Rush replaces this hook, so that its turn goes on and
// the level spawns instead.
void LocalOfflineGamePlay::OnClientTurnTimerExpiry() { Gameplay::FinishTurn(false); }

void LocalOfflineGamePlay::OnApplicationBGFG(bool isBg) { (void)isBg; }

bool LocalOfflineGamePlay::IsMultiplayer() { return false; }

void LocalOfflineGamePlay::OnInit(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4) {
    (void)p1, (void)p2, (void)p3, (void)p4;
    clog::log("+++++++++++++ GAMEPLAY - LOCAL +++++++++++++");
    if (auto* popups = PopupController::instance) {
        if (auto* debug = popups->popupDebug) debug->CreateDebugView();
    }
    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    // The one flag settles three things together: the bottom seat starts, is the local player and
    // takes the first colour, and the top seat gets the opposite of each.
    const auto seatUp = [](CarromPlayer* seat, const char* name, bool isBottom) {
        if (!seat) return;
        seat->SetSDKPlayer(std::nullopt);
        seat->SetPlayerName(name);
        seat->ShowHideXP(false);
        seat->SetMyTurn(isBottom);
        seat->SetSelf(isBottom);
        seat->SetMyCoinType(isBottom);
        seat->HideRedCoin();
        seat->SetScore(0);
        seat->SetTimerValue(0);
    };
    seatUp(bottom, "Player1", true);
    seatUp(top, "Player2", false);
    turnCounter = 0;
    isFirstTurn = true;
    // Only these two types receive a room id, so a derived match of another type has to make its
    // own. The game_start row comes after the id because it carries it.
    if (gamePlayType == T::OFFLINE_BOT) {
        roomId = "offbot_" + RandomRoomNumber();
    } else if (gamePlayType == T::OFFLINE) {
        roomId = "off_" + RandomRoomNumber();
        Globals::sendGenericStat("game_start", 1, "0", "offline_multiplayer", "carrom", "", roomId);
    }
}

void LocalOfflineGamePlay::OnBoardCoinReseted() {
    // A reset can come while a queen still waits for its cover. Its view is removed and the handle
    // cleared, so the new match does not begin with a queen pending from the old one.
    if (Coin* held = waitingRed.get()) {
        held->gameObject().SetParent(nullptr);
        engine::GameObject::Destroy(&held->gameObject());
        clog::log("----- Destroyed queen on ready state. -----");
    }
    waitingRed.reset();

    CarromPlayer* bottom = GetCarromPlayer(CarromPlugin::PLAYER_SELF);
    CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
    if (board && bottom) {
        // Turn, self and colours are set again because the last match may have ended with the turn
        // at the top seat, while each new one opens at the bottom.
        bottom->SetMyTurn(true);
        bottom->SetSelf(true);
        if (top) {
            top->SetMyTurn(false);
            top->SetSelf(false);
        }
        bottom->SetMyCoinType(true);
        if (top) top->SetMyCoinType(false);
        bottom->HideRedCoin();
        if (top) top->HideRedCoin();
        ShowRibbon("Player 1's Turn", "Pot", 2.0f);
        if (auto* ribbon = RibbonText::instance) ribbon->closeGraphiti();
        SetPlayerCoinShine(bottom);
        if (auto* ribbon = RibbonText::instance) ribbon->ShowCoin(bottom->myPuckID, bottom->myPuckLevel, "CW");
        for (const auto& [name, ref] : board->strickers) {
            if (Stricker* s = ref.get()) s->hideAllDecorations();
        }
    }

    CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_SELF, true);

    if (top && top->IsMyTurn()) {
        if (Stricker* s = GetPlayerStricker(CarromPlugin::PLAYER_SELF)) s->hideStricker();
    } else if (bottom && bottom->IsMyTurn()) {
        if (Stricker* s = GetPlayerStricker(CarromPlugin::PLAYER_TOP)) s->hideStricker();
    }

    if (auto profile = Globals::getCarromPlayerProfile(); profile && bottom) {
        std::string puck = "default_puck";
        if (auto preference = profile->GetPreference(); preference && preference->puckID) puck = *preference->puckID;
        // The hint names a colour only for the default puck; a chosen puck is named by its id.
        const std::string colour = puck == "default_puck" ? (bottom->IsWhitePlayer() ? "White" : "Black") : puck;
        ShowSeatTooltip(bottom, "Pot all " + colour + " coins to win.", 7.0f);
    }
    turnCounter = 0;
}

void LocalOfflineGamePlay::OnFinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) {
    (void)expiredOnlineTimer;
    // Refuses a finish for a seat that no longer has the turn, so a repeated call after the
    // handover cannot evaluate the same shot twice.
    if (!turnPlayer || !turnPlayer->IsMyTurn()) {
        clog::error("turnPlayer's turn is false !!!");
        return;
    }
    // Raised before the evaluation because the statistics sent from there carry this number; the
    // first shot of a match is number 1.
    turnCounter += 1;
    // The queen of this shot, looked at again after the evaluation (its view may be gone by then).
    engine::Ref<Coin> shotQueen(isQueenPotted());
    bool turnPlayerWin = false;
    bool opponentPlayerWin = false;
    const bool keepTurn = EvaluatePoints(turnPlayer, turnPlayerWin, opponentPlayerWin);
    CarromPlayer* other = GetOtherCarromPlayer(turnPlayer);

    // A decided match leaves here, before any turn is handed on or the solver is told who shoots
    // next. When both flags are tested, the turn seat's win comes first.
    if (turnPlayerWin || opponentPlayerWin) {
        ResultGenerated(turnPlayerWin ? turnPlayer : other, nullptr, WINTYPE::NORMAL);
        return;
    }
    if (!keepTurn && other) {
        other->SetMyTurn(true);
        turnPlayer->SetMyTurn(false);
        // The bottom seat opens the match, so the first handover goes to the top seat. The ribbon
        // introduces that seat's coins once, and clearing the flag keeps later handovers silent
        // until the flag is set again for a new match.
        if (isFirstTurn) {
            ShowRibbon("Player 2's Turn", "Pot", 2.0f);
            CarromPlayer* top = GetCarromPlayer(CarromPlugin::PLAYER_TOP);
            if (auto* ribbon = RibbonText::instance) {
                if (top) ribbon->ShowCoin(top->myPuckID, top->myPuckLevel, "CB");
                ribbon->closeGraphiti();
            }
            isFirstTurn = false;
        }
    }
    CarromPlayer* next = keepTurn ? turnPlayer : other;
    if (!next) return;
    CarromPlugin::PluginCarrom_tryTurnForPlayer(next->whichPlayer, true);
    if (next->whichPlayer == CarromPlugin::PLAYER_SELF) {
        clog::log("Turn change to player");
    } else if (next->whichPlayer == CarromPlugin::PLAYER_TOP) {
        clog::log("Turn change to opponent");
    }

    SetPlayerCoinShine(next);
    // With only its last coin remaining, the seat is pointed to the queen: the shine is taken from
    // the other coins and given to the one tagged CQ. This is skipped while the view of a queen
    // pocketed in this shot still exists.
    if (IsLastCoinRemainning(next) && !shotQueen && board) {
        for (Coin* coin : board->CoinsOnBoard()) coin->SetCoinShine(coin->tagName == "CQ");
    }
    if (Coin* queen = shotQueen.get()) queen->SetCoinShine(false);
}

void LocalOfflineGamePlay::OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) {
    // Every seat of the board, not only those with a network player: offline seats have none, and
    // the seat that just handed over must dim again.
    if (board) {
        for (int seat = 0; seat < board->maxPlayerCount; ++seat) {
            CarromPlayer* panel = GetCarromPlayer(seat);
            if (panel && panel != turnPlayer) panel->DoDimPlayerName();
        }
    }
    if (turnPlayer) turnPlayer->DoBrightPlayerName();
    if (auto* audio = Audio()) audio->playStrikerAppear(1);
    clog::log("=========== OnStateChangeToPlaceStricker LocalOfflineGamePlay");
}

void LocalOfflineGamePlay::OnStateChangeToGrab(CarromPlayer* turnPlayer) { (void)turnPlayer; }

void LocalOfflineGamePlay::OnStrickerShoot(CarromPlayer* turnPlayer) {
    (void)turnPlayer;
    const auto record = getStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF);
    std::string x;
    std::string angle;
    // The record holds fixed-point numbers with 4096 to the unit, so 8192 reads as 2. atan2
    // answers between -180 and 180 degrees, and adding 180 shifts that to 0 to 360: with 4096 in
    // record[2] and 0 in record[3] the angle is 90 + 180 = 270. A record of fewer than four values
    // leaves both texts empty, and the row is sent all the same.
    if (record.size() >= 4) {
        x = FloatText(static_cast<float>(record[0]) / 4096.0f);
        const float degrees = static_cast<float>(std::atan2(static_cast<float>(record[2]) / 4096.0f,
                                                            static_cast<float>(record[3]) / 4096.0f)) *
                                  57.29578f +
                              180.0f;
        angle = FloatText(degrees);
    }
    Globals::sendGenericStat("game_turn", turnCounter, "", "offline_multiplayer", x, angle, roomId);
}

// Releasing, moving and aiming the striker trigger nothing extra in the classic match; a derived
// match can override these hooks.
void LocalOfflineGamePlay::OnStateChangeToReleaseGrab(CarromPlayer* turnPlayer) { (void)turnPlayer; }

void LocalOfflineGamePlay::OnStateChangeToStrickerMove(CarromPlayer* turnPlayer) { (void)turnPlayer; }

void LocalOfflineGamePlay::OnStateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim) {
    (void)turnPlayer, (void)releaseAim;
}

void LocalOfflineGamePlay::OnStrickerMoving(CarromPlayer* turnPlayer) { (void)turnPlayer; }

void LocalOfflineGamePlay::OnStrickerAiming(CarromPlayer* turnPlayer, float angle, float powerScale,
                                            float powerLength) {
    (void)turnPlayer, (void)angle, (void)powerScale, (void)powerLength;
}

void LocalOfflineGamePlay::OnFoul(CarromPlayer* turnPlayer, bool isStrikerFoul) {
    (void)turnPlayer;
    // When a shot breaks both rules the striker text is shown. Every foul without the striker
    // comes from a queen that was still pending, just pocketed or awaiting its cover, hence the
    // single other text.
    ShowRibbon("FOUL", isStrikerFoul ? "Do not pot the striker" : "Pot the queen before the last puck", 2.0f);
    if (auto* ribbon = RibbonText::instance) ribbon->closeGraphiti();
}

void LocalOfflineGamePlay::OnQueenCoverFailed(CarromPlayer* turnPlayer) {
    ShowSeatTooltip(turnPlayer, "Queen cover failed.", 3.0f);
}

void LocalOfflineGamePlay::OnQueenCoverSucccess(CarromPlayer* turnPlayer) {
    ShowSeatTooltip(turnPlayer, "Queen covered.", 3.0f);
}

void LocalOfflineGamePlay::OnPoketedCoin(CarromPlayer* turnPlayer) { (void)turnPlayer; }

void LocalOfflineGamePlay::OnCoinBackToBoard(CarromPlayer* turnPlayer) { (void)turnPlayer; }

void LocalOfflineGamePlay::OnRestoreCoinsFromCache(std::int64_t checksum) { (void)checksum; }

void LocalOfflineGamePlay::OnExitToLobby() {
    // Carries "0" and no coin count, where the game_end row of OnResultGenerated carries "1" and
    // the winner's collected coins.
    Globals::sendGenericStat("game_end", 1, "0", "offline_multiplayer", "", "0", roomId);
}

float LocalOfflineGamePlay::GetHolderMinimumAlphaValue(bool self) {
    (void)self;
    return 0.25f;
}

void LocalOfflineGamePlay::OnQueenJustPocketed(CarromPlayer* turnPlayer) {
    ShowSeatTooltip(turnPlayer, "Pocket a coin to cover the queen.", 3.0f);
}

// Offline there is nobody to wait for, so having a board is enough to count as started.
bool LocalOfflineGamePlay::IsGameStarted() { return board != nullptr; }

void LocalOfflineGamePlay::OnCoinCollided(const std::string& rbName, const std::string& colliders, std::int32_t flag) {
    (void)rbName, (void)colliders, (void)flag;
}
