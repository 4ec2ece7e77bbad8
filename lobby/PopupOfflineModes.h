// `PopupOfflineModes`: the lobby's offline-mode picker: two players on one phone, against the bot,
// and (by their experiments) Rush and Arena. Its buttons start those matches through the lobby
// scene controller and close the picker. `PopupOfflineModes::Build` lays one out hidden.
// Depends on lobby/PopupBase.h.
//
// Thread safety: main thread only.
#pragma once

#include "lobby/PopupBase.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
}
class lobbyScene;

class PopupOfflineModes : public PopupBase {
  public:
    lobbyScene* lobby = nullptr;
    engine::ui::Button* offlineButton = nullptr;
    engine::ui::Button* botButton = nullptr;
    engine::ui::Button* rushButton = nullptr;
    engine::ui::Button* arenaButton = nullptr;

    // A hidden picker named "PopupOfflineModes" under parent with "OfflineButton", "BotButton",
    // "RushButton", "ArenaButton" and "CrossButton".
    static PopupOfflineModes& Build(engine::GameObject* parent, lobbyScene* lobby);

    void OnOfflineModeSlect() { HideView(); }

  protected:
    void onShowView() override;
    CrossButtonStat CrossButtonStatistics() const override { return {"offline_modes_popup", SceneName::lobby_screen}; }
};
