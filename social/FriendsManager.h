// The SDK friends manager: made on first use, hands the SDK's Friends events (friend lists,
// challenges, online-status changes, friend requests) to its listeners through the SDK event hub.
// This first form is the entry the SDK root and the game frame need (GetInstance, AddListener); the
// friends feature adds its peer-channel traffic and the online-status monitor on top.
// Depends on sdk/TWObservable.h and sdk/TWSDKServices.h.
//
// Thread safety: GetInstance and AddListener from any thread; listeners may be called on the peer
// channel's thread.
#pragma once

#include <memory>

#include "sdk/TWObservable.h"
#include "sdk/TWSDKServices.h"

namespace TW {

class FriendsManager final : public FriendsService {
  public:
    // Made on the first call.
    static FriendsManager& GetInstance();

    // Registers the listener for Friends events (TWObservableType::Friends).
    void AddListener(const TWListener& listener) override;

    static void Reset();
};

}  // namespace TW
