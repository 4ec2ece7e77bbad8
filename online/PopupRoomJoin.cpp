/*
 * Drives the screen on which a table fills up: it shows the seats, takes joins as they come, and
 * ends with a coin reveal before it hides. ShowRoomJoin prepares everything while the popup is
 * still hidden, then ShowView leads to ShowStep, which depends on the rematch flag and table type
 * set before. OnPlayerMatch rereads the whole join list each time and writes each record both to
 * the match's own seat panel and to a view here; pictures then travel from the panels to the
 * views. OnMatchMakingEnd closes the waiting parts and starts the timed reveal, whose last step
 * hides the popup. Hiding stops the running routines, so timed work lives only as long as the
 * popup shows.
 */
#include "online/PopupRoomJoin.h"

#include <charconv>
#include <map>
#include <utility>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "frame/AudioController.h"
#include "frame/Counter.h"
#include "frame/GameModeConfig.h"
#include "frame/GlobalObserver.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "lobby/CoinVFXController.h"
#include "lobby/CopyToClipBoard.h"
#include "lobby/PopupController.h"
#include "lobby/Tooltip.h"
#include "match/CarromPlayer.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "match/solver/CarromPlugin.h"
#include "online/PlayerSearchAnimScroller.h"
#include "realtime/MiniGame.h"
#include "sdk/AttributionManager.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWSDK.h"
#include "social/FriendsManager.h"
#include "social/PopupFriends.h"

namespace {

using GT = Gameplay::GAMEPLAY_TYPE;
using Seat = CarromPlugin::PLAYER_POSITION_ID;
using TEAMID = CarromPlayer::TEAMID;

// ONLINE_BOT belongs neither here nor to the private tables, so code that wants it included has to
// name it, as PlaySpinningAnimation does.
bool IsRandomTable() {
    const GT type = gameScene::selectedGamePlayType;
    return type == GT::ONLINE_PLAY || type == GT::ONLINE_FREE_STYLE_PLAY;
}

bool IsPrivateTable() {
    const GT type = gameScene::selectedGamePlayType;
    return type == GT::ONLINE_PVT_PLAY || type == GT::ONLINE_PVT_FREE_STYLE_PLAY;
}

// The room class of the statistics rows.
std::string RoomClass() { return gameScene::modeId + "_" + gameScene::roomTypeId; }

AudioController* Sounds() { return AudioController::getInstance(); }

// Layout widgets are optional throughout this popup, so a null object is skipped and callers pass
// their fields unchecked.
void SetActive(engine::GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// Empty while the mode table is not loaded. Callers then leave the pot text and the cached balance
// as they are.
std::optional<RoomConfig> CurrentRoom() {
    auto table = GameModeConfig::getInstance();
    if (!table) return std::nullopt;
    return table->GetRoomConfig(gameScene::modeId, gameScene::roomTypeId);
}

// A panel of the running match, not one of this popup's views; GameSeatOf ties the two together.
// Null without a match.
CarromPlayer* GameSeat(std::int32_t seat) {
    auto* match = Gameplay::GetInstance();
    return match ? match->GetCarromPlayer(seat) : nullptr;
}

std::string OwnPid() {
    auto game = Globals::GetMg();
    return game ? game->GetPid() : std::string();
}

// The players of a room still filling up, each with the seat it takes on this screen: read
// cyclically from the own entry (own SELF, next LEFT, then TOP, last RIGHT at a four-player table;
// own SELF, other TOP at two), in join order. Seats beyond the list stay unassigned.
std::vector<std::pair<mg::common::PlayerDisplayInfo, std::int32_t>> SeatsOfIncompleteList(
    int ownPosition, const std::vector<mg::common::PlayerDisplayInfo>& players, bool fourPlayer) {
    // Indexed by how many places after the own entry a player joined, so offset 0 has to be the
    // own seat and offset 2 the partner opposite.
    static constexpr std::int32_t kFour[] = {Seat::PLAYER_SELF, Seat::PLAYER_LEFT, Seat::PLAYER_TOP,
                                             Seat::PLAYER_RIGHT};
    static constexpr std::int32_t kTwo[] = {Seat::PLAYER_SELF, Seat::PLAYER_TOP};
    const int tableSize = fourPlayer ? 4 : 2;
    std::vector<std::pair<mg::common::PlayerDisplayInfo, std::int32_t>> seats;
    // The position counts from 1. Zero, which OnPlayerMatch passes for an empty player list, and
    // positions beyond the table give no seats at all.
    if (ownPosition < 1 || ownPosition > tableSize) return seats;
    const int own = ownPosition - 1;
    for (int i = 0; i < static_cast<int>(players.size()) && i < tableSize; ++i) {
        // The remainder of a negative number is negative in C++, so the table size is added before
        // the second remainder. With own position 3 of four, own is 2: entry 0 gives -2, then 2,
        // TOP; entry 1 gives -1, then 3, RIGHT; entry 2 gives 0, SELF; entry 3 gives 1, LEFT.
        const int offset = ((i - own) % tableSize + tableSize) % tableSize;
        seats.emplace_back(players[i], fourPlayer ? kFour[offset] : kTwo[offset]);
    }
    return seats;
}

// The id arrives as text in the player's game data; a missing or malformed one yields nothing, and
// callers then keep the avatar already set.
std::optional<int> AvatarIdOf(const mg::common::PlayerDisplayInfo& player) {
    auto it = player.gameData.find("avatarId");
    if (it == player.gameData.end()) return std::nullopt;
    int value = 0;
    const auto& text = it->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "12" gives 12, while "12a", " 12" and an empty text give
    // nothing. Without the end check "12a" would pass as 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Pictures come from relayed player records: only an https address is fetched.
bool IsHttpsUrl(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

void CloseTooltip(CarromPlayer* view) {
    if (view && view->tooltip) view->tooltip->ResetTooltip();
}

void SetNameText(CarromPlayer* view, const std::string& text) {
    if (view && view->playerNameNormal) view->playerNameNormal->text = text;
}

std::string NameText(const CarromPlayer* view) {
    return view && view->playerNameNormal ? view->playerNameNormal->text : std::string();
}

// ---- Layout ------------------------------------------------------------------------------------

engine::GameObject& UI(const char* name, engine::GameObject& parent, engine::Vector2 position = {},
                       engine::Vector2 size = {}) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetAnchoredPosition(position);
    object.rectTransform()->SetSizeDelta(size);
    return object;
}

engine::ui::Text* AddText(const char* name, engine::GameObject& parent, engine::Vector2 position = {}) {
    auto& text = UI(name, parent, position).AddComponent<engine::ui::Text>();
    // Labels take no pointer hits, so text lying over a button does not catch its presses.
    text.raycastTarget = false;
    return &text;
}

engine::ui::Image* AddImage(const char* name, engine::GameObject& parent) {
    return &UI(name, parent).AddComponent<engine::ui::Image>();
}

engine::ui::Button* AddButton(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = UI(name, parent, position, {160, 80});
    auto* image = &object.AddComponent<engine::ui::Image>();
    auto* button = &object.AddComponent<engine::ui::Button>();
    button->targetGraphic = image;
    return button;
}

// Fills the same CarromPlayer fields for each of the four views, so the join code can treat them
// alike. Voice icon, team label and search strip start hidden and are turned on by later steps.
CarromPlayer* BuildSeatView(const char* name, engine::GameObject& parent, engine::Vector2 position, bool leftTooltip) {
    auto& object = UI(name, parent, position);
    auto& view = object.AddComponent<CarromPlayer>();
    view.profileType = CarromPlayer::INGAME_PROFILE_TYPE::ROOMJOIN_PROFILE;
    view.ProfileHolder = &UI("ProfileHolder", object);
    view.profilePic = AddImage("ProfilePic", *view.ProfileHolder);
    view.playerNameNormal = AddText("Name", object, {0, -110});
    view.xpRoot = &UI("XP", object, {0, 90});
    view.xpLevel = AddText("Level", *view.xpRoot);
    view.voiceChatIcon = &UI("VoiceIcon", object, {60, 60});
    view.voiceChatIcon->SetActive(false);
    view.teamViewRoot = &UI("Team", object, {0, -150});
    view.teamViewTxt = AddText("Label", *view.teamViewRoot);
    view.teamViewRedDot = AddImage("RedDot", *view.teamViewRoot);
    view.teamViewBlueDot = AddImage("BlueDot", *view.teamViewRoot);
    view.teamViewRoot->SetActive(false);
    view.tooltip = &Tooltip::Build(object, leftTooltip);
    auto& search = UI("Searching", object, {}, {160, 160});
    auto& strip = search.AddComponent<engine::ui::ScrollView>();
    // The strip scrolls vertically only: its content is 800 high in a 160 high window.
    strip.horizontal = false;
    strip.content = UI("Content", search, {}, {160, 800}).rectTransform();
    strip.verticalScrollbar = &UI("Scrollbar", search).AddComponent<engine::ui::Scrollbar>();
    auto& scroller = search.AddComponent<PlayerSearchAnimScroller>();
    scroller.scrollRect = &strip;
    view.searchingAnimation = &scroller;
    // StopSearch reads this object's active flag to tell whether a search was running, so a fresh
    // view must start with it off.
    search.SetActive(false);
    return &view;
}

}  // namespace

// ---- Balance -------------------------------------------------------------------------------------

std::int64_t PopupRoomJoin::CachedCoin() {
    // -1 marks a balance not read yet. While the field holds another value that value is returned,
    // with the fees ShowStep has taken off, and the user data is not read again.
    if (cachedCoin_ == -1) cachedCoin_ = Globals::GetUserDataFromCache().coins;
    return cachedCoin_;
}

std::string PopupRoomJoin::InviteText(const std::string& link, const std::string& roomCode) {
    return "Hey! Come join my game in Brinzel. Tap on " + link + " or enter my Code:" + roomCode;
}

// ---- Layout --------------------------------------------------------------------------------------

PopupRoomJoin& PopupRoomJoin::Build(engine::GameObject* parent) {
    auto& root = engine::GameObject::CreateUI("PopupRoomJoin", parent);
    // Anchors at opposite corners with a zero size delta make the popup fill its parent, whatever
    // the parent's size.
    root.rectTransform()->SetAnchors({0, 0}, {1, 1});
    root.rectTransform()->SetSizeDelta({0, 0});
    auto& popup = root.AddComponent<PopupRoomJoin>();
    popup.gameBG = AddImage("GameBg", root);
    popup.gamebgGlow = AddImage("GameBgGlow", root);
    popup.gameRay = AddImage("Ray", root);
    popup.titleIcon = AddImage("Title", root);
    popup.roomIcon = AddImage("RoomIcon", root);
    auto& players = UI("Players", root);
    popup.playerParentTransform = &players;
    popup.playerLeft = BuildSeatView("PlayerLeft", players, {-250, 0}, true);
    popup.playerRight = BuildSeatView("PlayerRight", players, {250, 0}, false);
    popup.playerTop = BuildSeatView("PlayerTop", players, {0, 250}, false);
    popup.playerBottom = BuildSeatView("PlayerBottom", players, {0, -250}, true);
    popup.totalAmountBootHolder = &UI("TotalAmountBootHolder", root, {0, 0});
    popup.coin = &UI("Coin", *popup.totalAmountBootHolder);
    popup.gameBootAmountText = AddText("BootAmount", *popup.totalAmountBootHolder, {0, -60});
    // ShowRoomJoin and OnMatchMakingEnd switch the objects in this list together; anything else
    // that should appear with the pot belongs here.
    popup.commonGo = {popup.totalAmountBootHolder};
    popup.privateTableGo = &UI("PrivateTable", root, {0, -500});
    auto& roomCode = UI("RoomCode", *popup.privateTableGo, {0, 0}, {300, 80});
    popup.shareRoomCode = &roomCode.AddComponent<engine::ui::InputField>();
    popup.shareRoomCode->readOnly = true;
    // The code is what the host reads out to friends: the field shows it.
    popup.shareRoomCode->textComponent = AddText("Text", roomCode);
    popup.copyButton = AddButton("CopyButton", *popup.privateTableGo, {220, 0});
    popup.commonShareButton = AddButton("ShareButton", *popup.privateTableGo, {-200, -120});
    popup.whatsappShareButton = AddButton("WhatsappButton", *popup.privateTableGo, {0, -120});
    popup.fbShareButton = AddButton("MessengerButton", *popup.privateTableGo, {200, -120});
    popup.orBg = &UI("Or", root, {0, -700});
    popup.friendsPanel = &UI("FriendsPanel", root, {0, -800});
    popup.friendsButton = AddButton("FriendsButton", *popup.friendsPanel, {0, 0});
    popup.waitingPanel = &UI("WaitingPanel", root, {0, -350});
    popup.waitText = AddText("Dots", *popup.waitingPanel);
    popup.exitToLobby = AddButton("ExitButton", root, {-420, 880});
    UI("CopiedIndicator", *popup.privateTableGo, {220, 60}).AddComponent<CopyToClipBoard>();
    // Has to follow the creation of the buttons, since binding skips null ones and does not run
    // twice.
    popup.BindButtons();
    root.SetActive(false);
    return popup;
}

void PopupRoomJoin::BindButtons() {
    // A second call would add each listener again and one press would then act twice. The flag is
    // set even when some buttons are null, so a button assigned after the first call stays without
    // an action.
    if (buttonsBound_) return;
    buttonsBound_ = true;
    // The listeners belong to the buttons and may outlive the popup, so they hold a checked
    // reference instead of a plain this.
    engine::Ref<PopupRoomJoin> self(this);
    const auto bind = [&](engine::ui::Button* button, auto action) {
        if (!button) return;
        button->onClick.AddListener([self, action] {
            if (self) action(*self);
        });
    };
    bind(exitToLobby, [](PopupRoomJoin& p) { p.OnExitToLobby(false); });
    bind(copyButton, [](PopupRoomJoin& p) { p.CopyTextToClipBoard(); });
    bind(friendsButton, [](PopupRoomJoin& p) { p.OnFriendsBtnClick(); });
    // Nothing waits for the task these three return; the press is done while Share is still
    // waiting for its link.
    bind(commonShareButton, [](PopupRoomJoin& p) { (void)p.OnCommonShare(); });
    bind(whatsappShareButton, [](PopupRoomJoin& p) { (void)p.OnWatsappShare(); });
    bind(fbShareButton, [](PopupRoomJoin& p) { (void)p.OnFBShare(); });
}

// ---- Showing -------------------------------------------------------------------------------------

void PopupRoomJoin::ShowRoomJoin(CallBackDelegate_ExitToLobby callback, bool rematch) {
    // Back to searching at each showing, since the same popup serves several matches;
    // OnMatchMakingEnd moves it on to MATCH_FOUND.
    state = ROOM_JOIN_STATE::SERCHING;
    // Set before the steps below, because the pot, the private panel, the search animation and
    // ShowStep all choose by it.
    remtach = rematch;
    callbackExitToLobby = std::move(callback);
    ApplyTheme();
    // A private table on its first match hides the pot while friends are still being invited;
    // OnMatchMakingEnd brings it in once the table is complete.
    const bool showPot = IsRandomTable() || (IsPrivateTable() && remtach);
    for (auto* object : commonGo) SetActive(object, showPot);
    if (auto room = CurrentRoom(); room && gameBootAmountText) {
        // The pot shows the room's reward, not the entry fee that ShowStep takes from the balance.
        gameBootAmountText->text = Utils::getINCurencyFormatString(room->reward, false);
    }
    PrepareSeats();
    // The code and share buttons are for inviting; in a rematch the players are already known, so
    // the panel stays away.
    SetActive(privateTableGo, IsPrivateTable() && !remtach);
    if (IsPrivateTable()) {
        // Set without notifying, so filling the field does not count as an edit by the player.
        if (shareRoomCode) shareRoomCode->SetTextWithoutNotify(gameScene::roomCode);
        clog::log("gameScene.roomCode ==== " + gameScene::roomCode, clog::LEVEL::LEVEL3);
    }
    FitScale();
    PlaySpinningAnimation();
    if (auto* sounds = Sounds()) sounds->PlayPlayerJoinSFX();
    // Comes last: ShowStep runs from the showing and reads what was set above, and its dots
    // routine needs an active object.
    ShowView();
}

// Pictures are looked up by mode and room type. With mode "m" and room type "3" the title comes
// from gamemodes/m/3/title, while the background depends on the room type alone:
// gamemodes/boards/b3/gamebg.
void PopupRoomJoin::ApplyTheme() {
    const std::string theme = "gamemodes/" + gameScene::modeId + "/" + gameScene::roomTypeId;
    // A missing picture either hides its image, as for title and room icon, or leaves the sprite
    // of the previous theme in place. The hidden ones come back as soon as a later theme has the
    // picture.
    const auto apply = [](engine::ui::Image* image, const std::string& path, bool hideWhenMissing) {
        auto sprite = TW::TWSDK::LoadAsset<engine::Sprite>(path);
        if (!image) return;
        if (sprite) image->sprite = sprite;
        if (hideWhenMissing) image->gameObject().SetActive(sprite != nullptr);
    };
    apply(titleIcon, theme + "/title", true);
    apply(gameBG, "gamemodes/boards/b" + gameScene::roomTypeId + "/gamebg", false);
    apply(gamebgGlow, theme + "/popupGlow", false);
    apply(gameRay, theme + "/ray", false);
    apply(roomIcon, theme + "/room", true);
}

// Decides which match seat each view stands for. The same mapping is written out again in
// OnPlayerMatch and in GameSeatOf, and the three have to change together.
void PopupRoomJoin::PrepareSeats() {
    const auto levelOf = [](std::int32_t seat) -> std::optional<std::string> {
        auto* panel = GameSeat(seat);
        return panel ? std::optional<std::string>(panel->GetLevel()) : std::nullopt;
    };
    const auto take = [&](CarromPlayer* view, std::int32_t seat) {
        if (!view) return;
        // Without a match panel the view keeps the level it had.
        if (auto level = levelOf(seat)) view->SetLevel(*level);
        view->SetSelf(seat == Seat::PLAYER_SELF);
    };
    std::vector<CarromPlayer*> shown;
    if (Gameplay::IsFourPlayer()) {
        SetActive(playerTop ? &playerTop->gameObject() : nullptr, true);
        SetActive(playerBottom ? &playerBottom->gameObject() : nullptr, true);
        // Roles are known from the layout, but team colours depend on the join order, so they stay
        // neutral until OnPlayerMatch sees four players.
        if (playerLeft) playerLeft->ShowTeamView("Partner", TEAMID::NOTEAM);
        if (playerRight) playerRight->ShowTeamView("Opponent", TEAMID::NOTEAM);
        if (playerTop) playerTop->ShowTeamView("Opponent", TEAMID::NOTEAM);
        if (playerBottom) playerBottom->ShowTeamView("You", TEAMID::NOTEAM);
        take(playerBottom, Seat::PLAYER_SELF);
        // The partner sits opposite the player at the table, at TOP, but is shown in the left view
        // here; the opponent at LEFT therefore takes the top view.
        take(playerLeft, Seat::PLAYER_TOP);
        take(playerTop, Seat::PLAYER_LEFT);
        take(playerRight, Seat::PLAYER_RIGHT);
        shown = {playerLeft, playerRight, playerTop, playerBottom};
    } else {
        SetActive(playerTop ? &playerTop->gameObject() : nullptr, false);
        SetActive(playerBottom ? &playerBottom->gameObject() : nullptr, false);
        // With two players the left view is the own one, unlike the four-player layout, where the
        // own view is at the bottom.
        take(playerLeft, Seat::PLAYER_SELF);
        take(playerRight, Seat::PLAYER_TOP);
        shown = {playerLeft, playerRight};
    }
    for (auto* view : shown) {
        if (!view) continue;
        view->UpdateProfilePic();
        CloseTooltip(view);
    }
}

void PopupRoomJoin::FitScale() {
    auto* camera = engine::Camera::main();
    // Screens with an aspect above iPadRatio start at 0.8, others at 1.0, and four views take off
    // another 0.2. The results are 0.6 or 0.8 for four players and 0.8 or 1.0 for two. Without a
    // camera the start is 1.0.
    float scale = camera && camera->aspect() > Globals::iPadRatio ? 0.8f : 1.0f;
    if (Gameplay::IsFourPlayer()) scale -= 0.2f;
    if (playerParentTransform) playerParentTransform->transform().SetLocalScale({scale, scale, scale});
}

void PopupRoomJoin::PlaySpinningAnimation() {
    const GT type = gameScene::selectedGamePlayType;
    // Strips spin only on seats still to be found, never on the own one. A rematch already knows
    // its players, so it starts neither the strips nor the search sound.
    if (!remtach && (type == GT::ONLINE_PLAY || type == GT::ONLINE_BOT || type == GT::ONLINE_FREE_STYLE_PLAY)) {
        if (Gameplay::IsFourPlayer()) {
            if (playerBottom) playerBottom->HideSearchingAnimation();
            if (playerLeft) playerLeft->ShowSearchingAnimation();
            if (playerTop) playerTop->ShowSearchingAnimation();
        } else if (playerLeft) {
            playerLeft->HideSearchingAnimation();
        }
        if (playerRight) playerRight->ShowSearchingAnimation();
        // OnMatchMakingEnd and OnExitToLobby both stop this sound; a new way of leaving the search
        // has to do so as well.
        if (auto* sounds = Sounds()) sounds->playSearchSfx();
    } else if (IsPrivateTable()) {
        if (playerLeft) playerLeft->HideSearchingAnimation();
        if (playerRight) playerRight->HideSearchingAnimation();
    }
}

void PopupRoomJoin::onShowView() { ShowStep(); }

// Sets the starting texts and panels for the kind of table. The fee is taken only from the popup's
// cached balance: with 1000 coins and a fee of 200 the first showing leaves 800 and a rematch 600.
void PopupRoomJoin::ShowStep() {
    // The entry fee leaves the shown balance at every showing, rematches included.
    if (auto room = CurrentRoom()) cachedCoin_ = CachedCoin() - room->betamount;
    Globals::sendStats(Counter::visit, 1, "match_making_screen", Globals::GetModeName(), RoomClass(),
                       std::to_string(static_cast<std::int64_t>(Globals::getSceneLoadTimeForStats())), SceneName::none);
    // The opponent's name starts hidden. Below, only a rematch shows it at once; otherwise
    // FillView does when the player joins.
    if (playerRight) playerRight->ShowHideName(false);
    // The popup is reused, so an exit button left disabled must not stay so at the next showing.
    if (exitToLobby) exitToLobby->interactable = true;

    if (IsRandomTable()) {
        std::string own = CarromPlayer::ShownName(Globals::GetUserName());
        if (own.empty()) own = "Player1";
        if (Gameplay::IsFourPlayer()) {
            SetNameText(playerBottom, own);
            // The names in a rematch are those OnPlayerMatch stored during the last join, as no
            // record has arrived yet for this showing.
            if (remtach) {
                SetNameText(playerTop, lastTopName_);
                SetNameText(playerRight, lastRightName_);
                if (playerTop) playerTop->ShowHideName(true);
                if (playerRight) playerRight->ShowHideName(true);
            } else {
                for (auto* view : {playerLeft, playerTop, playerRight}) SetNameText(view, kSearchingText);
            }
            numberOfPlayer = 4;
        } else {
            SetNameText(playerLeft, own);
            if (remtach) {
                SetNameText(playerRight, lastRightName_);
                if (playerRight) playerRight->ShowHideName(true);
            } else {
                SetNameText(playerRight, kSearchingText);
            }
        }
        // What follows is the waiting screen for tables that are not filled at random.
        return;
    }
    // The friends panel and the "or" divider belong to a challenge sent to a friend; without a
    // pending one they are hidden, even if an earlier showing had them on.
    const bool challengePending = !FriendsManager::CHALLENGE_PENDING_TYPE.empty();
    if (challengePending) {
        Globals::sendGenericStat("visit", 1, "waiting_screen", "friends", "", "", gameScene::roomCode);
        Globals::sendGenericStat("friends", 1, "waiting", "challenge_1", FriendsManager::CHALLENGE_PID,
                                 FriendsManager::IsPlayerOnline(FriendsManager::CHALLENGE_PID) ? "online" : "offline",
                                 gameScene::roomCode);
    }
    SetActive(friendsPanel, challengePending);
    SetActive(orBg, challengePending);
    SetActive(waitingPanel, true);
    if (playerRight) playerRight->ShowHideName(remtach);
    // After the waiting panel is on, because the dots routine ends as soon as it finds that panel
    // inactive.
    StartWaitingTextAnimation();
}

void PopupRoomJoin::onHideView(bool) {
    // Ends the dots, a reveal under way and the wait for a picture, so none of them acts on the
    // hidden popup.
    StopAllCoroutines();
    SetActive(totalAmountBootHolder, true);
}

// ---- Waiting dots --------------------------------------------------------------------------------

void PopupRoomJoin::StartWaitingTextAnimation() {
    // A routine cannot start on an inactive object, so a call before the popup shows does nothing.
    if (!gameObject().activeInHierarchy()) return;
    StartCoroutine(WaitingText());
}

engine::Routine PopupRoomJoin::WaitingText() {
    int count = 0;
    // The loop has no other end: OnMatchMakingEnd stops it by hiding the panel, which is noticed
    // at the next wake-up.
    while (waitingPanel && waitingPanel->activeInHierarchy()) {
        // Counts 0, 1, 2, 3 give one, two, three and again one dot.
        if (waitText) waitText->text = std::string(static_cast<std::size_t>(count % 3 + 1), '.');
        ++count;
        co_await engine::WaitForSeconds(kWaitingDotSeconds);
    }
}

// ---- Joins ---------------------------------------------------------------------------------------

void PopupRoomJoin::OnPlayerMatch(const mg::common::PlayerDisplayInfo& player,
                                  const std::vector<mg::common::PlayerDisplayInfo>& players) {
    const std::string own = OwnPid();
    // Used when the own pid is not in the list: the latest to join is then taken as the own entry.
    // An empty list leaves 0, for which no seats are handed out.
    int ownPosition = static_cast<int>(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (players[i].pid == own) {
            ownPosition = static_cast<int>(i) + 1;
            break;
        }
    }
    TEAMID ownTeam = TEAMID::NOTEAM;
    TEAMID otherTeam = TEAMID::NOTEAM;
    // Colours go by join position and are settled only at a full table: 1 and 3 are BLUE, 2 and 4
    // RED. Partners are two places apart and so share a colour. With fewer players both teams stay
    // NOTEAM.
    if (players.size() == 4) {
        const bool odd = ownPosition % 2 == 1;
        ownTeam = odd ? TEAMID::BLUE : TEAMID::RED;
        otherTeam = odd ? TEAMID::RED : TEAMID::BLUE;
    }
    const bool fourPlayer = Gameplay::IsFourPlayer();
    int order = 1;
    // Earlier joiners are filled in again on each call. For own position 2 of four, the first
    // entry lands on RIGHT, the second on SELF, the third on LEFT and the fourth on TOP.
    for (const auto& [record, seat] : SeatsOfIncompleteList(ownPosition, players, fourPlayer)) {
        if (auto* panel = GameSeat(seat)) {
            panel->SetSDKPlayer(record);
            // The place in the join list counted from 1, not the seat on this screen.
            panel->playerPlayOrder = order;
            // Only the player who has just joined gets the avatar here, and only while no profile
            // picture is loaded for that pid, so the avatar does not replace the picture.
            if (record.pid == player.pid && !Globals::GetFbProfilePic(record.pid)) {
                if (auto avatar = AvatarIdOf(record)) panel->SetAvatarID(*avatar);
            }
        }
        ++order;
        // A structured binding cannot be captured by every compiler we build with (clang 14).
        const auto& joined = record;
        // Used in the two-player layout only. With four players the views take their pictures from
        // the match panels through CopySeatPictures.
        const auto avatarOnView = [&joined](CarromPlayer* view) {
            if (auto avatar = AvatarIdOf(joined); view && avatar) view->SetAvatarID(*avatar);
        };
        if (fourPlayer) {
            // Cases are match seats, bodies are views: TOP fills the left view and LEFT the top
            // one, as PrepareSeats laid them out.
            switch (seat) {
                case Seat::PLAYER_SELF:
                    // The own view never shows a search strip, so there is none to stop and no
                    // match-found sound for it.
                    if (playerBottom) {
                        playerBottom->ShowTeamView("You", ownTeam);
                        FillView(*playerBottom, record, "Player1");
                    }
                    break;
                case Seat::PLAYER_TOP:
                    if (playerLeft) {
                        playerLeft->ShowTeamView("Partner", ownTeam);
                        StopSearch(*playerLeft);
                        FillView(*playerLeft, record, "Player1");
                    }
                    break;
                case Seat::PLAYER_LEFT:
                    if (playerTop) {
                        playerTop->ShowTeamView("Opponent", otherTeam);
                        StopSearch(*playerTop);
                        FillView(*playerTop, record, "Player1");
                    }
                    break;
                case Seat::PLAYER_RIGHT:
                    if (playerRight) {
                        playerRight->ShowTeamView("Opponent", otherTeam);
                        StopSearch(*playerRight);
                        FillView(*playerRight, record, "Player2");
                    }
                    break;
                default:
                    break;
            }
        } else if (seat == Seat::PLAYER_SELF && playerLeft) {
            avatarOnView(playerLeft);
            FillView(*playerLeft, record, "Player1");
        } else if (seat == Seat::PLAYER_TOP && playerRight) {
            avatarOnView(playerRight);
            StopSearch(*playerRight);
            FillView(*playerRight, record, "Player2");
        }
    }
    // Kept for ShowStep, which shows these names at the start of a random-table rematch.
    lastRightName_ = NameText(playerRight);
    lastTopName_ = NameText(playerTop);
    if (IsViewVisible()) CopySeatPictures();
    FetchPicture(player);
}

// The shared last step for a joined player: record, name, then the voice icon. The record goes in
// first, before the name and icon are set on the view.
void PopupRoomJoin::FillView(CarromPlayer& view, const mg::common::PlayerDisplayInfo& player,
                             const char* fallbackName) {
    view.SetSDKPlayer(player);
    // An empty name would leave the seat blank, so the fallback is written straight into the label
    // instead of going through SetPlayerName.
    if (player.name.empty())
        SetNameText(&view, fallbackName);
    else
        view.SetPlayerName(player.name);
    view.ShowHideName(true);
    // Only the left and right views get a voice icon; top and bottom are passed over, also with
    // four players.
    if (&view == playerLeft) SetLeftPlayerVoiceChatIcon();
    if (&view == playerRight) SetRightPlayerVoiceChatIcon();
}

void PopupRoomJoin::StopSearch(CarromPlayer& view) {
    // Read before the strip is hidden, since hiding it would lose the answer.
    const bool searching = view.searchingAnimation && view.searchingAnimation->gameObject().activeSelf();
    view.HideSearchingAnimation();
    // A seat found again at the next join is no new match.
    if (searching)
        if (auto* sounds = Sounds()) sounds->PlayMatchFoundSFX();
}

// Inverse of the mapping in PrepareSeats. At a two-player table the top and bottom views have no
// seat and give null, so picture copying skips them.
CarromPlayer* PopupRoomJoin::GameSeatOf(const CarromPlayer* view) const {
    if (!view) return nullptr;
    if (Gameplay::IsFourPlayer()) {
        if (view == playerBottom) return GameSeat(Seat::PLAYER_SELF);
        if (view == playerLeft) return GameSeat(Seat::PLAYER_TOP);
        if (view == playerTop) return GameSeat(Seat::PLAYER_LEFT);
        if (view == playerRight) return GameSeat(Seat::PLAYER_RIGHT);
        return nullptr;
    }
    if (view == playerLeft) return GameSeat(Seat::PLAYER_SELF);
    if (view == playerRight) return GameSeat(Seat::PLAYER_TOP);
    return nullptr;
}

void PopupRoomJoin::CopySeatPictures() {
    if (!IsViewVisible()) return;
    for (auto* view : {playerLeft, playerRight, playerTop, playerBottom}) {
        auto* seat = GameSeatOf(view);
        // A seat found also proves the view is there, because GameSeatOf returns null for a null
        // view. Seats without a picture leave the view as it is.
        if (seat && seat->shownAvatar()) view->SetPlayerAvatar(seat->shownAvatar());
    }
}

void PopupRoomJoin::FetchPicture(const mg::common::PlayerDisplayInfo& player) {
    // Without a picture address the player keeps the avatar set at the join.
    auto url = Globals::GetFbProfilePicUrl(player.pid);
    if (!url) return;
    // The picture is already loaded: the match panel takes it first and the views copy it from
    // there, with no download.
    if (Globals::GetFbProfilePic(player.pid)) {
        if (auto* match = Gameplay::GetInstance())
            if (auto* seat = match->GetCarromPlayerByPid(player.pid)) seat->UpdateProfilePic();
        CopySeatPictures();
        return;
    }
    if (!IsHttpsUrl(*url)) {
        clog::warn("Profile picture address of " + player.pid + " is not https, not fetched");
        return;
    }
    auto* hub = GlobalObserver::GetInstance();
    // The download runs as a routine of this popup, so it needs a showing one; a join reported
    // while hidden fetches nothing.
    if (!hub || !IsViewVisible()) return;
    // The popup may be destroyed before the download reports back. The result code is not looked
    // at: the views just copy what the match panels show by then.
    engine::Ref<PopupRoomJoin> self(this);
    StartCoroutine(hub->GetFbProfilePic(*url, player.pid, [self](int) {
        if (self) self->CopySeatPictures();
    }));
}

// ---- Table complete and reveal ---------------------------------------------------------------------

void PopupRoomJoin::OnMatchMakingEnd(const std::string&) {
    // Listeners hear of the complete table first, before state and panels change.
    onMatchmakingEnd.Invoke();
    state = ROOM_JOIN_STATE::MATCH_FOUND;
    FriendsManager::ResetChallenge();
    if (FriendsManager::isJoiningFbRoom) {
        Globals::sendStatWithRoomId(Counter::friends, 1, "room_join", RoomClass(), "", gameScene::roomCode);
        // Cleared so that one joined room is counted once and not again at the next match.
        FriendsManager::isJoiningFbRoom = false;
    }
    if (IsRandomTable()) {
        CloseTooltip(playerRight);
        CloseTooltip(playerLeft);
        if (Gameplay::IsFourPlayer()) {
            CloseTooltip(playerBottom);
            CloseTooltip(playerTop);
        }
        // A random table has no waiting panels to clear, so its reveal starts at once; a private
        // one first swaps its panels for the pot and then waits a moment in PrivateReveal.
        PlayRevealBetAmount();
    } else {
        SetActive(privateTableGo, false);
        SetActive(friendsPanel, false);
        SetActive(orBg, false);
        SetActive(waitingPanel, false);
        for (auto* object : commonGo) SetActive(object, true);
        numberOfPlayer = Gameplay::IsFourPlayer() ? 4 : 2;
        // The routine needs a showing popup. On a hidden one the private reveal is not started,
        // nor its trigger counted.
        if (IsViewVisible()) StartCoroutine(PrivateReveal());
    }
    // Done for both kinds of table and whether or not the popup shows, so the search sound does
    // not run on into the match.
    if (auto* sounds = Sounds()) sounds->stopSearchSfx();
}

engine::Routine PopupRoomJoin::PrivateReveal() {
    co_await engine::WaitForSeconds(kPrivateRevealDelaySeconds);
    PlayRevealBetAmount();
}

void PopupRoomJoin::PlayRevealBetAmount() {
    // Counted ahead of the visibility check, so the trigger is noted on a hidden popup too.
    ++allPlayerFoundTriggers;
    // Nothing to reveal on a popup that is not shown; it has nothing to hide either.
    if (!IsViewVisible()) return;
    StartCoroutine(Reveal());
}

engine::Routine PopupRoomJoin::Reveal() {
    co_await engine::WaitForSeconds(kRevealCoinDelaySeconds);
    // Gathered after the first wait, so the coins start from where the views stand at that moment.
    // With two players the top and bottom places are null and drop out.
    std::vector<engine::Vector3> sources;
    const bool four = Gameplay::IsFourPlayer();
    for (auto* view : {playerLeft, playerRight, four ? playerTop : nullptr, four ? playerBottom : nullptr}) {
        if (view && view->gameObject().activeInHierarchy())
            sources.push_back(view->gameObject().transform().position());
    }
    // Without the effect or the coin only the flight is left out; the waits below still run, so
    // the popup hides on time.
    if (auto* effect = CoinVFXController::GetInstance(); effect && coin)
        effect->ShowCoinVfx(sources, coin->transform().position());
    // The reveal constants count from the start of the reveal, so each wait takes off the mark
    // before it. Marks at 1, 2 and 4 seconds would give waits of 1, 1 and 2. They have to stay in
    // ascending order.
    co_await engine::WaitForSeconds(kRevealWhooshSeconds - kRevealCoinDelaySeconds);
    if (auto* sounds = Sounds()) sounds->PlayMatchmakingProfileWhooshSFX();
    co_await engine::WaitForSeconds(kRevealSeconds - kRevealWhooshSeconds);
    // Has to be the last step: hiding stops the popup's routines, this one included.
    MatchMakingFinished();
}

void PopupRoomJoin::MatchMakingFinished() {
    if (IsViewVisible()) HideView();
}

// ---- Seats and voice -------------------------------------------------------------------------------

CarromPlayer* PopupRoomJoin::GetCPlayerInstanceOfRoomJoinScreen(const std::string& pid, bool useDebugID) {
    std::vector<CarromPlayer*> views = {playerLeft, playerRight};
    if (Gameplay::IsFourPlayer()) views = {playerLeft, playerRight, playerTop, playerBottom};
    for (auto* view : views)
        if (view && view->IsMe(pid)) return view;
    // Debug ids are tried in a second pass, so a real pid on a later view wins over a debug id on
    // an earlier one.
    if (!useDebugID) return nullptr;
    for (auto* view : views)
        if (view && view->debugPid == pid) return view;
    return nullptr;
}

void PopupRoomJoin::SetVoiceIcon(CarromPlayer* view) {
    auto reply = Globals::getCarromPlayerLoadResponse();
    // With no voice data, the feature switched off or the version unsupported, the icon is left as
    // it was, not hidden. In a view from Build that means hidden until something enables it.
    if (!reply || !reply->voiceChatClientData) return;
    const auto& voice = *reply->voiceChatClientData;
    if (voice.killSwitchTurnedOn || voice.disabledForUnsupportedVersion || !view) return;
    if (gameScene::isGameVoiceChatEnabled)
        view->EnableVoiceChatIcon();
    else
        view->DisableVoiceChatIcon();
}

void PopupRoomJoin::SetLeftPlayerVoiceChatIcon() { SetVoiceIcon(playerLeft); }
void PopupRoomJoin::SetRightPlayerVoiceChatIcon() { SetVoiceIcon(playerRight); }

// For callers that know a name before, or without, a full record. An empty name becomes "Player1";
// a record already on the view stays when none is given.
void PopupRoomJoin::SetPlayerLeftName(const std::string& name, std::optional<mg::common::PlayerDisplayInfo> sdkPlayer) {
    if (!playerLeft) return;
    if (sdkPlayer) playerLeft->SetSDKPlayer(std::move(sdkPlayer));
    SetNameText(playerLeft, name.empty() ? std::string("Player1") : name);
    // Tests the view's record, not the argument, so one set by an earlier call is enough for the
    // icon.
    if (playerLeft->sdkPlayer) SetLeftPlayerVoiceChatIcon();
}

void PopupRoomJoin::SetPlayerRightName(const std::string& name,
                                       std::optional<mg::common::PlayerDisplayInfo> sdkPlayer) {
    if (!playerRight) return;
    if (sdkPlayer) playerRight->SetSDKPlayer(std::move(sdkPlayer));
    SetNameText(playerRight, name.empty() ? std::string("Player2") : name);
    if (playerRight->sdkPlayer) SetRightPlayerVoiceChatIcon();
}

// ---- Buttons ------------------------------------------------------------------------------------

std::string PopupRoomJoin::StatScreen() const {
    // Presses are counted under the friends screen only while its panel is really visible, which
    // ShowStep allows just for a pending challenge.
    return friendsPanel && friendsPanel->activeInHierarchy() ? "friends_waiting" : "match_making_screen";
}

// Does not hide the popup itself; leaving is up to the callback given to ShowRoomJoin. The "back"
// press is counted for the on-screen button only, not for the device key.
void PopupRoomJoin::OnExitToLobby(bool isDeviceBackButtonPressed) {
    if (auto* sounds = Sounds()) sounds->stopSearchSfx();
    if (!isDeviceBackButtonPressed) {
        Globals::sendStats(Counter::button, 1, "back", Globals::GetModeName(), RoomClass(), "",
                           SceneName::match_making_screen);
    }
    if (callbackExitToLobby) callbackExitToLobby();
}

void PopupRoomJoin::OnDeviceBackButtonPressed() {
    // The device key passes no button, so the click sound is played here.
    if (auto* sounds = Sounds()) sounds->playButtonClick();
    OnExitToLobby(true);
}

void PopupRoomJoin::CopyTextToClipBoard() {
    // The code is taken from the field, not from the scene; without a field the clipboard is
    // overwritten with an empty text.
    engine::Application::SetClipboard(shareRoomCode ? shareRoomCode->text() : std::string());
    if (auto* copied = CopyToClipBoard::GetInstance()) copied->ShowView();
    Globals::sendStatWithRoomId(Counter::button, 1, "copy", "", RoomClass(), StatScreen());
}

void PopupRoomJoin::OnFriendsBtnClick() {
    auto* popups = PopupController::GetInstance();
    if (popups && popups->popupFriends) popups->popupFriends->ShowView();
    Globals::sendStatWithRoomId(Counter::button, 1, "facebook", "", RoomClass(), StatScreen());
}

engine::Task<void> PopupRoomJoin::OnCommonShare() { return Share(ShareTarget::Native); }
engine::Task<void> PopupRoomJoin::OnWatsappShare() { return Share(ShareTarget::Whatsapp); }
engine::Task<void> PopupRoomJoin::OnFBShare() { return Share(ShareTarget::Facebook); }

// One path for the three share buttons: count the press, ask for an invite link tagged with the
// room code, then hand the text to the chosen app.
engine::Task<void> PopupRoomJoin::Share(ShareTarget target) {
    // The lookup below throws for a target without an entry, so a new ShareTarget needs a line
    // here as well as a case in the switch.
    static const std::map<ShareTarget, std::pair<const char*, const char*>> kWords = {
        {ShareTarget::Native, {"native", "join_common"}},
        {ShareTarget::Whatsapp, {"whatsapp_share", "join_whatsApp"}},
        {ShareTarget::Facebook, {"messenger", "join_fb"}},
    };
    // References into the static map, so they remain valid after the wait, even if the popup does
    // not.
    const auto& [statWord, adType] = kWords.at(target);
    Globals::sendStatWithRoomId(Counter::button, 1, statWord, "", RoomClass(), StatScreen());
    // Everything the share needs is taken now: the popup may be gone when the link arrives.
    const std::string roomCode = gameScene::roomCode;
    // The room code travels inside the link as its deep link value, and the ad type tells which
    // button the invite came from.
    const TW::AttributionManager::Values params = {
        {"deep_link_value", roomCode}, {"media_source", "organic"}, {"c", "private_room"}, {"af_ad_type", adType}};
    const std::string templateId = TW::ConfigFile::getInstance().Value("CarromConfig", "inviteLinkTemplateId", "");
    // Past this wait the code may use only the locals above and the target, which was passed by
    // value; reading a member could touch a destroyed popup.
    const std::string link = co_await TW::AttributionManager::getInstance()->generateInviteLink(templateId, params);
    // An empty link counts as failure. The invitation would have nothing to tap, so the share
    // sheet does not open and only a warning is logged.
    if (link.empty()) {
        clog::warn(std::string("No invite link for the ") + statWord + " share of room " + roomCode +
                   ", nothing shared");
        co_return;
    }
    const std::string text = InviteText(link, roomCode);
    switch (target) {
        case ShareTarget::Native:
            TW::TWSDK::NativeShareText("", text);
            break;
        case ShareTarget::Whatsapp:
            TW::TWSDK::whatsappShareText("", text);
            break;
        case ShareTarget::Facebook:
            TW::TWSDK::fbShareText("", text);
            break;
    }
}
