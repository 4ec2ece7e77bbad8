// `OnlineModesPicker`: what the lobby's two online pickers (`PopupClassicModes`,
// `PopupFreestyleModes`) share. Its one-against-one, two-against-two and four-player buttons all
// lead to the same place, the picker's room view through one of the lobby's own handlers, and close
// the picker; its close button only hides it (no statistics of its own). It takes no part in the
// lobby's queue.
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

class OnlineModesPicker : public PopupBase {
  public:
    lobbyScene* lobby = nullptr;
    engine::ui::Button* oneVsOneButton = nullptr;
    engine::ui::Button* twoVsTwoButton = nullptr;
    engine::ui::Button* fourPlayerButton = nullptr;
    engine::ui::Button* closeButton = nullptr;

    void On1vs1Selected() { Select(); }
    void On2vs2Selected() { Select(); }
    void On1vs1vs1vs1Selected() { Select(); }

  protected:
    // Lays a hidden picker of type P named name under parent: "Title" showing title, "1vs1Button",
    // "2vs2Button", "1vs1vs1vs1Button" and "CrossButton".
    template <class P>
    static P& Lay(const char* name, const char* title, engine::GameObject* parent, lobbyScene* lobby);
    // The lobby's road to the picker's rooms (game-play type, statistics, breadcrumb, room view).
    virtual void OpenRooms(lobbyScene& lobby) = 0;

  private:
    static void LayOut(OnlineModesPicker& popup, engine::GameObject& root, const char* title);
    void Select();
};
