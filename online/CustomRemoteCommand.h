// `CustomRemoteCommand`: one striker input received from another player, waiting for its replay:
// the input, who sent it and whether it came over the peer channel (the replay's pace differs).
// Depends on realtime/Message.h.
#pragma once

#include <string>
#include <utility>

#include "realtime/Message.h"

struct CustomRemoteCommand {
    mg::common::StrikeAttribute attr;
    std::string fromPid;
    bool isFromWH = false;

    CustomRemoteCommand(std::string pid, mg::common::StrikeAttribute attribute, bool fromWH)
        : attr(std::move(attribute)), fromPid(std::move(pid)), isFromWH(fromWH) {}
};
