// `GameModeView`: one carousel of the room view: a horizontal scroll of room cards that snaps to a
// card, with previous and next buttons; the focused card's animation gets focus. `AutoScroll` and
// `PlayScrollAnimation` move it to a card over time. `GameModeView::Build` lays one out.
// Depends on engine/Component.h and engine/Event.h.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class ScrollView;
class Scrollbar;
}  // namespace engine::ui
class RoomCard;

class GameModeView : public engine::Component {
  public:
    engine::ui::ScrollView* roomsScrollRect = nullptr;
    engine::ui::Scrollbar* scrollbar = nullptr;
    // The parent of the cards (the scroll's content).
    engine::GameObject* holder = nullptr;
    std::vector<RoomCard*> allRoomCards;
    engine::GameObject* prevButton = nullptr;
    engine::GameObject* nextButton = nullptr;
    // The snapping carousel: the panel it snaps to, and the event of a panel reached.
    int targetPanel = 0;
    engine::Event<int> onPanelSelected;
    // The focused card.
    int current = 0;

    // A carousel named name under parent, its scroll, content, buttons, hidden.
    static GameModeView& Build(engine::GameObject* parent, const std::string& name);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    int GetRoomCount() const;
    int GetPanelCount() const { return GetRoomCount(); }
    RoomCard* GetRoomcard(const std::string& modeId, const std::string& roomId) const;
    // 0 when the room has no card.
    int GetRoomcardIndex(const std::string& modeId, const std::string& roomId) const;
    // From the first card to endIndex.
    void AutoScroll(int endIndex);
    void PlayScrollAnimation(int startIndex, int endIndex, std::function<void()> callback);
    // The snapping carousel reached a panel.
    void OnPanelSelected(int index);
    void OnPrevButton();
    void OnNextButton();

  private:
    void CollectCards();
    void FocusOnly(int index);
};
