// `FriendsView`: the lobby's friends page (static `instance`, null outside the lobby). So far its
// holder, the online count the top bar's friends button reports, and the two entries the lobby
// calls; the cards, tabs and search come with the friends feature.
// Depends on engine/Component.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace engine {
class GameObject;
}

class FriendsView : public engine::Component {
  public:
    static inline FriendsView* instance = nullptr;
    static FriendsView* GetInstance() { return instance; }

    engine::GameObject* viewHolder = nullptr;
    // Friends shown online.
    std::int32_t onlineCount = 0;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Loading the list and the friends tab need the friends backend, which has not come yet.
    void LoadFriends() {}
    void FriendsButtonPressed() {}
};
