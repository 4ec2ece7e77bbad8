// The two server configurations the SDK root registers: the payment catalogue ("PaymentConfig")
// and the ad settings ("AdConfig"), each a document with its version and a `config` member.
// Depends on sdk/ServerConfig.h.
#pragma once

#include "platform/json/JsonRecord.h"
#include "sdk/ServerConfig.h"

namespace TW {

struct PaymentStore : ServerConfig {
    platform::json::Json config;
};
BRINZEL_JSON_RECORD_DERIVED(PaymentStore, ServerConfig, config)

struct AdStore : ServerConfig {
    platform::json::Json config;
};
BRINZEL_JSON_RECORD_DERIVED(AdStore, ServerConfig, config)

}  // namespace TW
