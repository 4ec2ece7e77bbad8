// `UserProfileView`: a player's record. In the lobby it is the profile page of the player's own
// statistics, level-mode stars and referral code; in a match it is the card of a tapped seat
// (wrapped by `GameScenePlayerStatsDisplay`), filled from the seat's realtime player record, with
// add friend, remove friend and report. Other players' figures are outside input: each is read as
// a whole integer or skipped, and the win rate is 0 unless games played is above 0. The card
// starts from zeros, so a player's missing figures never show the previous player's.
// Depends on engine/Component.h, engine/Event.h, engine/Task.h and realtime/Message.h; the friend
// calls go through social/FriendsManager.h.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Task.h"
#include "realtime/Message.h"

namespace engine {
class GameObject;
class RectTransform;
namespace ui {
class Text;
}  // namespace ui
}  // namespace engine

class UserProfileView : public engine::Component {
  public:
    static inline UserProfileView* instance = nullptr;
    static UserProfileView* getInstance() { return instance; }

    // ---- Layout ------------------------------------------------------------------------------
    engine::ui::Text* pidText = nullptr;
    engine::ui::Text* playerNameText = nullptr;
    engine::ui::Text* RefCodeText = nullptr;
    engine::ui::Text* totalWinningsTxt = nullptr;
    engine::ui::Text* gamesWonTxt = nullptr;
    engine::ui::Text* currentStreak = nullptr;
    engine::ui::Text* winRateTxt = nullptr;
    engine::ui::Text* gamesPlayedTxt = nullptr;
    engine::ui::Text* bestStreakTxt = nullptr;
    engine::ui::Text* arenaStarTxt = nullptr;
    engine::GameObject* viewHolder = nullptr;
    engine::RectTransform* statsRect = nullptr;
    engine::RectTransform* profileRect = nullptr;
    engine::GameObject* copyButton = nullptr;
    engine::GameObject* RefCodeTitle = nullptr;
    engine::GameObject* reportButton = nullptr;
    engine::GameObject* requestSentButton = nullptr;
    engine::GameObject* addFriendButton = nullptr;
    engine::GameObject* removeFriendButton = nullptr;
    engine::Event<> onExit;

    // ---- State -------------------------------------------------------------------------------
    bool isOnFocus = false;
    // The player shown.
    std::string pid;

    // Lays out a view named name under parent: the texts, the copy, report, request-sent, add
    // and remove buttons wired to the view, all in the holder "Holder" (viewHolder).
    static UserProfileView& Build(engine::GameObject& parent, const char* name);

    void Start() override;
    void OnDestroy() override;

    // The own page from the profile; nothing in the game scene.
    void UpdateView();
    void ShowView();
    bool IsOnFocus() const { return isOnFocus; }
    void RemoveFocus() { isOnFocus = false; }
    void OnBackToHome(bool sendStats);

    // The code's copy button and title show only for a code.
    void SetRefCode(const std::string& refCode);
    void CopyTextToClipBoard();

    void SetTotalWinnings(std::int64_t amount);
    void SetGamesWon(std::int32_t value);
    void SetCurrentStreak(std::int32_t value);
    void SetGamesPlayed(std::int32_t value);
    void SetBestStreak(std::int32_t value);
    void SetArenaStar(std::int32_t value);
    // The ratio times 100, cut to an integer, then "%".
    void SetWinRatio(float ratio);

    // The in-match card of a seat's player; null logs "Player info in NULL".
    void UpdateViewWithPlayerInfo(const mg::common::PlayerDisplayInfo* pdinfo);
    void OnHide();

    engine::Task<void> CheckAddFriendButton();
    engine::Task<void> AddFriendButtonPressed();
    engine::Task<void> RemoveFriendButtonPressed();
    void OnReportButtonPressed();
    // 1 for a team-mate of a four-player match, -1 otherwise; the rule over the local seat's
    // team (its players' pids).
    std::int32_t ReportValue() const;
    static std::int32_t ReportValueFor(bool fourPlayer, const std::vector<std::string>& myTeamPids,
                                       const std::string& reportedPid);

  private:
    static void Show(engine::GameObject* object, bool visible);
    void Keep(engine::Task<void> task);

    // The report button's place as laid out (a social-network friend's card centres it).
    engine::Vector2 reportAnchorMin_, reportAnchorMax_, reportPosition_;
    bool reportPlaceKept_ = false;
    std::vector<engine::Task<void>> running_;
};
