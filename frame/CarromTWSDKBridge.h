// `CarromTWSDKBridge`: the game's side of the SDK bridge: the player's match counts from the
// current profile (0 without a profile or its match statistics). No state.
// Depends on sdk/TWSDK.h and frame/Globals.h.
//
// Thread safety: main thread only (the SDK asks during the login's retention events).
#pragma once

#include "sdk/TWSDK.h"

class CarromTWSDKBridge : public TW::ITWSDKBridge {
  public:
    std::int32_t GetGamesPlayed() const override;
    std::int32_t GetGamesWon() const override;
};
