// A player's record, own page and in-match card. See UserProfileView.h.
#include "lobby/UserProfileView.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "frame/Utils.h"
#include "frame/clog.h"
#include "levels/DeepeningHelper.h"
#include "lobby/CopyToClipBoard.h"
#include "lobby/LobbyBottomHUD.h"
#include "lobby/RibbonText.h"
#include "match/CarromPlayer.h"
#include "match/Gameplay.h"
#include "match/gameScene.h"
#include "social/FriendsManager.h"

namespace {

// The whole text as an integer of T; none for anything else ("abc", "12x", "", out of range).
template <class T>
std::optional<T> WholeNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    // from_chars takes a leading minus but no plus sign or blanks, and reports overflow as an
    // error. For "12x" it succeeds but stops at the x, so comparing the stop with the end is what
    // rejects trailing text.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

// A missing key and an unreadable value look the same to the caller, which then leaves the zero
// already on the card.
template <class T>
std::optional<T> Figure(const std::map<std::string, std::string>& data, const char* key) {
    const auto found = data.find(key);
    if (found == data.end()) return std::nullopt;
    return WholeNumber<T>(found->second);
}

// A control with its own hit area at a place of its parent (centre anchors).
engine::GameObject& Control(const char* name, engine::GameObject& parent, engine::Vector2 position) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    object.rectTransform()->SetSizeDelta({260, 90});
    object.rectTransform()->SetAnchoredPosition(position);
    object.AddComponent<engine::ui::Image>();
    return object;
}

void SetText(engine::ui::Text* text, std::string value) {
    if (text) text->text = std::move(value);
}

}  // namespace

UserProfileView& UserProfileView::Build(engine::GameObject& parent, const char* name) {
    auto& object = engine::GameObject::CreateUI(name, &parent);
    auto& view = object.AddComponent<UserProfileView>();
    auto& holder = engine::GameObject::CreateUI("Holder", &object);
    view.viewHolder = &holder;
    auto& profile = engine::GameObject::CreateUI("ProfileRect", &holder);
    auto& stats = engine::GameObject::CreateUI("StatsRect", &holder);
    view.profileRect = profile.rectTransform();
    view.statsRect = stats.rectTransform();
    auto text = [](const char* textName, engine::GameObject& under) {
        auto& label = engine::GameObject::CreateUI(textName, &under).AddComponent<engine::ui::Text>();
        label.raycastTarget = false;
        return &label;
    };
    view.pidText = text("Pid", profile);
    view.playerNameText = text("PlayerName", profile);
    view.RefCodeTitle = &engine::GameObject::CreateUI("RefCodeTitle", &profile);
    view.RefCodeText = text("RefCode", profile);
    view.totalWinningsTxt = text("TotalWinnings", stats);
    view.gamesWonTxt = text("GamesWon", stats);
    view.currentStreak = text("CurrentStreak", stats);
    view.winRateTxt = text("WinRate", stats);
    view.gamesPlayedTxt = text("GamesPlayed", stats);
    view.bestStreakTxt = text("BestStreak", stats);
    view.arenaStarTxt = text("ArenaStars", stats);
    // The listeners hold a reference that is tested on each press, so a press after the view is
    // destroyed does nothing.
    engine::Ref<UserProfileView> self(&view);
    float row = 300;
    auto button = [&](const char* buttonName, std::function<void(UserProfileView&)> press) {
        // row is lowered before it is used, so the five buttons land at 200, 100, 0, -100 and -200
        // in the order they are created. Inserting a button moves the ones after it.
        auto& buttonObject = Control(buttonName, holder, {0, row -= 100});
        buttonObject.AddComponent<engine::ui::Button>().onClick.AddListener([self, press] {
            if (self) press(*self);
        });
        return &buttonObject;
    };
    view.copyButton = button("CopyButton", [](UserProfileView& v) { v.CopyTextToClipBoard(); });
    view.reportButton = button("ReportButton", [](UserProfileView& v) { v.OnReportButtonPressed(); });
    // Serves as a status label in button form: its press handler is deliberately empty.
    view.requestSentButton = button("RequestSentButton", [](UserProfileView&) {});
    // The friend actions are coroutines, so the task they return is handed to Keep instead of
    // being dropped.
    view.addFriendButton = button("AddFriendButton", [](UserProfileView& v) { v.Keep(v.AddFriendButtonPressed()); });
    view.removeFriendButton =
        button("RemoveFriendButton", [](UserProfileView& v) { v.Keep(v.RemoveFriendButtonPressed()); });
    // Which friend button applies depends on the player, so these two stay hidden until a friend
    // check or action shows them.
    view.requestSentButton->SetActive(false);
    view.removeFriendButton->SetActive(false);
    return view;
}

void UserProfileView::Start() {
    instance = this;
    UpdateView();
}

// Another view may have started since and taken over the shared pointer; only the view that still
// holds it may clear it.
void UserProfileView::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UserProfileView::Show(engine::GameObject* object, bool visible) {
    if (object) object->SetActive(visible);
}

// Owns the tasks that are still running. Finished ones are swept out on the next call, so the list
// does not grow with every press, and a task that is already complete is not stored.
void UserProfileView::Keep(engine::Task<void> task) {
    std::erase_if(running_, [](const engine::Task<void>& t) { return t.IsCompleted(); });
    if (!task.IsCompleted()) running_.push_back(std::move(task));
}

// ---- Own page ----------------------------------------------------------------------------------

void UserProfileView::UpdateView() {
    clog::debug("Updating player stats");
    // In a match the view is another player's card, and Start also comes through here, so the own
    // figures must not overwrite it.
    if (engine::SceneManager::GetActiveSceneName() == "gameScene") return;
    auto profile = Globals::getCarromPlayerProfile();
    if (profile && pidText) {
        pid = profile->pid.value_or("");
        pidText->text = pid;
    }
    if (profile && profile->game_stats) {
        const auto& stats = *profile->game_stats;
        SetTotalWinnings(stats.totalWinnings);
        SetGamesWon(stats.gamesWon);
        SetCurrentStreak(stats.currentWinStreak);
        // The guard avoids dividing by zero for a player without games.
        SetWinRatio(stats.gamesPlayed > 0 ? static_cast<float>(stats.gamesWon) / static_cast<float>(stats.gamesPlayed)
                                          : 0.0f);
        SetGamesPlayed(stats.gamesPlayed);
        SetBestStreak(stats.bestWinStreak);
    } else {
        clog::error("cprofile.game_stats is null !!!");
    }
    // Stars come from the level-mode progress, not the profile, so they are filled even when the
    // game statistics are missing.
    if (auto progress = DeepeningHelper::GetData()) SetArenaStar(progress->totalCollectedStars);
}

void UserProfileView::ShowView() {
    const LobbyBottomHUD* bar = LobbyBottomHUD::instance;
    // The comparison relies on the order of CURRENT_STATE: states after LOBBY_LEADERBOARD are
    // logged as the room screen. Without a bottom bar the lobby screen is assumed.
    const SceneName scene = bar && bar->state > LobbyBottomHUD::CURRENT_STATE::LOBBY_LEADERBOARD
                                ? SceneName::room_screen
                                : SceneName::lobby_screen;
    Globals::SendCrashLog(scene, *this, Globals::CRASH_ACTION::POPUP, "");
    isOnFocus = true;
    UpdateView();
}

void UserProfileView::OnBackToHome(bool sendStats) {
    if (auto* bar = LobbyBottomHUD::instance) bar->OnBackToHome(sendStats);
}

void UserProfileView::SetRefCode(const std::string& refCode) {
    SetText(RefCodeText, refCode);
    Show(copyButton, !refCode.empty());
    Show(RefCodeTitle, !refCode.empty());
}

// Copies what the label shows, so the label is the only source of the code. The confirmation
// appears only if its view exists.
void UserProfileView::CopyTextToClipBoard() {
    if (!RefCodeText) return;
    engine::Application::SetClipboard(RefCodeText->text);
    if (auto* copied = CopyToClipBoard::GetInstance()) copied->ShowView();
}

void UserProfileView::SetTotalWinnings(std::int64_t amount) {
    SetText(totalWinningsTxt, Utils::getINCurencyFormatString(amount, false));
}
void UserProfileView::SetGamesWon(std::int32_t value) { SetText(gamesWonTxt, std::to_string(value)); }
void UserProfileView::SetCurrentStreak(std::int32_t value) { SetText(currentStreak, std::to_string(value)); }
void UserProfileView::SetGamesPlayed(std::int32_t value) { SetText(gamesPlayedTxt, std::to_string(value)); }
void UserProfileView::SetBestStreak(std::int32_t value) { SetText(bestStreakTxt, std::to_string(value)); }
void UserProfileView::SetArenaStar(std::int32_t value) { SetText(arenaStarTxt, std::to_string(value)); }
// The cast cuts toward zero and does not round: 2 wins in 3 games give 66.67 and show as "66%".
void UserProfileView::SetWinRatio(float ratio) {
    SetText(winRateTxt, std::to_string(static_cast<std::int32_t>(ratio * 100.0f)) + "%");
}

// ---- In-match card -----------------------------------------------------------------------------

void UserProfileView::UpdateViewWithPlayerInfo(const mg::common::PlayerDisplayInfo* pdinfo) {
    if (pdinfo && reportButton) {
        const bool other = pdinfo->pid != Globals::getPlayerPID();
        // The player's own card offers neither report nor add. Remove starts hidden for everyone,
        // and the friend check below shows it where it applies.
        Show(reportButton, other);
        Show(addFriendButton, other);
        Show(removeFriendButton, false);
        if (auto* rect = reportButton->rectTransform()) {
            // The place is read once, before any friend check started here can move the button,
            // and put back for each later card. Without this, a card following a social-network
            // friend's would keep the centred position.
            if (!reportPlaceKept_) {
                reportAnchorMin_ = rect->anchorMin();
                reportAnchorMax_ = rect->anchorMax();
                reportPosition_ = rect->anchoredPosition();
                reportPlaceKept_ = true;
            }
            rect->SetAnchors(reportAnchorMin_, reportAnchorMax_);
            rect->SetAnchoredPosition(reportPosition_);
        }
    }
    if (!pdinfo) {
        clog::error("Player info in NULL");
        return;
    }
    gameObject().SetActive(true);
    // Has to be set before the friend check, which reads it. Changing it also makes replies still
    // pending for the previous player stale, as they compare their own copy with pid.
    pid = pdinfo->pid;
    Keep(CheckAddFriendButton());
    SetText(playerNameText, pdinfo->name);

    SetTotalWinnings(0);
    SetGamesWon(0);
    SetCurrentStreak(0);
    SetWinRatio(0);
    SetGamesPlayed(0);
    SetBestStreak(0);
    const auto& data = pdinfo->gameData;
    if (auto value = Figure<std::int64_t>(data, "totalWinnings")) SetTotalWinnings(*value);
    // Both values are kept because the win rate needs the pair: won 3 and played 4 show 75%, while
    // a missing value or a played count of 0 or less leaves 0%.
    const auto won = Figure<std::int32_t>(data, "gamesWon");
    const auto played = Figure<std::int32_t>(data, "gamesPlayed");
    if (won) SetGamesWon(*won);
    if (auto value = Figure<std::int32_t>(data, "currentWinStreak")) SetCurrentStreak(*value);
    if (won && played && *played > 0) SetWinRatio(static_cast<float>(*won) / static_cast<float>(*played));
    if (played) SetGamesPlayed(*played);
    if (auto value = Figure<std::int32_t>(data, "bestWinStreak")) SetBestStreak(*value);
}

void UserProfileView::OnHide() {
    // Listeners run while the card is still active, as it is deactivated last.
    onExit.Invoke();
    if (auto* audio = AudioController::getInstance()) audio->playButtonClick();
    gameObject().SetActive(false);
}

// Settles the friend buttons in two stages. A player in the local friend list is handled at once;
// for anyone else the add button is shown first and the server's lists then decide whether it
// gives way to the request-sent one.
engine::Task<void> UserProfileView::CheckAddFriendButton() {
    // A copy, since pid can change while the coroutine waits for the reply.
    const std::string shown = pid;
    if (shown == Globals::getPlayerPID()) co_return;
    if (auto friendData = FriendsManager::GetFriendData(shown)) {
        Show(addFriendButton, false);
        // A social-network friend cannot be removed from here, so with add and remove both hidden
        // the report button moves to the centre anchors, 148 units below them.
        if (friendData->isFbFriend) {
            Show(removeFriendButton, false);
            if (auto* rect = reportButton ? reportButton->rectTransform() : nullptr) {
                rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
                rect->SetAnchoredPosition3D({0, -148, 0});
            }
        } else {
            Show(removeFriendButton, true);
        }
        co_return;
    }
    Show(addFriendButton, true);
    Show(requestSentButton, false);
    Show(removeFriendButton, false);
    engine::Ref<UserProfileView> self(this);
    auto fetch = TW::FriendsManager::GetInstance().fetchFriends();
    auto reply = co_await fetch;
    // The card may have gone, or show another player by now.
    if (!self || pid != shown || !reply || !reply->friends || !reply->friends->friendRequests) co_return;
    // Reached only with a full reply; if the lists are missing, the add button shown above stays.
    const bool sent = reply->friends->friendRequests->sent.contains(shown);
    Show(addFriendButton, !sent);
    Show(requestSentButton, sent);
}

// Fetches the request lists before sending, because the other player may already have asked. In
// that case no second request goes out and a ribbon points to the inbox.
engine::Task<void> UserProfileView::AddFriendButtonPressed() {
    const std::string shown = pid;
    Globals::sendStats(Counter::button, 1, "add_friend", "", "opponent", "profile_popup", SceneName::gameplay_screen);
    engine::Ref<UserProfileView> self(this);
    auto fetch = TW::FriendsManager::GetInstance().fetchFriends();
    auto lists = co_await fetch;
    // Only the view's life is tested here, not pid: the request still goes to the player who was
    // shown at the press, even if the card has moved on.
    if (!self) co_return;
    // Each level may be missing. A failed fetch therefore counts as no pending request and the
    // send goes ahead.
    if (lists && lists->friends && lists->friends->friendRequests &&
        lists->friends->friendRequests->received.contains(shown)) {
        if (auto* ribbon = RibbonText::getInstance())
            ribbon->ShowRibbon("Pending Request", "Please check your inbox", 5);
        co_return;
    }
    auto send = TW::FriendsManager::GetInstance().sendFriendRequest(shown);
    auto reply = co_await send;
    // Counted for any reply, before the check that the card still shows this player, since the
    // statistic does not depend on the view.
    if (reply) Globals::sendGenericStat("push_notif_send", 1, "in_game_friend", "", shown, "client", "");
    if (!self || pid != shown) co_return;
    Show(requestSentButton, true);
    Show(addFriendButton, false);
    Show(removeFriendButton, false);
}

engine::Task<void> UserProfileView::RemoveFriendButtonPressed() {
    const std::string shown = pid;
    Globals::sendStats(Counter::button, 1, "remove_friend", "", "opponent", "profile_popup",
                       SceneName::gameplay_screen);
    engine::Ref<UserProfileView> self(this);
    auto remove = TW::FriendsManager::GetInstance().removeFriend(shown);
    auto reply = co_await remove;
    // Without a reply the friend is kept locally and the buttons stay as they are, so the player
    // can press again.
    if (!reply) co_return;
    // The local list is updated before the view is checked, so the removal holds even when the
    // card has closed or shows someone else. Later friend checks read that list.
    FriendsManager::RemoveFriend(shown);
    if (!self || pid != shown) co_return;
    Show(removeFriendButton, false);
    Show(requestSentButton, false);
    Show(addFriendButton, true);
}

// For a team of "a" and "b" in a four-player match, reporting "b" gives 1 and reporting "c" gives
// -1. With fewer players the team is not looked at.
std::int32_t UserProfileView::ReportValueFor(bool fourPlayer, const std::vector<std::string>& myTeamPids,
                                             const std::string& reportedPid) {
    if (!fourPlayer) return -1;
    return std::find(myTeamPids.begin(), myTeamPids.end(), reportedPid) != myTeamPids.end() ? 1 : -1;
}

std::int32_t UserProfileView::ReportValue() const {
    std::vector<std::string> team;
    // Without a running match the team stays empty, which gives -1. Seats without an SDK player
    // have no pid to compare and are skipped.
    if (const Gameplay* match = Gameplay::GetInstance()) {
        for (const CarromPlayer* mate : match->GetMyTeam(match->GetMe()))
            if (mate && mate->GetSDKPlayer()) team.push_back(mate->GetSDKPlayer()->pid);
    }
    return ReportValueFor(Gameplay::IsFourPlayer(), team, pid);
}

// Sends two statistics: the first records the button press, the second carries the report itself
// with the team value, game type, mode and room type, and the reported pid. Nothing is awaited and
// the card does not change.
void UserProfileView::OnReportButtonPressed() {
    Globals::sendStats(Counter::button, 1, "report", "", "opponent", "profile_popup", SceneName::gameplay_screen);
    Globals::sendStatWithRoomId(Counter::button, ReportValue(), "report_server",
                                gameScene::GetSelectedGamePlayTypeString(),
                                gameScene::modeId + "_" + gameScene::roomTypeId, pid);
}
