#include "lobby/PopupFreestyleModes.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Image.h"
#include "lobby/PopupLayout.h"
#include "lobby/lobbyScene.h"

PopupFreestyleModes& PopupFreestyleModes::Build(engine::GameObject* parent, lobbyScene* lobby) {
    auto& root = engine::GameObject::CreateUI("PopupFreestyleModes", parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupFreestyleModes>();
    popup.lobby = lobby;
    PopupLayout::AddText("Title", root, {0, 280})->text = "Freestyle";
    struct Row {
        const char* name;
        float y;
        engine::ui::Button** field;
        void (PopupFreestyleModes::*action)();
    };
    for (const Row& row :
         {Row{"1vs1Button", 140, &popup.oneVsOneButton, &PopupFreestyleModes::On1vs1Selected},
          Row{"2vs2Button", 0, &popup.twoVsTwoButton, &PopupFreestyleModes::On2vs2Selected},
          Row{"1vs1vs1vs1Button", -140, &popup.fourPlayerButton, &PopupFreestyleModes::On1vs1vs1vs1Selected}}) {
        *row.field = PopupLayout::AddButton(row.name, root, {0, row.y}, {400, 120}, row.name);
        bool bound = false;
        PopupLayout::BindOnce(bound, *row.field, popup, row.action);
    }
    popup.closeButton = PopupLayout::AddButton("CrossButton", root, {360, 310}, {100, 100});
    // A plain close: no statistics of its own.
    engine::Ref<PopupFreestyleModes> self(&popup);
    popup.closeButton->onClick.AddListener([self] {
        if (self) self->HideView();
    });
    root.SetActive(false);
    return popup;
}

void PopupFreestyleModes::Select() {
    // Every size of table leads to the freestyle rooms; the lobby's handler is the freestyle road
    // (game-play type, statistics, breadcrumb, room view at the room the coins fit).
    if (lobby) lobby->OnPlayOnlineFreestyleCarrom();
    HideView();
}
