// The leaderboard settings, a server configuration document (key "leaderboardConfig"). Until the
// leaderboards read their reward table, the record is the version with the document kept as sent.
// Depends on sdk/ServerConfigDocument.h.
#pragma once

#include "sdk/ServerConfigDocument.h"

struct LeaderboardConfig : TW::ServerConfigDocument {};
BRINZEL_SERVER_CONFIG_DOCUMENT(LeaderboardConfig)
