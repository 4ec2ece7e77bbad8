// The private-table popup. See PopupPlayWithFriends.h.
#include "lobby/PopupPlayWithFriends.h"

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/TouchScreenKeyboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "frame/GameModeConfig.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/InputFieldTextWithSpace.h"
#include "lobby/ListenerHelper.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/PopupLayout.h"
#include "lobby/lobbyScene.h"
#include "match/gameScene.h"
#include "online/RoomCard.h"
#include "online/RoomShortage.h"
#include "online/RoomView.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;

// Fixes the scene and popup name of the crash log rows, so the steps of a join differ only in
// action and text: "join" under BUTTON on entry, "joinError" for a refused code, "join" under
// REJECT when the coins are short.
void Crumb(Globals::CRASH_ACTION action, const std::string& text) {
    Globals::SendCrashLogNamed(SceneName::lobby_screen, "PopupPlayWithFriends", action, text);
}

// The keyboard goes away as with its "Done": the field keeps what was typed (a closed keyboard
// counts as cancelled and the field would go back to the text it had before).
void HideKeyboard() { engine::TouchScreenKeyboard::Submit(); }

}  // namespace

// Cuts from the first to the last character that is not a blank. Text of blanks alone gives ""
// before the substring is taken. Blanks inside stay: " 123 4567 " becomes "123 4567", which
// IsAcceptableCode then refuses for its length of 8.
std::string PopupPlayWithFriends::Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Expects text that went through Trim, since a blank counts as a wrong character here. The plain
// range comparison takes the ASCII digits only, whatever the locale, and also holds for negative
// char values.
bool PopupPlayWithFriends::IsAcceptableCode(const std::string& trimmed) {
    if (trimmed.size() != 6 && trimmed.size() != 7) return false;
    for (char c : trimmed)
        if (c < '0' || c > '9') return false;
    return true;
}

// Checks in steps, each relying on the one before: trim, length and digits, mode, then room. A
// missing room does not make the result empty, so the caller has to handle a target without one.
std::optional<PopupPlayWithFriends::JoinTarget> PopupPlayWithFriends::ReadJoinCode(const std::string& text) {
    JoinTarget target;
    target.code = Trim(text);
    // Codes come from other players and links: only 6 or 7 digits of a private mode are a table.
    if (!IsAcceptableCode(target.code)) return std::nullopt;
    // The mode and room lookups are reached only by a code of 6 or 7 digits, so they need not cope
    // with arbitrary text from a link.
    target.mode = Globals::GetModeIDFromRoomCode(target.code);
    if (target.mode != "1" && target.mode != "2") return std::nullopt;
    target.room = Globals::GetRoomIDFromRoomCode(target.code, target.mode);
    return target;
}

// The laid-out field wins over roomCodeField, so what the player typed replaces a code set
// earlier. SetCode writes both places, which lets the join read its code the same way with or
// without a field.
std::string PopupPlayWithFriends::GetCode() const { return inputField ? inputField->GetText() : roomCodeField; }

void PopupPlayWithFriends::SetCode(const std::string& code) {
    roomCodeField = code;
    if (inputField) inputField->SetText(code);
}

// Inside the game scene no new table can be created from this popup; only the join stays usable.
void PopupPlayWithFriends::onStartView() {
    if (createButton && engine::SceneManager::GetActiveSceneName() == "gameScene") createButton->interactable = false;
}

// Without a field the popup still works from roomCodeField: the error is logged, and CheckWallet
// sets the hint and the join button all the same.
void PopupPlayWithFriends::onShowView() {
    if (!inputField) {
        clog::error("Input field not found!!!");
        CheckWallet();
        return;
    }
    // The handler is set on each show and taken away in onHideView, so edits reach the popup only
    // between the two. The reference guards against a popup destroyed in the meantime.
    engine::Ref<PopupPlayWithFriends> self(this);
    inputField->OnInputFieldEditEnd = [self] {
        if (self) self->OnCodeValueChanged();
    };
    inputField->SetMaxLenght(MAX_CODE_LENGTH);
    // A field that already holds all 7 characters needs no more typing, so it gives up its focus.
    if (inputField->GetLength() == MAX_CODE_LENGTH) inputField->DeactivateInputField();
    CheckWallet();
}

// The edit handler is dropped in both cases, but the hiding at start ends there: it is no action
// of the player and must neither move the lobby's queue nor count in the statistics. After a join
// has begun the queue is left alone too, because the game scene takes over.
void PopupPlayWithFriends::onHideView(bool calledFromStart) {
    if (inputField) inputField->OnInputFieldEditEnd = nullptr;
    if (calledFromStart) return;
    if (!gameJoined) ListenerHelper::Execute();
    Globals::sendStats(Counter::popup, 1, "play_with_friends_popup", "", "", "hide", SceneName::lobby_screen);
}

// Keeps the button, its label and its icon in step: usable at full opacity, otherwise at 0.7.
// Parts that were not laid out are passed over.
void PopupPlayWithFriends::SetJoinLooks(bool interactable) {
    if (joinGameBtn) joinGameBtn->interactable = interactable;
    const float alpha = interactable ? 1.0f : 0.7f;
    if (joinButtonText) joinButtonText->color = joinButtonText->color.WithAlpha(alpha);
    if (joinIcon) joinIcon->color = joinIcon->color.WithAlpha(alpha);
}

void PopupPlayWithFriends::SetHint(const std::string& text, engine::Color color) {
    if (!msgText) return;
    msgText->text = text;
    msgText->color = color;
}

// Looks at the length of the trimmed code only, not at coins: "12345 " counts as 5 and turns the
// join off, 7 characters turn it on. Whether those are digits of a private mode is decided by
// ReadJoinCode, and whether the coins suffice by OnJoinGame. It also replaces a red hint left by
// an earlier attempt.
void PopupPlayWithFriends::CheckWallet() {
    if (static_cast<int>(Trim(GetCode()).size()) < MAX_CODE_LENGTH) {
        SetJoinLooks(false);
        SetHint("Please enter the code to play on a friend's table", greenColor);
    } else {
        SetJoinLooks(true);
        SetHint("Click 'Join' to enter the game.", greenColor);
    }
}

// Once the field is full the keyboard is submitted, not cancelled, so the last digit typed is kept
// for the check that follows.
void PopupPlayWithFriends::OnCodeValueChanged() {
    if (inputField && inputField->GetLength() >= MAX_CODE_LENGTH) HideKeyboard();
    CheckWallet();
}

void PopupPlayWithFriends::OnCodeEnterFinish() {
    HideKeyboard();
    CheckWallet();
}

void PopupPlayWithFriends::OnSelect() {
    if (!keyboardOpened_) {
        keyboardOpened_ = true;
        engine::TouchScreenKeyboard::Open(GetCode(), engine::TouchScreenKeyboardType::NumberPad);
    }
    if (inputField) inputField->Select();
}

void PopupPlayWithFriends::ShowJoinPvtBoard(const std::string& roomcode, bool forceReloadGameScene) {
    ShowView();
    if (roomcode.empty()) {
        clog::error("Room code Null!!");
        return;
    }
    Globals::SendCrashLog(SceneName::lobby_screen, *this, Globals::CRASH_ACTION::BUTTON, "joinPvTWithCode");
    SetCode(roomcode);
    // Cleared before the join, so the pending code is used up even when the join is refused.
    ListenerHelper::deepLinkRoomCode.clear();
    OnJoinGame(forceReloadGameScene);
}

// Reads the code once, then takes one of three ways out: a refused code gives a red hint, an
// affordable table prepares the game scene's static state and loads the scene, and a table that
// costs too much opens the coin shortage. Nothing of the game scene is touched before the code has
// been accepted.
void PopupPlayWithFriends::OnJoinGame(bool forceReloadGameScene) {
    Globals::sendStats(Counter::button, 1, "Join", "", "", "play_with_friends_popup", SceneName::lobby_screen);
    Crumb(Globals::CRASH_ACTION::BUTTON, "join");
    // This is a log line only. A 6-digit code from a link goes on, and ReadJoinCode decides.
    if (static_cast<int>(Trim(GetCode()).size()) < MAX_CODE_LENGTH)
        clog::debug("Minimum  chars for room join " + std::to_string(MAX_CODE_LENGTH));
    const auto target = ReadJoinCode(GetCode());
    if (!target) {
        clog::error("modeID not acceptable");
        SetHint("Room code not acceptable", redColor);
        Crumb(Globals::CRASH_ACTION::BUTTON, "joinError");
        return;
    }
    // Both references point into target, which lives until the method returns.
    const std::string& code = target->code;
    const std::string& mode = target->mode;
    // A mode the table does not have leaves the room empty; the configuration lookup below then
    // decides whether the scene is loaded.
    const std::string room = target->room.value_or("");
    if (RoomCard::CanSpendFromMyWallet(mode, room)) {
        RoomCard::MicrophoneFollowUp(SceneName::lobby_screen);
        gameJoined = true;
        // ReadJoinCode lets only "1" and "2" through, so everything that is not "1" here is the
        // classic mode.
        gameScene::SetGamePlayType(mode == "1" ? T::ONLINE_PVT_FREE_STYLE_PLAY : T::ONLINE_PVT_PLAY, code);
        auto table = GameModeConfig::getInstance();
        // Mode and room are stored only for a configured table, and before LoadScene, so that the
        // new scene finds them already set.
        if (table && table->DoesRoomConfigExist(mode, room)) {
            gameScene::SetModeId(mode);
            gameScene::roomTypeId = room;
            if (LobbyBottomHUD::getInstance() && RoomView::instance) RoomView::instance->SetCurrentGameMode(mode);
            Globals::cacheCurrentTimeForStats();
            Utils::LoadScene("gameScene", forceReloadGameScene, false);
        } else {
            clog::log("Invalid room or mode id " + mode + " : " + room);
        }
        return;
    }
    // The refused table is noted before the shortage popup opens. The row below joins the same two
    // values: mode "2" with room "5" gives "2_5".
    Globals::insufficientPopUpRoomID = room;
    Globals::insufficientPopUpModeID = mode;
    Globals::sendStats(Counter::popup, 1, "insufficient_coins_popup", Globals::GetModeName(), mode + "_" + room, "show",
                       SceneName::room_screen);
    ShowCoinShortage(RoomCard::GetMissingCoinAmount(mode, room));
    // Stays off until CheckWallet runs again, for example after the code is edited or the popup is
    // shown anew.
    SetJoinLooks(false);
    SetHint("Insufficient coins", redColor);
    if (inputField) inputField->DeactivateInputField();
    HideKeyboard();
    Crumb(Globals::CRASH_ACTION::REJECT, "join");
}

// The lobby is told first, then the popup hides. The game scene's copy may have no lobby, and then
// only the hiding is left.
void PopupPlayWithFriends::OnCreatePrivateGame() {
    if (lobby) lobby->OnCreateFriendsBoard();
    HideView();
}

void PopupPlayWithFriends::OnCloseButton() {
    Globals::sendStats(Counter::button, 1, "cross", "", "", "play_with_friends_popup", SceneName::lobby_screen);
    HideView();
}

PopupPlayWithFriends& PopupPlayWithFriends::Build(engine::GameObject* parent, lobbyScene* lobby) {
    auto& root = engine::GameObject::CreateUI("PopupPlayWithFriends", parent);
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    auto& popup = root.AddComponent<PopupPlayWithFriends>();
    popup.lobby = lobby;

    auto& field = engine::GameObject::CreateUI("CodeInput", &root);
    field.rectTransform()->SetSizeDelta({600, 120});
    field.AddComponent<engine::ui::Image>();
    // Two components share this object: the engine's input field and the spacing wrapper that
    // drives it. The popup keeps the wrapper, so all its reads and writes of the code go through
    // that one.
    auto& input = field.AddComponent<engine::ui::InputField>();
    auto& spaced = field.AddComponent<InputFieldTextWithSpace>();
    spaced.inputField = engine::Ref<engine::ui::InputField>(&input);
    spaced.fakeText = engine::Ref<engine::ui::Text>(PopupLayout::AddText("FakeText", field, {0, 0}));
    spaced.placeHolderText = engine::Ref<engine::ui::Text>(PopupLayout::AddText("Placeholder", field, {0, 0}));
    popup.inputField = &spaced;
    popup.msgText = PopupLayout::AddText("MsgText", root, {0, -120});

    engine::Ref<PopupPlayWithFriends> self(&popup);
    auto button = [&root](const char* name, engine::Vector2 at) -> engine::ui::Button& {
        auto& object = engine::GameObject::CreateUI(name, &root);
        object.rectTransform()->SetAnchoredPosition(at);
        object.rectTransform()->SetSizeDelta({300, 120});
        auto& image = object.AddComponent<engine::ui::Image>();
        auto& b = object.AddComponent<engine::ui::Button>();
        b.targetGraphic = &image;
        return b;
    };
    auto& join = button("JoinButton", {-180, -260});
    popup.joinGameBtn = &join;
    popup.joinButtonText = PopupLayout::AddText("Label", join.gameObject(), {0, 0});
    popup.joinButtonText->text = "Join";
    popup.joinIcon = &engine::GameObject::CreateUI("JoinIcon", &join.gameObject()).AddComponent<engine::ui::Image>();
    // A join by button never forces a reload of the game scene; only ShowJoinPvtBoard passes on a
    // caller's wish for one.
    join.onClick.AddListener([self] {
        if (self) self->OnJoinGame(false);
    });
    auto& create = button("CreateButton", {180, -260});
    popup.createButton = &create;
    PopupLayout::AddText("Label", create.gameObject(), {0, 0})->text = "Create";
    create.onClick.AddListener([self] {
        if (self) self->OnCreatePrivateGame();
    });
    auto& cross = button("CrossButton", {300, 400});
    cross.onClick.AddListener([self] {
        if (self) self->OnCloseButton();
    });
    root.SetActive(false);
    return popup;
}
