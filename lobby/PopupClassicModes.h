// `PopupClassicModes`: the lobby's picker of the online classic match. Its one-against-one,
// two-against-two and four-player buttons all lead to the same place, the room view of classic one
// against one (mode "2"), through the lobby's own classic handler, and close the picker. It takes no
// part in the lobby's queue. `PopupClassicModes::Build` lays one out hidden.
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

class PopupClassicModes : public PopupBase {
  public:
    lobbyScene* lobby = nullptr;
    engine::ui::Button* oneVsOneButton = nullptr;
    engine::ui::Button* twoVsTwoButton = nullptr;
    engine::ui::Button* fourPlayerButton = nullptr;
    engine::ui::Button* closeButton = nullptr;

    // A hidden picker named "PopupClassicModes" under parent with "1vs1Button", "2vs2Button",
    // "1vs1vs1vs1Button" and "CrossButton".
    static PopupClassicModes& Build(engine::GameObject* parent, lobbyScene* lobby);

    void On1vs1Selected() { Select(); }
    void On2vs2Selected() { Select(); }
    void On1vs1vs1vs1Selected() { Select(); }

  private:
    void Select();
};
