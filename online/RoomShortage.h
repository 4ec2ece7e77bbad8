// The coins a room's entry fee lacks, shown to the player: the room card's and the private-table
// join's way to the insufficient-coins popup. Depends on the standard library.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

// Logs "Need <missing> more Coins" and shows the scene's insufficient-coins popup, when it has one,
// with the coins missing.
void ShowCoinShortage(std::int64_t missing);
