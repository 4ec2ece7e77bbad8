/*
 * Drives a horizontal strip of room cards: it gathers the cards under the holder, moves the strip
 * by writing values from 0 to 1 to the scrollbar, and keeps the buttons and the focused card in
 * step with the panel reached. The button handlers and AutoScroll go through PlayScrollAnimation,
 * whose coroutine ends by raising onPanelSelected; the listener added in Start then runs
 * OnPanelSelected, which stores current and moves the focus. targetPanel changes near the start of
 * a move and current at its end, so the two differ while the strip is scrolling. Build wires the
 * whole object tree and hands it over inactive.
 */
#include "online/GameModeView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "frame/AudioController.h"
#include "online/RoomCard.h"
#include "online/RoomCardAnim.h"

namespace {

void Show(engine::GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

void GameModeView::CollectCards() {
    allRoomCards.clear();
    if (!holder) return;
    for (auto* child : holder->children())
        if (auto* card = child->GetComponent<RoomCard>()) allRoomCards.push_back(card);
}

// Each card with an animation is told on or off, so the card focused before needs no tracking. An
// index outside the list takes the focus from all of them.
void GameModeView::FocusOnly(int index) {
    for (std::size_t i = 0; i < allRoomCards.size(); ++i) {
        auto* anim = allRoomCards[i]->Anim;
        if (!anim) continue;
        if (static_cast<int>(i) == index)
            anim->OnFocusOn();
        else
            anim->OnFocusOff();
    }
}

void GameModeView::Start() {
    Show(prevButton, false);
    if (allRoomCards.empty()) CollectCards();
    FocusOnly(0);
    // Without this listener a finished scroll would change neither current nor the focus, since
    // the coroutine itself only raises the event.
    onPanelSelected.AddListener([this](int index) { OnPanelSelected(index); });
}

void GameModeView::OnEnable() {
    for (auto* card : allRoomCards)
        if (card->Anim) card->Anim->OnFocusOff();
    // With no cards listed yet, they are gathered and their unlock state checked, and no card gets
    // the focus on this path.
    if (allRoomCards.empty()) {
        CollectCards();
        for (auto* card : allRoomCards) card->CheckForRoomUnlock();
        return;
    }
    // Walks the holder's children rather than the list, so a card added after the list was built
    // has its unlock state checked too.
    if (holder)
        for (auto* child : holder->children())
            if (auto* card = child->GetComponent<RoomCard>()) card->CheckForRoomUnlock();
    // Gives the focus back to the card that had it before the view was hidden; the range check
    // covers a current that no longer fits the list.
    if (current >= 0 && current < static_cast<int>(allRoomCards.size()))
        if (auto* anim = allRoomCards[static_cast<std::size_t>(current)]->Anim) anim->OnFocusOn();
}

void GameModeView::OnDisable() {
    for (auto* card : allRoomCards)
        if (card->Anim) card->Anim->OnFocusOff();
}

// Before the list is filled, the cards are counted from the holder's children, so this const query
// needs no CollectCards first.
int GameModeView::GetRoomCount() const {
    if (!allRoomCards.empty() || !holder) return static_cast<int>(allRoomCards.size());
    int n = 0;
    for (auto* child : holder->children()) n += child->GetComponent<RoomCard>() != nullptr;
    return n;
}

RoomCard* GameModeView::GetRoomcard(const std::string& modeId, const std::string& roomId) const {
    if (!holder) return nullptr;
    for (auto* child : holder->children())
        if (auto* card = child->GetComponent<RoomCard>(); card && card->modeId == modeId && card->roomId == roomId)
            return card;
    return nullptr;
}

// Only children with a RoomCard are counted, so the result matches positions in allRoomCards: with
// card A, a plain object and card B, B has index 1. Use GetRoomcard to tell a room without a card
// from the first one.
int GameModeView::GetRoomcardIndex(const std::string& modeId, const std::string& roomId) const {
    if (!holder) return 0;
    int index = 0;
    for (auto* child : holder->children()) {
        auto* card = child->GetComponent<RoomCard>();
        if (!card) continue;
        if (card->modeId == modeId && card->roomId == roomId) return index;
        ++index;
    }
    return 0;
}

void GameModeView::OnPanelSelected(int index) {
    Show(prevButton, index != 0);
    Show(nextButton, index + 1 != GetPanelCount());
    if (auto* audio = AudioController::getInstance()) audio->playRoomSwap();
    current = index;
    FocusOnly(index);
}

void GameModeView::OnPrevButton() {
    // Steps from targetPanel, not current, so a press during a scroll counts from the panel being
    // approached.
    if (targetPanel > 0) PlayScrollAnimation(targetPanel, targetPanel - 1, nullptr);
}

void GameModeView::OnNextButton() {
    if (targetPanel + 1 < GetPanelCount()) PlayScrollAnimation(targetPanel, targetPanel + 1, nullptr);
}

void GameModeView::AutoScroll(int endIndex) {
    if (scrollbar) scrollbar->SetValue(0);
    PlayScrollAnimation(0, endIndex, nullptr);
}

void GameModeView::PlayScrollAnimation(int startIndex, int endIndex, std::function<void()> callback) {
    const int cards = GetRoomCount();
    // A single card has nowhere to scroll (the step would divide by zero); an index past the cards
    // stops at the last one.
    if (cards < 2) {
        if (callback) callback();
        return;
    }
    startIndex = std::clamp(startIndex, 0, cards - 1);
    endIndex = std::clamp(endIndex, 0, cards - 1);
    // Panel positions are index * step, and the duration uses the same unit: with 5 cards the step
    // is 0.25, so going from 1 to 3 moves the bar from 0.25 to 0.75 in half a second.
    const float step = 1.0f / static_cast<float>(cards - 1);
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its frame while captures would die with the lambda when this function
    // returns.
    auto run = [](GameModeView* view, int start, int end, float step, std::function<void()> done) -> engine::Routine {
        co_await engine::WaitForSeconds(0.05);
        view->targetPanel = end;
        Show(view->prevButton, end != 0);
        Show(view->nextButton, end + 1 != view->GetPanelCount());
        const float from = static_cast<float>(start) * step;
        const float to = static_cast<float>(end) * step;
        const float duration = static_cast<float>(std::abs(end - start)) * step;
        float elapsed = 0;
        while (elapsed < duration) {
            co_await engine::NextFrame();
            elapsed += engine::Time::deltaTime();
            const float t = duration > 0 ? std::min(1.0f, elapsed / duration) : 1.0f;
            if (view->scrollbar) view->scrollbar->SetValue(from + (to - from) * t);
        }
        // Lands exactly on the target whatever the last frame's time was. When start equals end
        // the loop is skipped, yet the event and the callback still follow.
        if (view->scrollbar) view->scrollbar->SetValue(to);
        view->onPanelSelected.Invoke(end);
        if (done) done();
    };
    // An inactive carousel jumps at once: no coroutine and no event, so no swap sound or focus
    // change. OnEnable focuses current when the view is shown again.
    if (!gameObject().activeInHierarchy()) {
        targetPanel = endIndex;
        if (scrollbar) scrollbar->SetValue(static_cast<float>(endIndex) * step);
        current = endIndex;
        if (callback) callback();
        return;
    }
    StartCoroutine(run(this, startIndex, endIndex, step, std::move(callback)));
}

GameModeView& GameModeView::Build(engine::GameObject* parent, const std::string& name) {
    auto& root = engine::GameObject::CreateUI(name, parent);
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    root.rectTransform()->SetPivot({0, 1});
    auto& scroll = engine::GameObject::CreateUI("RoomsScroll", &root);
    scroll.rectTransform()->SetAnchors({0, 0}, {1, 1});
    scroll.rectTransform()->SetSizeDelta({0, 0});
    auto& scrollView = scroll.AddComponent<engine::ui::ScrollView>();
    auto& content = engine::GameObject::CreateUI("Content", &scroll);
    content.rectTransform()->SetAnchors({0, 0}, {0, 1});
    content.rectTransform()->SetPivot({0, 0.5f});
    scrollView.content = content.rectTransform();
    scrollView.vertical = false;
    auto& bar = engine::GameObject::CreateUI("HorizontalScrollbar", &root);
    auto& scrollbar = bar.AddComponent<engine::ui::Scrollbar>();
    scrollView.horizontalScrollbar = &scrollbar;

    auto& view = root.AddComponent<GameModeView>();
    view.roomsScrollRect = &scrollView;
    view.scrollbar = &scrollbar;
    view.holder = &content;
    auto button = [&root](const char* label, float x, std::function<void()> click) {
        auto& object = engine::GameObject::CreateUI(label, &root);
        object.rectTransform()->SetAnchoredPosition({x, 0});
        object.rectTransform()->SetSizeDelta({120, 120});
        auto& image = object.AddComponent<engine::ui::Image>();
        auto& b = object.AddComponent<engine::ui::Button>();
        b.targetGraphic = &image;
        b.onClick.AddListener(std::move(click));
        return &object;
    };
    // The click handlers refer to the component on root, the parent of both buttons, so the view
    // must live as long as they can be clicked.
    view.prevButton = button("PrevButton", -440, [&view] { view.OnPrevButton(); });
    view.nextButton = button("NextButton", 440, [&view] { view.OnNextButton(); });
    root.SetActive(false);
    return view;
}
