// The purchase manager: made once with the store's packs and the statistics session, it sells the
// catalogue's packs and reports each purchase to the success or failure callback. There is no store
// on this platform: the stand-in keeps its configuration. Depends on platform/json.
//
// Thread safety: main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/json/JsonRecord.h"

namespace TW {

enum class TWOSType : std::int32_t { Android = 0 };
enum class TWPaymentMode : std::int32_t { Gplay = 0 };

class TWIAPManager {
  public:
    using Callback = std::function<void(const std::string&)>;

    // Null until InitializeTWIAPManager made it.
    static TWIAPManager* instance();
    // Makes the manager once and configures its catalogue; true, also at once when it exists.
    static bool InitializeTWIAPManager(platform::json::Json packs, std::string sessionId, TWOSType osType,
                                       TWPaymentMode paymentMode, bool dispatchImmediately, Callback onSuccess,
                                       Callback onFailure);

    const platform::json::Json& packs() const { return packs_; }
    const std::string& sessionId() const { return sessionId_; }
    TWOSType osType() const { return osType_; }
    TWPaymentMode paymentMode() const { return paymentMode_; }
    bool dispatchImmediately() const { return dispatchImmediately_; }

    static void Reset();

  private:
    platform::json::Json packs_;
    std::string sessionId_;
    TWOSType osType_ = TWOSType::Android;
    TWPaymentMode paymentMode_ = TWPaymentMode::Gplay;
    bool dispatchImmediately_ = false;
    Callback onSuccess_;
    Callback onFailure_;
};

}  // namespace TW
