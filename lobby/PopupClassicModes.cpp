#include "lobby/PopupClassicModes.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Image.h"
#include "lobby/PopupLayout.h"
#include "lobby/lobbyScene.h"

PopupClassicModes& PopupClassicModes::Build(engine::GameObject* parent, lobbyScene* lobby) {
    auto& root = engine::GameObject::CreateUI("PopupClassicModes", parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<PopupClassicModes>();
    popup.lobby = lobby;
    PopupLayout::AddText("Title", root, {0, 280})->text = "Classic";
    struct Row {
        const char* name;
        float y;
        engine::ui::Button** field;
        void (PopupClassicModes::*action)();
    };
    for (const Row& row :
         {Row{"1vs1Button", 140, &popup.oneVsOneButton, &PopupClassicModes::On1vs1Selected},
          Row{"2vs2Button", 0, &popup.twoVsTwoButton, &PopupClassicModes::On2vs2Selected},
          Row{"1vs1vs1vs1Button", -140, &popup.fourPlayerButton, &PopupClassicModes::On1vs1vs1vs1Selected}}) {
        *row.field = PopupLayout::AddButton(row.name, root, {0, row.y}, {400, 120}, row.name);
        bool bound = false;
        PopupLayout::BindOnce(bound, *row.field, popup, row.action);
    }
    popup.closeButton = PopupLayout::AddButton("CrossButton", root, {360, 310}, {100, 100});
    // A plain close: no statistics of its own.
    engine::Ref<PopupClassicModes> self(&popup);
    popup.closeButton->onClick.AddListener([self] {
        if (self) self->HideView();
    });
    root.SetActive(false);
    return popup;
}

void PopupClassicModes::Select() {
    // Every size of table leads to the one-against-one rooms; the lobby's handler is the classic road
    // (game-play type, statistics, breadcrumb, room view at the room the coins fit).
    if (lobby) lobby->OnPlayOnlineCarrom();
    HideView();
}
