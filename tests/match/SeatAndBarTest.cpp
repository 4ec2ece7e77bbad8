// Seat panels, the striker view and the top bar: own coins, collected coins, score refreshes,
// shown names, the turn ring's colours, the freestyle label, the striker's size and aim steps, the
// power share, team totals and the shared queen icon.
#include <gtest/gtest.h>

#include "frame/GlobalObserver.h"
#include "match/gameScene.h"
#include "tests/match/MatchScene.h"

namespace {

using Type = Gameplay::GAMEPLAY_TYPE;

// Checks the small rules of the seat panels, the striker view and the top bar on the scene the
// fixture builds. Most tests set fields of a panel or striker directly, make one call and read
// back the text, colour, scale or active state. Tests that need strikers on the board or a
// four-seat layout call Start first, and effects that belong to a frame need an engine step before
// they show. Some rules also read the static mode and match type of gameScene, so those are set
// before the call that depends on them.
class SeatAndBarTest : public matchtest::MatchScene {};

// The coin stands on its own and is not placed on the board; its id alone decides how the seats
// class it.
Coin& MakeCoin(const std::string& id) {
    auto& coin = engine::GameObject::Create(id).AddComponent<Coin>();
    coin.id = id;
    return coin;
}

// The hub is kept across scenes while seats come and go with the game scene.
TEST_F(SeatAndBarTest, ASeatHearsOfPicturesFromItsStartToItsDestruction) {
    GlobalObserver& hub = engine::GameObject::Create("GlobalObserver").AddComponent<GlobalObserver>();
    engine().Step();
    // Counts are compared with this baseline, so observers that are already registered do not
    // disturb the test.
    const std::size_t before = hub.ObserverCount(GlobalObserver::FB_PIC_FETCH);
    engine::GameObject& seat = engine::GameObject::CreateUI("Seat");
    seat.AddComponent<CarromPlayer>();
    // The seat registers when it starts, which takes an engine step after the component is added.
    engine().Step();
    EXPECT_EQ(hub.ObserverCount(GlobalObserver::FB_PIC_FETCH), before + 1);
    hub.TriggerEventForKey(GlobalObserver::FB_PIC_FETCH, {});
    engine::GameObject::Destroy(&seat);
    engine().Step();
    EXPECT_EQ(hub.ObserverCount(GlobalObserver::FB_PIC_FETCH), before);
    // A seat still registered after its destruction would be called here through a dangling
    // observer.
    hub.TriggerEventForKey(GlobalObserver::FB_PIC_FETCH, {});
}

TEST_F(SeatAndBarTest, OwnCoinsByColourWithTheQueenAsBlack) {
    CarromPlayer& white = *hud->vsType1x1_Player1;
    CarromPlayer& black = *hud->vsType1x1_Player2;
    white.SetMyCoinType(true);
    black.SetMyCoinType(false);
    struct Case {
        const char* id;
        bool excludeQueen;
        bool whiteOwns;
        bool blackOwns;
    };
    // The queen "c0" belongs to black until excludeQueen is set, and then to nobody. For "c7" and
    // "c8" the flag changes nothing, and the striker "P" belongs to neither seat.
    for (const Case c : {Case{"c0", false, false, true}, Case{"c0", true, false, false}, Case{"c7", true, true, false},
                         Case{"c8", true, false, true}, Case{"P", false, false, false}}) {
        Coin& coin = MakeCoin(c.id);
        EXPECT_EQ(white.IsMyCoin(coin, c.excludeQueen), c.whiteOwns) << c.id << " " << c.excludeQueen;
        EXPECT_EQ(black.IsMyCoin(coin, c.excludeQueen), c.blackOwns) << c.id << " " << c.excludeQueen;
    }
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "IsMyCoin. Coin Value is -1 !!!"));
}

TEST_F(SeatAndBarTest, CollectedCoinsPopInOrderAndTheQueenOnlyWhenAsked) {
    CarromPlayer& seat = *hud->vsType1x1_Player1;
    seat.GrantCoin("c0");
    // A second grant of the same id is ignored, so the list stays at one entry.
    seat.GrantCoin("c0");
    EXPECT_EQ(seat.GetMyCoins().size(), 1u);
    // With only the queen collected, asking for a coin without her yields an empty id and leaves
    // her in the list.
    EXPECT_EQ(seat.PopCoin(true), "");
    EXPECT_EQ(seat.GetMyCoins(), std::vector<std::string>{"c0"});
    seat.GrantCoin("P");
    seat.GrantCoin("c5");
    // The list is now "c0", "P", "c5". Excluding the queen skips both her and the striker and
    // gives "c5"; the next call allows her and gives "c0". The striker is never handed out and
    // stays behind.
    EXPECT_EQ(seat.PopCoin(true), "c5");
    EXPECT_EQ(seat.PopCoin(false), "c0");
    EXPECT_EQ(seat.GetMyCoins(), std::vector<std::string>{"P"});
}

TEST_F(SeatAndBarTest, TheScoreTextRefreshesWhenChangedOrZero) {
    gameScene::modeId = "2";
    CarromPlayer& seat = *hud->vsType1x1_Player1;
    struct Case {
        int before;
        int set;
        bool refreshes;
    };
    for (const Case c : {Case{0, 0, true}, Case{5, 5, false}, Case{5, 6, true}}) {
        seat.score = c.before;
        // A marker text: it survives exactly when SetScore leaves the label alone. Setting 0 over
        // 0 still writes, which replaces whatever the label held at the start.
        seat.scoreText->text = "old";
        seat.SetScore(c.set);
        EXPECT_EQ(seat.scoreText->text, c.refreshes ? std::to_string(c.set) : "old") << c.before << "->" << c.set;
    }
    // The last case left the score at 6, so adding 4 shows 10.
    seat.IncrementScore(4);
    EXPECT_EQ(seat.scoreText->text, "10");
}

TEST_F(SeatAndBarTest, NamesShowTheFirstNameCutAfterTwelveCharacters) {
    CarromPlayer& seat = *hud->vsType1x1_Player1;
    struct Case {
        const char* name;
        const char* shown;
    };
    // Counted in characters: twelve of them in more bytes stay whole, and a cut never splits one.
    for (const Case c : {Case{"Abcdefghijkl", "Abcdefghijkl"}, Case{"Abcdefghijklm", "Abcdefghijkl..."},
                         Case{"Ångströmsköl", "Ångströmsköl"}, Case{"Ångströmskölé", "Ångströmsköl..."},
                         Case{"王小明王小明王小明王小明王 Li", "王小明王小明王小明王小明..."},
                         Case{"😀😀😀😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀😀😀..."}, Case{"Ann Smith", "Ann"}}) {
        seat.SetPlayerName(c.name);
        EXPECT_EQ(seat.GetDisplayName(), c.shown);
        EXPECT_EQ(seat.playerNameNormal->text, c.shown);
    }
    // An empty name is refused with a warning and the previous name stays. This relies on "Ann
    // Smith" being the last case above.
    seat.SetPlayerName("");
    EXPECT_EQ(seat.GetDisplayName(), "Ann");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "name is null for player !!!"));
}

TEST_F(SeatAndBarTest, TheTurnRingIsWhiteAtTheEndsGreenInTheMiddleAndTurnsRedWhenLow) {
    CarromPlayer& seat = *hud->vsType1x1_Player1;
    const engine::Color marker{0.1f, 0.2f, 0.3f, 1};
    struct Case {
        float value;
        engine::Color expected;
    };
    // The marker colour shows where SetTimerValue itself leaves the ring alone: at 0.85, and at
    // 0.2, where the change to red is left to the frame step tested below.
    for (const Case c : {Case{0.85f, marker}, Case{0.5f, {0, 1, 0, 1}}, Case{1.0f, {1, 1, 1, 1}},
                         Case{0.0f, {1, 1, 1, 1}}, Case{0.2f, marker}}) {
        seat.timer->color = marker;
        seat.SetTimerValue(c.value);
        EXPECT_EQ(seat.timer->color, c.expected) << c.value;
    }
    hud->Enable1x1();  // the panel's frame step runs only while it is shown
    seat.timer->color = {0, 1, 0, 1};
    seat.SetTimerValue(0.2f);
    // A quarter of a second at 2 per second moves each channel by 0.5: red rises from 0 to 0.5 and
    // green falls from 1 to 0.5.
    engine().StepWith(0.25);
    EXPECT_NEAR(seat.timer->color.r, 0.5f, 1e-4);  // toward red at 2 per second
    EXPECT_NEAR(seat.timer->color.g, 0.5f, 1e-4);
}

TEST_F(SeatAndBarTest, TheFreestyleLabelShowsHalfTheMaximumRoundedUpByFive) {
    // Half of 25 is 12 in whole numbers, and five more makes 17. A half that is already a multiple
    // of ten stays, as 120 gives 60, while 110 gives 55 and then 60.
    for (const auto& [maximum, label] : {std::pair{0, "/0"}, std::pair{25, "/17"}, std::pair{110, "/60"},
                                         std::pair{120, "/60"}, std::pair{130, "/70"}}) {
        EXPECT_EQ(CarromPlayer::FreestyleMaxScoreLabel(maximum), label) << maximum;
    }
}

TEST_F(SeatAndBarTest, StrikerSizeScalesTheArtAndTellsTheSolver) {
    Start(Type::OFFLINE);
    Stricker* striker = board->GetStricker(CarromPlugin::PLAYER_SELF);
    ASSERT_NE(striker, nullptr);
    // Sizes are in solver units: 0x13000 is 19 * 4096, the size at which the art has scale 1, and
    // 0x16000 is 22 * 4096, hence 22/19.
    for (const auto& [size, scale] : {std::pair{0x13000, 1.0f}, std::pair{0x16000, 22.0f / 19.0f}}) {
        calls.clear();
        striker->ChangeStrikerSize(size, CarromPlugin::PLAYER_SELF);
        EXPECT_FLOAT_EQ(striker->strickerSprite->gameObject().transform().localScale().x, scale);
        EXPECT_FLOAT_EQ(striker->strickerShadow->gameObject().transform().localScale().x, scale);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].entryPoint, "PluginCarrom_setStrickerRadiusx");
        EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{0, size}));
    }
    calls.clear();
    striker->ChangeStrikerSize(0, CarromPlugin::PLAYER_SELF);
    EXPECT_TRUE(calls.empty()) << "a striker of radius 0 is refused";
}

TEST_F(SeatAndBarTest, AimStepsAcrossZeroCountAsSmallTurns) {
    auto& striker = engine::GameObject::Create("S").AddComponent<Stricker>();
    struct Case {
        float from, to, direction;
    };
    // The step from 359 to 2 counts as +3 degrees, not -357, and the way back as -3; plain
    // differences would give both the wrong sign.
    for (const Case c : {Case{359, 2, 1}, Case{2, 359, -1}, Case{10, 20, 1}, Case{20, 10, -1}}) {
        striker.currentAimAngle = c.from;
        // Cleared so that a direction left by the previous case cannot pass for this one's result.
        striker.currentAngleDirection = 0;
        striker.SetCurrentStrikerAimAngle(c.to);
        EXPECT_EQ(striker.GetCurrentStrikerAngleDirection(), c.direction) << c.from << "->" << c.to;
    }
}

TEST_F(SeatAndBarTest, ThePowerShareGuardsAZeroMaximum) {
    EXPECT_FLOAT_EQ(Stricker::PowerFraction(1.5f, 200, 200), 1.0f);
    // A pull of 1.5 lies halfway between the powers 100 and 300, which is 200, and the share is
    // taken of the maximum. A pull of 3 reaches the full 300. With a maximum of 0 the result is 0
    // instead of a division by zero.
    EXPECT_FLOAT_EQ(Stricker::PowerFraction(1.5f, 100, 300), 200.0f / 300.0f);
    EXPECT_FLOAT_EQ(Stricker::PowerFraction(3.0f, 100, 300), 1.0f);
    EXPECT_FLOAT_EQ(Stricker::PowerFraction(1.5f, 0, 0), 0.0f);
}

TEST_F(SeatAndBarTest, RushKeepsAHiddenStrikerVisibleButGrey) {
    for (const auto& [type, visible] : {std::pair{Type::Rush, true}, std::pair{Type::OFFLINE, false}}) {
        // hideStricker takes the match type from this static, so it must be set before the call.
        // The grey colour is applied for both types; only the active state differs.
        gameScene::selectedGamePlayType = type;
        auto& striker = engine::GameObject::Create("S").AddComponent<Stricker>();
        striker.strickerSprite = &engine::GameObject::Create("Art", &striker.gameObject()).AddComponent<engine::SpriteRenderer>();
        striker.hideStricker();
        EXPECT_EQ(striker.gameObject().activeSelf(), visible);
        EXPECT_EQ(striker.strickerSprite->color, striker.disableStrickerColor);
    }
}

TEST_F(SeatAndBarTest, FourPlayerTeamTotalsAndTheSharedQueenIcon) {
    gameScene::modeId = "4";
    hud->vsType2x2_Player1->playerPlayOrder = 2;
    hud->vsType2x2_Player2->playerPlayOrder = 4;
    hud->vsType2x2_Player3->playerPlayOrder = 1;
    hud->vsType2x2_Player4->playerPlayOrder = 3;
    Start(Type::OFFLINE, 4);
    // Panels 1 and 2 add up to 3 + 4 = 7 for team A. Panel 4 gets no score, so team B shows the 10
    // of panel 3 alone.
    hud->vsType2x2_Player1->SetScore(3);
    hud->vsType2x2_Player2->SetScore(4);
    hud->vsType2x2_Player3->SetScore(10);
    EXPECT_EQ(hud->teamAScore->text, "7");
    EXPECT_EQ(hud->teamBScore->text, "10");

    // The icon of a side stays while a partner holds the queen.
    hud->vsType2x2_Player1->ShowRedCoin(false);
    EXPECT_TRUE(hud->teamAredCoin->gameObject().activeSelf());
    EXPECT_FALSE(hud->vsType2x2_Player1->redCoin->gameObject().activeSelf()) << "the panel's own icon stays off";
    // Marks the partner as holding the queen, so hiding her for panel 1 must leave the shared icon
    // on. Once the status is back to 0 the same call turns it off.
    hud->vsType2x2_Player2->redCoveredStatus = 1;
    hud->vsType2x2_Player1->HideRedCoin();
    EXPECT_TRUE(hud->teamAredCoin->gameObject().activeSelf());
    hud->vsType2x2_Player2->redCoveredStatus = 0;
    hud->vsType2x2_Player1->HideRedCoin();
    EXPECT_FALSE(hud->teamAredCoin->gameObject().activeSelf());
    // In a four-player match the panel answers with its team's icon, not with its own redCoin.
    EXPECT_EQ(hud->vsType2x2_Player1->GetRedCoin(), hud->teamAredCoin);
}

}  // namespace
