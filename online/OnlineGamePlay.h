// `OnlineGamePlay`: the online classic match (random and private tables, two players or two teams
// of two in mode "4"). Made by the game scene with the matchmaking popup up; the room handler and
// the game room (online/BrinzelRoomGameHandler.h, online/CarromGameRoom.h) feed it the room's
// events: the join parameters it gives, the start of the room (seats bound to the server's players,
// the peer channel tuned in), the seats' equipment at the first server state, the room's end with
// the result ribbon and, two seconds later, the result popup, then play again (rematch, the next
// game, or a reconnect to the finished room's server at the four-player table) or the way out.
// During play it sends the own striker's inputs to the other players (peer channel or server),
// replays theirs through the solver's remote entry points, applies the server's turn states,
// answers turn ends with the board checksum, repairs the board after a checksum failure and
// recovers after a reconnect (online/OnlineGamePlayTurns.cpp). Chat comes with its own rules.
// Depends on match/GameplayHooks.h, online/CarromGameStartContext.h, online/TurnContext.h,
// online/CustomRemoteCommand.h, online/OnlineStrickerInterpolation.h and realtime/ (records, room
// context, client, peer channel).
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "match/GameplayHooks.h"
#include "online/CarromGameStartContext.h"
#include "online/CustomRemoteCommand.h"
#include "online/OnlineStrickerInterpolation.h"
#include "online/TurnContext.h"
#include "realtime/HeartBeatStatus.h"
#include "realtime/Message.h"

namespace mg {
class MiniGame;
namespace sdk {
class GameRoomContext;
}
}  // namespace mg
namespace TW {
class WormHole;
class WormHoleMessage;
class WormHoleMember;
}  // namespace TW

class OnlineGamePlay : public GameplayHooks {
  public:
    // The join labels in the order they are made (the transport's map keeps them sorted).
    using ConnectionLabels = std::vector<std::pair<std::string, std::string>>;
    static std::map<std::string, std::string> ToMap(const ConnectionLabels& labels) {
        return {labels.begin(), labels.end()};
    }

    // ---- Fields, in declaration order ----------------------------------------------------------
    // The game server's root URL; set from the login reply's `gsRoot`, handed to the transport.
    static inline std::string debugGameServerURL;
    // Weak handles: a pocketed coin's view may be destroyed by the board before the next state.
    engine::Ref<Coin> waitingRed;
    std::vector<engine::Ref<Coin>> pocketedCoinForAnimation;
    engine::Vector3 strickerPrevSendPos{0, 0, 0};
    float strickerPrevSendAimAngle = 0;
    float strickerLastReceivedAimAngle = 0;
    float strickerPrevSendAimPowerScale = 0;
    float strickerLastReceivedAimPowerScale = 0;
    float strickerLastReceivedAimPowerLength = 0;
    bool isStrickerInMove = false;
    bool isStrickerInAim = false;
    float elapsedTimeSinceLastSentMoveOrAimMsgOnMg = 0;
    float elapsedTimeSinceLastSentMoveOrAimMsgOnWh = 0;
    // "default" for random tables, the private table's code; after a play again the finished room's id.
    std::string roomCode;
    std::string modeId;
    std::string roomCardId;
    std::optional<mg::common::CIssueInput> lastShootMessageSent;
    std::optional<mg::common::CCoinChecksum> lastCoinChecksumSent;
    std::shared_ptr<TurnContext> currentTurnContext;
    std::optional<mg::common::StrikeAttribute> lastStrikeAttributeSentOnWh;
    std::string lastUsedPipe;
    bool opponentConnectionIssue = false;
    bool opponentDisconnectionMsgShown = false;
    bool myTurnSfxIsNeedToPlay = false;
    float opponentDisconnectedTime = 0;
    std::deque<std::shared_ptr<CustomRemoteCommand>> remoteCommandsToExecute;
    std::deque<std::shared_ptr<CustomRemoteCommand>> remoteExecutionQueue;
    std::shared_ptr<OnlineStrickerInterpolation> interpolationVars = std::make_shared<OnlineStrickerInterpolation>();
    float timeElapsedSinceCommandExecutionStart = 0;
    std::int64_t strikerShootTime = 0;
    mg::sdk::GameRoomContext* roomContext = nullptr;
    std::string wormholeChannelForRoom;
    bool opponentRejectedRematchRequest = true;
    bool playerRequestedRematch = false;
    float wifiBlinktimer = 0;
    bool runWifiBlinkTimer = false;
    static constexpr float WIFI_LOW_INDICATOR_THRESHOLD_TIME_DEFAULT = 6.0f;
    float wifiLowIndicatorThresholdTime = WIFI_LOW_INDICATOR_THRESHOLD_TIME_DEFAULT;
    std::vector<std::int32_t> carromOkeyCoinPositions;
    std::vector<std::string> otherPlayersIdsOnBoard;
    // The local player's own connection has a problem (no streak texts then).
    bool selfConnectionIssue = false;
    std::string voiceChannelHostPid;
    std::string rematchHostPid;
    std::map<std::string, std::vector<std::int32_t>> checksumOverrideCoinPositions;
    std::optional<CarromGameStartContext> cachedGameStartContext;

    // ---- Creation ------------------------------------------------------------------------------
    // isProgressionGame is not used.
    OnlineGamePlay(Board* board, GAMEPLAY_TYPE type, std::string modeId, std::string roomTypeId, std::string roomCode,
                   CallbackDelegateToScene_OnExitToLobby onExitToLobbyCallback, bool isProgressionGame);
    ~OnlineGamePlay() override;

    // ---- Hooks ---------------------------------------------------------------------------------
    void OnUpdate() override;
    bool IsStrikerMovementEnabled(engine::Vector3 mousePos) override;
    void OnResultGenerated(CarromPlayer* winnerPlayer) override;
    void OnResultGeneratedTimerExpire(CarromPlayer* winnerPlayer, std::shared_ptr<const LevelUpInfo> levelUp,
                                      WINTYPE type) override;
    void OnApplicationBGFG(bool isBg) override;
    bool IsMultiplayer() override { return true; }
    void OnInit(CarromPlayer* p1, CarromPlayer* p2, CarromPlayer* p3, CarromPlayer* p4) override;
    void OnExitToLobby() override;
    float GetHolderMinimumAlphaValue(bool self) override { return self ? 0.25f : 0.0f; }
    bool IsGameStarted() override { return currentTurnContext != nullptr; }

    // Each seat with a network player takes its puck (the own team the own puck, the other team
    // one shared puck), striker and physics from the record, the default equipment without an
    // entry; then the board takes the record's solver values.
    virtual void SetPlayerEquipment(const std::optional<CarromGameStartContext>& context);

    // ---- Room events (from the game room and the room handler) ---------------------------------
    void OnRoomStart(mg::sdk::GameRoomContext& context, const mg::common::SGameStartMg& start);
    void OnRoomEnd(const mg::common::SGameEndMg& end);
    void OnServerMessage(const mg::common::ServerRoomMessage& message);
    void OnKickPlayer(const mg::common::SKickPlayerMg& message);
    void OnHeartBeatStatusUpdate(mg::sdk::HeartBeatStatus status);
    void HandleReconnect(const mg::common::SBrinzelReconnectMg& message);

    // ---- Room chat, emoji and voice (online/OnlineGamePlayChat.cpp) ------------------------------
    void HandleEmojis(const mg::common::SEmoji& message);
    void HandleTextChatMsg(const mg::common::STextChat& message);
    // The voice host of a private room asks the server whether the others can talk.
    void StartVoiceChatRoomProcess();
    void HandleVoiceChatMsg(const mg::common::SVoiceChat& message);
    // A peer's typing indication, for the chat panel.
    static void HandleTextTypeIndication(const std::string& msgType, const std::string& senderPid);
    // Chat, emoji and voice records of the room; false for any other record.
    bool HandleChatMessage(const mg::common::ServerRoomMessage& message);

    // ---- Join parameters -----------------------------------------------------------------------
    ConnectionLabels GetConnectionLabels() const;
    static std::string GetRoomJoinSpecName();

    // ---- Seat order ----------------------------------------------------------------------------
    // playerOrder: the own 1-based place in players. Empty unless the list fits the table.
    static std::map<std::string, std::int32_t> GetCPViewOrder(
        std::int32_t playerOrder, const std::vector<mg::common::PlayerDisplayInfo>& players);
    // The same cyclic seats over a list still filling; by list index.
    static std::map<std::size_t, std::int32_t> GetCPViewOrderForIncompleteList(
        std::int32_t playerOrder, const std::vector<mg::common::PlayerDisplayInfo>& players);

    // ---- Play again ----------------------------------------------------------------------------
    // The result popup's answer: true when it went ahead.
    bool OnPlayAgain(bool rematch, bool playNext);
    // The server a finished room's id asks for at the four-player table's play again: -1 for none,
    // "default" or an id that is not a decimal 32-bit number.
    static std::int32_t ServerHashOfRoom(const std::string& roomCode);

    // ---- Small queries -------------------------------------------------------------------------
    static std::shared_ptr<mg::MiniGame> GetMg();
    mg::sdk::GameRoomContext* GetRoomContext() const { return roomContext; }
    static std::string GetCurrentRoomID();
    static std::string GetGameServerURL() { return debugGameServerURL; }
    bool IsPlayerRequestedRematch() const { return playerRequestedRematch; }
    void SetOpponentRematchRequestStatus(bool flag) { opponentRejectedRematchRequest = !flag; }
    // The connection-quiet threshold of the settings file (default 6 s).
    static float GetWifiLowIndicatorThreshold();
    // The connection-quiet clock: seconds without a sign from the other side.
    void StartWifiBlinkTimer() { RunWifiBlinkTimer(); }
    void StopWifiBlinkTimer() { runWifiBlinkTimer = false; }
    void StopWifiBlink(bool runWifiTimerAgain);
    void RunWifiBlinkTimer();
    void ResetWifiBlinkTimer();

    // ---- Turn inputs (sent and replayed) -------------------------------------------------------
    void OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) override;
    void OnStateChangeToGrab(CarromPlayer* turnPlayer) override;
    void OnStateChangeToReleaseGrab(CarromPlayer* turnPlayer) override;
    void OnStateChangeToStrickerMove(CarromPlayer* turnPlayer) override;
    void OnStateChangeToStrickerAim(CarromPlayer* turnPlayer, bool releaseAim) override;
    void OnStrickerMoving(CarromPlayer* turnPlayer) override;
    void OnStrickerAiming(CarromPlayer* turnPlayer, float angle, float powerScale, float powerLength) override;
    void OnStrickerShoot(CarromPlayer* turnPlayer) override;
    // Sends one input to every other player: a peer with a working pairing over the peer channel,
    // all others by one server send; a fire always reaches the server. Throttled inputs wait for
    // their channel's window.
    void sendOnWormHoleOrMG(const mg::common::StrikeAttribute& attribute, bool throttled);
    void HandleIssueInputMsg(const mg::common::SIssueInput& input);
    void OnWormHoleMessage(const std::shared_ptr<TW::WormHoleMessage>& message,
                           const std::shared_ptr<TW::WormHoleMember>& sender);
    void InterpolateRemoteInputs();
    void CheckAndMoveToNextCommandIfElapsed();
    void InterPolateRemoteExecutionQValue();
    void ProcessRemoteStriketAttribute(const mg::common::StrikeAttribute& attr);
    // The AIMING input's three arguments for an aim as the board reports it.
    static std::vector<std::int32_t> EncodeAiming(float angle, float powerScale, float powerLength);
    // A remote seat's angle turned into the local view.
    static float SeatRotationOffset(std::int32_t seat);
    static float RotateRemoteAngle(float angle, std::int32_t seat);
    // The peer channel the match sends on; tests put a stand-in there.
    static inline std::function<std::shared_ptr<TW::WormHole>()> peerChannelSource;

    // ---- Turn states ---------------------------------------------------------------------------
    void HandleGameStateMsg(const mg::common::CarromGameState& state);
    virtual void OnHandleGameStateMsg(const mg::common::CarromGameState& state);
    virtual void OnHandleStateRibbonMsg(CarromPlayer* turnPlayer, bool whitePlayer);
    virtual void OnHandleStateTooltip();
    virtual void HandleBoardSate(const mg::common::CarromGameState& state);
    std::int32_t CheckSimilarityOfStateAndBoard(const std::vector<std::string>& coins) const;
    void CheckForMissingCoinAndAdd(const mg::common::CarromGameState& state);
    void ForceArrangeBoard(const std::vector<std::int32_t>& coininfo, const std::string& expectedChecksum);
    void ClearPocketedCoinAnimationArray();
    float CalculateElapsedTurnTimerValue() override;
    void OnBoardCoinReseted() override;
    void OnFoul(CarromPlayer* turnPlayer, bool isStrikerFoul) override;
    void OnQueenJustPocketed(CarromPlayer* turnPlayer) override;
    void OnQueenCoverFailed(CarromPlayer* turnPlayer) override;
    void OnQueenCoverSucccess(CarromPlayer* turnPlayer) override;

    // ---- Checksums, refusals, reconnect, connection --------------------------------------------
    void OnFinishTurn(CarromPlayer* turnPlayer, bool expiredOnlineTimer) override;
    void SendChecksum(const std::string& checksum, const std::string& reason);
    void DumpCurrentTurnDignosticsToServer();
    void HandleCheckSumFailure(const mg::common::SCoinChecksumFailure& failure);
    void HandleTurnReject(const mg::common::STurnReject& reject);
    void OnClientTurnTimerExpiry() override;
    // The opponent's connection checks of every frame (after the replay step).
    void CheckOpponentConnection();

  private:
    void SendVoiceChatMessage(const std::string& msgType);
    // Turn helpers (online/OnlineGamePlayTurns.cpp).
    std::string TurnCounterText() const;
    std::string TurnPlayerPid() const;
    std::string OwnPid() const;
    void SendTurnSummary(bool repaired, bool matching);
    void QueueRemoteCommand(const std::string& pid, const mg::common::StrikeAttribute& attr, bool fromWH);
    void ShowChecksumFailureDialog();
    // Leaves the match to the lobby, then counts the exit with its reason (statics only after).
    static void ExitWithReason(const std::string& phylum, const std::string& reason);
    void ShowRoomJoin(bool rematch, const std::string& exitReason);
};
