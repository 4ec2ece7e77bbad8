// The pacing of a fixed-step run while an online match waits on the network, on manual clocks:
// when frames wait, and that a turn clock on game time no longer runs out before a record that
// comes in time by the wall clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/HeadlessPacer.h"
#include "engine/Time.h"

namespace {

constexpr std::int64_t kFrame = 16'666'667;  // one frame at 60 fps, in nanoseconds
constexpr std::int64_t kSecond = 1'000'000'000;

TEST(HeadlessPacing, WaitsOnlyWhileAnOnlineMatchWaitsOnAnotherProcess) {
    struct Case {
        app::MatchView view;
        bool waits;
    } cases[] = {
        {{false, 3, false}, false},  // no online match: offline play, the lobby
        {{true, 4, false}, false},   // a shot in motion is the local solver's work
        {{true, 4, true}, false},
        {{true, 3, true}, false},  // the own seat sets up its shot
        {{true, 2, true}, false},
        {{true, 3, false}, true},  // the opponent's turn: its input comes over the network
        {{true, 2, false}, true},
        {{true, 5, true}, true},   // the own shot ended: the server's next state is awaited
        {{true, 0, false}, true},  // before the first state
        // The opponent's inputs arrived: replaying them is local work, however long it eases.
        {{true, 3, false, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::WaitsOnNetwork(c.view), c.waits) << c.view.online << " state " << c.view.boardState << " own "
                                                        << c.view.ownTurn << " replaying " << c.view.replaying;
}

TEST(HeadlessPacing, AWaitingFrameStartsNoEarlierThanTheWallTimeOfItsGameTime) {
    auto wall = std::make_shared<engine::ManualClock>();
    app::HeadlessPacer pacer(wall);
    std::int64_t game = 40 * kSecond;  // far ahead of the wall clock from fast frames before
    EXPECT_FALSE(pacer.Deadline(game, false));
    EXPECT_FALSE(pacer.Deadline(game, true)) << "the first frame of a wait starts it";
    game += kFrame;
    auto due = pacer.Deadline(game, true);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->at, wall->NowNanoseconds() + kFrame);
    // Wall time that already passed (a slow frame) is not waited for again.
    wall->Advance(std::chrono::nanoseconds(3 * kFrame));
    game += kFrame;
    EXPECT_FALSE(pacer.Deadline(game, true));
    // The local client's work runs back to back and ends the wait; the next wait starts afresh.
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(pacer.Deadline(game += kFrame, false));
    EXPECT_FALSE(pacer.Deadline(game += kFrame, true));
    due = pacer.Deadline(game += kFrame, true);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->at, wall->NowNanoseconds() + kFrame);
}

// A record that comes in lets the frame start early, but never one that would lead the wall time
// of the wait by more than three frames: a stream of records cannot carry game time away.
TEST(HeadlessPacing, AReceivedRecordStartsTheFrameEarlyByAtMostThreeFrames) {
    auto wall = std::make_shared<engine::ManualClock>();
    app::HeadlessPacer pacer(wall);
    std::int64_t game = 7 * kSecond;
    EXPECT_FALSE(pacer.Deadline(game, true));
    const std::int64_t began = wall->NowNanoseconds();
    for (int frame = 1; frame <= 50; ++frame) {
        game += kFrame;
        auto due = pacer.Deadline(game, true);
        ASSERT_TRUE(due) << frame;
        EXPECT_EQ(due->at - due->onRecord, 3 * kFrame) << frame;
        // A record waits at every frame: each starts as early as it may.
        if (due->onRecord > wall->NowNanoseconds())
            wall->Advance(std::chrono::nanoseconds(due->onRecord - wall->NowNanoseconds()));
        if (frame <= 3) {
            EXPECT_EQ(wall->NowNanoseconds(), began) << "frame " << frame << " waited";
        }
        EXPECT_LE(game - 7 * kSecond, wall->NowNanoseconds() - began + 3 * kFrame) << frame;
    }
}

// With a record waiting, a frame within the lead does not sleep at all: the wall clock here is a
// manual one nobody moves, so a sleep would never return.
TEST(HeadlessPacing, AWaitingRecordLetsTheFrameStartWithoutSleeping) {
    auto wall = std::make_shared<engine::ManualClock>();
    app::HeadlessPacer pacer(wall, [] { return true; });
    std::int64_t game = kSecond;
    pacer.Pace(game, true);
    for (int frame = 0; frame < 3; ++frame) pacer.Pace(game += kFrame, true);
    EXPECT_EQ(wall->NowNanoseconds(), 0);
}

// A frame costs a tenth of a millisecond of wall time; the opponent's record leaves it 1.5 s of
// wall time after the turn began, well inside a 2 s turn clock. Unpaced, the local clock would
// have run out after 20 ms of wall time.
TEST(HeadlessPacing, ATurnClockDoesNotRunOutBeforeARecordThatComesInWallTime) {
    auto wall = std::make_shared<engine::ManualClock>();
    app::HeadlessPacer pacer(wall);
    const std::int64_t turnStart = 0, maxTurn = 2 * kSecond, arrives = 3 * kSecond / 2;
    std::int64_t game = turnStart;
    bool expired = false;
    while (wall->NowNanoseconds() < arrives) {
        game += kFrame;
        if (auto due = pacer.Deadline(game, true))
            wall->Advance(std::chrono::nanoseconds(due->at - wall->NowNanoseconds()));
        wall->Advance(std::chrono::microseconds(100));
        if (game - turnStart > maxTurn) expired = true;
    }
    EXPECT_FALSE(expired);
    // At most the frame that began the wait and the one running ahead of the wall clock.
    EXPECT_LE(game - turnStart, arrives + 2 * kFrame);
}

}  // namespace
