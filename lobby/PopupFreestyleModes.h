// `PopupFreestyleModes`: the lobby's picker of the online freestyle match. Its three buttons all lead
// to the freestyle room view (mode "1") through the lobby's own freestyle handler and close the
// picker. It takes no part in the lobby's queue. `PopupFreestyleModes::Build` lays one out hidden.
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

class PopupFreestyleModes : public PopupBase {
  public:
    lobbyScene* lobby = nullptr;
    engine::ui::Button* oneVsOneButton = nullptr;
    engine::ui::Button* twoVsTwoButton = nullptr;
    engine::ui::Button* fourPlayerButton = nullptr;
    engine::ui::Button* closeButton = nullptr;

    // A hidden picker named "PopupFreestyleModes" under parent with "1vs1Button", "2vs2Button",
    // "1vs1vs1vs1Button" and "CrossButton".
    static PopupFreestyleModes& Build(engine::GameObject* parent, lobbyScene* lobby);

    void On1vs1Selected() { Select(); }
    void On2vs2Selected() { Select(); }
    void On1vs1vs1vs1Selected() { Select(); }

  private:
    void Select();
};
