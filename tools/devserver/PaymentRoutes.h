// The stand-in backend's payments: the "PaymentConfig" catalogue it hands out among its server
// configurations (coin, gem, voice-pack and Lucky Shot packs for the store "gplay", plus one pack of
// a category the shop does not sell), and the grant of a purchase: the pack's grant items added to
// the player, once per purchase token. The stand-in cannot ask a store whether a token was paid,
// so every token it has not granted yet counts as paid.
// Depends on tools/devserver/BackendPlayerStore.h and nlohmann-json.
//
// Thread safety: PaymentLedger is locked; the rest is stateless.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tools/devserver/BackendPlayerStore.h"

namespace devserver {

// The catalogue document {"version", "config": {"gplay": {product id: pack}}}.
nlohmann::json DefaultPaymentConfig();

struct PaymentGrant {
    enum class Outcome { Granted, AlreadyGranted, UnknownProduct };
    Outcome outcome = Outcome::UnknownProduct;
};

class PaymentLedger {
  public:
    // Adds the grant items of the pack productId of serverConfigs' "PaymentConfig" to the player,
    // unless purchaseToken was granted before. voiceDefaults is the player-load data's
    // "voiceChatClientData", the start of a player's voice record.
    PaymentGrant Grant(BackendPlayer& player, const nlohmann::json& serverConfigs, const std::string& productId,
                       const std::string& purchaseToken, const nlohmann::json& voiceDefaults);

  private:
    std::mutex mutex_;
    std::set<std::string> grantedTokens_;
};

}  // namespace devserver
