// `CarromPlayer`: one seat of a match. A panel of the game scene's top bar that is at the same time
// the seat's state as the rules see it: the network player, whether it is the local player and has
// the turn, its coin colour and queen status, collected coins, score, equipment and physics, seat
// and play order; and it shows name, level, avatar, the colour and queen icons, the score, the
// turn-timer ring, the emoji bubble and the voice buttons of private rooms.
// Depends on match/Coin.h, match/StrickerPhysics.h, match/PuckPhysics.h, match/IVsPanelObserver.h,
// the engine's widgets and realtime/Message.h (the player record).
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "frame/GlobalObserver.h"
#include "match/PuckPhysics.h"
#include "match/StrickerPhysics.h"
#include "realtime/Message.h"

class Coin;
class IVsPanelObserver;
class GameScenePlayerStatsDisplay;
class playerEmoticon;
class PlayerTextChatPanel;
class PlayerSearchAnimScroller;
class Tooltip;

class CarromPlayer : public engine::Component {
  public:
    enum class INGAME_PROFILE_TYPE : std::int32_t { GAME_PROFILE = 0, ROOMJOIN_PROFILE = 1 };
    enum class TEAMID : std::int32_t { BLUE = 0, RED = 1, NOTEAM = 2 };

    // Longest first name shown whole; longer ones are cut and get "...".
    static constexpr std::size_t kMaxShownNameLength = 12;

    // ---- Fields, in declaration order (scene references are laid out with the panel) -------------
    std::optional<mg::common::PlayerDisplayInfo> sdkPlayer;
    bool isSelf = false;
    bool myTurn = false;
    Coin* myCoinType = nullptr;
    Coin* redCoin = nullptr;
    // 0 none, 1 pocketed and awaiting cover, 2 covered.
    int redCoveredStatus = 0;
    engine::ui::Image* profilePic = nullptr;
    engine::ui::Image* outLine = nullptr;
    GameScenePlayerStatsDisplay* statsView = nullptr;
    playerEmoticon* playerEmoticonView = nullptr;
    PlayerTextChatPanel* playerTextChatPanel = nullptr;
    engine::GameObject* voiceChatIcon = nullptr;
    engine::GameObject* selfVoiceChatButton = nullptr;
    engine::GameObject* selfVoiceMuteState = nullptr;
    engine::ui::Image* selfVoiceTalkingIndicator = nullptr;
    engine::GameObject* otherVoiceChatButton = nullptr;
    engine::GameObject* otherVoiceMuteState = nullptr;
    engine::ui::Image* otherVoiceTalkingIndicator = nullptr;
    int avatarID = 0;
    std::string avatarURL;
    std::vector<engine::SpritePtr> avatars;
    engine::ui::Text* playerNameNormal = nullptr;
    engine::ui::Text* scoreText = nullptr;
    engine::ui::Text* arenaScoreText = nullptr;
    engine::ui::Text* xpLevel = nullptr;
    engine::GameObject* xpRoot = nullptr;
    engine::GameObject* ProfileHolder = nullptr;
    engine::GameObject* carromScoreHolder = nullptr;
    engine::GameObject* freestyleScoreHolder = nullptr;
    engine::ui::Text* freeStyleScore = nullptr;
    engine::ui::Text* freestyleMaxScore = nullptr;
    int score = 0;
    std::vector<std::string> myCoins;
    engine::ui::Image* timer = nullptr;
    INGAME_PROFILE_TYPE profileType = INGAME_PROFILE_TYPE::GAME_PROFILE;
    Tooltip* tooltip = nullptr;
    std::string myPuckID = "default_puck";
    std::int32_t myPuckLevel = 0;
    std::string myStrickerID = "default_striker";
    std::int32_t myStrickerLevel = 0;
    StrickerPhysics myStrickerPhysics;
    PuckPhysics myPuckPhysics;
    PlayerSearchAnimScroller* searchingAnimation = nullptr;
    bool isBotPlayer = false;
    // A CarromPlugin::PLAYER_POSITION_ID; 4 = no seat.
    std::int32_t whichPlayer = 4;
    // 1 to 4; 0 none.
    int playerPlayOrder = 0;
    // Fixed point: 0x13000 is 19.0.
    std::int32_t strikerSize = 0x13000;
    std::int32_t strikerAimLength = 10;
    std::string debugPid;
    IVsPanelObserver* panelObserver = nullptr;
    engine::GameObject* teamViewRoot = nullptr;
    engine::ui::Text* teamViewTxt = nullptr;
    engine::ui::Image* teamViewRedDot = nullptr;
    engine::ui::Image* teamViewBlueDot = nullptr;
    bool isVoiceChatMuted = false;

    // ---- Lifecycle ---------------------------------------------------------------------------------
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- Seat state ----------------------------------------------------------------------------------
    void SetSDKPlayer(std::optional<mg::common::PlayerDisplayInfo> info);
    const std::optional<mg::common::PlayerDisplayInfo>& GetSDKPlayer() const { return sdkPlayer; }
    // A bound player whose pid begins with "20" (a server bot).
    bool IsBotPlayer() const;
    void SetSelf(bool flag) { isSelf = flag; }
    bool IsSelf() const { return isSelf; }
    void SetMyTurn(bool flag) { myTurn = flag; }
    bool IsMyTurn() const { return myTurn; }
    bool IsMe(const std::string& pid) const { return sdkPlayer && sdkPlayer->pid == pid; }
    void SetMyStrickerPuckIDs(const std::string& puckID, const std::string& strickerID, std::int32_t puckLevel,
                              std::int32_t strickerLevel);
    void SetMyStrikerSize(std::int32_t size) { strikerSize = size; }
    void SetMyStrikerAimLength(std::int32_t length) { strikerAimLength = length; }

    // ---- Colour, queen and coins ----------------------------------------------------------------------
    void SetMyCoinType(bool whitePlayer);
    // In four-player games the side's shared icon of the observer.
    Coin* GetMyCoinType() const;
    bool IsWhitePlayer() const;
    // The queen counts as black unless excluded; a striker is never the seat's own.
    bool IsMyCoin(const Coin& coin, bool excludeQueen) const;
    void ShowRedCoin(bool disabled);
    void HideRedCoin();
    Coin* GetRedCoin() const;
    void GrantCoin(const std::string& name);
    const std::vector<std::string>& GetMyCoins() const { return myCoins; }
    // The first collected coin (not the queen with exceptQueen), removed; empty text when none.
    std::string PopCoin(bool exceptQueen);
    void ClearAllMyCoins() { myCoins.clear(); }

    // ---- Score and ring --------------------------------------------------------------------------------
    int GetScore() const { return score; }
    void SetScore(int newScore);
    void IncrementScore(int deltaScore);
    void SetFreestyleMaxScore();
    // The label SetFreestyleMaxScore writes for a match maximum.
    static std::string FreestyleMaxScoreLabel(int maximum);
    void SetTimerValue(float val);

    // ---- Name, level, picture and layout ------------------------------------------------------------------
    void SetPlayerName(const std::string& name);
    std::string GetDisplayName() const { return displayName_; }
    // The text a seat shows for a player's name: the first name, cut to 12 characters + "...".
    static std::string ShownName(const std::string& name);
    void ShowHideName(bool flag);
    void SetLevel(const std::string& level);
    std::string GetLevel() const { return level_; }
    void ShowHideXP(bool flag);
    void SetAvatarID(int id);
    void SetPlayerAvatar(engine::SpritePtr sprite);
    void SetAvatarURL(const std::string& url);
    void UpdateProfilePic();
    // The event hub's "FB_PIC_FETCH" callback, heard from start to destruction: a picture arrived.
    void ListenToFBPicFetch(const std::string& key, const GlobalObserver::GlobalObserverContext& context);
    void SetProfileOutLine(engine::SpritePtr sprite);
    void DoDimPlayerName();
    void DoBrightPlayerName();
    void ShowSearchingAnimation();
    void HideSearchingAnimation();
    void ShowTeamView(const std::string& txt, TEAMID teamID);
    void HideTeamView();
    void PrepareViewBasedOnType();

    // ---- Touch, emoji and voice -------------------------------------------------------------------------------
    void OnProfileClick();
    void ShowTextEmoticon(const engine::Sprite* icon, const std::string& text, const std::string& emojiId);
    void ShowEmoji(const engine::GameObject& emojiTemplate, const std::string& emojiId);
    void EnableVoiceChat();
    void DisableVoiceChat();
    void EnableVoiceChatIcon();
    void DisableVoiceChatIcon();
    void SetVoiceChatToDefaultState();
    void OnSelfVoiceChatButtonPress();
    void OnOtherVoiceChatButtonPress();
    void SetTalkingState(float range);

    // The picture shown now (tests and the result screen).
    const engine::SpritePtr& shownAvatar() const { return shownAvatar_; }

  private:
    void UpdateView(bool isIncremeented);
    void OverrideOpponentComponentPositions();
    void SendEmojiStat(const std::string& emojiId);
    void SendVoiceStat(const std::string& kingdom);
    static bool MicrophoneGranted();

    std::string displayName_;
    std::string level_ = "1";
    engine::SpritePtr shownAvatar_;
    std::uint64_t picListener_ = 0;
};
