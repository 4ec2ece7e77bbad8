// The turn rules of `OnlineGamePlay`: the own striker's inputs sent to the other players, theirs
// replayed through the solver's remote entry points, the server's turn states applied to the
// board, the checksum exchange at turn end, turn refusals, the recovery after a reconnect and what
// the player is shown while a connection is in trouble. Kept apart from the match's lifecycle
// (OnlineGamePlay.cpp) so that each can change without the other.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "frame/AudioController.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupController.h"
#include "lobby/PopupGeneric.h"
#include "lobby/RibbonText.h"
#include "lobby/Tooltip.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/IngameTopHUD.h"
#include "match/Stricker.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/OnlineGamePlay.h"
#include "online/PopupResult.h"
#include "online/WifiBlink.h"
#include "realtime/GameRoomContext.h"
#include "realtime/MiniGame.h"
#include "realtime/WormHole.h"
#include "sdk/TWRecorder.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/TextchatAndEmojiController.h"

namespace {

using Seat = CarromPlugin::PLAYER_POSITION_ID;
using Input = mg::common::STRICKER_INPUT_TYPE;
constexpr const char* kScene = "gameplay_screen";
// Degrees in one radian, for the results of std::atan2, which are in radians.
constexpr float kRadToDeg = 57.295780181884766f;
// Highest coin number the solver knows (bit 36 of the full formation).
constexpr std::int32_t kMaxCoinNumber = 36;

std::int64_t Now() { return engine::Time::UtcNowMilliseconds(); }

// The argument order differs from sendStatWithRoomId: here the kingdom comes first and the count
// second. Swapping back by habit would not compile, since one is text and the other a number.
void Count(const std::string& kingdom, std::int32_t count, const std::string& phylum, const std::string& clazz,
           const std::string& family) {
    Globals::sendStatWithRoomId(Counter::debug, count, kingdom, phylum, clazz, family);
}

// A value outside the enum falls through to its number, so an input type this client does not know
// still shows up in the statistics. The two name functions below work the same way.
std::string InputName(Input type) {
    switch (type) {
        case Input::GRAB:
            return "GRAB";
        case Input::RELEASE_GRAB:
            return "RELEASE_GRAB";
        case Input::MOVE:
            return "MOVE";
        case Input::AIM:
            return "AIM";
        case Input::MOVING:
            return "MOVING";
        case Input::AIMING:
            return "AIMING";
        case Input::FIRE:
            return "FIRE";
    }
    return std::to_string(static_cast<int>(type));
}

std::string ReasonName(mg::common::RejectReason reason) {
    switch (reason) {
        case mg::common::RejectReason::WRNG_TURN_CNTR:
            return "WRNG_TURN_CNTR";
        case mg::common::RejectReason::TIMER_EXPIRED:
            return "TIMER_EXPIRED";
        case mg::common::RejectReason::NOT_MY_TURN:
            return "NOT_MY_TURN";
    }
    return std::to_string(static_cast<int>(reason));
}

std::string StatusName(mg::sdk::HeartBeatStatus status) {
    switch (status) {
        case mg::sdk::HeartBeatStatus::CONNECTED:
            return "CONNECTED";
        case mg::sdk::HeartBeatStatus::NOT_CONNECTED:
            return "NOT_CONNECTED";
        case mg::sdk::HeartBeatStatus::ERROR_ONSEND:
            return "ERROR_ONSEND";
    }
    return std::to_string(static_cast<int>(status));
}

// The values 1, 2, 3 with ":" give "1:2:3". An empty list gives an empty string, with no
// separator.
template <class Numbers>
std::string JoinNumbers(const Numbers& values, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += separator;
        out += std::to_string(values[i]);
    }
    return out;
}

// Inputs come from other players: a missing argument reads as 0 instead of past the end.
std::int32_t Arg(const mg::common::StrikeAttribute& attr, std::size_t i) {
    return i < attr.args.size() ? attr.args[i] : 0;
}

// std::to_chars writes the shortest text that reads back as the same float and ignores the locale,
// so 0.5 stays "0.5". The buffer has no terminating zero, hence the string built from the end
// pointer.
std::string FloatText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// The coin number of an id such as "c7"; nullopt for anything else.
std::optional<std::int32_t> CoinNumber(const std::string& id) {
    // A lone "c" has no number and is refused before the parse.
    if (id.size() < 2 || id[0] != 'c') return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(id.data() + 1, id.data() + id.size(), value);
    // The parse must use up the whole id, so "c7x" is refused. "c-1" is accepted and gives -1,
    // which is why callers also test for negative numbers.
    if (error != std::errc() || end != id.data() + id.size()) return std::nullopt;
    return value;
}

// f of 0 gives a and 1 gives b. It is not clamped, so the caller keeps f within that range.
float Lerp(float a, float b, float f) { return a + f * (b - a); }

std::shared_ptr<TW::WormHole> PeerChannel() {
    // A source set from outside wins over the library's channel. The result may be null, and
    // sendOnWormHoleOrMG checks for that.
    return OnlineGamePlay::peerChannelSource ? OnlineGamePlay::peerChannelSource() : TW::WormHole::GetSafe();
}

// The minimum time between two throttled sends on the peer channel (true) or to the server
// (false). Before the configuration is loaded, a default GameConfig supplies the value, so
// throttling works from the first turn.
float MoveAimFlushInterval(bool whEnabled) {
    const auto& manager = ConfigManager::GetInstance();
    if (manager && manager->gameConfig) return manager->gameConfig->GetMoveAimFlushInterval(whEnabled);
    return GameConfig{}.GetMoveAimFlushInterval(whEnabled);
}

// How long one remote command is stretched over when replayed, chosen by the pipe it came through.
// It falls back to the GameConfig defaults in the same way.
float StrikerInterpolateInterval(bool whEnabled) {
    const auto& manager = ConfigManager::GetInstance();
    if (manager && manager->gameConfig) return manager->gameConfig->GetStrikerInterpolateInterval(whEnabled);
    return GameConfig{}.GetStrikerInterpolateInterval(whEnabled);
}

void ShowSeatTooltip(CarromPlayer* seat, const std::string& text, float seconds) {
    if (seat && seat->tooltip) seat->tooltip->ShowToolTip(text, seconds, nullptr, false);
}

void StopSlideSound(Stricker* stricker) {
    if (stricker) stricker->StopDragSfx();
}

}  // namespace

// ---- Small helpers -------------------------------------------------------------------------------

std::string OnlineGamePlay::TurnCounterText() const {
    // "-1" marks statistics sent before the first turn state.
    return currentTurnContext ? std::to_string(currentTurnContext->currentGameState.turnCntr) : "-1";
}

// The mini game's pid is preferred because it is also the one its records are sent under; the
// global one serves when no mini game exists.
std::string OnlineGamePlay::OwnPid() const {
    auto game = GetMg();
    return game ? game->GetPid() : Globals::getPlayerPID();
}

// Empty when there is no state yet or nobody is flagged. Should several players be flagged, the
// last one in the list counts, the same choice HandleReconnect makes.
std::string OnlineGamePlay::TurnPlayerPid() const {
    if (!currentTurnContext) return "";
    std::string pid;
    for (const auto& player : currentTurnContext->currentGameState.carromPlayers)
        if (player.myturn) pid = player.pid;
    return pid;
}

// These are turns of 0, 90 and 270 degrees with a full circle added: 450 is 360 + 90 and 630 is
// 360 + 270. The extra circle keeps the sum positive for small negative angles, because std::fmod
// keeps the sign of its first operand. The top seat needs no turn of its own, as EncodeAiming has
// already added the half circle between facing players.
float OnlineGamePlay::SeatRotationOffset(std::int32_t seat) {
    switch (seat) {
        case Seat::PLAYER_TOP:
            return 360.0f;
        case Seat::PLAYER_LEFT:
            return 450.0f;
        case Seat::PLAYER_RIGHT:
            return 630.0f;
        default:
            return 0.0f;
    }
}

// For example 300 degrees from the left seat become 300 + 450 = 750, and the remainder is 30.
float OnlineGamePlay::RotateRemoteAngle(float angle, std::int32_t seat) {
    return std::fmod(angle + SeatRotationOffset(seat), 360.0f);
}

std::vector<std::int32_t> OnlineGamePlay::EncodeAiming(float angle, float powerScale, float powerLength) {
    // The half turn is added here, on the sending side, and the fraction of the angle is cut off.
    // An angle of 45.7 becomes 225 and is sent as 225 * 4096 = 921600; a power scale of 1.5 is
    // sent as 6144 and keeps its fraction.
    const auto whole = static_cast<std::int32_t>(angle + 180.0f) % 360;
    return {whole * 4096, static_cast<std::int32_t>(powerScale * 4096.0f),
            static_cast<std::int32_t>(powerLength * 4096.0f)};
}

// ---- Own striker hooks ---------------------------------------------------------------------------

namespace {

// Both tests matter: the striker hooks also run for other seats, and sending for those would echo
// another player's input.
bool IsOwnTurn(const CarromPlayer* turnPlayer) { return turnPlayer && turnPlayer->IsSelf() && turnPlayer->IsMyTurn(); }

// The arguments are read from the solver at the moment of the call, so call this in the hook
// itself and not later, when the striker may have moved on.
mg::common::StrikeAttribute OwnStrikerInput(Gameplay& match, Input type) {
    mg::common::StrikeAttribute attr;
    attr.typeofinput = type;
    attr.args = match.getStrickerPosAndForceOrVelx(Seat::PLAYER_SELF);
    // The replay reads four arguments at most: the position in 0 and 1, and for a fire the two
    // further values in 2 and 3.
    if (attr.args.size() > 4) attr.args.resize(4);
    return attr;
}

// Positions travel as integers in steps of 1/4096, so 6144 reads back as 1.5. Missing arguments
// give 0.
engine::Vector3 PositionOf(const mg::common::StrikeAttribute& attr) {
    return {static_cast<float>(Arg(attr, 0)) / 4096.0f, static_cast<float>(Arg(attr, 1)) / 4096.0f, 0};
}

}  // namespace

void OnlineGamePlay::OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) {
    // The flags still hold the last turn's final input. InterPolateRemoteExecutionQValue reads
    // them, and a leftover aim flag would keep drawing an arrow in the new turn.
    isStrickerInMove = false;
    isStrickerInAim = false;
    if (board) {
        // Every other seat is dimmed before the turn player's name is lit, so two names are never
        // left bright.
        for (int seat = 0; seat < board->maxPlayerCount; ++seat) {
            CarromPlayer* panel = GetCarromPlayer(seat);
            if (panel && panel != turnPlayer) panel->DoDimPlayerName();
        }
    }
    if (turnPlayer) turnPlayer->DoBrightPlayerName();
    Stricker* own = turnPlayer ? GetPlayerStricker(turnPlayer->whichPlayer) : nullptr;
    if (IsOwnTurn(turnPlayer) && own) {
        // The starting spot counts as already sent, which gives the turn a fresh position to
        // compare with.
        strickerPrevSendPos = own->gameObject().transform().localPosition();
        if (Globals::isVibration()) engine::Application::Vibrate();
        // The flag lets the sound play once per own turn: playing clears it, and another player's
        // turn or the first state sets it again. With sound off it stays set.
        if (myTurnSfxIsNeedToPlay && Globals::Cache_IsSoundOn()) {
            myTurnSfxIsNeedToPlay = false;
            if (auto* audio = AudioController::getInstance()) audio->playMyTurnSfx();
        }
    } else {
        myTurnSfxIsNeedToPlay = true;
    }
    if (auto* audio = AudioController::getInstance()) audio->playStrikerAppear(1);
}

void OnlineGamePlay::OnStateChangeToGrab(CarromPlayer* turnPlayer) {
    if (IsOwnTurn(turnPlayer)) {
        // Grab, release, move, aim and fire pass false for throttled: each happens at a single
        // moment and has no later repeat that could replace a skipped one.
        const auto attr = OwnStrikerInput(*this, Input::GRAB);
        sendOnWormHoleOrMG(attr, false);
        Count("gameplay.c.sendotherinput", 1, InputName(attr.typeofinput), TurnCounterText(), GetBoardChecksum());
    }
    // Cleared for every seat, not just the own one, because the replay of a remote striker depends
    // on these flags too.
    isStrickerInMove = false;
    isStrickerInAim = false;
}

void OnlineGamePlay::OnStateChangeToReleaseGrab(CarromPlayer* turnPlayer) {
    if (IsOwnTurn(turnPlayer)) {
        // The drag sound is stopped here because no further move callback will come to end it.
        StopSlideSound(GetPlayerStricker(turnPlayer->whichPlayer));
        const auto attr = OwnStrikerInput(*this, Input::RELEASE_GRAB);
        // The remembered position is taken from the encoded arguments, so it equals what the
        // others receive, including the rounding to 1/4096.
        strickerPrevSendPos = PositionOf(attr);
        sendOnWormHoleOrMG(attr, false);
    }
    isStrickerInMove = false;
    isStrickerInAim = false;
}

void OnlineGamePlay::OnStateChangeToStrickerMove(CarromPlayer* turnPlayer) {
    if (IsOwnTurn(turnPlayer)) {
        const auto attr = OwnStrikerInput(*this, Input::MOVE);
        strickerPrevSendPos = PositionOf(attr);
        sendOnWormHoleOrMG(attr, false);
    }
    // The move flag is not raised here: OnStrickerMoving does that with the first actual movement,
    // so that the replay does not interpolate positions too early.
    isStrickerInAim = false;
}

void OnlineGamePlay::OnStateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim) {
    (void)releaseAim;
    // OnStrickerAiming raises isStrickerInAim, so once aiming is under way a further change to
    // this state sends no second AIM.
    if (IsOwnTurn(turnPlayer) && !isStrickerInAim) {
        const auto attr = OwnStrikerInput(*this, Input::AIM);
        strickerPrevSendPos = PositionOf(attr);
        sendOnWormHoleOrMG(attr, false);
    }
}

void OnlineGamePlay::OnStrickerMoving(CarromPlayer* turnPlayer) {
    // The flags are set before the checks for the own turn on purpose: for a remote turn they are
    // what makes the replay interpolate the position.
    isStrickerInMove = true;
    isStrickerInAim = false;
    if (!IsOwnTurn(turnPlayer) || CarromPlugin::PluginCarrom_getBoardState() != 3) return;
    // A first throttle, on the peer channel's clock. That clock is reset just by a throttled peer
    // send, so in a match where every peer goes through the server it stays open, and
    // sendOnWormHoleOrMG holds the inputs back by the server's own window.
    if (!(elapsedTimeSinceLastSentMoveOrAimMsgOnWh > MoveAimFlushInterval(true))) return;
    if (Stricker* own = GetPlayerStricker(turnPlayer->whichPlayer)) {
        // The striker's current position is noted together with the last sent one, so both
        // describe the same moment as the message below.
        own->SetCurrentStrikerPosition(own->gameObject().transform().localPosition());
        strickerPrevSendPos = own->GetCurrentStrikerPosition();
    }
    sendOnWormHoleOrMG(OwnStrikerInput(*this, Input::MOVING), true);
}

void OnlineGamePlay::OnStrickerAiming(CarromPlayer* turnPlayer, float angle, float powerScale, float powerLength) {
    // As in OnStrickerMoving, the flags change for any seat, and only what follows is limited to
    // the own turn.
    isStrickerInMove = false;
    isStrickerInAim = true;
    // Aiming ends the slide, and no release needs to come in between, so the drag sound is stopped
    // here as well.
    if (turnPlayer) StopSlideSound(GetPlayerStricker(turnPlayer->whichPlayer));
    if (!IsOwnTurn(turnPlayer) || CarromPlugin::PluginCarrom_getBoardState() != 3) return;
    if (!(elapsedTimeSinceLastSentMoveOrAimMsgOnWh > MoveAimFlushInterval(true))) return;
    mg::common::StrikeAttribute attr;
    attr.typeofinput = Input::AIMING;
    attr.args = EncodeAiming(angle, powerScale, powerLength);
    // Taking the angle back out of the encoded argument gives the value the others get: 921600 /
    // 4096 is 225. It includes the half turn from EncodeAiming, so do not compare it with the raw
    // angle.
    const float whole = static_cast<float>(attr.args[0] / 4096);
    if (Stricker* own = GetPlayerStricker(turnPlayer->whichPlayer)) own->SetCurrentStrikerAimAngle(whole);
    strickerPrevSendAimAngle = whole;
    strickerPrevSendAimPowerScale = powerScale;
    sendOnWormHoleOrMG(attr, true);
}

void OnlineGamePlay::OnStrickerShoot(CarromPlayer* turnPlayer) {
    if (IsOwnTurn(turnPlayer)) {
        // Recording runs from the own shot to OnFinishTurn, which stops it. Once a highlight has
        // been saved no further shot is recorded.
        if (Globals::GetHighlightShareKillSwitch() == 1 && isHighlightSaved == 0 && !IsRecordingStarted) {
            TW::TWSDK::RecorderInstance().startRecording();
            IsRecordingStarted = true;
        }
        // OnFinishTurn subtracts this from its own time to log how long the shot took until the
        // checksum.
        strikerShootTime = Now();
        const auto attr = OwnStrikerInput(*this, Input::FIRE);
        mg::common::CIssueInput fire;
        fire.gameId = std::string(GAME_ID);
        fire.srcPid = OwnPid();
        fire.roomId = GetCurrentRoomID();
        fire.turnCntr = currentTurnContext ? currentTurnContext->currentGameState.turnCntr : -1;
        fire.attribute = attr;
        // Kept before the send, so the shot exists for HandleReconnect to send again if the
        // connection drops now. The next turn state clears it.
        lastShootMessageSent = fire;
        sendOnWormHoleOrMG(attr, false);
        clog::log("Fire sent for turn " + TurnCounterText());
        // Taken after the send; SendTurnSummary measures the shooting time and the wait for the
        // checksum from it.
        if (currentTurnContext) currentTurnContext->time_SendFire = Now();
        Count("gameplay.c.shootfire", 1, JoinNumbers(attr.args, ":"), TurnCounterText(), GetBoardChecksum());
    }
    isStrickerInMove = false;
    isStrickerInAim = false;
}

// ---- Sending -------------------------------------------------------------------------------------

void OnlineGamePlay::sendOnWormHoleOrMG(const mg::common::StrikeAttribute& attribute, bool throttled) {
    // Both the peer channel and the mini game must exist, even for an input that would need just
    // one of them. Otherwise the input is not sent and a crash log is written.
    auto peers = PeerChannel();
    auto game = GetMg();
    if (!peers || !game) {
        Globals::SendCrashLog(SceneName::gameplay_screen, *this, Globals::CRASH_ACTION::GENERIC,
                              "wormhole OR mg is null!!");
        return;
    }
    const bool isFire = attribute.typeofinput == Input::FIRE;
    // A fire is never held back as a repeat: the same spot and power in a later turn must still
    // reach the others, or that turn would wait for a shot that never comes.
    if (!isFire && lastStrikeAttributeSentOnWh && attribute.IsEqual(&*lastStrikeAttributeSentOnWh)) return;

    // Both windows are worked out before the loop. The loop resets the clocks, and testing them
    // there would let the first peer's send close the window for the second one.
    const bool whOpen = !throttled || elapsedTimeSinceLastSentMoveOrAimMsgOnWh > MoveAimFlushInterval(true);
    const bool mgOpen = !throttled || elapsedTimeSinceLastSentMoveOrAimMsgOnMg > MoveAimFlushInterval(false);
    // Without a turn state the counter is -1. The receiving peer compares counters just when they
    // are above 0.
    const std::int32_t turn = currentTurnContext ? currentTurnContext->currentGameState.turnCntr : -1;
    const std::string room = GetCurrentRoomID();
    // Built on demand, because an input that goes to paired peers alone needs no server record
    // unless it is a fire.
    const auto serverInput = [&] {
        mg::common::CIssueInput input;
        input.gameId = std::string(GAME_ID);
        input.srcPid = game->GetPid();
        input.roomId = room;
        input.turnCntr = turn;
        input.attribute = attribute;
        return input;
    };
    // Counts a change of pipe, not every message: three sends over WH, WH and MG give two
    // statistics.
    const auto countPipe = [&](const std::string& pipe, const std::string& family) {
        if (lastUsedPipe == pipe) return;
        lastUsedPipe = pipe;
        Globals::sendStats(Counter::debug, 1, "roomPipe", pipe, room, family, SceneName::none);
    };

    bool sentToServer = false;
    for (const auto& pid : otherPlayersIdsOnBoard) {
        if (auto member = peers->GetWorkingPaired(pid)) {
            // The hooks that send throttled inputs have already tested this window, so for them it
            // is open here. Inputs that are not throttled pass in any case.
            if (!whOpen) break;
            lastStrikeAttributeSentOnWh = attribute;
            countPipe("WH", member->GetPreferredAddr()
                                ? std::string("Prefered-Exists")
                                : std::string("AnyWorking:") + (member->isAnyWorking() ? "True" : "False"));
            mg::common::StrkAttrWHMsg message(attribute, turn);
            // The receiver drops a message whose channel is not its own room's, so this has to be
            // set before the send.
            message.ch = wormholeChannelForRoom;
            peers->Send(message, pid);
            // Just throttled inputs restart the clock. A grab or a move in between does not delay
            // the next position.
            if (throttled) elapsedTimeSinceLastSentMoveOrAimMsgOnWh = 0;
            // A fire also goes to the server even when the peer is paired, and the flag keeps it
            // to one server copy. With two paired peers, the first pass sends to the peer and the
            // server, the second to the peer alone.
            if (isFire && !sentToServer) {
                game->SendMessage(serverInput());
                sentToServer = true;
            }
            if (currentTurnContext) currentTurnContext->countOfOtherInputsGeneratedWH += 1;
        } else {
            // The server relays to every player, so one send serves all unpaired peers.
            if (sentToServer || !mgOpen) break;
            countPipe("MG", TW::WormHole::Exists() ? "True" : "False");
            game->SendMessage(serverInput());
            sentToServer = true;
            // The server has its own clock, so its interval can differ from the peer channel's.
            if (throttled) elapsedTimeSinceLastSentMoveOrAimMsgOnMg = 0;
            if (currentTurnContext) currentTurnContext->countOfOtherInputsGeneratedMG += 1;
        }
    }
}

// ---- Receiving -----------------------------------------------------------------------------------

void OnlineGamePlay::QueueRemoteCommand(const std::string& pid, const mg::common::StrikeAttribute& attr, bool fromWH) {
    // Commands are added at the back and taken from the front by
    // CheckAndMoveToNextCommandIfElapsed, so inputs are replayed in the order they arrived,
    // whichever pipe they used.
    remoteCommandsToExecute.push_back(std::make_shared<CustomRemoteCommand>(pid, attr, fromWH));
}

void OnlineGamePlay::HandleIssueInputMsg(const mg::common::SIssueInput& input) {
    const auto& attr = input.attribute;
    if (!currentTurnContext) {
        Count("gameplay.c.unex.turncontextmissing.2", 1, std::to_string(input.turnCntr), input.roomId, "");
        return;
    }
    const std::int32_t current = currentTurnContext->currentGameState.turnCntr;
    // The counter must match exactly. An input that arrives late from the previous turn would
    // otherwise move the striker in the current one.
    if (input.turnCntr != current) {
        Count("gameplay.c.unex.wrongturninput.1", current, std::to_string(input.turnCntr), input.roomId, "");
        return;
    }
    const bool isFire = attr.typeofinput == Input::FIRE;
    // The sender gives a fire to the server as well as to its paired peers, so the same shot can
    // arrive twice. The first copy to arrive is replayed; a second would shoot again.
    if (isFire && currentTurnContext->HasReceivedRemoteFire()) {
        Count("gameplay.c.duplicateRemoteFire", input.turnCntr, JoinNumbers(attr.args, ":"), TurnCounterText(), "MG");
        return;
    }
    QueueRemoteCommand(input.pid, attr, false);
    if (isFire) {
        clog::log("Remote fire received for turn " + TurnCounterText() + " from the server");
        currentTurnContext->time_ReceiveFireMG = Now();
        Count("gameplay.c.receivedfireinput", input.turnCntr, "MG:" + JoinNumbers(attr.args, ":"), TurnCounterText(),
              GetBoardChecksum());
        // After a fire no more inputs are due in this turn, so the clock that waits for them
        // stops. Replaying the shot starts it again.
        StopWifiBlink(false);
    } else {
        currentTurnContext->countOfOtherInputReceivedMG += 1;
        // Each accepted input is a sign that the other side is there, so the count of quiet
        // seconds starts again from zero.
        RunWifiBlinkTimer();
    }
}

void OnlineGamePlay::OnWormHoleMessage(const std::shared_ptr<TW::WormHoleMessage>& message,
                                       const std::shared_ptr<TW::WormHoleMember>& member) {
    if (!message) return;
    const std::string room = wormholeChannelForRoom;
    // A message from another room's channel must not reach this board, for example one still on
    // its way when the room has changed.
    if (message->ch != room) {
        clog::error("Got a wormhole message not for present room, ignoring current" + room + " : got for " +
                    message->ch);
        return;
    }
    // A message without a known member has an empty sender; the striker branch below refuses that.
    const std::string from = member ? member->ID() : std::string();
    if (auto* strike = dynamic_cast<const mg::common::StrkAttrWHMsg*>(message.get())) {
        if (!currentTurnContext) {
            Count("gameplay.c.unex.turncontextmissing.1", 1, message->ch, "", "");
            return;
        }
        const std::int32_t current = currentTurnContext->currentGameState.turnCntr;
        // A counter of 0 or below is what a sender without a turn state gives, and it is not
        // compared. Any positive one must be the current turn's.
        if (strike->turnCntr > 0 && strike->turnCntr != current) {
            Count("gameplay.c.unex.wrongturninput.2", current, std::to_string(strike->turnCntr), message->ch, "");
            return;
        }
        // Only the player who has the turn moves the striker: a paired room member without it
        // would otherwise move or fire on everyone's board.
        if (from.empty() || from != TurnPlayerPid()) {
            clog::warn("Dropped a peer striker input from " + from + ", who does not have turn " +
                       std::to_string(current));
            Count("gameplay.c.unex.notturnplayerinput", 1, from, TurnCounterText(), "WH");
            return;
        }
        const auto& attr = strike->attr;
        // The counterpart of the check in HandleIssueInputMsg, for the case that the server's copy
        // came first. There is no return here: the message is still a sign of life and resets the
        // quiet clock below.
        if (attr.typeofinput == Input::FIRE && currentTurnContext->HasReceivedRemoteFire()) {
            Count("gameplay.c.duplicateRemoteFire", 1, JoinNumbers(attr.args, ":"), TurnCounterText(), "WH");
        } else {
            QueueRemoteCommand(from, attr, true);
            if (attr.typeofinput == Input::FIRE) {
                clog::log("Remote fire received for turn " + TurnCounterText() + " from a peer");
                currentTurnContext->time_ReceiveFireWH = Now();
                Count("gameplay.c.receivedfireinput", 0, "WH:" + JoinNumbers(attr.args, ":"), TurnCounterText(),
                      GetBoardChecksum());
            } else {
                currentTurnContext->countOfOtherInputReceivedWH += 1;
            }
        }
    } else if (auto* typing = dynamic_cast<const mg::common::TextChatTypeIndicationMsg*>(message.get())) {
        // Typing does not depend on the turn, so neither the turn counter nor the turn player is
        // checked.
        HandleTextTypeIndication(typing->msgType, from);
    } else {
        clog::log("No handler for message " + message->ty);
    }
    // Reset keeps the clock running or stopped as it was, unlike RunWifiBlinkTimer, which the
    // server path uses. Messages that returned early above do not count as a sign.
    ResetWifiBlinkTimer();
    clog::log("Recived wormhole message to game " + message->ty + " from " + from + " : channel " + message->ch);
}

// ---- Replay --------------------------------------------------------------------------------------

void OnlineGamePlay::InterpolateRemoteInputs() {
    const std::int64_t started = Now();
    CheckAndMoveToNextCommandIfElapsed();
    InterPolateRemoteExecutionQValue();
    // Whole seconds, rounded down: 1999 ms count as 1. The value ends up in the turn summary.
    const auto seconds = static_cast<std::int32_t>((Now() - started) / 1000);
    if (currentTurnContext) currentTurnContext->RecordInterpolationLatency(seconds);
}

void OnlineGamePlay::CheckAndMoveToNextCommandIfElapsed() {
    // One command is in execution at a time. The next is taken up once
    // ProcessRemoteStriketAttribute has removed the one before, so no input is skipped or
    // overtaken.
    if (!remoteExecutionQueue.empty() || remoteCommandsToExecute.empty()) return;
    auto command = remoteCommandsToExecute.front();
    remoteCommandsToExecute.pop_front();
    remoteExecutionQueue.push_back(command);
    if (!interpolationVars) interpolationVars = std::make_shared<OnlineStrickerInterpolation>();
    auto& iv = *interpolationVars;
    CarromPlayer* seat = GetCarromPlayerByPid(command->fromPid);
    // An unknown sender gets the id past the last seat and no striker. The command still runs
    // through its interval, and ProcessRemoteStriketAttribute then drops it with a warning.
    const std::int32_t seatId = seat ? seat->whichPlayer : Seat::PLAYER_POSITION_ID_MAX;
    Stricker* stricker = seat ? GetPlayerStricker(seatId) : nullptr;
    const auto& attr = command->attr;
    const float interval = StrikerInterpolateInterval(command->isFromWH);

    switch (attr.typeofinput) {
        // The angles worked out here are just for the arrow shown before the shot. The shot itself
        // uses the raw arguments when the command is executed.
        case Input::FIRE: {
            clog::log("Remote fire replay starts for turn " + TurnCounterText());
            const auto a2 = static_cast<float>(Arg(attr, 2));
            const auto a3 = static_cast<float>(Arg(attr, 3));
            const bool two = !IsFourPlayer();
            float end = 0;
            if (!two) {
                float y = -a2, x = a3;
                // At the four-player table the play order decides which of the two values is x,
                // which is y and with what sign; the seat's own turn is added afterwards. Place 1
                // at the left seat with 100 and 0 gives 90 degrees, plus 450 is 540, so the arrow
                // ends at 180.
                switch (seat ? seat->playerPlayOrder : 0) {
                    case 1:
                        y = a2, x = -a3;
                        break;
                    case 2:
                        y = -a3, x = -a2;
                        break;
                    case 3:
                        y = -a2, x = a3;
                        break;
                    case 4:
                        y = a3, x = a2;
                        break;
                    default:
                        break;
                }
                end = SeatRotationOffset(seatId) + std::atan2(y, x) * kRadToDeg;
            } else {
                // Two players: arguments -100 and 0 give atan2(100, 0) = 90 degrees, plus 360 is
                // 450, so the arrow ends at 90, or at 270 for the white player. The added circle
                // is needed because std::atan2 goes down to -180 and std::fmod would keep the
                // minus sign.
                end = (seat && seat->IsWhitePlayer() ? 180.0f : 0.0f) + std::atan2(-a2, a3) * kRadToDeg + 360.0f;
            }
            iv.interpolationEndAngle = std::fmod(end, 360.0f);
            if (stricker) {
                // If an arrow with a scale above 1 is already drawn, it swings from its present
                // angle to the shot's. Otherwise it starts at the final angle, as there is nothing
                // to swing from.
                float start = stricker->powerScale > 1 ? stricker->GetAimAngle() : iv.interpolationEndAngle;
                // Brings a negative angle into the range from 0 to 360: -30 becomes 330.
                if (two) start += 360.0f;
                iv.interpolationStartAngle = std::fmod(start, 360.0f);
                iv.interpolationStartPowerScale = stricker->powerScale;
                // A shot that comes without an aim before it still shows a draw: from a scale of 1
                // the arrow grows to 2. A larger scale is kept as it is.
                iv.interpolationEndPowerScale = stricker->powerScale > 1 ? stricker->powerScale : 2.0f;
                iv.interpolationStartPowerLength = stricker->powerLength;
                iv.interpolationEndPowerLength = stricker->powerLength;
            }
            break;
        }
        case Input::AIMING: {
            // The reverse of EncodeAiming: 921600 becomes 225 degrees, and 6144 a scale of 1.5.
            iv.interpolationEndAngle = static_cast<float>(Arg(attr, 0)) / 4096.0f;
            iv.interpolationEndPowerScale = static_cast<float>(Arg(attr, 1)) / 4096.0f;
            iv.interpolationEndPowerLength = static_cast<float>(Arg(attr, 2)) / 4096.0f;
            if (stricker) {
                // The angle jumps straight to the new value; just the scale and the length glide.
                iv.interpolationStartAngle = iv.interpolationEndAngle;
                // Falling to 1 or below happens at once, other changes glide. From 3 to 2 the
                // arrow shrinks step by step; from 3 to 0.5 it starts at 0.5.
                iv.interpolationStartPowerScale = iv.interpolationEndPowerScale <= 1 && stricker->powerScale > 1
                                                      ? iv.interpolationEndPowerScale
                                                      : stricker->powerScale;
                // The length follows the same idea: it glides from the present length while the
                // new scale is above 1, and otherwise takes the new length at once.
                iv.interpolationStartPowerLength =
                    iv.interpolationEndPowerScale > 1 ? stricker->powerLength : iv.interpolationEndPowerLength;
            }
            // Start and end are turned into the local view together, after both are set. Turning
            // just one would make the arrow sweep across the board.
            iv.interpolationStartAngle = RotateRemoteAngle(iv.interpolationStartAngle, seatId);
            iv.interpolationEndAngle = RotateRemoteAngle(iv.interpolationEndAngle, seatId);
            break;
        }
        default: {
            // Grab, release, move and aim commands also come here. The start is where the solver
            // has the striker now, not where the last message said, so the movement joins up
            // without a jump. Values stay in the solver's integer units, undivided, because
            // remoteMovex takes them so.
            const auto now = getStrickerPosAndForceOrVelx(seatId);
            iv.interpolationStartPos = {now.size() > 0 ? static_cast<float>(now[0]) : 0.0f,
                                        now.size() > 1 ? static_cast<float>(now[1]) : 0.0f, 0};
            iv.interpolationEndPos = {static_cast<float>(Arg(attr, 0)), static_cast<float>(Arg(attr, 1)), 0};
            break;
        }
    }
    // Release, moving, aiming and fire are stretched over the interval. Grab, move and aim begin
    // with the interval used up, so the first frame that adds time executes them at once.
    switch (attr.typeofinput) {
        case Input::RELEASE_GRAB:
        case Input::MOVING:
        case Input::AIMING:
        case Input::FIRE:
            timeElapsedSinceCommandExecutionStart = 0;
            break;
        default:
            timeElapsedSinceCommandExecutionStart = interval;
            break;
    }
}

void OnlineGamePlay::InterPolateRemoteExecutionQValue() {
    if (remoteExecutionQueue.empty()) {
        // Between two aim messages the arrow is redrawn in every frame from the last values
        // received; ProcessRemoteStriketAttribute stores them.
        if (isStrickerInAim) {
            CarromPlayer* turnPlayer = GetCurrentTurnPlayer();
            if (Stricker* stricker = turnPlayer ? GetPlayerStricker(turnPlayer->whichPlayer) : nullptr)
                stricker->showDirectionArrow(strickerLastReceivedAimAngle, strickerLastReceivedAimPowerScale,
                                             strickerLastReceivedAimPowerLength);
        }
        return;
    }
    auto command = remoteExecutionQueue.front();
    const float interval = StrikerInterpolateInterval(command->isFromWH);
    timeElapsedSinceCommandExecutionStart += static_cast<float>(engine::Time::deltaTime());
    // When the interval is over, the command itself is executed with its exact arguments, so
    // rounding in the steps before it does not add up.
    if (timeElapsedSinceCommandExecutionStart > interval) {
        timeElapsedSinceCommandExecutionStart = interval;
        ProcessRemoteStriketAttribute(command->attr);
        return;
    }
    // With an interval of 0.1 s and 0.025 s elapsed, f is 0.25, and a move from 4096 to 8192 is
    // drawn at 5120. An interval of 0 gives 1 and avoids a division by zero.
    const float f = interval > 0 ? timeElapsedSinceCommandExecutionStart / interval : 1.0f;
    CarromPlayer* seat = GetCarromPlayerByPid(command->fromPid);
    // Nothing is drawn without a seat, but the time above has been added, so the command still
    // ends and leaves the queue.
    if (!seat) return;
    const auto& iv = *interpolationVars;
    const Input type = command->attr.typeofinput;
    if (isStrickerInMove) {
        const float x = Lerp(iv.interpolationStartPos.x, iv.interpolationEndPos.x, f);
        const float y = Lerp(iv.interpolationStartPos.y, iv.interpolationEndPos.y, f);
        // The steps in between go through the solver, not just the view, so its striker is already
        // on the way when the final position arrives.
        CarromPlugin::PluginCarrom_remoteMovex(seat->whichPlayer, static_cast<std::int32_t>(x),
                                               static_cast<std::int32_t>(y));
    }
    // A fire draws its arrow even if no aim was seen before. A release is left out, since its
    // interpolation carries no arrow values.
    if ((isStrickerInAim && type != Input::RELEASE_GRAB) || type == Input::FIRE) {
        if (Stricker* stricker = GetPlayerStricker(seat->whichPlayer))
            stricker->showDirectionArrow(Lerp(iv.interpolationStartAngle, iv.interpolationEndAngle, f),
                                         Lerp(iv.interpolationStartPowerScale, iv.interpolationEndPowerScale, f),
                                         Lerp(iv.interpolationStartPowerLength, iv.interpolationEndPowerLength, f));
    }
    // A release out of an aim has nothing to animate, so the rest of its interval is skipped and
    // the next frame executes it.
    if (isStrickerInAim && type == Input::RELEASE_GRAB) timeElapsedSinceCommandExecutionStart = interval;
}

void OnlineGamePlay::ProcessRemoteStriketAttribute(const mg::common::StrikeAttribute& attribute) {
    // The command is copied first: emptying the queues below would otherwise free what it names.
    const mg::common::StrikeAttribute attr = attribute;
    std::string fromPid;
    // The command is removed before anything else can return, so even one that cannot be replayed
    // does not block those behind it.
    if (!remoteExecutionQueue.empty()) {
        fromPid = remoteExecutionQueue.front()->fromPid;
        remoteExecutionQueue.pop_front();
    }
    CarromPlayer* seat = GetCarromPlayerByPid(fromPid);
    const std::int32_t seatId = seat ? seat->whichPlayer : Seat::PLAYER_POSITION_ID_MAX;
    Stricker* stricker = seat ? GetPlayerStricker(seatId) : nullptr;
    const auto a0 = Arg(attr, 0), a1 = Arg(attr, 1), a2 = Arg(attr, 2), a3 = Arg(attr, 3);
    const std::string pair = std::to_string(a0) + ", " + std::to_string(a1);
    if (!seat) {
        clog::warn("Remote input from " + fromPid + " has no seat; not replayed");
        RunWifiBlinkTimer();
        return;
    }
    switch (attr.typeofinput) {
        case Input::GRAB:
            clog::log("<-- Receiving state change - grab " + pair);
            CarromPlugin::PluginCarrom_remoteGrabx(seatId, a0, a1);
            // A grab ends whatever arrow or marks the last input left on the striker.
            if (stricker) stricker->hideAllDecorations();
            break;
        case Input::RELEASE_GRAB:
            clog::log("<-- Receiving state change - release grab " + pair);
            CarromPlugin::PluginCarrom_remoteReleaseGrabx(seatId, a0, a1);
            break;
        case Input::MOVE:
        case Input::MOVING:
            clog::log(std::string(attr.typeofinput == Input::MOVE ? "<-- Receiving state change - move "
                                                                  : "<-- Receiving state change - moving ") +
                      pair);
            CarromPlugin::PluginCarrom_remoteMovex(seatId, a0, a1);
            break;
        case Input::AIM:
            clog::log("<-- Receiving state change - aim " + pair);
            CarromPlugin::PluginCarrom_remoteAimx(seatId, a0, a1);
            break;
        case Input::AIMING:
            clog::log("<-- Receiving state change - aiming " + FloatText(a0 / 4096.0f) + ", " +
                      FloatText(a1 / 4096.0f) + ", " + FloatText(a2 / 4096.0f));
            // An aiming input does not touch the solver: it is just drawn and stored, so that
            // InterPolateRemoteExecutionQValue can keep redrawing it. The fire carries its own
            // values.
            if (stricker) {
                strickerLastReceivedAimAngle = RotateRemoteAngle(a0 / 4096.0f, seatId);
                strickerLastReceivedAimPowerScale = a1 / 4096.0f;
                strickerLastReceivedAimPowerLength = a2 / 4096.0f;
                stricker->showDirectionArrow(strickerLastReceivedAimAngle, strickerLastReceivedAimPowerScale,
                                             strickerLastReceivedAimPowerLength);
            }
            break;
        case Input::FIRE: {
            if (currentTurnContext) currentTurnContext->time_remoteFireExecStart = Now();
            clog::log("<-- Receiving state change - fire " + std::to_string(a0) + ", " + std::to_string(a1) + ", " +
                      std::to_string(a2) + ", " + std::to_string(a3));
            // The solver gets the sender's four integers unchanged. Passing them through degrees
            // or floats would let this board end differently from the sender's, and the checksums
            // would no longer agree.
            CarromPlugin::PluginCarrom_remoteFirex(seatId, a0, a1, a2, a3);
            if (stricker) stricker->hideAllDecorations();
            // The shot ends the turn's inputs. Anything still queued would move the striker while
            // the coins are rolling.
            remoteCommandsToExecute.clear();
            remoteExecutionQueue.clear();
            if (currentTurnContext) currentTurnContext->time_remoteFireExecEnd = Now();
            Count("gameplay.c.remotefireexecute", 1, JoinNumbers(getStrickerPosAndForceOrVelx(Seat::PLAYER_TOP), ":"),
                  TurnCounterText(), GetBoardChecksum());
            break;
        }
    }
    // The quiet clock counts from the replay as well as from the arrival, so a long queue is not
    // taken for silence.
    RunWifiBlinkTimer();
}

// ---- Turn summary --------------------------------------------------------------------------------

void OnlineGamePlay::SendTurnSummary(bool repaired, bool matching) {
    // Needs a turn context; HandleGameStateMsg tests for one and calls this before the context is
    // replaced, so the figures are those of the turn that has just ended.
    const auto& c = *currentTurnContext;
    // The later time goes first: d(time_SendFire, time_TurnStart) is how long the player took to
    // shoot.
    const auto d = [](std::int64_t a, std::int64_t b) {
        return std::to_string(TurnContext::WholeSecondsBetween(a, b));
    };
    // Ten durations joined by colons and known just by their place: shooting, own checksum, then
    // pairs for the server and the peer channel. A new figure in the middle would shift the
    // meaning of all that follow.
    const std::string phylum =
        d(c.time_SendFire, c.time_TurnStart) + ":" + d(c.time_SendCheckSum, c.time_SendFire) + ":" +
        d(c.time_ReceiveFireMG, c.time_TurnStart) + ":" + d(c.time_ReceiveFireWH, c.time_TurnStart) + ":" +
        d(c.time_remoteFireExecStart, c.time_ReceiveFireMG) + ":" +
        d(c.time_remoteFireExecStart, c.time_ReceiveFireWH) + ":" + d(c.time_remoteFireExecEnd, c.time_ReceiveFireMG) +
        ":" + d(c.time_remoteFireExecEnd, c.time_ReceiveFireWH) + ":" + d(c.time_SendCheckSum, c.time_ReceiveFireMG) +
        ":" + d(c.time_SendCheckSum, c.time_ReceiveFireWH);
    // An undisturbed own turn with twelve peer sends reads "T:CN:BN:FN:RN:SY:0:12:0:0:I:0:0": turn
    // player, no connection issue, no change to background or foreground, no repair, matching
    // checksum, then the send and receive counts and the interpolation delays.
    const std::string family =
        std::string(c.isTurnPlayer ? "T" : "O") + ":" + (c.hasConnectionIssue ? "CY" : "CN") + ":" +
        (c.didBGhappen ? "BY" : "BN") + ":" + (c.didFGHappen ? "FY" : "FN") + ":" + (repaired ? "RY" : "RN") + ":" +
        (matching ? "SY" : "SN") + ":" + std::to_string(c.countOfOtherInputsGeneratedMG) + ":" +
        std::to_string(c.countOfOtherInputsGeneratedWH) + ":" + std::to_string(c.countOfOtherInputReceivedMG) + ":" +
        std::to_string(c.countOfOtherInputReceivedWH) + ":I:" + std::to_string(c.maxInterpolationSeconds) + ":" +
        std::to_string(c.noOfInterpolationsAbove2Secs);
    // The statistic's count is how long the next state took to come after this client's checksum.
    const auto count = TurnContext::WholeSecondsBetween(Now(), c.time_SendCheckSum);
    Globals::sendStatWithRoomId(Counter::debug, static_cast<std::int32_t>(count),
                                std::string("gameplay.c.turncontext.") + (c.isTurnPlayer ? "t" : "o"), phylum,
                                std::to_string(c.currentGameState.turnCntr), family);
}

// ---- Turn states ---------------------------------------------------------------------------------

void OnlineGamePlay::HandleGameStateMsg(const mg::common::CarromGameState& state) {
    // A state from the server shows that the match goes on, so the waiting notice ends. The ribbon
    // is hidden just if this match put the notice there; another ribbon is left alone.
    opponentConnectionIssue = false;
    if (opponentDisconnectionMsgShown) {
        if (auto* ribbon = RibbonText::instance) ribbon->HideRibbon();
        opponentDisconnectionMsgShown = false;
    }

    // Taken before any repair. The decision to rearrange below rests on this value and not on the
    // board after coins have been added.
    const std::string before = GetBoardChecksum();
    bool repaired = false;
    bool matching = true;
    // The first state is left out because OnHandleGameStateMsg sets up the board for it. Later, a
    // repair follows from a different checksum or an unconfirmed coin count, and an empty coin
    // list also counts as unconfirmed.
    if (!state.isFirst && (before != state.lastValidChecksum || CheckSimilarityOfStateAndBoard(state.coins) != 1)) {
        CheckForMissingCoinAndAdd(state);
        // With equal checksums and just a wrong count, adding the missing coins is enough.
        // Otherwise the whole board is laid out again, from the state's layout or, if it has none,
        // from the saved opening layout.
        if (before != state.lastValidChecksum)
            ForceArrangeBoard(!state.coininfo.empty() ? state.coininfo : carromOkeyCoinPositions,
                              state.lastValidChecksum);
        repaired = true;
        // Just reported in the turn summary; play goes on with the board as it is.
        matching = GetBoardChecksum() == state.lastValidChecksum;
    }

    // The board after the sync but before the state's own changes, such as coins put back. The end
    // of this method compares with it.
    const std::string synced = GetBoardChecksum();
    // Shot and checksum of the finished turn must not be sent again after a later reconnect, and
    // inputs still queued must not be replayed into the new turn.
    lastShootMessageSent.reset();
    lastCoinChecksumSent.reset();
    remoteCommandsToExecute.clear();
    remoteExecutionQueue.clear();
    interpolationVars = std::make_shared<OnlineStrickerInterpolation>();
    timeElapsedSinceCommandExecutionStart = 0;

    // A state with the same counter, as after a reconnect, refreshes the state but keeps the
    // turn's times, counts and its one repair attempt.
    const bool newTurn = !currentTurnContext || currentTurnContext->currentGameState.turnCntr != state.turnCntr;
    if (currentTurnContext && newTurn) SendTurnSummary(repaired, matching);
    if (newTurn) {
        auto context = std::make_shared<TurnContext>();
        context->currentGameState = state;
        context->time_TurnStart = Now();
        // turnTimeRemain is added to a clock in milliseconds: 15000 sets the end 15 seconds after
        // now.
        context->time_TurnShouldEndAt = context->time_TurnStart + state.turnTimeRemain;
        const std::string own = OwnPid();
        context->isTurnPlayer = std::any_of(state.carromPlayers.begin(), state.carromPlayers.end(),
                                            [&](const auto& p) { return p.myturn && p.pid == own; });
        // The app's background marks of the turn so far belong to the turn that replaces it.
        currentTurnContext = std::move(context);
        Count("gameplay.c.boardstate", currentTurnContext->isTurnPlayer ? 1 : 0, GetBoardChecksum(),
              std::to_string(state.turnCntr), "");
    } else {
        currentTurnContext->currentGameState = state;
    }

    clog::log("Last valid checksum from server --> " + state.lastValidChecksum);
    // The new context must be in place before this call, because what it triggers reads the turn
    // counter from there.
    OnHandleGameStateMsg(state);

    StopWifiBlink(false);
    CarromPlayer* self = GetCarromPlayer(Seat::PLAYER_SELF);
    // The quiet clock runs while the client waits for somebody else. In the own turn nobody else
    // is expected to send, so it stays stopped.
    if (!self || !self->IsMyTurn()) {
        RunWifiBlinkTimer();
    } else if (!state.isFirst) {
        if (auto* chat = TextchatAndEmojiController::instance) chat->ClosePanelOnPlayersTurn();
    }

    const std::string after = GetBoardChecksum();
    Count("gameplay.c.handle_gamestate", 1, after + ":" + synced, std::to_string(state.turnCntr), kScene);
    // A later layout under the same checksum replaces the earlier one: it is the board this
    // client reached most recently for that checksum.
    if (after != synced) checksumOverrideCoinPositions[synced] = getBoardCoinInfox();
    // SendChecksum reports it next to the final checksum, which shows whether a mismatch was there
    // before the shot.
    currentTurnContext->checksumAtTurnStartAfterBoardSyncAndAutoMovesMade = after;
}

void OnlineGamePlay::OnHandleGameStateMsg(const mg::common::CarromGameState& state) {
    // Finds a seat's entry in the state by pid. Null for a seat without a network player or one
    // the state does not list, so each use has to check.
    const auto stateOf = [&](const CarromPlayer* seat) -> const mg::common::PlayerState* {
        if (!seat || !seat->sdkPlayer) return nullptr;
        for (const auto& player : state.carromPlayers)
            if (player.pid == seat->sdkPlayer->pid) return &player;
        return nullptr;
    };
    CarromPlayer* self = GetCarromPlayer(Seat::PLAYER_SELF);
    if (state.isFirst) {
        // Equipment comes first, so that the coins and strikers set up below already use each
        // seat's choice.
        SetPlayerEquipment(cachedGameStartContext);
        // The team that opens plays white. If the own partner has the first turn, ownWhite is true
        // for both own seats, and the other team gets black.
        bool ownWhite = false;
        if (board) {
            for (auto* seat : board->GetAllCarromPlayers()) {
                const auto* player = stateOf(seat);
                if (IsMyTeam(seat) && player && player->myturn) ownWhite = true;
            }
            for (auto* seat : board->GetAllCarromPlayers()) seat->SetMyCoinType(IsMyTeam(seat) ? ownWhite : !ownWhite);
        }
        // Sets the turn flags, which GetCurrentTurnPlayer needs a few lines down.
        HandleBoardSate(state);
        // Start angle and play order must reach the solver before the board is reset and the game
        // started, since both shape the opening layout.
        CarromPlugin::PluginCarrom_setCoinSetStartAngle(state.startangle);
        CarromPlugin::PluginCarrom_setPlayerPlayOrder(self ? self->playerPlayOrder : 1);
        if (board) board->ResetBoard();
        CarromPlugin::PluginCarrom_tryStartGame();
        CarromPlayer* turnPlayer = GetCurrentTurnPlayer();
        if (turnPlayer) CarromPlugin::PluginCarrom_tryTurnForPlayer(turnPlayer->whichPlayer, true);
        OnHandleStateRibbonMsg(turnPlayer, ownWhite);
        if (turnPlayer) SetPlayerCoinShine(turnPlayer);
        if (board)
            for (auto* seat : board->GetAllCarromPlayers()) seat->HideRedCoin();
        OnHandleStateTooltip();
        // The opening layout is the fallback for a repair when the server sends no coin positions.
        carromOkeyCoinPositions = getBoardCoinInfox();
        if (board && board->ingameTopHUD) board->ingameTopHUD->RefreshTeamLabels();
        // Lets the turn sound play in the first own turn, even if this client opens the game.
        myTurnSfxIsNeedToPlay = true;
        return;
    }
    // The server has moved on while the local turn is still open. It is closed first, or the next
    // turn would be started on top of it.
    if (CarromPlugin::PluginCarrom_getBoardState() == 3) {
        clog::error("Player didn't finish the turn. Finishing the turn.");
        FinishTurn(true);
    }
    // Must come before GetCurrentTurnPlayer, which depends on the turn flags set in it.
    HandleBoardSate(state);
    CarromPlayer* turnPlayer = GetCurrentTurnPlayer();
    if (!turnPlayer) return;
    CarromPlugin::PluginCarrom_tryTurnForPlayer(turnPlayer->whichPlayer, true);
    SetPlayerCoinShine(turnPlayer);
    const auto* player = stateOf(turnPlayer);
    if (!player) return;
    // With one own coin left and the queen still on the board, potting that coin would be a foul,
    // so just the queen shines. This overrides the shine SetPlayerCoinShine has just set, and so
    // has to follow it.
    if (IsLastCoinRemainning(turnPlayer) && player->redPotted == 0 && IsQueenAvilableOnBoard() && board) {
        for (Coin* coin : board->CoinsOnBoard()) coin->SetCoinShine(coin->tagName == "CQ");
    }
    // The queen is already taken, so its waiting view no longer needs to draw attention.
    if (player->redPotted != 0) {
        if (Coin* queen = waitingRed.get()) queen->SetCoinShine(false);
    }
}

void OnlineGamePlay::HandleBoardSate(const mg::common::CarromGameState& state) {
    // The entries are weak handles, and a view that has been destroyed since the turn ended is
    // passed over.
    const auto findAnimation = [&](const std::string& id) -> Coin* {
        for (const auto& ref : pocketedCoinForAnimation)
            if (Coin* coin = ref.get(); coin && coin->id == id) return coin;
        return nullptr;
    };
    const auto inAnimation = [&](const Coin* coin) {
        return std::any_of(pocketedCoinForAnimation.begin(), pocketedCoinForAnimation.end(),
                           [&](const auto& ref) { return ref.get() == coin; });
    };
    // Seats that give coins back without having the turn. Their whole team's score is set again
    // after the loop.
    std::vector<CarromPlayer*> noted;
    for (const auto& player : state.carromPlayers) {
        CarromPlayer* seat = GetCarromPlayerByPid(player.pid);
        if (!seat) {
            clog::error("cp == null");
            continue;
        }
        // 0 means no foul. A value of 1 passes false and any higher one true, the switch between
        // the two foul kinds.
        if (player.flags > 0) Foul(seat, player.flags != 1);

        bool pocketed = false;
        for (const auto& id : player.mycoins) {
            seat->GrantCoin(id);
            // The queen may have been pocketed in an earlier turn, and OnFinishTurn empties the
            // list each time. Adding it here lets the lookup just below find it and fly it to the
            // player with the covering coin.
            if (id == "c0") {
                if (Coin* queen = waitingRed.get(); queen && !inAnimation(queen)) {
                    pocketedCoinForAnimation.emplace_back(queen);
                    pocketed = true;
                }
            }
            if (Coin* coin = findAnimation(id)) {
                coin->SetCoinShine(false);
                // The queen has the value 0 and flies to the seat's red coin; all other coins fly
                // to its coloured one.
                Coin* icon = Coin::GetCoinValue(id) != 0 ? seat->GetMyCoinType() : seat->GetRedCoin();
                const engine::Vector3 target = icon ? icon->gameObject().transform().position() : engine::Vector3{};
                const std::int32_t score = player.score;
                // The score changes when the coin lands, not before. It is copied because the
                // state it comes from may be gone by then, and the view destroys itself at the end
                // of its flight.
                coin->startFlyToPlayer(
                    target,
                    [seat, score](Coin& landed) {
                        seat->SetScore(score);
                        engine::GameObject::Destroy(&landed.gameObject());
                    },
                    0.5f);
                pocketed = true;
            }
        }
        // Called once per seat, however many coins went in.
        if (pocketed) PoketedCoin(seat);

        // The seat held an uncovered queen and the state takes it away. Its view joins the list
        // here so that the return of coins further down can fly it back. This has to happen before
        // redCoveredStatus is overwritten.
        if (seat->redCoveredStatus == 1 && player.redPotted == 0) {
            if (Coin* queen = waitingRed.get()) {
                if (!inAnimation(queen)) pocketedCoinForAnimation.emplace_back(queen);
                waitingRed = nullptr;
            }
        }

        // The old status is compared with the new one to pick the event: 1 to 0 is a failed cover,
        // 0 to 1 a queen just pocketed, 1 to 2 a cover. A jump from 0 to 2 reports just the cover,
        // and an unchanged value nothing. Storing the new status before the comparison would
        // silence them all.
        if (player.redPotted <= 0) {
            if (seat->redCoveredStatus == 1) QueenCoverFailed(seat);
            seat->redCoveredStatus = player.redPotted;
            seat->HideRedCoin();
        } else {
            if (player.redPotted == 2 && seat->redCoveredStatus != 2)
                QueenCoverSucccess(seat);
            else if (seat->redCoveredStatus == 0)
                QueenJustPocketed(seat);
            seat->redCoveredStatus = player.redPotted;
            seat->ShowRedCoin(player.redPotted == 1);
        }

        if (player.myturn) {
            seat->SetMyTurn(true);
            clog::log("Set turn to payer " + player.pid + ", " + seat->GetDisplayName());
        } else {
            seat->SetMyTurn(false);
        }

        if (!player.returnCoinsToBoard.empty()) {
            if (!player.myturn) noted.push_back(seat);
            // A player who gives coins back sees the new score at once, without waiting for a
            // flight to end.
            seat->SetScore(player.score);
            for (const auto& id : player.returnCoinsToBoard) {
                const auto value = CoinNumber(id);
                if (!value || *value < 0) continue;
                // The solver must have the coin first, since the view looked up on the next line
                // belongs to it.
                CarromPlugin::PluginCarrom_addCoinToBoard(*value);
                Coin* onBoard = board ? board->GetCoin(id) : nullptr;
                if (!onBoard) continue;
                // The real coin stays hidden while its old view flies to the place, or the player
                // would see the same coin twice.
                onBoard->hideAll();
                onBoard->setHideOnStart(true);
                if (Coin* flying = findAnimation(id)) {
                    // A weak handle, because the board may have removed the coin before the flight
                    // ends.
                    engine::Ref<Coin> target(onBoard);
                    flying->startFlyToPlayer(
                        onBoard->gameObject().transform().position(),
                        [target](Coin& landed) {
                            if (Coin* coin = target.get()) coin->ShowAll();
                            engine::GameObject::Destroy(&landed.gameObject());
                        },
                        0.5f);
                } else {
                    // Without a view to fly, nothing would reveal the coin later, so it is shown
                    // straight away.
                    clog::warn("Dupe coin for animation not found for " + id);
                    onBoard->ShowAll();
                }
            }
        }
    }
    for (CarromPlayer* seat : noted) {
        // A returned coin can change the partner's score too, so every seated member takes the
        // value from the state.
        for (CarromPlayer* member : GetMyTeam(seat)) {
            if (!member || !member->sdkPlayer) continue;
            for (const auto& player : state.carromPlayers) {
                if (player.pid != member->sdkPlayer->pid) continue;
                member->SetScore(player.score);
                clog::log("FORCE SCORE FOR TEAM" + player.pid);
            }
        }
    }
    // Emptied just now, since both the coins won and those returned search this list. The flying
    // views remain and destroy themselves on landing.
    pocketedCoinForAnimation.clear();
    // The opening layout is turned towards whoever starts: 0 degrees for the own seat, 90 for the
    // right, 180 for the top and 270 for the left one. Without a turn player it is not turned.
    if (state.isFirst && board) {
        float degrees = 0;
        if (CarromPlayer* first = GetCurrentTurnPlayer()) {
            switch (first->whichPlayer) {
                case Seat::PLAYER_SELF:
                    clog::log("FIRST TURN ---> PLAYER");
                    break;
                case Seat::PLAYER_TOP:
                    degrees = 180;
                    clog::log("FIRST TURN ---> TOP PLAYER");
                    break;
                case Seat::PLAYER_LEFT:
                    degrees = 270;
                    clog::log("FIRST TURN ---> LEFT PLAYER");
                    break;
                case Seat::PLAYER_RIGHT:
                    degrees = 90;
                    clog::log("FIRST TURN ---> RIGHT PLAYER");
                    break;
                default:
                    break;
            }
        }
        board->gameObject().transform().SetLocalEulerAngles({0, 0, degrees});
    }
    maxTurnTime = static_cast<float>(state.maxTime);
}

void OnlineGamePlay::OnHandleStateRibbonMsg(CarromPlayer* turnPlayer, bool whitePlayer) {
    CarromPlayer* self = GetCarromPlayer(Seat::PLAYER_SELF);
    // Also the text when no turn player is known, because neither of the tests below then applies.
    std::string text = "Opponents Turn";
    if (turnPlayer && turnPlayer == self)
        text = "Your Turn";
    else if (turnPlayer && IsMyTeam(turnPlayer))
        text = "Partner's Turn";
    if (auto* ribbon = RibbonText::instance) {
        ribbon->ShowRibbon(text, "Pot", 2.0f);
        // Shows the own puck in the own team's colour, whoever has the turn.
        if (self) ribbon->ShowCoin(self->myPuckID, self->myPuckLevel, whitePlayer ? "CW" : "CB");
        ribbon->closeGraphiti();
    }
}

void OnlineGamePlay::OnHandleStateTooltip() {
    CarromPlayer* self = GetCarromPlayer(Seat::PLAYER_SELF);
    if (!self) return;
    std::string puck = "default_puck";
    if (auto profile = Globals::getCarromPlayerProfile()) {
        if (auto preference = profile->GetPreference(); preference && preference->puckID) puck = *preference->puckID;
    }
    // The default puck is described by the seat's colour. With any other puck its id itself is put
    // into the sentence.
    const std::string colour = puck == "default_puck" ? (self->IsWhitePlayer() ? "White" : "Black") : puck;
    ShowSeatTooltip(self, "Pot all " + colour + " coins to win.", 7.0f);
}

// Gives 1 for equal counts, -2 for different ones and -1 when the state lists no coins. Just the
// number is compared, not which coins they are; the checksum covers that. The list "c0", "c-1",
// "c5" counts as two, since "c-1" is no coin.
std::int32_t OnlineGamePlay::CheckSimilarityOfStateAndBoard(const std::vector<std::string>& coins) const {
    if (coins.empty()) return -1;
    const auto listed = static_cast<std::size_t>(
        std::count_if(coins.begin(), coins.end(), [](const std::string& id) { return id != "c-1"; }));
    // A negative count is raised to 0 first, as the conversion to an unsigned type would turn it
    // into a huge number.
    const auto onBoard = static_cast<std::size_t>(std::max(0, CarromPlugin::PluginCarrom_getCoinCountOnBoard()));
    return onBoard == listed ? 1 : -2;
}

void OnlineGamePlay::CheckForMissingCoinAndAdd(const mg::common::CarromGameState& state) {
    if (state.coins.empty()) {
        clog::warn("ArrengeAndOrder: state.coins == null || state.coins.Length == 0");
        return;
    }
    if (CheckSimilarityOfStateAndBoard(state.coins) == 1) return;
    const auto layout = getBoardCoinInfox();
    const auto onBoard = [&](std::int32_t number) {
        // The layout has one leading value and then three per coin, the number first, so the
        // numbers stand at 1, 4, 7 and so on.
        for (std::size_t i = 1; i + 2 < layout.size(); i += 3)
            if (layout[i] == number) return true;
        return false;
    };
    for (const auto& id : state.coins) {
        if (id == "c-1") continue;
        const auto number = CoinNumber(id);
        // The bounds keep a malformed id away from the solver, and the check for coins already
        // present keeps one from being added twice.
        if (!number || *number < 0 || *number > kMaxCoinNumber || onBoard(*number)) continue;
        CarromPlugin::PluginCarrom_addCoinToBoard(*number);
        Count("gameplay.c.addingMissingCoin", 1, id, "", "");
    }
}

void OnlineGamePlay::ForceArrangeBoard(const std::vector<std::int32_t>& coininfo, const std::string& expectedChecksum) {
    // The layout is chosen by rank: one stored for the expected checksum wins, then the one passed
    // in, then the opening layout. The tag in the statistic tells which: "Y:2", "N" or "Y".
    std::vector<std::int32_t> layout = coininfo;
    std::string tag = "N";
    if (layout.empty()) {
        layout = carromOkeyCoinPositions;
        tag = "Y";
    }
    if (auto it = checksumOverrideCoinPositions.find(expectedChecksum); it != checksumOverrideCoinPositions.end()) {
        layout = it->second;
        tag = "Y:2";
    }
    const std::string old = GetBoardChecksum();
    // All coins are removed first, so a coin missing from the layout is gone afterwards and none
    // is there twice.
    CarromPlugin::PluginCarrom_clearAllCoins();
    // Entries begin at index 1 and take three values: number, x and y. A list of 7 holds two
    // coins; a list of 6 holds one, and the rest from index 4 on is skipped.
    for (std::size_t i = 1; i < layout.size(); i += 3) {
        if (i + 2 >= layout.size()) {
            clog::warn("ForceArrangeBoard: incomplete coin entry at " + std::to_string(i) + " skipped");
            break;
        }
        const std::int32_t number = layout[i];
        // A bad number costs just its own entry; the coins after it are still placed.
        if (number < 0 || number > kMaxCoinNumber) {
            clog::warn("ForceArrangeBoard: coin number " + std::to_string(number) + " skipped");
            continue;
        }
        CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(number, layout[i + 1], layout[i + 2]);
    }
    const std::string now = GetBoardChecksum();
    Count("gameplay.c.forcearrange", 1, old + ":" + now + ":" + expectedChecksum + ":" + tag, TurnCounterText(), now);
}

void OnlineGamePlay::ClearPocketedCoinAnimationArray() {
    if (Coin* queen = waitingRed.get()) {
        // The queen is destroyed at once, so it leaves the list first. Otherwise the loop below
        // would start an animation on a view that is being destroyed.
        std::erase_if(pocketedCoinForAnimation, [&](const auto& ref) { return ref.get() == queen; });
        queen->gameObject().SetParent(nullptr);
        engine::GameObject::Destroy(&queen->gameObject());
        clog::log("----- Destroyed queen on ready state. -----");
    }
    waitingRed = nullptr;
    for (const auto& ref : pocketedCoinForAnimation)
        if (Coin* coin = ref.get()) coin->startSelfDestructionAnimation();
    pocketedCoinForAnimation.clear();
}

float OnlineGamePlay::CalculateElapsedTurnTimerValue() {
    // Before the first state there is no start time, and the last value is returned unchanged.
    if (!currentTurnContext) return elapsedTurnTimer;
    // Milliseconds from the wall clock, not summed frame times, so a pause of the app is included.
    elapsedTurnTimer = static_cast<float>(Now() - currentTurnContext->time_TurnStart);
    return elapsedTurnTimer;
}

void OnlineGamePlay::OnBoardCoinReseted() { ClearPocketedCoinAnimationArray(); }

void OnlineGamePlay::OnFoul(CarromPlayer* turnPlayer, bool isStrikerFoul) {
    // The striker went down while sliding or shot, so its drag sound is ended here.
    if (isStrikerFoul && turnPlayer) StopSlideSound(GetPlayerStricker(turnPlayer->whichPlayer));
    if (auto* ribbon = RibbonText::instance) {
        ribbon->ShowRibbon("FOUL", isStrikerFoul ? "Do not pot the striker" : "Pot the queen before the last puck",
                           2.0f);
        ribbon->closeGraphiti();
    }
}

void OnlineGamePlay::OnQueenJustPocketed(CarromPlayer* turnPlayer) {
    ShowSeatTooltip(turnPlayer, "Pocket a coin to cover the queen.", 3.0f);
}

void OnlineGamePlay::OnQueenCoverFailed(CarromPlayer* turnPlayer) {
    ShowSeatTooltip(turnPlayer, "Queen cover failed.", 3.0f);
}

void OnlineGamePlay::OnQueenCoverSucccess(CarromPlayer* turnPlayer) {
    ShowSeatTooltip(turnPlayer, "Queen covered.", 3.0f);
}

// ---- Turn end and checksums ----------------------------------------------------------------------

void OnlineGamePlay::OnFinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) {
    // Taken before anything else in this method, so the value sent describes the board as the turn
    // left it.
    const std::string checksum = GetBoardChecksum();
    const bool local = turnPlayer && turnPlayer->IsSelf();
    if (local) clog::log("TOTAL TIME TAKEN FOR CHECKSUMS " + std::to_string(Now() - strikerShootTime));
    // A remote player's turn that ran out on the local clock is the server's to settle.
    if (!expiredOnlineTimer || local) SendChecksum(checksum, "OnFinish");
    // From here on the client waits for the server's next state, and the quiet clock measures that
    // wait.
    RunWifiBlinkTimer();
    clog::log("Finish turn --> " + std::to_string(CarromPlugin::PluginCarrom_getBoardState()));

    // The list is rebuilt for each turn. What is gathered here, HandleBoardSate turns into flights
    // when the server confirms the coins.
    pocketedCoinForAnimation.clear();
    int highlightCoins = 0;
    if (board) {
        for (Ball* body : board->PocketedBodies()) {
            // Bodies with the value -1 are left out before the cast to Coin is tried.
            if (Coin::GetCoinValue(body->id) == -1) continue;
            auto* coin = dynamic_cast<Coin*>(body);
            if (!coin) continue;
            pocketedCoinForAnimation.emplace_back(coin);
            // The queen is remembered separately because it may need a cover in a later turn,
            // after this list has been emptied again.
            if (body->id == "c0") waitingRed = coin;
            // Just the own turn counts towards a highlight. In free style any coin does, otherwise
            // it has to be one of the player's own.
            if (local && (IsFreeStyleMode() || turnPlayer->IsMyCoin(*coin, true))) highlightCoins += 1;
        }
    }
    if (Globals::GetHighlightShareKillSwitch() == 1 && highlightCoins > 0 && isHighlightSaved == 0)
        isHighlightSaved = 1;
    // The recording stops at each turn's end, whether or not a coin went in, so the next shot can
    // start a new one.
    if (IsRecordingStarted) {
        TW::TWSDK::RecorderInstance().stopRecording();
        IsRecordingStarted = false;
    }
}

void OnlineGamePlay::SendChecksum(const std::string& checksum, const std::string& reason) {
    const bool turnPlayer = currentTurnContext && currentTurnContext->isTurnPlayer;
    const std::int32_t when = Globals::GetWhenTurnDiagnosticsEnabled();
    // A bit mask: 1 sends the diagnostics for the own turn, 2 for the others' turns, 3 for both.
    // Bit 4 is read in HandleCheckSumFailure.
    if (((when & 1) && turnPlayer) || ((when & 2) && !turnPlayer)) DumpCurrentTurnDignosticsToServer();

    auto game = GetMg();
    mg::common::CCoinChecksum message;
    message.gameId = std::string(GAME_ID);
    message.srcPid = OwnPid();
    message.roomId = GetCurrentRoomID();
    message.turnCntr = currentTurnContext ? currentTurnContext->currentGameState.turnCntr : -1;
    message.checksum = checksum;
    if (board) message.pottedCoins = board->GetPocketedCoinAsStringArray();
    message.coininfo = getBoardCoinInfox();
    // Stored even if there is no mini game to send with, so HandleReconnect can deliver it once
    // the connection is back.
    lastCoinChecksumSent = message;
    if (game) game->SendMessage(message);
    // CheckOpponentConnection measures from here how long the server's answer is overdue.
    if (currentTurnContext) currentTurnContext->time_SendCheckSum = Now();

    const std::string start =
        currentTurnContext ? currentTurnContext->checksumAtTurnStartAfterBoardSyncAndAutoMovesMade : std::string();
    // The text begins with T or O for the own or another player's turn and ends with the checksum
    // at the turn's start, so both ends of the turn can be compared.
    Count("gameplay.c.send_checksum", currentTurnContext ? currentTurnContext->noOfChecksumIssuesAttempt : 0,
          std::string(turnPlayer ? "T:" : "O:") + reason + ":" + checksum + ":" + start, TurnCounterText(),
          FloatText(wifiBlinktimer));
}

void OnlineGamePlay::DumpCurrentTurnDignosticsToServer() {
    if (Globals::GetWhatTurnDiagnosticsEnabled() == 0) return;
    const auto text = [](std::int32_t info) {
        // The solver may give a null pointer, and building a string from null is undefined, so it
        // becomes an empty one.
        const char* value = CarromPlugin::PluginCarrom_getTurnDebugInfo(info);
        return std::string(value ? value : "");
    };
    platform::json::Json payload = platform::json::Json::object();
    payload["roomId"] = Globals::GetCurrentGameRoomIDIfAvailable();
    payload["debugCoinName"] = text(1);
    payload["debugCoinForce"] = text(4);
    payload["debugCoinPosition"] = text(2);
    payload["debugCoinVelocity"] = text(3);
    auto manager = TW::TWSDK::GetUserMgr();
    if (!manager) return;
    // SendChecksum calls this before it sends. An exception that got out would keep the checksum
    // from the server, so a failed report is just logged.
    try {
        (void)manager->callGameMethod("checksumFailLogFrames", std::move(payload));
    } catch (const std::exception& e) {
        clog::warn(std::string("checksumFailLogFrames: ") + e.what());
    }
}

void OnlineGamePlay::ShowChecksumFailureDialog() {
    const std::string mode = Globals::GetModeName();
    // Built now and copied into the callback, because the scene's mode and room type may have
    // changed by the time the button is pressed.
    const std::string key = gameScene::modeId + "_" + gameScene::roomTypeId;
    auto* dialog = PopupGeneric::popupInstance;
    if (!dialog) {
        clog::error("No dialog in the scene for: Network Error");
    } else {
        dialog->ShowGenericPopup(
            "Network Error", "Try again later !!!", "Exit To Lobby", "",
            [key] {
                // The match is looked up again instead of captured, since the dialog can still be
                // open when this object is gone.
                if (auto* live = Gameplay::GetInstance()) live->ExitToLobby();
                const std::string mode = Globals::GetModeName();
                Globals::sendStatWithRoomId(Counter::popup, 1, "network_error_popup", mode, key,
                                            std::string("hide_") + kScene);
                Count("gameplay.c.exittolobby", 1, mode, "reason.checksumfailure_exit", kScene);
            },
            nullptr, false, false, false, "", "", "");
    }
    // Counted even when the scene has no dialog, so the failure shows in the statistics either
    // way.
    Globals::sendStatWithRoomId(Counter::popup, 1, "network_error_popup", mode, key, std::string("show_") + kScene);
    Count("gameplay.c.checksumfailure", 1, mode, TurnCounterText(), kScene);
}

void OnlineGamePlay::HandleCheckSumFailure(const mg::common::SCoinChecksumFailure& failure) {
    clog::error("Checksum failure " + failure.ToJson().dump());
    if (Globals::GetWhenTurnDiagnosticsEnabled() & 4) DumpCurrentTurnDignosticsToServer();
    if (!currentTurnContext) {
        clog::warn("Checksum failure before the first state; nothing to repair");
        return;
    }
    // One repair per turn: the first failure lays out the server's board and sends a new checksum,
    // a second one in the same turn ends in the dialog. The counter starts afresh with each new
    // TurnContext.
    if (currentTurnContext->noOfChecksumIssuesAttempt <= 0) {
        const std::string old = GetBoardChecksum();
        // Raised before SendChecksum, which reports it with the checksum.
        currentTurnContext->noOfChecksumIssuesAttempt = 1;
        ForceArrangeBoard(failure.coininfo, "NA");
        const std::string now = GetBoardChecksum();
        Count("gameplay.c.checksumfailattempt", currentTurnContext->noOfChecksumIssuesAttempt, old, TurnCounterText(),
              now);
        // The server gets the checksum of the repaired board and can answer with the next state or
        // a second failure.
        SendChecksum(now, "CheckFail");
        return;
    }
    ShowChecksumFailureDialog();
}

void OnlineGamePlay::HandleTurnReject(const mg::common::STurnReject& reject) {
    const std::string reason = ReasonName(reject.reason);
    clog::warn("HandleTurnReject " + reason);
    // The coins of a refused turn were never won, so their views must not fly to a player later.
    // The board itself is not changed here; the checksum test at the next state does that.
    ClearPocketedCoinAnimationArray();
    Count("gameplay.c.turnreject", 1, reason, TurnCounterText(), GetBoardChecksum());
    clog::warn("HandleTurnReject, timerexpired, so resetorefromcache " + reason);
    if (currentTurnContext) currentTurnContext->MarkTurnRejected(Now());
}

// ---- Reconnect -----------------------------------------------------------------------------------

void OnlineGamePlay::HandleReconnect(const mg::common::SBrinzelReconnectMg& reply) {
    const auto& state = reply.gameState;
    const std::string mode = Globals::GetModeName();
    // The match was lost before its first state. Applying this one creates the context, so the
    // counters below are equal and the rest runs as for the same turn.
    if (!currentTurnContext) {
        clog::log("Game hasn't initialized yet, initializing...");
        HandleGameStateMsg(state);
    }
    const std::int32_t c = currentTurnContext->currentGameState.turnCntr;
    const std::int32_t s = state.turnCntr;
    if (c < s) {
        clog::log("Client current turn " + std::to_string(c));
        clog::log("Server turn advanced to next state " + std::to_string(s));
        // The server's next state is applied just when this board already stands where that turn
        // ended. Otherwise the method stops without changing anything.
        if (state.lastValidChecksum != GetBoardChecksum()) {
            clog::error("Unexpected reconnection flow !!!");
            Count("gameplay.c.handle_reconnect", 1, mode, std::to_string(c), "unexpectedflow1");
            return;
        }
        // This clears the pending shot and checksum, so the part below does not send anything from
        // the old turn.
        HandleGameStateMsg(state);
    } else if (s < c) {
        clog::error("ERROR ERROR reconnectMsg.gameState.turnCntr < this.currentGameState.turnCntr. " +
                    std::to_string(c));
        Count("gameplay.c.handle_reconnect", 1, mode, std::to_string(s - c), "unexpectedflow2");
        return;
    }
    clog::log("Server and client is on same turn");
    const std::string own = OwnPid();
    const mg::common::PlayerState* turnState = nullptr;
    for (const auto& player : state.carromPlayers)
        if (player.myturn) turnState = &player;
    auto game = GetMg();
    if (turnState && turnState->pid == own) {
        clog::log("Reconnection state : My turn");
        // The shot goes before the checksum, the order in which they were first sent, since the
        // checksum describes the result of that shot.
        if (lastShootMessageSent && game) {
            clog::log("Reconnection : Sending pending shoot msg");
            game->SendMessage(*lastShootMessageSent);
        }
        if (lastCoinChecksumSent && game) {
            clog::log("Reconnection : Sending pending checksum msg");
            game->SendMessage(*lastCoinChecksumSent);
        }
    } else {
        clog::log("Reconnection state : Opponent turn");
        // A checksum already made means the opponent's shot has been played here, so just that is
        // sent again. Without one, the server's last known input is queued and replayed as if it
        // had just arrived.
        if (lastCoinChecksumSent) {
            clog::log("Reconnection : Sending pending checksum msg of opponent");
            if (game) game->SendMessage(*lastCoinChecksumSent);
        } else if (!reply.lastStrikeAttr.args.empty() && turnState) {
            QueueRemoteCommand(turnState->pid, reply.lastStrikeAttr, false);
        } else {
            clog::warn("Reconnected, but nothing to process");
        }
    }
    maxTurnTime = static_cast<float>(state.maxTime);
    // Of 15000 ms with 6000 remaining, 9000 have passed. This sets the timer display to the
    // server's clock after the time away.
    elapsedTurnTimer = static_cast<float>(state.maxTime - state.turnTimeRemain);
    Count("gameplay.c.handle_reconnect", 1, mode, std::to_string(s), kScene);
}

// ---- Clock expiry and connection status ----------------------------------------------------------

void OnlineGamePlay::OnClientTurnTimerExpiry() {
    const std::string counter =
        currentTurnContext ? std::to_string(currentTurnContext->currentGameState.turnCntr) : "-9999";
    CarromPlayer* me = GetMe();
    // Just the own turn is ended by the local clock. For another player the client waits for the
    // server, since ending the turn here could cut off a shot still on its way.
    if (me && me->IsSelf() && me->IsMyTurn()) {
        clog::warn("Timer expired for player. " + counter);
        FinishTurn(true);
        Count("gameplay.c.turntimeexpiry", 1, Globals::GetModeName(), TurnCounterText(), FloatText(wifiBlinktimer));
        return;
    }
    // Starts the two seconds after which CheckOpponentConnection shows the waiting notice. The
    // next turn state takes the mark back.
    opponentConnectionIssue = true;
    opponentDisconnectedTime = engine::Time::time();
    clog::warn("Timer expired for opponent player (IGNORING). " + counter);
}

void OnlineGamePlay::OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus status) {
    if (status == mg::sdk::HeartBeatStatus::CONNECTED) {
        // The ribbon is hidden just if the connection notice was up, so a beat while all is well
        // does not remove another message.
        if (selfConnectionIssue) {
            if (auto* ribbon = RibbonText::instance) ribbon->HideRibbon();
            selfConnectionIssue = false;
        }
        ResetWifiBlinkTimer();
        return;
    }
    clog::error("No Network: " + StatusName(status));
    if (currentTurnContext) currentTurnContext->hasConnectionIssue = true;
    auto* popups = PopupController::instance;
    const bool resultShown = popups && popups->popupResult && popups->popupResult->IsViewVisible();
    // The flag keeps repeated failures from showing the ribbon again and again, and the notice
    // does not cover an open result popup.
    if (selfConnectionIssue || resultShown) return;
    if (auto* ribbon = RibbonText::instance)
        ribbon->ShowRibbon("Reconnecting", "Connection lost, trying to reconnect", RibbonText::kUntilHidden);
    selfConnectionIssue = true;
}

void OnlineGamePlay::CheckOpponentConnection() {
    const float now = engine::Time::time();
    if (opponentConnectionIssue && !opponentDisconnectionMsgShown) {
        // While the own connection is down, nothing can be said about the opponent. The start is
        // moved along, so the two seconds begin when the own connection is back.
        if (selfConnectionIssue) {
            opponentDisconnectedTime = now;
            return;
        }
        if (now - opponentDisconnectedTime >= 2.0f) {
            if (auto* ribbon = RibbonText::instance)
                ribbon->ShowRibbon("Waiting for Opponent", "Opponent is reconnecting", RibbonText::kUntilHidden);
            opponentDisconnectionMsgShown = true;
        }
    }
    // What follows needs a running quiet clock and an open match; after the result, silence is
    // normal.
    if (resultGenerated || isGameEnded || !runWifiBlinkTimer) return;
    // The division drops the fraction, so more than 2 means at least three full seconds: 2999 ms
    // is not late, 3000 ms is.
    const bool checksumLate = currentTurnContext && currentTurnContext->time_SendCheckSum != TurnContext::kUnset &&
                              (Now() - currentTurnContext->time_SendCheckSum) / 1000 > 2;
    wifiBlinktimer += static_cast<float>(engine::Time::deltaTime());
    CarromPlayer* self = GetCarromPlayer(Seat::PLAYER_SELF);
    // The own turn is over and its checksum sent, but no new state has come. The others are
    // probably still missing, so the same notice appears as after an expired timer.
    if (checksumLate && self && self->IsMyTurn()) {
        if (selfConnectionIssue) {
            opponentDisconnectedTime = now;
        } else if (!opponentDisconnectionMsgShown && now - opponentDisconnectedTime >= 2.0f) {
            if (auto* ribbon = RibbonText::instance)
                ribbon->ShowRibbon("Waiting for Opponent", "Opponent is reconnecting", RibbonText::kUntilHidden);
            opponentDisconnectionMsgShown = true;
            // Set together with the shown flag, so the state that ends the wait clears both and
            // hides the ribbon.
            opponentConnectionIssue = true;
        }
    }
}

// ---- Connection-quiet clock ----------------------------------------------------------------------

void OnlineGamePlay::StopWifiBlink(bool runWifiTimerAgain) {
    if (auto* blink = WifiBlink::GetInstance(); blink && blink->IsVisible()) {
        blink->HideWifiBlink();
        Count("gameplay.c.hidewifiblink", 1, Globals::GetModeName(), "", kScene);
    }
    runWifiBlinkTimer = runWifiTimerAgain;
    wifiBlinktimer = 0;
}

// Starts the clock or, if it is running, begins the count again. An indicator that is already
// visible stays; just StopWifiBlink hides it.
void OnlineGamePlay::RunWifiBlinkTimer() {
    runWifiBlinkTimer = true;
    wifiBlinktimer = 0;
}

// Hides the indicator and clears the count without changing whether the clock runs. A clock
// stopped on purpose, as after a fire, is therefore not started by the next message.
void OnlineGamePlay::ResetWifiBlinkTimer() { StopWifiBlink(runWifiBlinkTimer); }
