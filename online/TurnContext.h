// `TurnContext`: the record of one online turn, opened by the first server state of its turn
// counter: when the turn started, when its fire went out or came in, when its replay ran and its
// checksum went out, how many inputs crossed each channel, how slow the replay was and what went
// wrong (connection, background, checksum repairs, a server refusal). Its times feed the turn's
// summary row. Depends on realtime/Message.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "realtime/Message.h"

struct TurnContext {
    // Milliseconds since 1970 (UTC); kUnset until recorded.
    using Millis = std::int64_t;
    static constexpr Millis kUnset = std::numeric_limits<Millis>::min();

    bool isTurnPlayer = false;
    mg::common::CarromGameState currentGameState;
    Millis time_TurnStart = kUnset;
    Millis time_TurnShouldEndAt = kUnset;
    Millis time_SendFire = kUnset;
    Millis time_ReceiveFireMG = kUnset;
    Millis time_ReceiveFireWH = kUnset;
    Millis time_SendCheckSum = kUnset;
    Millis time_remoteFireExecStart = kUnset;
    Millis time_remoteFireExecEnd = kUnset;
    std::int32_t countOfOtherInputsGeneratedWH = 0;
    std::int32_t countOfOtherInputsGeneratedMG = 0;
    std::int32_t countOfOtherInputReceivedWH = 0;
    std::int32_t countOfOtherInputReceivedMG = 0;
    std::int32_t noOfInterpolationsAbove2Secs = 0;
    std::int32_t maxInterpolationSeconds = -1;
    bool hasConnectionIssue = false;
    bool didBGhappen = false;
    bool didFGHappen = false;
    std::int32_t noOfChecksumIssuesAttempt = 0;
    std::string checksumAtTurnStartAfterBoardSyncAndAutoMovesMade;
    // Local time; the engine's clock carries no zone, so it is the same count as the others.
    Millis time_turnRejectTime = kUnset;

    bool HasReceivedRemoteFire() const { return time_ReceiveFireMG != kUnset || time_ReceiveFireWH != kUnset; }
    void RecordInterpolationLatency(std::int32_t seconds) {
        if (seconds > 2) noOfInterpolationsAbove2Secs += 1;
        if (seconds > maxInterpolationSeconds) maxInterpolationSeconds = seconds;
    }
    void MarkTurnRejected(Millis now) { time_turnRejectTime = now; }
    bool IsTurnRejected() const { return time_turnRejectTime != kUnset; }

    // Whole seconds from b to a; -1 when a is unset, else -2 when b is unset.
    static std::int64_t WholeSecondsBetween(Millis a, Millis b) {
        if (a == kUnset) return -1;
        if (b == kUnset) return -2;
        return (a - b) / 1000;
    }
};
