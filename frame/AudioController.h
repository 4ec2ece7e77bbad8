// `AudioController`: the sound board of a scene. Each scene that makes sounds lays one out with its
// sources and clips; the rest of the game reaches the live one through `gameAudioController` (set
// when it starts, cleared when it is destroyed; callers check it is there) and calls one operation
// per game sound. Effects play only while the player's sound preference is on (never before the
// first login, when there is no profile); lobby music only while the music preference is on.
// A pool of spare sources carries short overlapping one-shots; a few sources are shared in rotation
// by the Deepening obstacle sounds.
// The layout fills the fields; a list, array or source it leaves empty makes its operations silent.
// Depends on engine/AudioSource.h, engine/Component.h, frame/Globals.h and levels/ObstacleType.h.
//
// Thread safety: main thread only.
#pragma once

#include <vector>

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "levels/ObstacleType.h"

class AudioController : public engine::Component {
  public:
    using Source = engine::Ref<engine::AudioSource>;
    using SourceList = std::vector<Source>;
    using Clip = engine::AudioClipPtr;

    // The live controller of the current scene; null between scenes and before the first start.
    static inline AudioController* gameAudioController = nullptr;
    static AudioController* getInstance() { return gameAudioController; }

    // Set in the scene layout (all but lastPlayedDOIndex).
    SourceList pocketed, hardPocketed, StrikerPocketed, StrikerHardPocketed;
    SourceList puckHit, puckHitHard, puckHitWall, puckHitWallHard, strickerHitWall, strickerHitWallHard,
        strickerHitPuck;
    SourceList luckyShotLanding, luckyShotCircleFly;
    SourceList DestructibleObstacleSources;
    Source youWin, youLose, queenCoverFail, MyQueenCoverFail, queenCoverSuccess, MyQueenCoverSuccess,
        deepeingThreeStar, deepeingTwoStar, deepeingOneStar, foul, addPuckToCounter, puckBackToBoard, barSwitch,
        strikerAppear, tickTickClock, opponetSearch, btnClick, popupOpen, queenGoal, MyqueenGoal, xpLevelup,
        playerWoosh, GoodShot, GreatShot, StrikerMovement, roomUnlock, firecrackersSource, roomSwap,
        CommonAudioSOurce;
    SourceList AudioSourcePool;
    Clip RewardShowClip, AllRewardShowClip, ChestCloseClip, PlayerJoinClip, ChestGrantClip, MatchFoundCLip,
        chestOpenClip, gameEndClip, myTurnClip, gameEndWinClip;
    Source lobbyBG, luckyShotBG, strikerBoardMove, playerSearching, paymentSuccessfulSfx, LbRewardSfx;
    Clip levelUp_NoCoinClip, chestEntryClip, coinBlastClip, matchmakingProfilesWhooshClip;
    std::vector<Clip> crackLineClips, crackCoinClips;
    Clip lineDestroyClip, coinDestroyClip, switchActivateClip, switchDectivateClip, woodenCoinObstacleHitClip,
        woodenLineObstacleHitClip, stickyObstacleHitClip, bouncyObstacleHitClip;
    engine::Ref<engine::GameObject> QueenConfetti;
    // The index of the last obstacle source found idle.
    int lastPlayedDOIndex = 0;

    // Effects that restart a source.
    void playButtonClick();
    void playPopupOpen();
    void playSearchSfx();
    void playOpponentSearch();
    void playTickTick();
    void playXPLevelUp();
    void playPlayerWoosh();
    void playUnlockRoom();
    void playRoomSwap();
    void PlayFirecrackersSfx();
    void PlayLbRewardSfx();
    void PlayPaymentSuccessfulSfx();
    void playStrikerBoardMove();
    // The volume arguments of these three are not used: the sources play at their own volume.
    void playMyQueenCoverFail(float volume);
    void playLuckyShotLandingSfx(int index, float volume);
    void playLuckyShotCircleFLySfx(int index, float volume);

    // One-shots of a source's own clip, at the given volume scale.
    void playQueenCoverFail(float volume);
    void playQueenCoverSuccess(float volume);
    void playMyQueenCoverSuccess(float volume);
    void playQueenPocket(float volume);
    void playMyQueenPocket(float volume);
    void playFoul(float volume);
    void playAddPuckToCounter(float volume);
    void playPuckBackToBoard(float volume);
    void playBarSwitch(float volume);
    void playStrikerAppear(float volume);
    void playYouWin(float volume);
    void playYouLose(float volume);
    void playGoodShot(float volume);
    // The pitch stays on the source for later plays.
    void playGreatShot(float pitch);
    void playDeepeningThreeStarSfx(float volume);
    void playDeepeningTwoStarSfx(float volume);
    void playDeepeningOneStarSfx(float volume, float pitch);

    // One-shots of a random member of a list.
    void playPockedSFX();
    void playHardPockedSFX();
    void playStrikerPockedSFX();
    void playStrikerHardPockedSFX();
    void playPuckHitSFX(float volume);
    void playPuckHitHardSFX(float volume);
    void playPuckHitWallSFX(float volume);
    void playPuckHitWallHardSFX(float volume);
    void playStrickerHitWallSFX(float volume);
    void playStrickerHitWallHardSFX(float volume);
    void playStrickerHitPuckSFX(float volume);

    // Clips on shared sources.
    void PlayRewardShowSFX();
    void PlayLevelUpSFX();
    void PlayCoinBlast();
    void playGameEndWin(float volume);
    void playMyTurnSfx();

    // Pooled one-shots: on the first idle pool source only...
    void PlayChestOpenSFX();
    void PlayChestAddedSFX();
    void PlayMatchmakingProfileWhooshSFX();
    // ...or on every pool source idle at the time of the call.
    void PlayChestCloseSFX();
    void PlayChestGrantSFX();
    void PlayGameEndSFX();
    void PlayMatchFoundSFX();
    void PlayPlayerJoinSFX();
    void PlayAllRewardShowSFX();

    // Obstacle sounds, each on a source from GetSourceDO. life counts the hits the obstacle has left:
    // 0 is its destruction.
    void PlayObstacleCrackSfx(ObstacleType obstacleType, int life);
    void PlayTriggerAction(bool activate);
    void PlayOnCollideWithWoodenObstacleSfx(ObstacleType obstacleType, float volume);
    void PlayOnCollideWithStickyObstacleSfx(float volume);
    void PlayOnCollideWithBouncyObstacleSfx(float volume);
    // The first idle obstacle source; when all play, the one after the last found idle, stopped.
    // Null when the layout gave none.
    engine::AudioSource* GetSourceDO();

    // Music, loops, stops and volume controls.
    void playLobbyBg();
    bool isLobbyBG() const;
    void stopLobbyBg();
    void SetLobbyBgVolume(float volume);
    void reAdjustBgVolume();
    void playLuckyShotBg();
    void stopLuckyShotBg();
    void stopIngameBG();
    void stopTickTick();
    bool isTickTick() const;
    void stopOpponentSearch();
    void stopSearchSfx();
    void StopFirecrackersSfx();
    void stopQueenCoverSound();
    void stopStikerBoardMoveSfx();
    // Capped at 0.5; at 0.15 or less the slide sound stops.
    void setStrikerBoardMoveVolume(float volume);
    // Called each frame while the striker slides: eases the movement loop a quarter of the way to
    // its target (0.15 at most, silence under 0.05) and starts it when it is not playing.
    void playStrikerMove(float targetVolume);
    void playStrikerStopped();
    void ReduceCoinCollectSfxVol();
    void playMyQueenConfetti();

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    static bool Sfx();
    static void Restart(const Source& source);
    static void OneShotOwn(const Source& source, float scale);
    static void OneShotRandom(const SourceList& list, float scale);
    static void OneShot(const Source& source, const Clip& clip, float scale);
    static void StopSource(const Source& source);
    static bool Playing(const Source& source);
    void PoolFirstIdle(const Clip& clip, float scale);
    void PoolEveryIdle(const Clip& clip, float scale);
    void PlayObstacleClip(const Clip& clip, float volume);
};
