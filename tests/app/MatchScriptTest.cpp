// The script's match actions: what their lines read as, and that `match` selects the next match
// and loads the game scene as the lobby does.
#include <gtest/gtest.h>

#include "app/MatchScript.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/ScriptDriver.h"
#include "engine/World.h"
#include "engine/testing/TestEngine.h"
#include "lobby/RibbonText.h"
#include "match/gameScene.h"
#include "tools/playdriver/PlayDriver.h"

namespace {

// These tests run script text through a ScriptDriver that carries the match actions, and they
// split along when an error can show. Bad names, masks and arguments are refused while the text is
// parsed, with the script line named in the error. An action that reads well but cannot be carried
// out fails on its frame instead: the driver counts it in failures() and logs an error. The
// running tests therefore register the actions, parse, attach to a TestEngine and step frames, in
// that order, then look at the gameScene selection, the world and the log.
TEST(MatchScript, TypesAndFormationsByNameOrNumber) {
    using Type = Gameplay::GAMEPLAY_TYPE;
    EXPECT_EQ(app::MatchTypeByName("OFFLINE"), Type::OFFLINE);
    EXPECT_EQ(app::MatchTypeByName("OFFLINE_BOT"), Type::OFFLINE_BOT);
    EXPECT_EQ(app::MatchTypeByName("2"), Type::Rush);
    // A word must read as a whole and in exact case: "3x" is refused for its trailing letter
    // although it starts with a digit, and "offline" although OFFLINE reads.
    for (const char* word : {"GAMEPLAY_MAX", "12", "-1", "offline", "", "3x"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(app::MatchTypeByName(word).has_value());
    }
    // 0x7F sets the seven low bits, 0 to 6.
    EXPECT_EQ(app::FormationByName("FORMATION3"), 0x7F);
    EXPECT_EQ(app::FormationByName("0x7e"), 0x7E);
    // Masks read in decimal too: 524287 is 2^19 - 1, or 0x7FFFF.
    EXPECT_EQ(app::FormationByName("524287"), 0x7FFFF);
    // Bits 0 to 36 are set. The shift is done on a 64-bit one, since 37 places would overflow a
    // 32-bit int.
    EXPECT_EQ(app::FormationByName("FORMATION_FULL_SET"), (std::int64_t{1} << 37) - 1);
    // 0x2000000000 is 2^37, one more than the full set and so the first mask out of range. "7f"
    // fails because hex digits need the 0x prefix.
    for (const char* word : {"0x", "0x2000000000", "-1", "FORMATION9", "7f", "0x7g"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(app::FormationByName(word).has_value());
    }
}

TEST(MatchScript, LinesThatDoNotReadAreRefusedWithTheScript) {
    // Several rows sit just past a limit: 21234567 has eight digits, 60001 ms and 3600001 ms are
    // one over, and seat 4 follows the last seat, 3. "2l23456" has the right length but holds a
    // letter l.
    const std::pair<const char*, const char*> cases[] = {
        {"1 match", "line 1: match needs a type and an optional mode, room id and room code"},
        {"1 match Arena2", "line 1: match: no match type 'Arena2'"},
        {"1 match OFFLINE 3", "line 1: match: no mode id '3' (1, 2 or 4)"},
        {"1 match OFFLINE 2 x", "line 1: match: the room id must be a whole number, not 'x'"},
        {"1 match OFFLINE 2 1 9", "line 1: match: the room code must be 6 or 7 digits, not '9'"},
        {"1 match OFFLINE 2 1 21234567", "line 1: match: the room code must be 6 or 7 digits"},
        {"1 match OFFLINE 2 1 2l23456", "line 1: match: the room code must be 6 or 7 digits"},
        {"1 match OFFLINE 2 1 2123456 9", "line 1: match needs a type"},
        {"1 formation", "line 1: formation needs one formation name or mask"},
        {"1 formation small", "line 1: formation: no formation 'small'"},
        {"1 driver", "line 1: driver needs both, bottom, top, off or seat numbers from 0 to 3"},
        {"1 driver 4", "line 1: driver needs both"},
        {"1 driver both 1", "line 1: driver needs both"},
        {"1 driver everyone", "line 1: driver needs both"},
        {"1 driver rest 100", "line 1: driver needs both"},
        {"1 driver bottom rest", "line 1: driver needs both"},
        {"1 driver bottom rest 1s", "line 1: driver: the rest must be 0 to 60000 milliseconds"},
        {"1 driver bottom rest -5", "line 1: driver: the rest must be 0 to 60000 milliseconds"},
        {"1 driver both rest 60001", "line 1: driver: the rest must be 0 to 60000 milliseconds"},
        {"1 ribbon now", "line 1: ribbon takes no arguments"},
        {"1 disconnect", "line 1: disconnect needs the reconnect delay in milliseconds"},
        {"1 disconnect 10s", "line 1: disconnect needs the reconnect delay"},
        {"1 disconnect -1", "line 1: disconnect needs the reconnect delay"},
        {"1 disconnect 3600001", "line 1: disconnect needs the reconnect delay"},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        engine::ScriptDriver driver;
        app::RegisterMatchActions(driver);
        auto read = driver.Parse(script);
        // Stops this test if the script parses, because there is then no error to read below.
        ASSERT_FALSE(read);
        // The text is searched for within the error, so a row may give only the start of a long
        // message.
        EXPECT_NE(read.error().find(error), std::string::npos) << read.error();
    }
}

TEST(MatchScript, MatchSelectsTheNextMatchAndLoadsTheGameScene) {
    engine::testing::TestEngine t;
    // The selection is static and outlives a test, so it is reset to keep another test's match out
    // of the checks below.
    gameScene::ResetSelection();
    // The scene's builder is empty: loading it makes the name active but creates no match, which
    // the formation line then runs into.
    engine::SceneManager::RegisterScene("gameScene", [] {});
    engine::ScriptDriver driver;
    app::RegisterMatchActions(driver);
    // The leading number is the frame a line is due on, so stepping three frames reaches both
    // lines.
    ASSERT_TRUE(driver.Parse("1 match OFFLINE 4 3\n3 formation FORMATION3\n"));
    driver.Attach(t.engine());
    t.Step(3);
    EXPECT_EQ(gameScene::selectedGamePlayType, Gameplay::GAMEPLAY_TYPE::OFFLINE);
    EXPECT_EQ(gameScene::modeId, "4");
    EXPECT_EQ(gameScene::roomTypeId, "3");
    // The match line gave no fourth argument, so the code stays "default".
    EXPECT_EQ(gameScene::roomCode, "default");
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "gameScene");
    // The scene builds no match here: a formation has nothing to change.
    EXPECT_EQ(driver.failures(), 1u);
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "formation: no match is running"));
}

TEST(MatchScript, TheDriversRestIsSetByEachDriverLineAndIsNoneWithoutOne) {
    engine::testing::TestEngine t;
    engine::ScriptDriver driver;
    app::RegisterMatchActions(driver);
    ASSERT_TRUE(driver.Parse("1 driver bottom rest 1200\n3 driver 1 3 rest 0\n5 driver both rest 250\n7 driver top\n"));
    driver.Attach(t.engine());
    // Looked up anew on each call, because the play driver may not exist until the first driver
    // line has run; null then means keep stepping.
    const auto play = [] {
        engine::GameObject* holder = engine::FindInWorld("PlayDriver", false);
        return holder ? holder->GetComponent<playdriver::PlayDriver>() : nullptr;
    };
    // Seats and rest in seconds: bottom is seat 0, top is seat 1, and 1200 ms becomes 1.2. The
    // last line names no rest and must give 0, not the 0.25 of the line before it.
    const std::pair<std::vector<std::int32_t>, double> expected[] = {{{0}, 1.2}, {{1, 3}, 0}, {{0, 1}, 0.25}, {{1}, 0}};
    for (const auto& [seats, rest] : expected) {
        SCOPED_TRACE(rest);
        // Neighbouring entries differ in their seats, so the wait ends on the entry's own driver
        // line and the rest is read before the next line replaces it.
        ASSERT_TRUE(t.StepUntil([&] { return play() && play()->seats() == seats; }, 10));
        EXPECT_DOUBLE_EQ(play()->rest(), rest);
    }
    EXPECT_TRUE(
        t.log().Contains("Script line 1: the play driver plays seats 0, resting 1200 ms before the pull and the fire"));
    EXPECT_EQ(driver.failures(), 0u);
}

TEST(MatchScript, RibbonLogsWhatTheRibbonShowsOrThatItIsHidden) {
    engine::testing::TestEngine t;
    engine::ScriptDriver driver;
    app::RegisterMatchActions(driver);
    // Before any ribbon exists, then shown until hidden, then hidden again.
    ASSERT_TRUE(driver.Parse("1 ribbon\n3 ribbon\n5 ribbon\n"));
    driver.Attach(t.engine());
    t.Step(1);
    EXPECT_TRUE(t.log().Contains("Script line 1: the ribbon is hidden"));
    auto& canvas = engine::GameObject::CreateUI("Canvas");
    RibbonText& ribbon = RibbonText::Build(&canvas);
    t.Step(1);
    // Two frames have passed, so this falls between the ribbon lines of frames 1 and 3; the hiding
    // below likewise falls before frame 5.
    ribbon.ShowRibbon("Waiting for Opponent", "Opponent is reconnecting", RibbonText::kUntilHidden);
    t.Step(2);
    EXPECT_TRUE(t.log().Contains("Script line 2: the ribbon shows \"Waiting for Opponent\""));
    ribbon.HideRibbon();
    t.Step(2);
    EXPECT_TRUE(t.log().Contains("Script line 3: the ribbon is hidden"));
    EXPECT_EQ(driver.failures(), 0u);
}

TEST(MatchScript, DisconnectWithoutAnOpenRealtimeLinkIsAFailedAction) {
    engine::testing::TestEngine t;
    engine::ScriptDriver driver;
    app::RegisterMatchActions(driver);
    // 10000 is a valid delay, so the line parses and the failure can come only when it runs.
    ASSERT_TRUE(driver.Parse("1 disconnect 10000\n"));
    driver.Attach(t.engine());
    t.Step(2);
    EXPECT_EQ(driver.failures(), 1u);
    EXPECT_TRUE(t.log().Contains(engine::LogLevel::Error, "disconnect: the realtime link is not open"));
}

TEST(MatchScript, AMatchWithARoomCodeSelectsThatPrivateTable) {
    engine::testing::TestEngine t;
    gameScene::ResetSelection();
    engine::SceneManager::RegisterScene("gameScene", [] {});
    engine::ScriptDriver driver;
    app::RegisterMatchActions(driver);
    ASSERT_TRUE(driver.Parse("1 match ONLINE_PVT_FREE_STYLE_PLAY 1 1 1123457\n"));
    driver.Attach(t.engine());
    t.Step(2);
    EXPECT_EQ(gameScene::selectedGamePlayType, Gameplay::GAMEPLAY_TYPE::ONLINE_PVT_FREE_STYLE_PLAY);
    EXPECT_EQ(gameScene::modeId, "1");
    EXPECT_EQ(gameScene::roomTypeId, "1");
    EXPECT_EQ(gameScene::roomCode, "1123457");
    EXPECT_EQ(driver.failures(), 0u);
}

}  // namespace
