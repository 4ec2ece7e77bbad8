// Coin views: the value of a body name, the art chosen by puck and match type, the endings of a
// pocketed coin on the fixed step (a flight started during a slide, the end callback once, the
// self-destruction that the board may repeat), and the shine rule of freestyle.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "economy/EquipmentStore.h"
#include "engine/AudioClip.h"
#include "engine/AudioOutput.h"
#include "engine/AudioSource.h"
#include "engine/RectTransform.h"
#include "frame/AudioController.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "frame/ConfigManager.h"
#include "match/Coin.h"
#include "match/gameScene.h"
#include "tests/match/MatchScene.h"
#include "sdk/JsonConvert.h"
#include "tests/economy/PuckArtTestSupport.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Type = Gameplay::GAMEPLAY_TYPE;

// Digits after "c" give the number, and names starting with "O" or "P" give -1. A "c" name whose
// rest is not wholly digits gives 0, the same as "c0", so a caller cannot tell a malformed name
// from that coin by the value alone.
TEST(CoinValueTest, BodyNamesGiveTheirValue) {
    struct Case {
        const char* name;
        int value;
    };
    for (const Case c : {Case{"c0", 0}, Case{"c17", 17}, Case{"c2", 2}, Case{"O2", -1}, Case{"P", -1},
                         Case{"O", -1}, Case{"O3", -1}, Case{"cx", 0}, Case{"c", 0}, Case{"c7x", 0}, Case{"", 0}}) {
        EXPECT_EQ(Coin::GetCoinValue(c.name), c.value) << c.name;
    }
}

// Gives each test a board object, a small puck catalogue and an asset folder of its own. Coins are
// built by hand with MakeCoin, and time moves only when a test calls Run or steps the engine.
class CoinTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    using Base = frametest::GlobalsFixture<sdktest::SdkTest>;
    // OwnAssets runs before any member of this class exists, because its result is an argument of
    // the base constructor. It must therefore stay static and write only static state such as
    // folder_.
    CoinTest() : Base(OwnAssets()) {
        ConfigManager::Init();
        if (auto config = ConfigManager::GetInstance())
            config->equipmentStoreConfig = std::make_shared<TW::EquipmentStore>(
                TW::Utils::JsonConvert::DeserializeObject<TW::EquipmentStore>(puckarttest::kCatalogue));
        CacheReply(R"({"bz_experiment": {"bz_equipment_varient_v0": 2}})");
        board_ = &engine::GameObject::Create("Board");
    }
    // The derived destructor runs before the base fixture is taken down. The static controller
    // pointer is cleared here so that it cannot carry over into the next test, and the copied art
    // is deleted from disk.
    ~CoinTest() override {
        AudioController::gameAudioController = nullptr;
        fs::remove_all(folder_);
    }

    // A logged-in player with the sound preference given (the reply taken in as a login's would be).
    void LogIn(bool sfx) {
        // A failing ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(matchtest::LogInWithPreference({{"isSFX", sfx}}));
        ASSERT_EQ(Globals::isSFX(), sfx);
    }
    // The scene's sound board with the coin-counted source only.
    void MakeSoundBoard() {
        auto& object = engine::GameObject::Create("AudioController");
        auto& controller = object.AddComponent<AudioController>();
        auto& source = engine::GameObject::Create("addPuckToCounter").AddComponent<engine::AudioSource>();
        source.clip = engine::AudioClip::Create("counted", 0.5);
        controller.addPuckToCounter = &source;
        // The source is assigned before this frame runs, so the controller's first frame already
        // finds addPuckToCounter set.
        engine().Step();
    }

    static engine::testing::TestEngineOptions OwnAssets() {
        auto options = QuietOptions();
        folder_ = puckarttest::CopyAssetsWithArt("brinzel-coins", {"tricolour/black", "single/coinsprite"});
        options.assetsDir = folder_;
        return options;
    }

    // A coin view as the board's template builds it: sprite, shadow, glow and shine children.
    Coin& MakeCoin(const std::string& tag, const std::string& name, const std::string& puck = "default_puck") {
        // No frame runs between adding the component and filling its fields, so the coin's first
        // frame sees a complete view. Art is not loaded here: a test that checks it sets the match
        // type and then calls loadSprite itself.
        auto& object = engine::GameObject::Create(name, board_);
        auto& coin = object.AddComponent<Coin>();
        coin.tagName = tag;
        coin.id = name;
        coin.puckID = puck;
        coin.coinSprite = engine::GameObject::Create("sprite", &object).AddComponent<engine::SpriteRenderer>();
        coin.shadowSprite = engine::GameObject::Create("shadow", &object).AddComponent<engine::SpriteRenderer>();
        coin.coinGlow = engine::GameObject::Create("glow", &object).AddComponent<engine::SpriteRenderer>();
        coin.coinShine = engine::GameObject::Create("shine", &object);
        coin.defaultCoinWhite = white_;
        coin.defaultCoinBlack = black_;
        coin.defaultCoinRed = red_;
        return coin;
    }
    void Run(double seconds) { engine().StepSeconds(seconds); }
    // Tells loaded art from template art. A sprite with a file gives its path below the pucks
    // folder without the extension, such as "single/coinsprite"; one made in code has no file and
    // gives its name, such as "template red".
    static std::string ArtOf(const Coin& coin) {
        const auto& sprite = coin.coinSprite->sprite;
        if (!sprite) return "none";
        if (sprite->file.empty()) return sprite->name;
        return fs::relative(sprite->file, folder_ / "equipments/pucks").replace_extension().generic_string();
    }

    engine::GameObject* board_ = nullptr;
    // These initialisers run after the base fixture is constructed, so the engine is already up
    // when the sprites are created.
    engine::SpritePtr white_ = engine::Sprite::Create("template white");
    engine::SpritePtr black_ = engine::Sprite::Create("template black");
    engine::SpritePtr red_ = engine::Sprite::Create("template red");
    // Static because OwnAssets fills it before the fixture's own members are constructed; being
    // inline, it needs no separate definition.
    static inline fs::path folder_;
};

// ---- Art -----------------------------------------------------------------------------------------

TEST_F(CoinTest, ArtFollowsThePuckAndTheMatchType) {
    struct Case {
        const char* tag;
        const char* puck;
        Type type;
        const char* art;
        float glowAlpha;
    };
    // Each row names the art that must end up on the coin. Where the puck has no picture for the
    // colour, the coin's own template sprite stays as the fallback. The queen takes the white art
    // in Rush and Arena, and the glow is at full alpha for "CB" and at 0.3 for the other tags.
    const Case cases[] = {
        {"CW", "default_puck", Type::OFFLINE, "default/white", 0.3f},
        {"CB", "default_puck", Type::OFFLINE_BOT, "default/black", 1.0f},
        {"CQ", "default_puck", Type::OFFLINE, "default/red", 0.3f},
        {"CQ", "default_puck", Type::Rush, "default/white", 0.3f},
        {"CQ", "default_puck", Type::Arena, "default/white", 0.3f},
        {"CB", "tricolour", Type::ONLINE_PLAY, "tricolour/black", 1.0f},
        {"CW", "tricolour", Type::ONLINE_PLAY, "template white", 0.3f},  // its white art is missing
        {"CW", "single", Type::OFFLINE, "single/coinsprite", 0.3f},
        {"CB", "single", Type::OFFLINE, "single/coinsprite", 1.0f},
        {"CQ", "single", Type::OFFLINE, "template red", 0.3f},  // one picture for all: the queen stays red
        {"CB", "bare", Type::OFFLINE, "template black", 1.0f},
        // An unknown puck reads as the default one, but is not the default id: its one picture is looked for.
        {"CW", "no_such_puck", Type::OFFLINE, "template white", 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.puck + " " + Gameplay::TypeName(c.type));
        // The match type is read from this static and not from the coin, so it has to be set
        // before loadSprite.
        gameScene::selectedGamePlayType = c.type;
        Coin& coin = MakeCoin(c.tag, "c5", c.puck);
        coin.loadSprite();
        EXPECT_EQ(ArtOf(coin), c.art);
        EXPECT_FLOAT_EQ(coin.coinGlow->color.a, c.glowAlpha);
        EXPECT_FLOAT_EQ(coin.selfDestructionColorFade.a, 0.5f);
    }
}

TEST_F(CoinTest, TheQueenAndBlackCoinsGetTheirShadows) {
    gameScene::selectedGamePlayType = Type::OFFLINE;
    Coin& queen = MakeCoin("CQ", "c0");
    queen.loadSprite();
    EXPECT_EQ(queen.shadowSprite->spriteName(), "CoinShadow");
    EXPECT_FLOAT_EQ(queen.shadowSprite->gameObject().transform().localPosition().y, 0.7f);
    // An ordinary queen's shadow stands still; the spinning component belongs to the lucky shot
    // queen below.
    EXPECT_EQ(queen.shadowSprite->gameObject().GetComponent<CoinSpin>(), nullptr);

    // The same tag in another match type changes the picture, halves the sprite's scale and swaps
    // the shadow for a glow that spins.
    gameScene::selectedGamePlayType = Type::OFFLINE_LUCKY_SHOT;
    Coin& lucky = MakeCoin("CQ", "c0");
    lucky.loadSprite();
    EXPECT_EQ(ArtOf(lucky), "luckyShotPuck/red");
    EXPECT_FLOAT_EQ(lucky.coinSprite->gameObject().transform().localScale().x, 0.5f);
    EXPECT_EQ(lucky.shadowSprite->spriteName(), "luckyShotPuckGlow");
    ASSERT_NE(lucky.shadowSprite->gameObject().GetComponent<CoinSpin>(), nullptr);
    EXPECT_FLOAT_EQ(lucky.shadowSprite->gameObject().GetComponent<CoinSpin>()->speed, 40.0f);

    Coin& black = MakeCoin("CB", "c2");
    black.loadSprite();
    // Black coins get a lighter shadow: alpha 200 of 255, about 0.784. The match type is still the
    // lucky shot one here.
    EXPECT_NEAR(black.shadowSprite->color.a, 200.0f / 255.0f, 1e-6f);
}

// loadSprite must leave an "OB" tag alone, since its picture comes from the scene and not from the
// puck catalogue.
TEST_F(CoinTest, ObstaclePiecesKeepTheirSceneArt) {
    Coin& piece = MakeCoin("OB4096", "c101");
    auto scene = engine::Sprite::Create("obstacle");
    piece.coinSprite->sprite = scene;
    piece.loadSprite();
    EXPECT_EQ(piece.coinSprite->sprite, scene);
}

TEST_F(CoinTest, GreyedAndHiddenLooks) {
    Coin& coin = MakeCoin("CW", "c1");
    // The argument means greyed, not visible: true keeps the sprite on at half alpha and switches
    // the glow off, and false brings back plain white.
    coin.showCoinSprite(true);
    EXPECT_TRUE(coin.disabledState);
    EXPECT_TRUE(coin.coinSprite->enabled());
    EXPECT_FALSE(coin.coinGlow->enabled());
    EXPECT_FLOAT_EQ(coin.coinSprite->color.a, 0.5f);
    coin.hideAll();
    EXPECT_FALSE(coin.coinSprite->enabled());
    EXPECT_FALSE(coin.shadowSprite->enabled());
    // Hiding and unhiding touch only whether the renderers are enabled, so a greyed coin comes
    // back still greyed at alpha 0.5.
    coin.unHide();
    EXPECT_TRUE(coin.coinSprite->enabled());
    EXPECT_FLOAT_EQ(coin.coinSprite->color.a, 0.5f);
    coin.showCoinSprite(false);
    EXPECT_EQ(coin.coinSprite->color, engine::Color::white());
}

// ---- Endings of a pocketed coin ------------------------------------------------------------------

TEST_F(CoinTest, AFlightStartedDuringASlideStopsTheSlideAndCallsBackOnce) {
    Coin& coin = MakeCoin("CW", "c3");
    coin.startPocketingAnimation({100, 0, 5});
    // The hole's depth of 5 is dropped, so the slide stays in the board's plane.
    EXPECT_EQ(coin.holePos.z, 0.0f);
    // A tenth of a second is long enough for the slide to begin and too short for it to finish, so
    // the flight below really interrupts it.
    Run(0.1);
    const float slid = coin.gameObject().transform().localPosition().x;
    EXPECT_GT(slid, 0.0f);
    EXPECT_LT(slid, 100.0f);

    int calls = 0;
    // The counting callback goes up by 1, while the refused second flight would add 100. A final
    // count of 1 therefore proves both that the first callback ran once and that the second was
    // never kept.
    coin.startFlyToPlayer({-200, 0, 0}, [&](Coin& c) { ++calls; EXPECT_EQ(&c, &coin); }, 1.0f);
    EXPECT_TRUE(coin.disablePocketingAnimation);
    // While a flight is under way a new one is refused with a log line, and the first target stays
    // in force.
    coin.startFlyToPlayer({500, 500, 0}, [&](Coin&) { calls += 100; }, 1.0f);
    EXPECT_EQ(Lines("Already in startFlyToPlayer mode. Canceling !!!"), 1u);

    Run(0.1);
    // The target lies at -200, so any progress makes x smaller than where the slide stopped. A
    // value above that would mean the slide was still pulling the coin towards 100.
    EXPECT_LT(coin.gameObject().transform().position().x, slid);  // flies from where it was
    EXPECT_EQ(calls, 0);
    Run(2.0);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(coin.gameObject().transform().position().x, -200.0f, 1.0f);
}

// The first hole wins: a second call is logged and changes neither holePos nor the path.
TEST_F(CoinTest, ASecondSlideIsRefused) {
    Coin& coin = MakeCoin("CW", "c3");
    coin.startPocketingAnimation({100, 0, 0});
    coin.startPocketingAnimation({-100, 0, 0});
    EXPECT_EQ(coin.holePos.x, 100.0f);
    EXPECT_EQ(Lines("Already in self destruction mode. Canceling self destruction !!!"), 1u);
    // Three seconds outlast the slide. The coin must then sit exactly on the hole, with the slide
    // marked as finished and the shine switched off.
    Run(3.0);
    EXPECT_EQ(coin.gameObject().transform().localPosition().x, 100.0f);
    EXPECT_TRUE(coin.disablePocketingAnimation);
    EXPECT_FALSE(coin.coinShine->activeSelf());
}

TEST_F(CoinTest, TheShrinkScalesTowardsTheEndOverItsTime) {
    Coin& coin = MakeCoin("CW", "c3");
    // Despite their names, startPosition and endPosition hold scales here: the coin shrinks from 1
    // to 0.2.
    coin.startPosition = {1, 1};
    coin.endPosition = {0.2f, 0.2f};
    coin.lerpTime = 0.5f;
    coin.StartLerping();
    // Running for twice lerpTime shows that the scale stops at the end value and does not
    // overshoot it.
    Run(1.0);
    EXPECT_NEAR(coin.gameObject().transform().localScale().x, 0.2f, 1e-5f);
    // The scales have two components, so z ends at 0 and not at its former value.
    EXPECT_EQ(coin.gameObject().transform().localScale().z, 0.0f);
}

TEST_F(CoinTest, ASelfDestroyedViewMayBeDestroyedAgainByTheBoard) {
    Coin& coin = MakeCoin("CW", "c3");
    // The handle reads as false once the object is destroyed, which lets the test, like the board,
    // ask whether the view is still there without touching freed memory.
    engine::Ref<Coin> view(coin);
    coin.startSelfDestructionAnimation();
    // Still alive after 0.1 s and gone by 0.4 s, so the view lives on for a short time after the
    // call.
    Run(0.1);
    EXPECT_TRUE(view);
    Run(0.3);
    EXPECT_FALSE(view);
    // The board's own clean-up then meets a handle that reads as gone.
    engine::GameObject::Destroy(view ? &view->gameObject() : nullptr);

    Coin& other = MakeCoin("CB", "c4");
    engine::Ref<Coin> second(other);
    other.startSelfDestructionAnimation();
    engine::GameObject::Destroy(&other.gameObject());  // the board got there first
    // Time runs past the moment when the coin would have destroyed itself, so the pending
    // animation must cope with a view that is already gone.
    Run(0.5);
    EXPECT_FALSE(second);
}

// Two coins fly but only one may be heard, because shouldPlay is off for the second. Both pass a
// null callback, which a flight must accept.
TEST_F(CoinTest, AFlightPlaysTheCountedSoundOnce) {
    LogIn(true);
    MakeSoundBoard();
    Coin& coin = MakeCoin("CW", "c3");
    Coin& quiet = MakeCoin("CB", "c4");
    quiet.shouldPlay = false;
    coin.startFlyToPlayer({-200, 0, 0}, nullptr, 1.0f);
    quiet.startFlyToPlayer({-200, 0, 0}, nullptr, 1.0f);
    Run(0.2);
    // Nothing sounds in the first 0.2 s: the sound belongs to a later point of the flight and not
    // to its start.
    EXPECT_EQ(engine::AudioOutput::Count(engine::AudioEvent::Kind::OneShot, "counted"), 0u);
    Run(2.0);
    EXPECT_EQ(engine::AudioOutput::Count(engine::AudioEvent::Kind::OneShot, "counted"), 1u);
}

TEST_F(CoinTest, TheDragSoundFollowsTheSpeedWhileSoundsAreOn) {
    LogIn(true);
    Coin& coin = MakeCoin("CW", "c3");
    auto& drag = engine::GameObject::Create("drag", &coin.gameObject()).AddComponent<engine::AudioSource>();
    drag.clip = engine::AudioClip::Create("drag", 1.0);
    // Assigned before the first frame, so the pitch checked after that frame is the one the coin
    // has set on it.
    coin.sfxPuckDrag = &drag;
    Run(0.05);
    EXPECT_FLOAT_EQ(drag.pitch(), 0.38f);
    struct Case {
        int vel, maxVel;
        float volume;
    };
    // Volume is 0.9 times the share of the top speed, capped at 0.9: 50 of 100 gives 0.45, and 300
    // of 100 stays at 0.9. A top speed of 0 with some speed also gives 0.9.
    for (const Case c : {Case{50, 100, 0.45f}, Case{300, 100, 0.9f}, Case{0, 100, 0.0f}, Case{10, 0, 0.9f}}) {
        coin.SfxDragVolume(c.vel, c.maxVel);
        EXPECT_FLOAT_EQ(drag.volume(), c.volume) << c.vel << "/" << c.maxVel;
    }
    coin.StartDragSfx();
    EXPECT_TRUE(drag.isPlaying());
    coin.StopDragSfx();
    EXPECT_FALSE(drag.isPlaying());
}

TEST_F(CoinTest, WithSoundsOffTheDragSoundStaysSilent) {
    LogIn(false);
    Coin& coin = MakeCoin("CW", "c3");
    auto& drag = engine::GameObject::Create("drag", &coin.gameObject()).AddComponent<engine::AudioSource>();
    drag.clip = engine::AudioClip::Create("drag", 1.0);
    coin.sfxPuckDrag = &drag;
    // A volume unlike any that the coin would compute makes a stray write visible: 50 of 100 would
    // have set 0.45.
    drag.SetVolume(0.7f);
    coin.SfxDragVolume(50, 100);
    coin.StartDragSfx();
    EXPECT_FLOAT_EQ(drag.volume(), 0.7f);
    EXPECT_FALSE(drag.isPlaying());
}

// Copying an object must redirect the component's references to the copy's own children. If they
// still pointed at the original, hiding one coin would hide the template as well, which the last
// two checks rule out.
TEST_F(CoinTest, ACopyOfTheTemplateDrivesItsOwnParts) {
    Coin& original = MakeCoin("CW", "template");
    engine::GameObject& copy = engine::GameObject::Instantiate(original.gameObject(), board_);
    Coin* coin = copy.GetComponent<Coin>();
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(&coin->coinSprite->gameObject(), copy.FindChild("sprite"));
    EXPECT_EQ(coin->coinShine.get(), copy.FindChild("shine"));
    coin->hideAll();
    EXPECT_FALSE(coin->coinSprite->enabled());
    EXPECT_TRUE(original.coinSprite->enabled());
}

TEST_F(CoinTest, ShakingShowsTheGlowAndEndsOnTheStartScale) {
    Coin& coin = MakeCoin("CW", "c3");
    // The glow starts switched off so that the check after ShakeMe proves that the shake turned it
    // on.
    coin.coinGlow->SetEnabled(false);
    coin.ShakeMe();
    EXPECT_TRUE(coin.coinGlow->enabled());
    // The shake is over within 1.5 s and has to restore the sprite's scale exactly, or repeated
    // shakes would slowly change the coin's size.
    Run(1.5);
    EXPECT_FLOAT_EQ(coin.coinSprite->gameObject().transform().localScale().x, 1.0f);
}

TEST_F(CoinTest, TheCrackMaskOpensByTheFactorOfEachLife) {
    Coin& piece = MakeCoin("OB4096", "c101");
    piece.coinSprite->size = {40, 40};
    auto& mask = engine::GameObject::CreateUI("mask", &piece.coinSprite->gameObject());
    auto& crack = engine::GameObject::CreateUI("crack", &mask);
    mask.SetActive(false);
    piece.maskRT = &mask;
    // The table is static and shared by all coins, so the test empties it again at its end.
    Coin::obstacleCrackFactors = {0.5f, 1.0f};
    piece.InitializeCrack();
    // The crack picture takes the sprite's full width of 40 while the mask over it starts at width
    // 0, so nothing of the crack shows yet.
    EXPECT_EQ(crack.rectTransform()->sizeDelta().x, 40.0f);
    EXPECT_EQ(mask.rectTransform()->sizeDelta().x, 0.0f);

    // Life 1 takes the first factor: 0.5 of 40 opens the mask to 20.
    piece.SetObstacleLife(1);
    EXPECT_TRUE(mask.activeSelf());
    Run(0.3);
    EXPECT_FLOAT_EQ(mask.rectTransform()->sizeDelta().x, 20.0f);
    // The table has two entries, so lives run from 1 to 2. Both 3 and 0 fall outside and must
    // leave the mask at 20.
    piece.SetObstacleLife(3);  // beyond the table
    piece.SetObstacleLife(0);
    Run(0.3);
    EXPECT_FLOAT_EQ(mask.rectTransform()->sizeDelta().x, 20.0f);
    Coin::obstacleCrackFactors.clear();
}

// In mode "1" SetCoinShine acts on the queen alone, and in mode "2" on other coins too. The shine
// object starts active, so it is still active after the call only where the change was ignored.
TEST_F(CoinTest, FreestyleChangesOnlyTheQueensShine) {
    struct Case {
        const char* mode;
        const char* tag;
        bool changes;
    };
    for (const Case c : {Case{"2", "CW", true}, Case{"2", "CQ", true}, Case{"1", "CW", false}, Case{"1", "CQ", true}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.tag);
        gameScene::modeId = c.mode;
        Coin& coin = MakeCoin(c.tag, "c9");
        coin.SetCoinShine(false);
        EXPECT_EQ(coin.coinShine->activeSelf(), !c.changes);
    }
}

}  // namespace
