// `GameScenePlayerStatsDisplay`: the in-game player card a seat's avatar opens; its profile view
// shows the seat's player. While open it is on the back-key stack; the back key closes it as its
// close button does. Depends on engine/Component.h, lobby/IDeviceBackButtonInterface.h and
// realtime/Message.h (the player record).
//
// Thread safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "lobby/IDeviceBackButtonInterface.h"
#include "realtime/Message.h"

class UserProfileView;

class GameScenePlayerStatsDisplay : public engine::Component, public IDeviceBackButtonInterface {
  public:
    // The profile view laid out on the card.
    UserProfileView* view = nullptr;
    // The player the card shows.
    std::optional<mg::common::PlayerDisplayInfo> playerDisplayInfo;

    // Lays out the card "PlayerCard" under parent: its profile view "Profile" (hidden until a
    // seat is tapped) with the close button "CloseButton".
    static GameScenePlayerStatsDisplay& Build(engine::GameObject& parent);

    // Keeps the player, sends the card's "profile_popup" show row and puts the card on the stack.
    void OnClick(const mg::common::PlayerDisplayInfo& pdinfo);
    // The close button and the back key: the close rows, then off the stack.
    void OnHide();

    void OnDestroy() override;

    void PushToStack() override;
    void PopFromStack() override;
    // A click, then OnHide.
    void OnDeviceBackButtonPressed() override;
    bool IsPopableOnDeviceBackBtn() override { return true; }

  private:
    // "player" for the local seat's player, "opponent" otherwise.
    std::string ClassWord() const;
};
