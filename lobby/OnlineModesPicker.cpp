/*
 * Builds an online picker and carries out its choice. Lay creates the panel and the component of
 * the wanted type, LayOut fills it with the buttons, and all three mode buttons end in Select,
 * which hands over to the derived picker's OpenRooms.
 */
#include "lobby/OnlineModesPicker.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Image.h"
#include "lobby/PopupClassicModes.h"
#include "lobby/PopupFreestyleModes.h"
#include "lobby/PopupLayout.h"
#include "lobby/lobbyScene.h"

template <class P>
P& OnlineModesPicker::Lay(const char* name, const char* title, engine::GameObject* parent, lobbyScene* lobby) {
    auto& root = engine::GameObject::CreateUI(name, parent);
    root.rectTransform()->SetSizeDelta({800, 700});
    root.AddComponent<engine::ui::Image>();
    auto& popup = root.AddComponent<P>();
    popup.lobby = lobby;
    LayOut(popup, root, title);
    // Hidden only once everything is laid out; the picker stays so until it is shown.
    root.SetActive(false);
    return popup;
}

// The template's body lives in this source file, so each picker type needs an instantiation here;
// a new picker without one would fail to link.
template PopupClassicModes& OnlineModesPicker::Lay<PopupClassicModes>(const char*, const char*, engine::GameObject*,
                                                                      lobbyScene*);
template PopupFreestyleModes& OnlineModesPicker::Lay<PopupFreestyleModes>(const char*, const char*,
                                                                          engine::GameObject*, lobbyScene*);

void OnlineModesPicker::LayOut(OnlineModesPicker& popup, engine::GameObject& root, const char* title) {
    PopupLayout::AddText("Title", root, {0, 280})->text = title;
    struct Row {
        const char* name;
        float y;
        // Points at the popup's own member, so that the loop can store each new button there.
        engine::ui::Button** field;
        void (OnlineModesPicker::*action)();
    };
    for (const Row& row :
         {Row{"1vs1Button", 140, &popup.oneVsOneButton, &OnlineModesPicker::On1vs1Selected},
          Row{"2vs2Button", 0, &popup.twoVsTwoButton, &OnlineModesPicker::On2vs2Selected},
          Row{"1vs1vs1vs1Button", -140, &popup.fourPlayerButton, &OnlineModesPicker::On1vs1vs1vs1Selected}}) {
        *row.field = PopupLayout::AddButton(row.name, root, {0, row.y}, {400, 120}, row.name);
        bool bound = false;
        PopupLayout::BindOnce(bound, *row.field, popup, row.action);
    }
    popup.closeButton = PopupLayout::AddButton("CrossButton", root, {360, 310}, {100, 100});
    engine::Ref<OnlineModesPicker> self(&popup);
    popup.closeButton->onClick.AddListener([self] {
        if (self) self->HideView();
    });
}

// Without a lobby no rooms open, but the picker still closes.
void OnlineModesPicker::Select() {
    if (lobby) OpenRooms(*lobby);
    HideView();
}
