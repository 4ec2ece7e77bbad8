// The scene's sound board over the headless audio output: the preference gate (nothing before the
// first login), the pooled one-shots, the crack stages and the obstacle source rotation, the
// striker's slide easing, music by scene and the start and destroy hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/AudioOutput.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/SceneManager.h"
#include "frame/AudioController.h"
#include "frame/Globals.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/UserManager.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using engine::AudioClip;
using engine::AudioEvent;
using engine::AudioOutput;
using engine::AudioSource;
using engine::GameObject;
using Kind = engine::AudioEvent::Kind;

class AudioControllerTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    AudioControllerTest() {
        for (const char* scene : {"lobbyScene", "gameScene", "loginScene"})
            engine::SceneManager::RegisterScene(scene, [] {});
    }
    ~AudioControllerTest() override { AudioController::gameAudioController = nullptr; }

    // A logged-in player whose profile carries these preferences (no backend needed: the reply is
    // taken in as a login's would be).
    void LogIn(bool sfx, bool music) {
        platform::json::Json text = {
            {"pid", "42"},
            {"accessToken", "t"},
            {"expiryTime", 1},
            {"playerData",
             {{"pid", "42"}, {"accessToken", "t"}, {"expiryTime", 5}, {"preference", {{"isSFX", sfx}, {"bgMusic", music}}}}},
            {"data", platform::json::Json::object()}};
        auto manager = TW::UserManager::SharedController();
        manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
        ASSERT_NE(manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)),
                  nullptr);
        ASSERT_EQ(Globals::isSFX(), sfx);
    }

    AudioController& MakeController() {
        GameObject& object = GameObject::Create("AudioController");
        controller_ = &object.AddComponent<AudioController>();
        return *controller_;
    }

    // A source of its own object with a clip of the given length.
    AudioController::Source Source(const std::string& name, double seconds = 1.0) {
        GameObject& object = GameObject::Create(name);
        AudioSource& source = object.AddComponent<AudioSource>();
        source.clip = AudioClip::Create(name, seconds);
        return &source;
    }
    static AudioController::Clip Clip(const std::string& name, double seconds = 1.0) {
        return AudioClip::Create(name, seconds);
    }

    void LoadScene(const std::string& name) {
        engine::SceneManager::LoadScene(name);
        engine().Step();
    }

    AudioController* controller_ = nullptr;
};

TEST_F(AudioControllerTest, BeforeTheFirstLoginOnlyTheLuckyShotMusicPlays) {
    LoadScene("gameScene");
    AudioController& audio = MakeController();
    audio.btnClick = Source("btnClick");
    audio.pocketed = {Source("pocket")};
    audio.AudioSourcePool = {Source("pool0")};
    audio.MatchFoundCLip = Clip("matchFound");
    audio.CommonAudioSOurce = Source("common");
    audio.RewardShowClip = Clip("reward");
    audio.StrikerMovement = Source("strikerMove");
    audio.luckyShotBG = Source("luckyShotBG");
    audio.lobbyBG = Source("lobbyBG");
    audio.DestructibleObstacleSources = {Source("do0")};
    audio.coinDestroyClip = Clip("coinDestroy");
    engine().Step();
    AudioOutput::Clear();

    audio.playButtonClick();
    audio.playPockedSFX();
    audio.PlayMatchFoundSFX();
    audio.PlayRewardShowSFX();
    audio.playStrikerMove(1);
    audio.PlayObstacleCrackSfx(ObstacleType::CIRCULAR, 0);
    audio.playLobbyBg();
    EXPECT_TRUE(AudioOutput::journal().empty());

    audio.playLuckyShotBg();
    ASSERT_EQ(AudioOutput::journal().size(), 1u);
    EXPECT_EQ(AudioOutput::journal()[0].clip, "luckyShotBG");
    EXPECT_FLOAT_EQ(AudioOutput::journal()[0].volume, 0.75f);
}

TEST_F(AudioControllerTest, EffectsFollowTheSoundPreferenceAndMusicTheMusicPreference) {
    struct Case {
        bool sfx, music;
        std::size_t clicks, lobbyMusic;
    };
    for (const Case& c : {Case{true, false, 1, 0}, Case{false, true, 0, 1}, Case{true, true, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.sfx) + std::to_string(c.music));
        LoadScene("lobbyScene");
        LogIn(c.sfx, c.music);
        AudioController& audio = MakeController();
        audio.btnClick = Source("btnClick");
        audio.lobbyBG = Source("lobbyBG");
        AudioOutput::Clear();
        audio.playButtonClick();
        audio.playLobbyBg();
        EXPECT_EQ(AudioOutput::Count(Kind::Play, "btnClick"), c.clicks);
        EXPECT_EQ(AudioOutput::Count(Kind::Play, "lobbyBG"), c.lobbyMusic);
        EXPECT_EQ(audio.isLobbyBG(), c.lobbyMusic == 1);
    }
}

TEST_F(AudioControllerTest, MusicPlaysOnlyInItsOwnScene) {
    LogIn(true, true);
    LoadScene("gameScene");
    AudioController& audio = MakeController();
    audio.lobbyBG = Source("lobbyBG");
    audio.luckyShotBG = Source("luckyShotBG");
    audio.playLobbyBg();
    audio.playLuckyShotBg();
    EXPECT_FALSE(audio.isLobbyBG());
    EXPECT_TRUE(audio.luckyShotBG->isPlaying());
    audio.stopLuckyShotBg();

    LoadScene("lobbyScene");
    AudioController& lobby = MakeController();
    lobby.lobbyBG = Source("lobbyBG");
    lobby.luckyShotBG = Source("luckyShotBG");
    lobby.playLobbyBg();
    lobby.playLuckyShotBg();
    EXPECT_TRUE(lobby.isLobbyBG());
    EXPECT_FLOAT_EQ(lobby.lobbyBG->volume(), 0.5f);
    EXPECT_FALSE(lobby.luckyShotBG->isPlaying());
}

TEST_F(AudioControllerTest, PooledOneShotsTakeTheFirstIdleSourceOrEveryIdleSource) {
    LogIn(true, false);
    AudioController& audio = MakeController();
    for (int i = 0; i < 4; ++i) audio.AudioSourcePool.push_back(Source("pool" + std::to_string(i)));
    audio.MatchFoundCLip = Clip("matchFound", 2);
    audio.chestOpenClip = Clip("chestOpen", 2);

    AudioOutput::Clear();
    audio.PlayMatchFoundSFX();
    auto found = AudioOutput::Find(Kind::OneShot, "matchFound");
    ASSERT_EQ(found.size(), 4u);
    for (const AudioEvent& event : found) EXPECT_FLOAT_EQ(event.volume, 0.25f);

    // Every pool source now plays: neither kind of pooled one-shot finds room.
    audio.PlayChestOpenSFX();
    audio.PlayMatchFoundSFX();
    EXPECT_EQ(AudioOutput::Count(Kind::OneShot, "chestOpen"), 0u);
    EXPECT_EQ(AudioOutput::Count(Kind::OneShot, "matchFound"), 4u);

    engine().StepSeconds(2.5);
    audio.PlayChestOpenSFX();
    auto opened = AudioOutput::Find(Kind::OneShot, "chestOpen");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FLOAT_EQ(opened[0].volume, 1.0f);
    EXPECT_NE(opened[0].source.find("pool0"), std::string::npos);

    // The first idle source is the first one in list order that does not play.
    audio.PlayChestOpenSFX();
    opened = AudioOutput::Find(Kind::OneShot, "chestOpen");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1].source.find("pool1"), std::string::npos);
}

TEST_F(AudioControllerTest, CrackStagesByLifeAndTheDestroyClipAtZero) {
    LogIn(true, false);
    AudioController& audio = MakeController();
    audio.DestructibleObstacleSources = {Source("do0", 0.01)};
    audio.crackCoinClips = {Clip("coin0"), Clip("coin1"), Clip("coin2"), Clip("coin3")};
    audio.crackLineClips = {Clip("line0"), Clip("line1"), Clip("line2"), Clip("line3")};
    audio.coinDestroyClip = Clip("coinDestroy");
    audio.lineDestroyClip = Clip("lineDestroy");
    struct Case {
        ObstacleType type;
        int life;
        std::string clip;
    };
    const std::vector<Case> cases = {
        {ObstacleType::CIRCULAR, 0, "coinDestroy"}, {ObstacleType::LINEAR, 0, "lineDestroy"},
        {ObstacleType::CIRCULAR, 1, "coin0"},       {ObstacleType::CIRCULAR, 3, "coin2"},
        {ObstacleType::CIRCULAR, 4, "coin2"},       {ObstacleType::CIRCULAR, 5, "coin3"},
        {ObstacleType::LINEAR, 3, "line2"},         {ObstacleType::LINEAR, 4, "line2"},
        {ObstacleType::LINEAR, 5, "line3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        AudioOutput::Clear();
        audio.PlayObstacleCrackSfx(c.type, c.life);
        auto plays = AudioOutput::Find(Kind::Play);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].clip, c.clip);
        audio.DestructibleObstacleSources[0]->Stop();
    }

    // A stage the layout did not fill, or a list it left empty, is silence.
    AudioOutput::Clear();
    audio.PlayObstacleCrackSfx(ObstacleType::CIRCULAR, 6);
    audio.crackLineClips.clear();
    audio.PlayObstacleCrackSfx(ObstacleType::LINEAR, 2);
    audio.pocketed.clear();
    audio.playPockedSFX();
    audio.playLuckyShotLandingSfx(3, 1);
    EXPECT_EQ(AudioOutput::Count(Kind::Play), 0u);
    EXPECT_EQ(AudioOutput::Count(Kind::OneShot), 0u);
}

TEST_F(AudioControllerTest, ObstacleSoundsWithEverySourceBusyReuseTheSameSource) {
    LogIn(true, false);
    AudioController& audio = MakeController();
    audio.DestructibleObstacleSources = {Source("do0", 10), Source("do1", 10), Source("do2", 10)};
    audio.stickyObstacleHitClip = Clip("sticky", 10);
    audio.bouncyObstacleHitClip = Clip("bouncy", 10);
    audio.woodenLineObstacleHitClip = Clip("woodLine", 10);

    // Idle sources are taken in order, each remembered as the last found idle.
    audio.PlayOnCollideWithStickyObstacleSfx(0.5f);
    audio.PlayOnCollideWithStickyObstacleSfx(0.5f);
    EXPECT_EQ(audio.lastPlayedDOIndex, 1);
    audio.PlayOnCollideWithStickyObstacleSfx(0.5f);
    EXPECT_EQ(audio.lastPlayedDOIndex, 2);

    AudioOutput::Clear();
    audio.PlayOnCollideWithBouncyObstacleSfx(0.7f);
    audio.PlayOnCollideWithWoodenObstacleSfx(ObstacleType::LINEAR, 0.6f);
    audio.PlayOnCollideWithBouncyObstacleSfx(0.7f);
    auto plays = AudioOutput::Find(Kind::Play);
    ASSERT_EQ(plays.size(), 3u);
    for (const AudioEvent& play : plays) EXPECT_NE(play.source.find("do0"), std::string::npos) << play.source;
    EXPECT_EQ(AudioOutput::Count(Kind::Stop), 3u);
    EXPECT_EQ(plays[1].clip, "woodLine");
    EXPECT_FLOAT_EQ(plays[1].volume, 0.6f);
    EXPECT_EQ(audio.lastPlayedDOIndex, 2);
}

TEST_F(AudioControllerTest, TheStrikerSlideEasesAQuarterOfTheWayToItsTarget) {
    LogIn(true, false);
    AudioController& audio = MakeController();
    audio.StrikerMovement = Source("strikerMove", 100);
    audio.strikerBoardMove = Source("boardMove", 100);
    struct Case {
        float start, target, expected;
    };
    for (const Case& c : {Case{0.4f, 0.04f, 0.3f}, Case{0.35f, 1.0f, 0.3f}, Case{0.0f, 0.1f, 0.025f}}) {
        SCOPED_TRACE(c.target);
        audio.StrikerMovement->SetVolume(c.start);
        audio.playStrikerMove(c.target);
        EXPECT_FLOAT_EQ(audio.StrikerMovement->volume(), c.expected);
        EXPECT_TRUE(audio.StrikerMovement->isPlaying());
    }
    AudioOutput::Clear();
    audio.playStrikerMove(0.1f);
    EXPECT_EQ(AudioOutput::Count(Kind::Play), 0u);  // already playing: not restarted
    audio.playStrikerStopped();
    EXPECT_FALSE(audio.StrikerMovement->isPlaying());

    audio.strikerBoardMove->Play();
    audio.setStrikerBoardMoveVolume(0.9f);
    EXPECT_FLOAT_EQ(audio.strikerBoardMove->volume(), 0.5f);
    EXPECT_TRUE(audio.strikerBoardMove->isPlaying());
    audio.setStrikerBoardMoveVolume(0.1f);
    EXPECT_FLOAT_EQ(audio.strikerBoardMove->volume(), 0.1f);
    EXPECT_FALSE(audio.strikerBoardMove->isPlaying());
}

TEST_F(AudioControllerTest, SharedSourcesCarryTheirClipsAtTheirScales) {
    LogIn(true, false);
    AudioController& audio = MakeController();
    audio.youWin = Source("youWin", 10);
    audio.CommonAudioSOurce = Source("common");
    audio.roomSwap = Source("roomSwap");
    audio.GreatShot = Source("greatShot");
    audio.levelUp_NoCoinClip = Clip("levelUp");
    audio.myTurnClip = Clip("myTurn");
    audio.youWin->Play();
    AudioOutput::Clear();

    audio.PlayLevelUpSFX();
    audio.playMyTurnSfx();
    audio.playGreatShot(1.5f);
    audio.playFoul(0.3f);  // no source laid out: silence
    EXPECT_FALSE(audio.youWin->isPlaying());
    auto shots = AudioOutput::Find(Kind::OneShot);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].clip, "levelUp");
    EXPECT_FLOAT_EQ(shots[0].volume, 0.75f);
    EXPECT_NE(shots[0].source.find("common"), std::string::npos);
    EXPECT_EQ(shots[1].clip, "myTurn");
    EXPECT_NE(shots[1].source.find("roomSwap"), std::string::npos);
    EXPECT_EQ(shots[2].clip, "greatShot");
    EXPECT_FLOAT_EQ(shots[2].pitch, 1.5f);
    EXPECT_FLOAT_EQ(audio.GreatShot->pitch(), 1.5f);  // kept for later plays
}

TEST_F(AudioControllerTest, StartSetsTheLiveControllerAndDestroySavesTheSettingsFlags) {
    LogIn(true, true);
    LoadScene("lobbyScene");
    AudioController& audio = MakeController();
    audio.lobbyBG = Source("lobbyBG");
    audio.tickTickClock = Source("tick");
    EXPECT_EQ(AudioController::getInstance(), nullptr);
    engine().Step();
    EXPECT_EQ(AudioController::getInstance(), &audio);
    EXPECT_EQ(Lines("Audio Controller Start"), 1u);

    audio.playLobbyBg();
    audio.playTickTick();
    engine::PlayerPrefs::DeleteKey("cache_settingFlags");
    AudioOutput::Clear();
    GameObject::Destroy(&audio.gameObject());
    engine().Step();
    EXPECT_EQ(AudioController::getInstance(), nullptr);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("cache_settingFlags"));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("cache_settingFlags", -1), Globals::GetCachedSettins());
    EXPECT_GE(AudioOutput::Count(Kind::Stop), 2u);
    auto crumbs = Breadcrumbs();
    ASSERT_GE(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[crumbs.size() - 2], "AudioController_OnDestroy_start");
    EXPECT_EQ(crumbs.back(), "AudioController_OnDestroy_end");
}

TEST_F(AudioControllerTest, StopsOfTheSearchLoopAndFirecrackersFollowTheSoundPreference) {
    LogIn(false, false);
    AudioController& audio = MakeController();
    audio.playerSearching = Source("search", 100);
    audio.firecrackersSource = Source("fire", 100);
    audio.playerSearching->Play();
    audio.firecrackersSource->Play();
    audio.stopSearchSfx();
    audio.StopFirecrackersSfx();
    EXPECT_TRUE(audio.playerSearching->isPlaying());
    EXPECT_TRUE(audio.firecrackersSource->isPlaying());
}

}  // namespace
