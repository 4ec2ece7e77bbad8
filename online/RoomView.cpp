/*
 * Builds carousels of room cards on demand and switches which one is visible. The Create functions
 * fill a carousel per kind of table and mode, stored under "<kind>_<mode>"; UpdateView then forms
 * that key again from the selected gameplay type and currentMode, so both must be set before it
 * runs. The private switch's buttons only change currentMode and refresh. A refresh from the lobby
 * also uses up a pending room unlock held in Globals, scrolling to the card and playing its
 * animation. LayOut makes the fixed parts around the carousels.
 */
#include "online/RoomView.h"

#include <bit>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/ListenerHelper.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/UItouchBlocker.h"
#include "match/gameScene.h"
#include "online/GameModeView.h"
#include "online/PrivateTableGameModeHandler.h"
#include "online/RoomCard.h"
#include "story/PlayerProgressionManager.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

// Serves both as the distance between card centres and as each card's share of the scroll
// content's width, so the two stay in step.
constexpr float kCardStep = 640;

bool PrivateSelected() {
    const auto type = gameScene::GetSelectedGamePlayType();
    return type == T::ONLINE_PVT_PLAY || type == T::ONLINE_PVT_FREE_STYLE_PLAY;
}

}  // namespace

// LayOut may already have set ptgh; the lookup covers a view whose handler was attached another
// way.
void RoomView::Start() {
    if (!ptgh) ptgh = gameObject().GetComponent<PrivateTableGameModeHandler>();
}

void RoomView::DisableTouchInputsFor(float seconds) {
    if (uiTouchBlocker) uiTouchBlocker->BlockTouchFor(seconds);
}

std::optional<GameModeConfig::RoomMap> RoomView::GetModeConfig(const std::string& modeId) {
    auto table = GameModeConfig::getInstance();
    return table ? table->GetModeConfig(modeId) : std::nullopt;
}

std::int32_t RoomView::GetNumberOfPiecesPerPlayer(const std::string& modeId, const std::string& roomId) {
    return RoomCard::GetNumberOfPiecesPerPlayer(modeId, roomId);
}

GameModeView* RoomView::GetView(const std::string& name) const {
    auto it = gameModesViewMap.find(name);
    return it == gameModesViewMap.end() ? nullptr : it->second;
}

// Runs once per name: a second call with the same kind and mode returns at once, so the existing
// cards are neither rebuilt nor doubled.
void RoomView::CreatView(const std::string& modeType, const std::string& modeId) {
    const std::string name = modeType + "_" + modeId;
    if (gameModesViewMap.contains(name)) return;
    auto& view = GameModeView::Build(viewHolder ? viewHolder : &gameObject(), name);
    gameModesViewMap[name] = &view;
    auto table = GameModeConfig::getInstance();
    if (!table) return;
    int cards = 0;
    for (const auto& mode : table->gameModes) {
        // Comparing as optionals means a mode without an id never matches, even when modeId is
        // empty.
        if (mode.modeId != std::optional<std::string>(modeId) || !mode.rooms) continue;
        for (const auto& room : *mode.rooms) {
            const std::string roomId = room.roomid.value_or("");
            // Skipped before the counter grows, so a room without art leaves no gap between its
            // neighbours.
            if (!RoomCard::IsAssetsAvailable(modeId, roomId)) continue;
            auto& card = RoomCard::Build(view.holder, room.roomname.value_or(roomId));
            // Side by side along the scroll, one card width apart.
            if (auto* rect = card.gameObject().rectTransform()) {
                // Anchored to the left edge at mid height, so x counts from the content's start:
                // the first card sits at 640 * 0.5 = 320, the second at 960.
                rect->SetAnchors({0, 0.5f}, {0, 0.5f});
                rect->SetAnchoredPosition({kCardStep * (static_cast<float>(cards) + 0.5f), 0});
            }
            ++cards;
            card.modeId = modeId;
            card.roomId = roomId;
            if (card.piecesText)
                card.piecesText->text = "Pucks : " + std::to_string(GetNumberOfPiecesPerPlayer(modeId, roomId));
            card.betAmount = room.betamount;
            card.rewardAmount = room.reward;
            card.cardType = modeType == "onlineplay" ? RoomCard::CARDTYPE::ONLINE : RoomCard::CARDTYPE::PVT_TABLE;
            card.UpdateView();
        }
    }
    // Sized by the cards made, not the rooms listed: three cards give 1920, which leaves the last
    // one, at 1600, the same 320 margin as the first. No cards gives 0.
    if (auto* content = view.holder ? view.holder->rectTransform() : nullptr)
        content->SetSizeDelta({kCardStep * static_cast<float>(cards), 0});
}

void RoomView::CreateOnlineCarromView() {
    CreatView("onlineplay", GAMEMODE_CLASSIC);
    UpdateView(true);
}

void RoomView::CreateOnlineFreeStyleCarromView() {
    CreatView("onlineplay", GAMEMODE_FREESTYLE);
    UpdateView(true);
}

void RoomView::CreateOnline2v2CarromView() {
    CreatView("onlineplay", GAMEMODE_CLASSIC_2x2);
    UpdateView(true);
}

// Both carousels are made up front, because the switch's handlers only look one up and never build
// it.
void RoomView::CreateOnlinePvtCarromView() {
    CreatView("pvtplay", GAMEMODE_CLASSIC);
    CreatView("pvtplay", GAMEMODE_FREESTYLE);
    UpdateView(true);
}

void RoomView::ShowPrivateSwitch(bool on) {
    if (!privateTableGameModesHolder) return;
    privateTableGameModesHolder->SetActive(on);
    // The child count lies past the last index, which asks for a place after the carousels added
    // to the page since the switch was made.
    if (on)
        privateTableGameModesHolder->SetSiblingIndex(static_cast<int>(
            privateTableGameModesHolder->parent() ? privateTableGameModesHolder->parent()->children().size() : 0));
}

void RoomView::UpdateView(bool fromLobby) {
    if (homeView && homeView->rectTransform() && gameObject().rectTransform())
        gameObject().rectTransform()->SetSizeDelta(homeView->rectTransform()->sizeDelta());
    if (exitToLobbyHomeViewBtn) exitToLobbyHomeViewBtn->SetActive(PlayerProgressionManager::IsLobbyAccessible());

    // Hiding everything first means a missing key leaves the page without a carousel; the early
    // return then also leaves a pending unlock untouched.
    for (auto& [name, view] : gameModesViewMap) view->gameObject().SetActive(false);
    const std::string prefix = PrivateSelected() ? "pvtplay_" : "onlineplay_";
    GameModeView* view = GetView(prefix + currentMode);
    if (!view) {
        clog::error("Key not found in gameModesViewMap - " + prefix + currentMode);
        return;
    }
    if (prefix == "pvtplay_" && Globals::GetFreestyleVariant() == 2) {
        ShowPrivateSwitch(true);
        if (auto* rect = view->gameObject().rectTransform()) rect->SetAnchoredPosition({0, 0});
        // Keeps the gameplay type in line with the mode picked on the switch, and passes the
        // current room code back in so that changing sides does not replace it.
        gameScene::SetGamePlayType(currentMode == GAMEMODE_CLASSIC ? T::ONLINE_PVT_PLAY : T::ONLINE_PVT_FREE_STYLE_PLAY,
                                   gameScene::roomCode);
        if (ptgh) ptgh->UpdateView(currentMode == GAMEMODE_CLASSIC);
    } else {
        ShowPrivateSwitch(false);
        if (auto* rect = view->gameObject().rectTransform()) rect->SetAnchoredPosition({0, 0});
    }
    view->gameObject().SetActive(true);

    // Taps on the private switch pass false, so they never use up the pending unlock.
    if (fromLobby && Globals::isRoomUnlockAnimationPending && !Globals::pendingUnlockRoomId.empty()) {
        // Copied before the clear below, which empties the global while the routine still needs
        // the id.
        const std::string roomId = Globals::pendingUnlockRoomId;
        Globals::isRoomUnlockAnimationPending = false;
        Globals::pendingUnlockRoomId.clear();
        // Captures nothing on purpose: a coroutine's captures live in the lambda object, which is
        // gone once this block ends, while parameters are copied into the coroutine's own frame.
        // Name and room are therefore taken by value.
        auto scroll = [](RoomView* self, std::string name, std::string room) -> engine::Routine {
            co_await engine::NextFrame();
            // Carousel and card are looked up after the wait, so no pointer to either is held
            // across it.
            GameModeView* carousel = self->GetView(name);
            if (!carousel) co_return;
            if (carousel->scrollbar) carousel->scrollbar->SetValue(0);
            RoomCard* card = carousel->GetRoomcard(self->currentMode, room);
            if (!card) co_return;
            // Marks the card locked before the scroll begins; the unlock itself starts from the
            // callback given to the scroll.
            card->SetRoomcardLockedForAnimation();
            carousel->PlayScrollAnimation(0, carousel->GetRoomcardIndex(self->currentMode, room),
                                          [card] { card->StartUnlockAnimation(); });
        };
        if (gameObject().activeInHierarchy()) StartCoroutine(scroll(this, prefix + currentMode, roomId));
    }
}

void RoomView::OnCarromSelected() {
    currentMode = GAMEMODE_CLASSIC;
    UpdateView(false);
}

void RoomView::OnFreestyleSelected() {
    currentMode = GAMEMODE_FREESTYLE;
    UpdateView(false);
}

// Covers the online carousels only; a private one keeps its position, and a mode without a
// carousel is ignored.
void RoomView::ResetTargetPanel() {
    if (auto* view = GetView("onlineplay_" + currentMode)) view->targetPanel = 0;
}

void RoomView::OnExitToLobbyHomeView() {
    onExit.Invoke();
    ListenerHelper::Execute();
    if (auto* navigation = LobbyBottomHUD::getInstance()) navigation->OnBackToHome(true);
    if (auto* audio = AudioController::getInstance()) audio->reAdjustBgVolume();
    // The visit is counted only if the gameplay type still selected is the one recorded for room
    // scrolling.
    if (gameScene::GetSelectedGamePlayTypeString() == Globals::selectedGameModeForRoomScroll)
        Globals::sendStats(Counter::visit, -1, "roomscroll", "", gameScene::GetSelectedGamePlayTypeString(),
                           currentMode, SceneName::none, true);
}

// Expects viewHolder to be set beforehand if the parts belong under it; otherwise they go under
// the view itself.
void RoomView::LayOut(RoomView& view) {
    engine::GameObject* page = view.viewHolder ? view.viewHolder : &view.gameObject();
    auto button = [](const char* name, engine::GameObject& parent, std::function<void()> click) -> engine::GameObject& {
        auto& object = engine::GameObject::CreateUI(name, &parent);
        object.rectTransform()->SetSizeDelta({160, 120});
        auto& image = object.AddComponent<engine::ui::Image>();
        auto& b = object.AddComponent<engine::ui::Button>();
        b.targetGraphic = &image;
        b.onClick.AddListener(std::move(click));
        return object;
    };
    // Click handlers copy this pointer, so they outlast LayOut's locals; the view must live as
    // long as its buttons can be clicked.
    auto* self = &view;
    auto& back = button("BackButton", *page, [self] { self->OnExitToLobbyHomeView(); });
    back.transform().SetLocalScale({0.55f, 0.55f, 0});
    view.exitToLobbyHomeViewBtn = &back;

    auto& holder = engine::GameObject::CreateUI("PrivateTableGameModes", page);
    auto& handler = view.gameObject().AddComponent<PrivateTableGameModeHandler>();
    view.ptgh = &handler;
    // Builds one side of the switch and writes its image, grey image, label and button straight
    // into the handler's fields through the reference parameters. It returns the wrapping parent,
    // not the button, since the handler keeps that object too.
    auto side = [&](const char* name, float x, std::function<void()> click, engine::ui::Image*& colour,
                    engine::ui::Image*& grey, engine::ui::Text*& label,
                    engine::ui::Button*& btn) -> engine::GameObject& {
        auto& parent = engine::GameObject::CreateUI(std::string(name) + "Parent", &holder);
        parent.rectTransform()->SetAnchoredPosition({x, 80});
        auto& object = button(name, parent, std::move(click));
        btn = object.GetComponent<engine::ui::Button>();
        colour = &engine::GameObject::CreateUI("Image", &object).AddComponent<engine::ui::Image>();
        grey = &engine::GameObject::CreateUI("DesaturatedImage", &object).AddComponent<engine::ui::Image>();
        label = &engine::GameObject::CreateUI("Label", &object).AddComponent<engine::ui::Text>();
        label->text = name;
        label->raycastTarget = false;
        return parent;
    };
    handler.carromButtonParent = &side(
        "CarromButton", -150, [self] { self->OnCarromSelected(); }, handler.carromImg, handler.DesaturatedcarromImg,
        handler.carromText, handler.carromBtn);
    handler.freeStyleButtonParent = &side(
        "FreestyleButton", 150, [self] { self->OnFreestyleSelected(); }, handler.freestleImg,
        handler.DesaturatedfreestleImg, handler.freestyleText, handler.freestleBtn);
    // Stays hidden until UpdateView finds a private table that offers both modes.
    holder.SetActive(false);
    view.privateTableGameModesHolder = &holder;
}
