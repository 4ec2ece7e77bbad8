// The Deepening level catalogue, a server configuration document (key "deepeningBoardConfigsV2").
// Until the level mode reads its worlds and boards, the record is the version with the document kept
// as sent. Depends on sdk/ServerConfigDocument.h.
#pragma once

#include "sdk/ServerConfigDocument.h"

struct DeepeningBoardConfigs : TW::ServerConfigDocument {};
BRINZEL_SERVER_CONFIG_DOCUMENT(DeepeningBoardConfigs)
