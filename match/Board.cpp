/*
 * Stands between the carrom solver and the scene: it sends set-up, physics and touches to the
 * solver and turns the solver's callbacks into coin and striker views, sounds and calls on the
 * match's Gameplay. InitBoard picks the seat panels and starts the solver; Update then passes
 * touches in and steps it. Views are found by body name in coins and strickers, and pocketedCoins
 * gathers what fell until the turn ends. Positions arrive as integers with 4096 to one board unit,
 * and touches, view angles and ghosts depend on the self seat's play order.
 */
#include "match/Board.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "economy/EquipmentConfig.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "frame/AudioController.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "levels/LocalOfflineLuckyShotGameplay.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/Gameplay.h"
#include "match/IngameTopHUD.h"
#include "match/Stricker.h"
#include "match/gameScene.h"
#include "sdk/TWSDK.h"

using T = Gameplay::GAMEPLAY_TYPE;

namespace {
AudioController* Audio() { return AudioController::gameAudioController; }

// Solver coordinates are fixed-point with 4096 to one board unit: 1105920 becomes 270 and -2048
// becomes -0.5.
engine::Vector3 BoardUnits(std::int32_t px, std::int32_t py) {
    return {static_cast<float>(px) / 4096.0f, static_cast<float>(py) / 4096.0f, 0};
}

// P, O, O2 and O3 are the strikers of the self, top, left and right seats; GetStricker and
// GetCarromPlayerOfThisStricker rest on the same pairing.
bool IsStrikerName(const std::string& name) { return name == "P" || name == "O" || name == "O2" || name == "O3"; }

void SetLabel(engine::ui::Text* label, bool active) {
    if (label) label->gameObject().SetActive(active);
}
}  // namespace

// Written only while enableBoardLog is set, so text that must reach the log regardless calls clog
// directly.
void Board::log(std::string_view text) {
    if (enableBoardLog) clog::log("BOARD-LOG:" + std::string(text), clog::LEVEL::LEVEL3);
}

void Board::warn(std::string_view text) {
    if (enableBoardLog) clog::warn(text);
}

// A striker's name can land here too, because OnPocketed looks for a coin first.
void Board::CoinWarning(const std::string& rbName) {
    warn("couldn't find coin " + rbName + " in the map. Ignore this warning if this is a stricker.");
}

// ---- Start-up -----------------------------------------------------------------------------------------

void Board::Start() {
    log("Board start " + std::to_string(engine::Screen::width()) + ", " + std::to_string(engine::Screen::height()));
    // GetMousePos needs this rectangle; until it is set no finger can take hold of the striker.
    boardRectTransform = gameObject().rectTransform();
    LoadBoardCustomAssets();
    auto& equipment = EquipmentConfig::GetInstance();
    solverVersion = 10041;
    // Only stored here; ApplyPhysicsSolverConfigs sends these values to the solver when the coins
    // are reset.
    spenitrationdepth = equipment.GetStrickerPenitrationDepth();
    cpenitrationdepth = equipment.GetCoinPenitrationDepth();
    simaccelerationfactor = equipment.GetSimAccelerationFactor();
    // Only these two strikers get a holder here. OnStricker_Move skips the fade for a name that is
    // not in this map.
    sholders["P"] = playerStrickerHolder;
    sholders["O"] = opponentStrickerHolder;
    if (ingameTopHUD) {
        ingameTopHUD->Disable1x1();
        ingameTopHUD->Disable2x2();
    }
    PreInitPlugin();
}

// A board counts as available when its background sprite loads; its other sprites are not tested
// and may be absent.
bool Board::IsBoardCustomAssetsAvailable(const std::string& boardid) {
    return TW::TWSDK::LoadAsset<engine::Sprite>("gamemodes/boards/" + boardid + "/boardBg") != nullptr;
}

void Board::LoadBoardCustomAssets() {
    // The id is settled in steps: the default, then the room's boardid if the config has one, then
    // the default again if that value fails the test below.
    std::string id = Globals::DEFAULT_BOARD_ID;
    if (auto modes = GameModeConfig::getInstance()) {
        if (auto room = modes->GetRoomConfig(gameScene::modeId, gameScene::roomTypeId); room && room->boardid) {
            id = *room->boardid;
        }
    }
    // Only a known id of the board's own folder is used, so a room's value never reaches another path.
    if (id.empty() || id.find_first_of("/\\.") != std::string::npos || !IsBoardCustomAssetsAvailable(id)) {
        id = Globals::DEFAULT_BOARD_ID;
    }
    const std::string folder = "gamemodes/boards/" + id;
    clog::log("Board resource : " + id, clog::LEVEL::LEVEL3);
    if (boardBg) {
        auto bg = TW::TWSDK::LoadAsset<engine::Sprite>(folder + "/boardBg");
        // Only the background has a fallback sprite; the glow, panel and decoration take whatever
        // the load returns.
        boardBg->sprite = bg ? bg : defaultBoardBg;
    }
    if (boardGlow) boardGlow->sprite = TW::TWSDK::LoadAsset<engine::Sprite>(folder + "/BGGlow");
    if (strikerPanel) strikerPanel->sprite = TW::TWSDK::LoadAsset<engine::Sprite>(folder + "/strikerPanel");
    // Switched off first, so a holder left on by an earlier b6 or b7 board does not show on
    // another one.
    if (boardDecorationHolder) boardDecorationHolder->SetActive(false);
    if (id == "b6" || id == "b7") {
        if (boardDecorationHolder) boardDecorationHolder->SetActive(true);
        auto decoration = TW::TWSDK::LoadAsset<engine::Sprite>(folder + "/decoration");
        for (auto* d : {topDecoration, bottomDecoration}) {
            if (d) d->sprite = decoration;
        }
        // Only b6 is resized and moved, to 70 by 20 at y 265 and -265; b7 keeps the layout its
        // decoration objects already have.
        if (id == "b6") {
            const auto place = [](engine::SpriteRenderer* d, float y) {
                if (!d) return;
                d->drawMode = engine::SpriteRenderer::DrawMode::Sliced;
                d->size = {70, 20};
                if (auto* rect = d->gameObject().rectTransform()) {
                    rect->SetAnchoredPosition3D({0, y, 0});
                } else {
                    d->gameObject().transform().SetLocalPosition({0, y, 0});
                }
            };
            place(topDecoration, 265);
            place(bottomDecoration, -265);
        }
    }
}

// ---- Set-up of a match ----------------------------------------------------------------------------------

bool Board::DoCarromPlayerViewArrangement() {
    // Both layouts go off first, so a change of player count does not leave the two showing
    // together.
    if (ingameTopHUD) {
        ingameTopHUD->Disable1x1();
        ingameTopHUD->Disable2x2();
    }
    if (maxPlayerCount == 4) {
        if (ingameTopHUD) {
            ingameTopHUD->Enable2x2();
            carromPlayer1 = ingameTopHUD->vsType2x2_Player1;
            carromPlayer2 = ingameTopHUD->vsType2x2_Player2;
            carromPlayer3 = ingameTopHUD->vsType2x2_Player3;
            carromPlayer4 = ingameTopHUD->vsType2x2_Player4;
        }
        return true;
    }
    if (maxPlayerCount == 2) {
        if (ingameTopHUD) {
            ingameTopHUD->Enable1x1();
            carromPlayer1 = ingameTopHUD->vsType1x1_Player1;
            carromPlayer2 = ingameTopHUD->vsType1x1_Player2;
            // The last two seats borrow the 2x2 panels so that they have a panel as well. They get
            // play order 0 below, while the two that play get 1 and 2.
            carromPlayer3 = ingameTopHUD->vsType2x2_Player3;
            carromPlayer4 = ingameTopHUD->vsType2x2_Player4;
        }
        if (carromPlayer1) {
            carromPlayer1->playerPlayOrder = 1;
            carromPlayer1->SetMyCoinType(true);
        }
        if (carromPlayer2) {
            carromPlayer2->playerPlayOrder = 2;
            carromPlayer2->SetMyCoinType(false);
        }
        if (carromPlayer3) carromPlayer3->playerPlayOrder = 0;
        if (carromPlayer4) carromPlayer4->playerPlayOrder = 0;
        return true;
    }
    clog::error("invalid this.maxPlayerCount " + std::to_string(maxPlayerCount));
    // InitBoard returns on this, so it does not start the solver for a count other than 2 or 4.
    return false;
}

void Board::InitBoard(Gameplay* gp, bool multiplayer, int playerCount, std::int64_t formation, std::int32_t variant) {
    log("+++++++++++++++++ InitBoard +++++++++++++++++");
    log(std::string("isMultiplayer ") + (multiplayer ? "True" : "False"));
    log("maxPlayerCount " + std::to_string(playerCount));
    maxPlayerCount = playerCount;
    if (!DoCarromPlayerViewArrangement()) return;
    DisableCarromPlayers();
    EnableCarromPlayers();
    const std::array<CarromPlayer*, 4> seats = {carromPlayer1, carromPlayer2, carromPlayer3, carromPlayer4};
    // Ties seat and panel both ways: the panel learns its index and the map finds it by index. A
    // missing panel is entered as null, so every lookup has to be tested.
    for (std::int32_t seat = 0; seat < 4; ++seat) {
        if (seats[seat]) seats[seat]->whichPlayer = seat;
        playerPositions[seat] = seats[seat];
    }
    // Set before PluginCarrom_init, because the solver's callbacks pass their events to gameplay
    // and drop them while it is null.
    gameplay = gp;
    if (gp) gp->SetDefaultPlayerEquipment();
    try {
        // A deepening match passes the variant argument; other matches take the value from
        // Globals. An exception here is logged and the set-up still goes on to PluginCarrom_init.
        if (gp && gp->GetGamePlayType() == T::OFFLINE_DEEPENING) {
            PluginCarrom_setDebugVariant(variant);
        } else {
            PluginCarrom_setDebugVariant(Globals::GetWhatTurnDiagnosticsEnabled());
        }
    } catch (const std::exception& e) {
        clog::error(e.what());
    }
    PluginCarrom_init(multiplayer, playerCount, 540, 540, formation);
}

// Pushes the stored settings and each playing seat's striker physics into the solver.
// OnBoardCoinReset calls it, so physics changed on a panel reach the solver with the next coin
// reset.
void Board::ApplyPhysicsSolverConfigs() {
    PluginCarrom_setStrickerPenitrationDepth(spenitrationdepth);
    PluginCarrom_setCoinPenitrationDepth(cpenitrationdepth);
    PluginCarrom_setAccelerationFactor(simaccelerationfactor);
    for (int seatIndex = 0; seatIndex < maxPlayerCount; ++seatIndex) {
        CarromPlayer* panel = GetCarromPlayer(seatIndex);
        if (!panel) continue;
        const auto& s = panel->myStrickerPhysics;
        const auto& c = panel->myPuckPhysics;
        const std::int32_t seat = panel->whichPlayer;
        PluginCarrom_setStrickerMassx(seat, s.smass);
        PluginCarrom_setStrickerFrictionThresholdx(seat, s.sfrictionthreshold);
        PluginCarrom_setStrickerBounceFactorx(seat, s.sbounce);
        PluginCarrom_setStrickerStrikePowerx(seat, s.sminpower, s.smaxpower);
        PluginCarrom_setStrickerSaticFrictionVelocityThreshold(seat, s.sstaticfrictionvelocitythreshold);
        PluginCarrom_setStrickerStaticFrictionCoefficient(seat, s.sstaticfrictioncoeff);
        PluginCarrom_setStrickerKineticFrictionCoefficient(seat, s.skineticfrictioncoeff);
        // The method is 1 when the velocity-change bit is set in the striker's flag and 0
        // otherwise; the power range is sent in both cases.
        const std::int32_t method = (s.flag & StrickerPhysics::kVelocityChangeFireBit) != 0 ? 1 : 0;
        PluginCarrom_setFireMethod(seat, method, s.sminpower, s.smaxpower);
        // These calls take no seat: one set of coin values and one flag serve the whole board.
        // They come from the panel with play order 1, whichever seat it sits in.
        if (panel->playerPlayOrder == 1) {
            PluginCarrom_setCoinSaticFrictionVelocityThreshold(c.cstaticfrictionvelocitythreshold);
            PluginCarrom_setCoinStaticFrictionCoefficient(c.cstaticfrictioncoeff);
            PluginCarrom_setCoinKineticFrictionCoefficient(c.ckineticfrictioncoeff);
            PluginCarrom_setCoinMassx(c.cmass);
            PluginCarrom_setCoinFrictionThresholdx(c.cfrictionthreshold);
            PluginCarrom_setCoinBounceFactorx(c.cbounce);
            PluginCarrom_setSolverFlag(s.flag);
        }
    }
    log("Applying solver configs ...");
    // Read back from the solver, so the log shows what it holds after the calls above rather than
    // what was sent.
    const auto self = PLAYER_SELF;
    log("getFireMethod +" + std::to_string(PluginCarrom_getFireMethod(self)));
    log("getStrickerMassx " + std::to_string(PluginCarrom_getStrickerMassx(self)));
    log("getStrickerFrictionThresholdx " + std::to_string(PluginCarrom_getStrickerFrictionThresholdx(self)));
    log("getStrickerBounceFactorx " + std::to_string(PluginCarrom_getStrickerBounceFactorx(self)));
    log("getStrickerMinStrikePowerx " + std::to_string(PluginCarrom_getStrickerMinStrikePowerx(self)));
    log("getStrickerMaxStrikePowerx " + std::to_string(PluginCarrom_getStrickerMaxStrikePowerx(self)));
    log("getCoinMassx " + std::to_string(PluginCarrom_getCoinMassx()));
    log("getCoinFrictionThresholdx " + std::to_string(PluginCarrom_getCoinFrictionThresholdx()));
    log("getCoinBounceFactorx " + std::to_string(PluginCarrom_getCoinBounceFactorx()));
    log("getCoinSetStartAngle " + std::to_string(PluginCarrom_getCoinSetStartAngle()));
}

void Board::ResetCoins() {
    if (coinsRoot) {
        int destroyed = 0;
        // Each child is detached before it is destroyed, so the list shrinks on every pass; the
        // count ends the loop at kMaxCoinViewsReset in any case.
        while (!coinsRoot->children().empty()) {
            engine::GameObject* child = coinsRoot->children().front();
            child->SetParent(nullptr);
            engine::GameObject::DestroyImmediate(child);
            if (++destroyed == kMaxCoinViewsReset) {
                clog::error("OVERFLOW ON ResetCoins !!!");
                break;
            }
        }
    }
    PluginCarrom_resetCoins();
}

void Board::DestroyStrickers() {
    // A mapped view may already be gone, so each reference is resolved and tested first. The two
    // ghosts are hidden rather than destroyed, since OnStrickerAddToBoard switches the same
    // objects on again.
    for (auto& [name, view] : strickers) {
        if (auto* s = view.get()) engine::GameObject::DestroyImmediate(&s->gameObject());
    }
    strickers.clear();
    if (dupePlayerStricker) dupePlayerStricker->gameObject().SetActive(false);
    if (dupeOpponentStricker) dupeOpponentStricker->gameObject().SetActive(false);
    clog::log("Strikers destroyed ...", clog::LEVEL::LEVEL3);
}

void Board::FinishTurn(bool expiredOnlineTimer) { PluginCarrom_tryFinishTurn(expiredOnlineTimer); }

void Board::DestroyGameObject(engine::GameObject* go) {
    if (go) engine::GameObject::DestroyImmediate(go);
}

void Board::DisableCarromPlayers() {
    for (std::int32_t seat = 0; seat < 4; ++seat) {
        if (auto* panel = GetCarromPlayer(seat)) panel->gameObject().SetActive(false);
    }
}

void Board::EnableCarromPlayers() {
    for (std::int32_t seat = 0; seat < maxPlayerCount; ++seat) {
        if (auto* panel = GetCarromPlayer(seat)) panel->gameObject().SetActive(true);
    }
}

// ---- Pocketed list and lookups -------------------------------------------------------------------------------

std::vector<std::string> Board::GetPocketedCoinAsStringArray() const {
    std::vector<std::string> names;
    for (auto* ball : PocketedBodies()) names.push_back(ball->id);
    return names;
}

// Keeps the order of pocketing and leaves out bodies whose view is gone, so the result can be
// shorter than pocketedCoins.
std::vector<Ball*> Board::PocketedBodies() const {
    std::vector<Ball*> bodies;
    for (const auto& ref : pocketedCoins) {
        if (auto* ball = ref.get()) bodies.push_back(ball);
    }
    return bodies;
}

// Null both for a seat that is not in the map and for one that was entered without a panel.
CarromPlayer* Board::GetCarromPlayer(std::int32_t seat) const {
    auto it = playerPositions.find(seat);
    return it == playerPositions.end() ? nullptr : it->second;
}

// Searches only the seats in play and asks each panel's IsMe. GetCarromPlayerByPid looks through
// all four seats and compares the sdk player's pid, so the two can give different answers.
CarromPlayer* Board::GetCarromPlayer(const std::string& pid) const {
    for (std::int32_t seat = 0; seat < maxPlayerCount; ++seat) {
        if (auto* panel = GetCarromPlayer(seat); panel && panel->IsMe(pid)) return panel;
    }
    return nullptr;
}

CarromPlayer* Board::GetCarromPlayerByPid(const std::string& pid) const {
    for (std::int32_t seat = 0; seat < 4; ++seat) {
        if (auto* panel = GetCarromPlayer(seat); panel && panel->sdkPlayer && panel->sdkPlayer->pid == pid) return panel;
    }
    return nullptr;
}

// A panel counts once it has an sdkPlayer. Others are left out, so an index in the result is not a
// seat number.
std::vector<CarromPlayer*> Board::GetAllCarromPlayers() const {
    std::vector<CarromPlayer*> panels;
    for (std::int32_t seat = 0; seat < 4; ++seat) {
        if (auto* panel = GetCarromPlayer(seat); panel && panel->sdkPlayer) panels.push_back(panel);
    }
    return panels;
}

Stricker* Board::FindStricker(const std::string& rbName) const {
    auto it = strickers.find(rbName);
    return it == strickers.end() ? nullptr : it->second.get();
}

// Null means either a seat outside 0 to 3 or a striker with no view at the moment.
Stricker* Board::GetStricker(std::int32_t seat) const {
    static const std::array<const char*, 4> kNames = {"P", "O", "O2", "O3"};
    if (seat < 0 || seat > 3) return nullptr;
    return FindStricker(kNames[static_cast<std::size_t>(seat)]);
}

CarromPlayer* Board::GetCarromPlayerOfThisStricker(const Stricker& stricker) const {
    if (stricker.id == "P") return GetCarromPlayer(PLAYER_SELF);
    if (stricker.id == "O") return GetCarromPlayer(PLAYER_TOP);
    if (stricker.id == "O2") return GetCarromPlayer(PLAYER_LEFT);
    if (stricker.id == "O3") return GetCarromPlayer(PLAYER_RIGHT);
    return nullptr;
}

// Steps round all four seats: after seat 3 comes seat 0, as (3 + 1) % 4 is 0.
CarromPlayer* Board::DEBUG_GetNextPlayer(const CarromPlayer* panel) const {
    if (!panel) return nullptr;
    return GetCarromPlayer((panel->whichPlayer + 1) % 4);
}

// Also null when the name is still mapped but its view was destroyed; code that must tell these
// apart reads coins itself, as OnCoin_Destroy does.
Coin* Board::GetCoin(const std::string& rbName) const {
    auto it = coins.find(rbName);
    return it == coins.end() ? nullptr : it->second.get();
}

std::vector<Coin*> Board::CoinsOnBoard() const {
    std::vector<Coin*> list;
    for (const auto& [name, ref] : coins) {
        if (auto* coin = ref.get()) list.push_back(coin);
    }
    return list;
}

// A coin's name gives null, because only strikers are looked up.
CarromPlayer* Board::OwnerOf(const std::string& rbName) const {
    Stricker* s = FindStricker(rbName);
    return s ? GetCarromPlayerOfThisStricker(*s) : nullptr;
}

bool Board::InPlaceState() const {
    // Asked of the solver on each call and not cached, so a callback that runs during a state
    // change gets the solver's present answer.
    return PluginCarrom_getBoardState() == static_cast<std::int32_t>(BOARD_STATE::BOARD_PLAYER_PLACE_STRICKER);
}

// Angles for new body views: the board's own for play orders 1 and 3, negated for the rest, an
// unset order included. A board at 90 degrees gives 90 in the first case and -90 in the second.
engine::Vector3 Board::BodyAngles() const {
    const auto e = gameObject().transform().eulerAngles();
    CarromPlayer* self = GetCarromPlayer(PLAYER_SELF);
    const int order = self ? self->playerPlayOrder : 0;
    return (order == 1 || order == 3) ? e : engine::Vector3{-e.x, -e.y, -e.z};
}

void Board::HideNameLabels() {
    for (auto* label : {playerNameOnStrickerArea, playerTopNameOnStrickerArea, playerLeftNameOnStrickerArea,
                        playerRightNameOnStrickerArea}) {
        SetLabel(label, false);
    }
}

// ---- Solver callbacks -----------------------------------------------------------------------------------------

void Board::OnStart() { log("OnStart called"); }

void Board::OnTypeLineObstacleDestroy(std::int32_t index) {
    if (gameplay) gameplay->LineObstacleDestroy(index);
}

void Board::OnInit(bool, std::int32_t, std::int32_t cx, std::int32_t cy, std::int64_t) {
    log("OnInit" + std::to_string(cx) + ", " + std::to_string(cy));
    if (gameplay) gameplay->InitGamePlay(carromPlayer1, carromPlayer2, nullptr, nullptr);
}

void Board::OnBoardBeginInit() {
    // Clears what an earlier match left showing. The ghosts return when their strikers are added,
    // the names in OnBoardCoinReset.
    if (dupePlayerStricker) dupePlayerStricker->gameObject().SetActive(false);
    if (dupeOpponentStricker) dupeOpponentStricker->gameObject().SetActive(false);
    HideNameLabels();
    log("OnBoardBeginInit called");
}

void Board::OnBoardEndInit() { log("OnBoardEndInit called"); }

void Board::OnBoardCoinReset() {
    // Done first, so the physics are in the solver before the mode hears of the reset at the end.
    ApplyPhysicsSolverConfigs();
    for (std::int32_t seat = 0; seat < maxPlayerCount; ++seat) {
        CarromPlayer* panel = GetCarromPlayer(seat);
        if (!panel) continue;
        panel->HideRedCoin();
        panel->ClearAllMyCoins();
        panel->redCoveredStatus = 0;
        panel->SetScore(0);
        panel->SetTimerValue(0);
    }
    HideNameLabels();
    // Names are shown here only for an online match of four. They start in the non-turn colour,
    // and OnStricker_StateChangeTo_PlaceStricker later highlights the one on turn.
    if (gameplay && gameplay->IsOnlineGamePlayType() && maxPlayerCount == 4) {
        const std::array<engine::ui::Text*, 4> labels = {playerNameOnStrickerArea, playerTopNameOnStrickerArea,
                                                          playerLeftNameOnStrickerArea, playerRightNameOnStrickerArea};
        const std::array<CarromPlayer*, 4> panels = {carromPlayer1, carromPlayer2, carromPlayer3, carromPlayer4};
        for (std::size_t i = 0; i < 4; ++i) {
            if (!labels[i]) continue;
            labels[i]->text = panels[i] ? panels[i]->GetDisplayName() : "";
            labels[i]->color = playerNonTurnColor;
            labels[i]->gameObject().SetActive(true);
        }
    }
    pocketedCoins.clear();
    log("OnBoardCoinReset called");
    clog::log("board reset checksum " + std::to_string(PluginCarrom_getBoardResetChecksum()), clog::LEVEL::LEVEL3);
    // Called last, so the mode finds scores, timers and the pocketed list already cleared.
    if (gameplay) gameplay->BoardCoinReseted();
}

void Board::OnHoleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py) {
    // OnPocketed moves coins to their hole by this index, so the holes have to be announced before
    // the first coin falls.
    holes[index] = BoardUnits(px, py);
    if (gameplay) gameplay->HoleAddedToBoard(index, px, py);
}

void Board::OnLineObstacleInitOnBoard(std::int32_t index, std::int32_t px, std::int32_t py, std::int32_t qx,
                                      std::int32_t qy) {
    if (gameplay) gameplay->LineObstacleAddedToBoard(index, px, py, qx, qy);
}

void Board::OnCoinAddToBoard(const std::string& tagName, const std::string& rbName, std::int32_t px,
                             std::int32_t py) {
    log("OnCoinAddToBoard called");
    // Adding a live coin again is refused and its view stays as it is. A mapped name whose view is
    // gone passes this test and gets a new view.
    if (GetCoin(rbName)) {
        warn("Coin " + rbName + " already exist in map !!!");
        return;
    }
    if (!coinPrefab) return;
    auto& object = engine::GameObject::Instantiate(*coinPrefab);
    object.SetName(rbName);
    Coin* coin = object.GetComponent<Coin>();
    if (!coin) {
        engine::GameObject::DestroyImmediate(&object);
        return;
    }
    coin->tagName = tagName;
    coin->id = rbName;
    const auto type = gameScene::selectedGamePlayType;
    // These four modes give each coin the default puck. Elsewhere a coin takes the puck of the
    // side it belongs to, and the other side's puck is read from the left seat in a match of four
    // and from the top seat otherwise.
    if (type == T::Rush || type == T::Arena || type == T::ONLINE_FREE_STYLE_PLAY ||
        type == T::ONLINE_PVT_FREE_STYLE_PLAY) {
        coin->puckID = EquipmentConfig::GetInstance().GetDefaultPuckID().puckId.value_or("default_puck");
    } else if (CarromPlayer* self = GetCarromPlayer(PLAYER_SELF)) {
        const bool mine = self->IsMyCoin(*coin, true);
        CarromPlayer* other = GetCarromPlayer(maxPlayerCount == 4 ? PLAYER_LEFT : PLAYER_TOP);
        // With no panel on the other side, the coin keeps the puck id it was instantiated with.
        coin->puckID = mine ? self->myPuckID : (other ? other->myPuckID : coin->puckID);
    }
    coins[rbName] = coin;
    object.transform().SetEulerAngles(BodyAngles());
    object.transform().SetLocalScale({1, 1, 1});
    const bool obstacle = tagName.rfind("OB", 0) == 0;
    // The mode gets the obstacle before it is parented and placed below, so it cannot rely on the
    // position yet.
    if (obstacle && gameplay) gameplay->ObstacleCoinAddedToBoard(coin);
    if (coinsRoot) object.SetParent(coinsRoot);
    // Must follow SetParent, since the point counts from coinsRoot.
    object.transform().SetLocalPosition(BoardUnits(px, py));
    log("coin " + rbName + " added.");
    if (!obstacle && (type == T::Rush || type == T::Arena || type == T::OFFLINE_DEEPENING)) coin->ShakeMe();
}

void Board::OnStrickerAddToBoard(const std::string& tagName, const std::string& rbName, std::int32_t px,
                                 std::int32_t py) {
    log("OnStrickerAddToBoard called");
    // A striker added again replaces its old view, where a coin would be refused. The old view is
    // destroyed first, so two of them do not share one name.
    if (auto it = strickers.find(rbName); it != strickers.end()) {
        if (auto* old = it->second.get()) engine::GameObject::DestroyImmediate(&old->gameObject());
        strickers.erase(it);
    }
    if (!strickerPrefab) return;
    auto& object = engine::GameObject::Instantiate(*strickerPrefab);
    object.SetName(rbName);
    Stricker* stricker = object.GetComponent<Stricker>();
    if (!stricker) {
        engine::GameObject::DestroyImmediate(&object);
        return;
    }
    stricker->hideAllDecorations();
    stricker->tagName = tagName;
    stricker->id = rbName;
    CarromPlayer* owner = GetCarromPlayerOfThisStricker(*stricker);
    if (owner) {
        stricker->strickerID = owner->myStrickerID;
        stricker->strickerLevel = owner->myStrickerLevel;
    }
    strickers[rbName] = stricker;
    object.transform().SetEulerAngles(BodyAngles());
    if (strickersRoot) object.SetParent(strickersRoot);
    object.transform().SetLocalPosition(BoardUnits(px, py));
    // Enters hidden; OnStricker_StateChangeTo_PlaceStricker shows it once its owner is on turn.
    stricker->hideStricker();
    if (owner) {
        stricker->setPlayer(owner);
        stricker->loadSprite();
        // Only P and O have a ghost. It copies the striker's sprite, so this has to come after
        // loadSprite.
        engine::SpriteRenderer* ghost = rbName == "P" ? dupePlayerStricker : rbName == "O" ? dupeOpponentStricker : nullptr;
        if (ghost) {
            ghost->gameObject().SetActive(true);
            if (stricker->strickerSprite) ghost->sprite = stricker->strickerSprite->sprite;
        }
    }
    log("Stricker " + rbName + " instantiated.");
}

void Board::OnStrickerToBoardPit(const std::string&, const std::string& rbName, std::int32_t, std::int32_t) {
    if (!FindStricker(rbName)) {
        warn("couldn't find stricker " + rbName + " in the map");
        return;
    }
    // While the striker travels in the pit state, OnStricker_Move fades the ghost but does not
    // move it, so the ghost's place is set here.
    MoveDupeStriker(*FindStricker(rbName));
    log("OnStrickerToBoardPit called");
}

void Board::OnPocketed(const std::string& rbName, std::int32_t holeIndex, std::int32_t vel) {
    log("OnPocketed called " + rbName + ", hole index " + std::to_string(holeIndex) + " : " + std::to_string(vel));
    if (IsStrikerName(rbName)) {
        if (auto* s = FindStricker(rbName)) s->OnStopedMove();
    }
    auto* audio = Audio();
    const bool coinName = !rbName.empty() && rbName[0] == 'c';
    // Above the threshold a body gets the hard sound, and a coin also jumps to its hole with a
    // punch and a spin. A speed equal to the threshold counts as soft. Strikers other than P make
    // no pocket sound here.
    if (vel > HIGH_VELOCITY_THERSHOLD) {
        if (Coin* coin = coinName ? GetCoin(rbName) : nullptr) {
            coin->holeIndex = holeIndex;
            auto& t = coin->gameObject().transform();
            t.SetLocalPosition(holes[holeIndex]);
            engine::Tween::PunchPosition(t, t.position() + engine::Vector3{1, 1, 1}, 1.0f, 3, 0.5f);
            engine::Tween::Rotate(t, {0, 0, 720}, 1.0f, engine::RotateMode::FastBeyond360);
            if (audio) audio->playHardPockedSFX();
        } else if (rbName == "P") {
            if (audio) audio->playStrikerHardPockedSFX();
        }
    } else if (coinName) {
        if (audio) audio->playPockedSFX();
    } else if (rbName == "P") {
        if (audio) audio->playStrikerPockedSFX();
    }
    // The mode hears of the fall before the body joins pocketedCoins. The coin is looked up again
    // afterwards, and one whose pocketing animation is running by then does not get a second.
    if (gameplay) gameplay->CoinPocketedImmidiate(rbName, holeIndex, vel);
    if (Coin* coin = GetCoin(rbName)) {
        coin->StartLerping();
        coin->StopDragSfx();
        pocketedCoins.emplace_back(coin);
        if (!coin->startedPocketingAnimation) {
            coin->SetSxfSprites(false);
            coin->startPocketingAnimation(holes[holeIndex]);
        }
        return;
    }
    CoinWarning(rbName);
    if (Stricker* s = FindStricker(rbName)) {
        // Strikers go into the same list as coins, so PocketedBodies and the name list can contain
        // both.
        pocketedCoins.emplace_back(s);
        s->setAsFoul();
    }
}

// Hides the striker of the player on turn, and the other strikers too when the online timer ran
// out, then reports the end of the turn to the mode.
void Board::OnFinishTurn(bool expiredOnlineTimer) {
    log("OnFinishTurn called");
    CarromPlayer* turnPlayer = nullptr;
    for (std::int32_t seat = 0; seat < maxPlayerCount; ++seat) {
        CarromPlayer* panel = GetCarromPlayer(seat);
        Stricker* s = GetStricker(seat);
        if (!panel || !s) continue;
        if (panel->myTurn) {
            s->hideStricker();
            s->hideAllDecorations();
            // The queen cover sound is cut only when another seat's turn ends; at the end of the
            // self seat's turn it plays on.
            if (seat != PLAYER_SELF) {
                if (auto* audio = Audio()) audio->stopQueenCoverSound();
            }
            turnPlayer = panel;
        } else if (expiredOnlineTimer) {
            s->hideAllDecorations();
            s->hideStricker();
        }
        panel->SetTimerValue(0);
    }
    // Called after the loop, so the hiding and timer resets above cannot undo what the mode sets
    // up for the next turn.
    if (turnPlayer && gameplay) gameplay->FinishTurn(turnPlayer, expiredOnlineTimer);
    if (!gameplay || gameplay->GetGamePlayType() != T::OFFLINE_DEEPENING) {
        if (auto* audio = Audio()) audio->stopTickTick();
    }
    // Emptied after the mode's FinishTurn, which can still read what fell during the turn.
    pocketedCoins.clear();
}

void Board::OnCoinAdjustedOnOverlap(const std::string&) {
    if (auto* audio = Audio()) audio->playPuckBackToBoard(0.35f);
}

void Board::OnWallCollision(const std::string& rbName, std::int32_t vel, std::int32_t) {
    log("OnWallCollision called " + rbName + " va " + std::to_string(vel));
}

void Board::OnCoin_Move(const std::string& rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                        std::int32_t maxVel) {
    Coin* coin = GetCoin(rbName);
    if (!coin) {
        CoinWarning(rbName);
        return;
    }
    coin->SfxDragVolume(vel, maxVel);
    coin->gameObject().transform().SetLocalPosition(BoardUnits(px, py));
}

void Board::OnCoin_Destroy(const std::string& rbName) {
    log("OnCoin_Destroy called");
    auto it = coins.find(rbName);
    if (it == coins.end()) {
        CoinWarning(rbName);
        return;
    }
    // A coin already pocketing, flying or destroying itself keeps its view, because that running
    // effect still uses it; only the map entry goes. Other coins lose their view at once.
    if (Coin* coin = it->second.get();
        coin && !coin->startedSelfDestruction && !coin->startedPocketingAnimation &&
        !coin->startedFlyToTargetAnimation) {
        coin->gameObject().SetParent(nullptr);
        engine::GameObject::DestroyImmediate(&coin->gameObject());
        clog::log("Coin Destroyed " + rbName, clog::LEVEL::LEVEL3);
    }
    coins.erase(it);
}

void Board::OnCoin_StartMoving(const std::string& rbName) {
    log("OnCoin_StartMoving called");
    if (Coin* coin = GetCoin(rbName)) coin->StartDragSfx();
}

void Board::OnCoin_CameToHalt(const std::string& rbName) {
    log("OnCoin_CameToHalt called");
    if (Coin* coin = GetCoin(rbName)) {
        if (gameplay) gameplay->CoinCameToHalt(rbName);
        coin->StopDragSfx();
    }
}

void Board::OnCoin_Collide(const std::string& rbName, std::int32_t vel, std::int32_t maxVelocity,
                           const std::string& colliders, std::int32_t flag) {
    PlayCollisionSound(false, vel, maxVelocity, colliders);
    if (gameplay) gameplay->CoinCollided(rbName, colliders, flag);
    // Written whatever the board log switch says: a coin the solver knows and the board does not is
    // worth seeing in every log.
    if ((flag & 2) != 0 && coins.count(rbName) == 0) {
        clog::warn("couldn't find coin " + rbName + " in the map. Ignore this warning if this is a stricker.");
    }
}

void Board::OnStricker_Collide(const std::string& rbName, std::int32_t vel, std::int32_t maxVelocity,
                               const std::string& colliders, std::int32_t flag) {
    if (gameplay) gameplay->CoinCollided(rbName, colliders, flag);
    PlayCollisionSound(true, vel, maxVelocity, colliders);
}

// ---- Striker states -------------------------------------------------------------------------------------------
// Each state sets the striker's tools; the match hears of it only while a turn is being set up. A name
// the board has not mapped changes nothing; the callbacks whose log line comes first still write it.

bool Board::ShowsTools(const Stricker& s) const { return !(gameplay && gameplay->disableStrikerTouch) || s.id == "O"; }

void Board::OnStricker_StateChangeTo_Grab(const std::string& rbName) {
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->hideAllDecorations();
    s->OnGrabbed();
    // ShowsTools is false for strikers other than O while the mode has striker touch disabled, so
    // their tools stay hidden.
    if (ShowsTools(*s)) s->showMovetoolInAction();
    if (gameplay && InPlaceState()) gameplay->StateChangeToGrab(GetCarromPlayerOfThisStricker(*s));
    log("OnStricker_StateChangeTo_Grab called");
}

void Board::OnStricker_StateChangeTo_ReleaseGrab(const std::string& rbName) {
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->OnGrabRelease();
    s->hideAllDecorations();
    log("Board state : " + std::to_string(PluginCarrom_getBoardState()));
    // The aim tool returns only in the place state; a release in another state leaves the striker
    // without tools.
    if (InPlaceState()) {
        if (ShowsTools(*s)) s->showAimTool();
        if (gameplay) gameplay->StateChangeToReleaseGrab(GetCarromPlayerOfThisStricker(*s));
    }
    log("OnStricker_StateChangeTo_ReleaseGrab called");
}

void Board::OnStricker_StateChangeTo_Aim(const std::string& rbName, bool releaseAim) {
    log(std::string("OnStricker_StateChangeTo_Aim called ") + (releaseAim ? "True" : "False"));
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->hideAllDecorations();
    if (gameplay && InPlaceState()) gameplay->StateChangeToStrickerAim(GetCarromPlayerOfThisStricker(*s), releaseAim);
}

void Board::OnStricker_StateChangeTo_Move(const std::string& rbName) {
    log("OnStricker_StateChangeTo_Move called");
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->hideAllDecorations();
    if (ShowsTools(*s)) s->showMovetoolInAction();
    if (gameplay && InPlaceState()) gameplay->StateChangeToStrickerMove(GetCarromPlayerOfThisStricker(*s));
}

void Board::OnStricker_StateChangeTo_Shoot(const std::string& rbName) {
    log("OnStricker_StateChangeTo_Shoot called");
    // Emptied as the shot leaves, even if the striker has no view, so the list then holds only
    // what falls from this shot on.
    pocketedCoins.clear();
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    if (gameplay) gameplay->StateChangeToShoot(GetCarromPlayerOfThisStricker(*s));
    s->hideAllDecorations();
}

void Board::OnStricker_StateChangeTo_PlaceStricker(const std::string& rbName) {
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->hideAllDecorations();
    CarromPlayer* owner = GetCarromPlayerOfThisStricker(*s);
    // The striker appears only when the solver is in the place state and its owner is on turn, so
    // a waiting player's striker stays hidden.
    if (InPlaceState() && owner && owner->myTurn) {
        s->showStricker();
        if (ShowsTools(*s)) s->showAimTool();
        if (gameplay && gameplay->IsOnlineGamePlayType() && maxPlayerCount == 4) {
            HighlightPlayerNameOnBoard(owner->whichPlayer);
        }
        if (gameplay) gameplay->StateChangeToPlaceStricker(owner);
    }
    log("OnStricker_StateChangeTo_PlaceStricker called");
}

void Board::OnStricker_StartedMoving(const std::string& rbName) {
    log("OnStricker_StartedMoving called");
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->StartDragSfx();
    s->OnStartedToMove();
}

void Board::OnStricker_CameToHalt(const std::string& rbName) {
    log("OnStricker_CameToHalt called");
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->OnStopedMove();
}

void Board::OnStricker_OverlapWithCoinStateChange(const std::string& rbName, std::int32_t isOverlap) {
    log("OnStricker_OverlapWithCoinStateChange called");
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    if (isOverlap != 0) {
        s->setAsOverlapped();
    } else {
        s->setAsNotOverlapped();
    }
}

// ---- Striker motion, aim and ghosts --------------------------------------------------------------------------

void Board::OnStricker_Move(const std::string& rbName, std::int32_t px, std::int32_t py, std::int32_t vel,
                            std::int32_t maxVel, std::int32_t distanceRatio) {
    Stricker* s = FindStricker(rbName);
    if (!s) {
        warn("couldn't find stricker " + rbName + " in the map");
        return;
    }
    s->SfxDragVolume(static_cast<float>(vel), static_cast<float>(maxVel));
    s->setMoveVeloicty(static_cast<float>(vel), static_cast<float>(maxVel));
    s->gameObject().transform().SetLocalPosition(BoardUnits(px, py));
    CarromPlayer* owner = GetCarromPlayerOfThisStricker(*s);
    const std::int32_t state = PluginCarrom_getBoardState();
    // In the pit state the striker, its holder and its ghost fade with the distance ratio. In the
    // place state nothing fades and the ghost follows the striker instead.
    if (state == static_cast<std::int32_t>(BOARD_STATE::BOARD_PLAYER_STRIKER_TO_BOARD_PIT)) {
        auto holder = sholders.find(rbName);
        if (holder == sholders.end()) return;
        // m is the lowest alpha, r the ratio from 0 to 1, and b is r for the player on turn and 1
        // - r otherwise. With m 0.2 and a distanceRatio of 1024, r is 0.25: a is 0.2 + 0.25 x 0.8
        // = 0.4 on turn and 0.2 + 0.75 x 0.8 = 0.8 off it.
        const float m = gameplay ? gameplay->GetHolderMinimumAlphaValue(rbName == "P") : 0.0f;
        const float r = static_cast<float>(distanceRatio) / 4096.0f;
        const float b = owner && owner->myTurn ? r : 1.0f - r;
        const float a = m + b * (1.0f - m);
        const engine::Color applied = s->setStrickerAlpha(a);
        // The holder takes the alpha that setStrickerAlpha returned and not a itself, so it
        // matches the striker even if the two values differ.
        SetHolderAlpha(holder->second, applied.a);
        if (engine::SpriteRenderer* ghost = rbName == "P" ? dupePlayerStricker : dupeOpponentStricker) {
            // The ghost ignores the lowest alpha and disappears below a quarter: b of 0.2 gives 0,
            // while b of 0.25 gives 0.25.
            ghost->color.a = b < 0.25f ? 0.0f : b;
        }
    } else if (state == static_cast<std::int32_t>(BOARD_STATE::BOARD_PLAYER_PLACE_STRICKER)) {
        if (gameplay) gameplay->StrickerMoving(owner);
        MoveDupeStriker(*s);
    }
}

void Board::OnStricker_Aim(const std::string& rbName, float angle, float powerScale, float powerLength) {
    Stricker* s = FindStricker(rbName);
    if (!s) return;
    s->hideAllDecorations();
    const float z = gameObject().transform().eulerAngles().z;
    // The tools were hidden above, so an aim report outside the place state still clears them
    // before it is dropped.
    if (!InPlaceState()) return;
    CarromPlayer* owner = GetCarromPlayerOfThisStricker(*s);
    // In a multiplayer match the arrow is drawn only for the self player's striker on that
    // player's own turn; the mode is told of the aim either way.
    if (!isMultiplayer || (owner && owner->isSelf && owner->myTurn)) {
        // The board's own rotation is added to the solver's angle: 30 on a board turned by 180
        // gives 210.
        s->showDirectionArrow(z + angle, powerScale, powerLength);
    }
    if (gameplay) gameplay->StrickerAiming(owner, z + angle, powerScale, powerLength);
}

void Board::MoveDupeStriker(Stricker& stricker) {
    const float left = static_cast<float>(PluginCarrom_getStrickerBarMarginLeftX()) / 4096.0f;
    const float right = static_cast<float>(PluginCarrom_getStrickerBarMarginRightX()) / 4096.0f;
    const float z = gameObject().transform().eulerAngles().z;
    const engine::Vector3 local = stricker.gameObject().transform().localPosition();
    const bool player = stricker.id == "P";
    engine::SpriteRenderer* ghost = player ? dupePlayerStricker : dupeOpponentStricker;
    if (!ghost) return;
    auto& t = ghost->gameObject().transform();
    engine::Vector3 at = t.localPosition();
    // On a board turned by 45 degrees or more the ghost mirrors the striker: an x of 100 becomes
    // -100.
    const float alongX = z < 45 ? local.x : -local.x;
    if (!player || maxPlayerCount == 2) {
        at.x = alongX;
    } else if (maxPlayerCount == 4) {
        CarromPlayer* self = GetCarromPlayer(PLAYER_SELF);
        const int order = self ? self->playerPlayOrder : 0;
        // In a match of four, an even play order takes the ghost's x from the striker's y: a y of
        // 100 gives -100 for order 2 and 100 for order 4. Odd orders use x, as with two players.
        if (order % 2 == 1) {
            at.x = alongX;
        } else {
            at.x = order == 2 ? -local.y : local.y;
        }
    }
    // A solver with its margins the wrong way round still keeps the ghost between them.
    at.x = std::clamp(at.x, std::min(left, right), std::max(left, right));
    t.SetLocalPosition(at);
}

// Gives one alpha to the holder and to the sprites of its active descendants, using a stack in
// place of recursion. An inactive child is passed over with everything below it, so parts switched
// on later keep their old alpha until the next call.
void Board::SetHolderAlpha(engine::SpriteRenderer* holder, float alpha) {
    if (!holder) return;
    holder->color.a = alpha;
    std::vector<engine::GameObject*> pending{&holder->gameObject()};
    while (!pending.empty()) {
        engine::GameObject* object = pending.back();
        pending.pop_back();
        for (auto* renderer : object->GetComponents<engine::SpriteRenderer>()) renderer->color.a = alpha;
        for (auto* child : object->children()) {
            if (child->activeSelf()) pending.push_back(child);
        }
    }
}

void Board::ShowHideOpponentStrickerHolder(bool flag) {
    if (opponentStrickerHolder) opponentStrickerHolder->gameObject().SetActive(flag);
}

void Board::DisablePlayerNameOnBoard() { HideNameLabels(); }

void Board::EnablePlayerNameOnBoard() {
    for (auto* label : {playerNameOnStrickerArea, playerTopNameOnStrickerArea, playerLeftNameOnStrickerArea,
                        playerRightNameOnStrickerArea}) {
        if (!label) continue;
        label->gameObject().SetActive(true);
        // The colour is set again too, so a name that was highlighted when it was hidden does not
        // come back highlighted.
        label->color = playerNonTurnColor;
    }
}

// Sets the labels back to the non-turn colour first, so at most one stands out. A seat outside 0
// to 3 leaves none highlighted.
void Board::HighlightPlayerNameOnBoard(std::int32_t seat) {
    const std::array<engine::ui::Text*, 4> labels = {playerNameOnStrickerArea, playerTopNameOnStrickerArea,
                                                     playerLeftNameOnStrickerArea, playerRightNameOnStrickerArea};
    for (auto* label : labels) {
        if (label) label->color = playerNonTurnColor;
    }
    if (seat < 0 || seat > 3) return;
    if (auto* label = labels[static_cast<std::size_t>(seat)]) label->color = playerTurnColor;
}

// ---- Collision sounds ------------------------------------------------------------------------------------------

float Board::CollisionVolume(std::int32_t currentVelocity, std::int32_t maxVelocity) {
    const double ratio = static_cast<double>(currentVelocity) / static_cast<double>(maxVelocity);
    // A zero ceiling (or a nonsense ratio) plays at full volume rather than at NaN.
    if (std::isnan(ratio)) return 1.0f;
    // The ratio is held between 0.1 and 1: a speed of 300 with a ceiling of 1000 plays at 0.3, a
    // speed of 50 at 0.1, and a speed above the ceiling at 1.
    return static_cast<float>(std::clamp(ratio, 0.1, 1.0));
}

void Board::PlayCollisionSound(bool collidedWithStriker, std::int32_t currentVelocity, std::int32_t maxVelocity,
                               const std::string& colliders) {
    AudioController* audio = Audio();
    if (!audio) return;
    const float volume = CollisionVolume(currentVelocity, maxVelocity);
    // Restitution is asked only of a deepening match. In other modes the cast gives null, r stays
    // -1 and each named collider takes the wall sounds.
    const auto* deepening = dynamic_cast<const LocalOfflineDeepeningGameplay*>(gameplay);
    const bool hard = currentVelocity > HIGH_VELOCITY_THERSHOLD;
    // One report can name several colliders, and each is handled in turn. SliceString drops empty
    // pieces, so name[0] below is always a real character.
    for (const std::string& name : SliceString(colliders, '|')) {
        const int r = deepening ? deepening->GetRestitution(NameToId(name)) : -1;
        if (r == -1 || name[0] == 'w') {
            if (collidedWithStriker) {
                hard ? audio->playStrickerHitWallHardSFX(volume) : audio->playStrickerHitWallSFX(volume);
            } else {
                hard ? audio->playPuckHitWallHardSFX(volume) : audio->playPuckHitWallSFX(volume);
            }
        } else if (name[0] == 'c' || name[0] == 'l') {
            const ObstacleType shape = name[0] == 'c' ? ObstacleType::CIRCULAR : ObstacleType::LINEAR;
            // Below 3000 the obstacle sounds sticky, from 3000 to 4095 wooden and from 4096 up
            // bouncy. Only the wooden sound also depends on the shape.
            if (r < 3000) {
                audio->PlayOnCollideWithStickyObstacleSfx(volume);
            } else if (r < 4096) {
                audio->PlayOnCollideWithWoodenObstacleSfx(shape, volume);
            } else {
                audio->PlayOnCollideWithBouncyObstacleSfx(volume);
            }
        }
    }
}

// Splits at the divider and leaves out empty pieces: c1||w2 gives c1 and w2, and an empty text
// gives an empty list.
std::vector<std::string> Board::SliceString(const std::string& container, char devider) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= container.size()) {
        // With no divider left, find returns npos, which is cut to the text's size; the last piece
        // is then taken and the next start ends the loop.
        const std::size_t end = std::min(container.find(devider, start), container.size());
        if (end > start) pieces.push_back(container.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Reads the number that closes a body name: c12 gives 12, while w and c1x give -1. A number too
// large for an int gives -1 as well.
int Board::NameToId(const std::string& name) {
    const std::size_t first = name.find_first_of("0123456789");
    if (first == std::string::npos) return -1;
    int value = 0;
    const char* begin = name.data() + first;
    const char* end = name.data() + name.size();
    auto [next, error] = std::from_chars(begin, end, value);
    // The rest must be the number alone; anything else names no body.
    if (error != std::errc() || next != end) return -1;
    return value;
}

// ---- Frame step and touches ------------------------------------------------------------------------------------

void Board::Update() {
    // Once a result exists neither touches nor solver steps run, so the board stays as it stands.
    if (!gameplay || gameplay->resultGenerated) return;
    // A blocking popup stops only the touches. The solver is still stepped below, so bodies in
    // motion keep moving behind it.
    if (gameplay->IsIngameInputBlockedByUI()) {
        ForgetLostFinger();
    } else {
        ProcessInput();
    }
    // The input step may have ended the match (a shot cannot, but a mode's hook might): look again.
    if (gameplay) PluginCarrom_update();
}

void Board::ForgetLostFinger() {
    if (touchID < 0) return;
    // A finger still down keeps its hold and can go on once the popup closes. It is forgotten when
    // it has ended, was cancelled or is no longer in the list.
    for (const engine::Touch& touch : engine::Input::touches()) {
        if (touch.fingerId != touchID) continue;
        if (touch.phase != engine::TouchPhase::Ended && touch.phase != engine::TouchPhase::Canceled) return;
        break;
    }
    // Its release is not handed to the solver: a shot must not fire under a popup. The solver drops
    // the open gesture at the next touch-begin.
    touchID = -1;
    mousePressed = false;
}

void Board::ProcessInput() {
    // A copy: a solver callback may inject input, which must not move the list under us.
    const std::vector<engine::Touch> touches = engine::Input::touches();
    for (const engine::Touch& touch : touches) {
        // While one finger has hold, the others are passed over, so a second touch can neither
        // steer nor release the striker.
        if (touchID >= 0 && touch.fingerId != touchID) continue;
        switch (touch.phase) {
            case engine::TouchPhase::Began: {
                if (touchID != -1) break;
                const auto p = GetMousePos(touch.position);
                // A refused touch leaves touchID at -1, so another finger can still take hold.
                if (!p || !gameplay || !gameplay->IsStrikerMovementEnabled(*p)) break;
                // In the Lucky Shot mode a touch above or below the board's rectangle takes no
                // hold: with a height of 540, a y of 271 is refused and 270 is accepted.
                if (dynamic_cast<LocalOfflineLuckyShotGameplay*>(gameplay) && boardRectTransform &&
                    std::abs(p->y) > boardRectTransform->rect().height / 2) {
                    break;
                }
                doTouchBegin(GetTransformedLocalPos(p->xy()));
                touchID = touch.fingerId;
                break;
            }
            case engine::TouchPhase::Moved: {
                if (const auto p = GetMousePos(touch.position)) doTouchMoved(GetTransformedLocalPos(p->xy()));
                break;
            }
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Canceled: {
                const auto p = GetMousePos(touch.position);
                // The gesture must still be closed when the lift cannot be mapped, so it ends at
                // the last point sent. lastTouch_ is already rotated for the seat and must not be
                // rotated again.
                doTouchEnd(p ? GetTransformedLocalPos(p->xy()) : lastTouch_);
                touchID = -1;
                break;
            }
            case engine::TouchPhase::Stationary:
                break;
        }
    }
}

std::optional<engine::Vector3> Board::GetMousePos(engine::Vector2 screenPoint) const {
    // An empty result means that there is no rectangle or that the screen point does not map onto
    // it. Callers have to test for it, because the origin is a valid point.
    if (!boardRectTransform) return std::nullopt;
    const auto local = engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *boardRectTransform, screenPoint, engine::Camera::main());
    if (!local) return std::nullopt;
    return engine::Vector3{local->x, local->y, 0};
}

// Rotates a point of the board's rectangle by the self player's play order to get the point for
// the solver. (100, 20) becomes (-20, 100) for order 2, (-100, -20) for order 3 and (20, -100) for
// order 4; other orders leave it unchanged.
engine::Vector2 Board::GetTransformedLocalPos(engine::Vector2 localPt) const {
    CarromPlayer* self = GetCarromPlayer(PLAYER_SELF);
    const float x = localPt.x;
    const float y = localPt.y;
    switch (self ? self->playerPlayOrder : 0) {
        case 2:
            return {-y, x};
        case 3:
            return {-x, -y};
        case 4:
            return {y, -x};
        default:
            return {x, y};
    }
}

// The inverse of GetTransformedLocalPos: for order 2, (-20, 100) comes back as (100, 20). A change
// to one switch needs the matching change in the other.
engine::Vector2 Board::GetBoardLocalPosOfSeatPos(engine::Vector2 seatPt) const {
    CarromPlayer* self = GetCarromPlayer(PLAYER_SELF);
    const float x = seatPt.x;
    const float y = seatPt.y;
    switch (self ? self->playerPlayOrder : 0) {
        case 2:
            return {y, -x};
        case 3:
            return {-x, -y};
        case 4:
            return {-y, x};
        default:
            return {x, y};
    }
}

// Converting a float that does not fit an int32 is undefined, so NaN and infinity become 0 and
// other values are held within a million either way. The cast then drops the fraction: 12.9 gives
// 12 and -12.9 gives -12.
std::int32_t Board::TouchUnits(float value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, -1.0e6f, 1.0e6f));
}

void Board::doTouchBegin(engine::Vector2 pos) {
    mousePressed = true;
    lastTouch_ = pos;
    const std::int32_t x = TouchUnits(pos.x);
    const std::int32_t y = TouchUnits(pos.y);
    PluginCarrom_touchBegan(x, y);
    // 270 is half of the 540 passed to PluginCarrom_init. The flag is spent by one touch, whether
    // or not that touch added a coin.
    if (debugTouchToAddACoin && std::abs(x) < 270 && std::abs(y) < 270) AddDebugCoin(x, y);
    debugTouchToAddACoin = false;
}

// Takes the lowest number from 0 to 18 whose coin name is not in the map, and does nothing when
// all 19 are in use. The touch is in whole board units, so it is scaled for the solver: 100
// becomes 409600.
void Board::AddDebugCoin(std::int32_t x, std::int32_t y) {
    for (int n = 0; n <= 18; ++n) {
        if (coins.count("c" + std::to_string(n)) != 0) continue;
        PluginCarrom_addCoinToBoardWithPosx(n, x * 4096, y * 4096);
        return;
    }
}

void Board::doTouchMoved(engine::Vector2 pos) {
    // Remembered on each move, so that a lift which cannot be mapped ends where the finger was
    // last seen.
    lastTouch_ = pos;
    PluginCarrom_touchMove(TouchUnits(pos.x), TouchUnits(pos.y));
}

void Board::doTouchEnd(engine::Vector2 pos) {
    mousePressed = false;
    PluginCarrom_touchEnd(TouchUnits(pos.x), TouchUnits(pos.y));
}
