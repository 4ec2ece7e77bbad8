// The scene's sound board. See AudioController.h.
#include "frame/AudioController.h"

#include <algorithm>
#include <cstddef>

#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "sdk/TWLogger.h"

namespace {

// The name the two destroy lines of the crash reporter carry.
constexpr const char* kDestroyHandler = "OnDestroy";

// The member at index, or null when the layout gave fewer (an unfilled list is silence).
AudioController::Source At(const AudioController::SourceList& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)];
}

AudioController::Clip ClipAt(const std::vector<AudioController::Clip>& clips, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= clips.size()) return nullptr;
    return clips[static_cast<std::size_t>(index)];
}

}  // namespace

void AudioController::Start() {
    clog::log("Audio Controller Start", clog::LEVEL::LEVEL0);
    gameAudioController = this;
}

void AudioController::OnDestroy() {
    TWLogger::sendCrashLogs(std::string("AudioController_") + kDestroyHandler + "_start");
    if (Playing(tickTickClock)) tickTickClock->Stop();
    if (Playing(lobbyBG)) lobbyBG->Stop();
    Globals::SaveCachedSettings();
    if (gameAudioController == this) gameAudioController = nullptr;
    TWLogger::sendCrashLogs(std::string("AudioController_") + kDestroyHandler + "_end");
}

bool AudioController::Sfx() { return Globals::isSFX(); }

void AudioController::Restart(const Source& source) {
    if (source) source->Play();
}

void AudioController::OneShotOwn(const Source& source, float scale) {
    if (source) source->PlayOneShot(source->clip, scale);
}

void AudioController::OneShotRandom(const SourceList& list, float scale) {
    if (list.empty()) return;
    OneShotOwn(At(list, engine::Random::Range(0, static_cast<int>(list.size()))), scale);
}

void AudioController::OneShot(const Source& source, const Clip& clip, float scale) {
    if (source && clip) source->PlayOneShot(clip, scale);
}

void AudioController::StopSource(const Source& source) {
    if (source) source->Stop();
}

bool AudioController::Playing(const Source& source) { return source && source->isPlaying(); }

// ---- effects that restart a source

void AudioController::playButtonClick() {
    if (Sfx()) Restart(btnClick);
}
void AudioController::playPopupOpen() {
    if (Sfx()) Restart(popupOpen);
}
void AudioController::playSearchSfx() {
    if (Sfx()) Restart(playerSearching);
}
void AudioController::playOpponentSearch() {
    if (Sfx()) Restart(opponetSearch);
}
void AudioController::playTickTick() {
    if (Sfx()) Restart(tickTickClock);
}
void AudioController::playXPLevelUp() {
    if (Sfx()) Restart(xpLevelup);
}
void AudioController::playPlayerWoosh() {
    if (Sfx()) Restart(playerWoosh);
}
void AudioController::playUnlockRoom() {
    if (Sfx()) Restart(roomUnlock);
}
void AudioController::playRoomSwap() {
    if (Sfx()) Restart(roomSwap);
}
void AudioController::PlayFirecrackersSfx() {
    if (Sfx()) Restart(firecrackersSource);
}
void AudioController::PlayLbRewardSfx() {
    if (Sfx()) Restart(LbRewardSfx);
}
void AudioController::PlayPaymentSuccessfulSfx() {
    if (Sfx()) Restart(paymentSuccessfulSfx);
}
void AudioController::playStrikerBoardMove() {
    if (Sfx()) Restart(strikerBoardMove);
}
void AudioController::playMyQueenCoverFail(float) {
    if (Sfx()) Restart(MyQueenCoverFail);
}
void AudioController::playLuckyShotLandingSfx(int index, float) {
    if (Sfx()) Restart(At(luckyShotLanding, index));
}
void AudioController::playLuckyShotCircleFLySfx(int index, float) {
    if (Sfx()) Restart(At(luckyShotCircleFly, index));
}

// ---- one-shots of a source's own clip

void AudioController::playQueenCoverFail(float volume) {
    if (Sfx()) OneShotOwn(queenCoverFail, volume);
}
void AudioController::playQueenCoverSuccess(float volume) {
    if (Sfx()) OneShotOwn(queenCoverSuccess, volume);
}
void AudioController::playMyQueenCoverSuccess(float volume) {
    if (Sfx()) OneShotOwn(MyQueenCoverSuccess, volume);
}
void AudioController::playQueenPocket(float volume) {
    if (Sfx()) OneShotOwn(queenGoal, volume);
}
void AudioController::playMyQueenPocket(float volume) {
    if (Sfx()) OneShotOwn(MyqueenGoal, volume);
}
void AudioController::playFoul(float volume) {
    if (Sfx()) OneShotOwn(foul, volume);
}
void AudioController::playAddPuckToCounter(float volume) {
    if (Sfx()) OneShotOwn(addPuckToCounter, volume);
}
void AudioController::playPuckBackToBoard(float volume) {
    if (Sfx()) OneShotOwn(puckBackToBoard, volume);
}
void AudioController::playBarSwitch(float volume) {
    if (Sfx()) OneShotOwn(barSwitch, volume);
}
void AudioController::playStrikerAppear(float volume) {
    if (Sfx()) OneShotOwn(strikerAppear, volume);
}
void AudioController::playYouWin(float volume) {
    if (Sfx()) OneShotOwn(youWin, volume);
}
void AudioController::playYouLose(float volume) {
    if (Sfx()) OneShotOwn(youLose, volume);
}
void AudioController::playGoodShot(float volume) {
    if (Sfx()) OneShotOwn(GoodShot, volume);
}
void AudioController::playGreatShot(float pitch) {
    if (!Sfx() || !GreatShot) return;
    GreatShot->SetPitch(pitch);
    OneShotOwn(GreatShot, 1);
}
void AudioController::playDeepeningThreeStarSfx(float volume) {
    if (Sfx()) OneShotOwn(deepeingThreeStar, volume);
}
void AudioController::playDeepeningTwoStarSfx(float volume) {
    if (Sfx()) OneShotOwn(deepeingTwoStar, volume);
}
void AudioController::playDeepeningOneStarSfx(float volume, float pitch) {
    if (!Sfx() || !deepeingOneStar) return;
    deepeingOneStar->SetPitch(pitch);
    OneShotOwn(deepeingOneStar, volume);
}

// ---- one-shots of a random member of a list

void AudioController::playPockedSFX() {
    if (Sfx()) OneShotRandom(pocketed, 1);
}
void AudioController::playHardPockedSFX() {
    if (Sfx()) OneShotRandom(hardPocketed, 1);
}
void AudioController::playStrikerPockedSFX() {
    if (Sfx()) OneShotRandom(StrikerPocketed, 1);
}
void AudioController::playStrikerHardPockedSFX() {
    if (Sfx()) OneShotRandom(StrikerHardPocketed, 1);
}
void AudioController::playPuckHitSFX(float volume) {
    if (Sfx()) OneShotRandom(puckHit, volume);
}
void AudioController::playPuckHitHardSFX(float volume) {
    if (Sfx()) OneShotRandom(puckHitHard, volume);
}
void AudioController::playPuckHitWallSFX(float volume) {
    if (Sfx()) OneShotRandom(puckHitWall, volume);
}
void AudioController::playPuckHitWallHardSFX(float volume) {
    if (Sfx()) OneShotRandom(puckHitWallHard, volume);
}
void AudioController::playStrickerHitWallSFX(float volume) {
    if (Sfx()) OneShotRandom(strickerHitWall, volume);
}
void AudioController::playStrickerHitWallHardSFX(float volume) {
    if (Sfx()) OneShotRandom(strickerHitWallHard, volume);
}
void AudioController::playStrickerHitPuckSFX(float volume) {
    if (Sfx()) OneShotRandom(strickerHitPuck, volume);
}

// ---- clips on shared sources

void AudioController::PlayRewardShowSFX() {
    if (!Sfx() || !CommonAudioSOurce) return;
    CommonAudioSOurce->clip = RewardShowClip;
    CommonAudioSOurce->SetVolume(1);
    CommonAudioSOurce->Play();
}
void AudioController::PlayLevelUpSFX() {
    if (!Sfx()) return;
    StopSource(youWin);
    OneShot(CommonAudioSOurce, levelUp_NoCoinClip, 0.75f);
}
void AudioController::PlayCoinBlast() {
    if (Sfx()) OneShot(CommonAudioSOurce, coinBlastClip, 0.75f);
}
void AudioController::playGameEndWin(float volume) {
    if (Sfx()) OneShot(youWin, gameEndWinClip, volume);
}
void AudioController::playMyTurnSfx() {
    if (Sfx()) OneShot(roomSwap, myTurnClip, 1);
}

// ---- pooled one-shots

void AudioController::PoolFirstIdle(const Clip& clip, float scale) {
    if (!Sfx()) return;
    for (const Source& source : AudioSourcePool) {
        if (source && !source->isPlaying()) {
            OneShot(source, clip, scale);
            return;
        }
    }
}

void AudioController::PoolEveryIdle(const Clip& clip, float scale) {
    if (!Sfx()) return;
    // Which sources are idle is decided before any starts, so the call's own sounds do not count.
    std::vector<engine::AudioSource*> idle;
    for (const Source& source : AudioSourcePool)
        if (source && !source->isPlaying()) idle.push_back(source.get());
    for (engine::AudioSource* source : idle) OneShot(source, clip, scale);
}

void AudioController::PlayChestOpenSFX() { PoolFirstIdle(chestOpenClip, 1.0f); }
void AudioController::PlayChestAddedSFX() { PoolFirstIdle(chestEntryClip, 0.8f); }
void AudioController::PlayMatchmakingProfileWhooshSFX() { PoolFirstIdle(matchmakingProfilesWhooshClip, 0.8f); }
void AudioController::PlayChestCloseSFX() { PoolEveryIdle(ChestCloseClip, 0.25f); }
void AudioController::PlayChestGrantSFX() { PoolEveryIdle(ChestGrantClip, 0.7f); }
void AudioController::PlayGameEndSFX() { PoolEveryIdle(gameEndClip, 0.45f); }
void AudioController::PlayMatchFoundSFX() { PoolEveryIdle(MatchFoundCLip, 0.25f); }
void AudioController::PlayPlayerJoinSFX() { PoolEveryIdle(PlayerJoinClip, 0.2f); }
void AudioController::PlayAllRewardShowSFX() { PoolEveryIdle(AllRewardShowClip, 0.08f); }

// ---- obstacle sounds

engine::AudioSource* AudioController::GetSourceDO() {
    const auto& sources = DestructibleObstacleSources;
    if (sources.empty()) return nullptr;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] && !sources[i]->isPlaying()) {
            lastPlayedDOIndex = static_cast<int>(i);
            return sources[i].get();
        }
    }
    // All busy: the one after the last found idle. The index is kept, so while every source stays
    // busy the same one is taken each time.
    const int size = static_cast<int>(sources.size());
    const int index = ((lastPlayedDOIndex + 1) % size + size) % size;
    engine::AudioSource* source = sources[static_cast<std::size_t>(index)].get();
    if (source) source->Stop();
    return source;
}

void AudioController::PlayObstacleClip(const Clip& clip, float volume) {
    if (!Sfx() || !clip) return;
    engine::AudioSource* source = GetSourceDO();
    if (!source) return;
    source->clip = clip;
    source->SetVolume(volume);
    source->Play();
}

void AudioController::PlayObstacleCrackSfx(ObstacleType obstacleType, int life) {
    const bool linear = obstacleType == ObstacleType::LINEAR;
    if (life == 0) {
        PlayObstacleClip(linear ? lineDestroyClip : coinDestroyClip, 1);
        return;
    }
    if (life < 0) return;
    // Lives 3 and 4 share a stage; a stage the layout does not have is silence.
    const int stage = life <= 3 ? life - 1 : life - 2;
    PlayObstacleClip(ClipAt(linear ? crackLineClips : crackCoinClips, stage), 1);
}

void AudioController::PlayTriggerAction(bool activate) {
    PlayObstacleClip(activate ? switchActivateClip : switchDectivateClip, 1);
}

void AudioController::PlayOnCollideWithWoodenObstacleSfx(ObstacleType obstacleType, float volume) {
    PlayObstacleClip(obstacleType == ObstacleType::LINEAR ? woodenLineObstacleHitClip : woodenCoinObstacleHitClip,
                     volume);
}

void AudioController::PlayOnCollideWithStickyObstacleSfx(float volume) { PlayObstacleClip(stickyObstacleHitClip, volume); }

void AudioController::PlayOnCollideWithBouncyObstacleSfx(float volume) { PlayObstacleClip(bouncyObstacleHitClip, volume); }

// ---- music, loops, stops and volume controls

void AudioController::playLobbyBg() {
    if (engine::SceneManager::GetActiveSceneName() != "lobbyScene" || !Globals::isBGMusic() || !lobbyBG) return;
    lobbyBG->SetVolume(0.5f);
    lobbyBG->Play();
}
bool AudioController::isLobbyBG() const { return Playing(lobbyBG); }
void AudioController::stopLobbyBg() { StopSource(lobbyBG); }
void AudioController::SetLobbyBgVolume(float volume) {
    if (lobbyBG) lobbyBG->SetVolume(volume);
}
void AudioController::reAdjustBgVolume() { SetLobbyBgVolume(0.5f); }

void AudioController::playLuckyShotBg() {
    // The Lucky Shot board's music is part of the board, not of the sound preferences.
    if (engine::SceneManager::GetActiveSceneName() != "gameScene" || !luckyShotBG) return;
    luckyShotBG->SetVolume(0.75f);
    luckyShotBG->Play();
}
void AudioController::stopLuckyShotBg() { StopSource(luckyShotBG); }
void AudioController::stopIngameBG() { clog::error("Stop Ingame Music - Not implemented !!!"); }
void AudioController::stopTickTick() { StopSource(tickTickClock); }
bool AudioController::isTickTick() const { return Playing(tickTickClock); }
void AudioController::stopOpponentSearch() { StopSource(opponetSearch); }
void AudioController::stopSearchSfx() {
    if (Sfx()) StopSource(playerSearching);
}
void AudioController::StopFirecrackersSfx() {
    if (Sfx()) StopSource(firecrackersSource);
}
void AudioController::stopQueenCoverSound() {
    StopSource(queenCoverSuccess);
    StopSource(MyQueenCoverSuccess);
    StopSource(MyQueenCoverFail);
    StopSource(queenCoverFail);
}
void AudioController::stopStikerBoardMoveSfx() { StopSource(strikerBoardMove); }

void AudioController::setStrikerBoardMoveVolume(float volume) {
    if (!strikerBoardMove) return;
    const float v = std::min(volume, 0.5f);
    strikerBoardMove->SetVolume(v);
    if (v <= 0.15f) strikerBoardMove->Stop();
}

void AudioController::playStrikerMove(float targetVolume) {
    if (!StrikerMovement) return;
    float target = targetVolume;
    if (targetVolume > 0.15f) {
        target = 0.15f;
    } else if (targetVolume < 0.05f) {
        target = 0;
    }
    const float volume = StrikerMovement->volume();
    StrikerMovement->SetVolume(volume + (target - volume) * 0.25f);
    if (!StrikerMovement->isPlaying() && Sfx()) StrikerMovement->Play();
}

void AudioController::playStrikerStopped() {
    if (Playing(StrikerMovement)) StrikerMovement->Stop();
}

void AudioController::ReduceCoinCollectSfxVol() {
    if (addPuckToCounter) addPuckToCounter->SetVolume(0);
}

void AudioController::playMyQueenConfetti() {
    if (!QueenConfetti) return;
    QueenConfetti->SetActive(false);
    QueenConfetti->SetActive(true);
}
