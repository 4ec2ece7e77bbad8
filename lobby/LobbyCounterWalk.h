// `LobbyCounterWalk`: how a counter of the lobby top bar (coins, gems) walks to a new balance
// instead of jumping there: as many steps as coin icons would fly for the difference, each
// `stepSeconds` long and swelling the counter's icon, with a tick at its end; the last step shows
// the exact balance. The counters keep their own public fields (their names are what the rest of
// the client reads); a walk works on them through references and hands back what to show, so each
// counter formats its number itself.
// Depends on the standard library.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::ui {
class Image;
}  // namespace engine::ui

struct LobbyCounterWalk {
    std::int64_t& shown;
    std::int64_t& target;
    std::int64_t& stepsLeft;
    std::int64_t& perStep;
    // Kept, not shown: the last step shows the target, which takes it in.
    std::int64_t& remainder;
    float& elapsed;
    float stepSeconds;
    // May be absent.
    engine::ui::Image* icon;

    // Starts a walk from what is shown to newTarget. Answers the balance to show at once when there
    // is nothing to walk (newTarget is the cached balance, or the difference is too small for a
    // step), and nothing while a walk goes on or nothing changes. A non-empty deltaLog is logged
    // (debug) with the difference before the walk is sized.
    std::optional<std::int64_t> Begin(std::int64_t newTarget, std::int64_t cachedBalance,
                                      std::string_view deltaLog = {});
    // One frame of the walk: the balance to show when a step ends, otherwise nothing.
    std::optional<std::int64_t> Advance();

    // The counter's tick sound.
    static void Tick();
};
