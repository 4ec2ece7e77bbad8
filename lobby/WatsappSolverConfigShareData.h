// `WatsappSolverConfigShareData`: a solver parameter set as testers pass it around: shared as JSON
// from the debug popup and pasted back through the clipboard. Keys are the field names, in this
// order. Depends on frame/CarromPlayerLoadResponse.h (the parameter set record).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/CarromPlayerLoadResponse.h"
#include "platform/json/JsonRecord.h"

struct WatsappSolverConfigShareData {
    std::string configid = "default";
    std::int32_t solverVersion = 0;
    std::string appVersion = "0.0";
    // Null only when a pasted text says so explicitly.
    std::shared_ptr<DebugSolverConfigStruct> solverConfig = std::make_shared<DebugSolverConfigStruct>();
};
BRINZEL_JSON_RECORD(WatsappSolverConfigShareData, configid, solverVersion, appVersion, solverConfig)
