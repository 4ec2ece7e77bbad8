// The story chapters' state: the engine scene of a chapter, the next chapter after the progress in
// the order (with its scene rules), and the gates by eligibility, variant and progress.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/SceneManager.h"
#include "frame/Globals.h"
#include "sdk/JsonConvert.h"
#include "story/PlayerProgressionManager.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Checks how the story manager turns a set of chapters, the player's progress and the experiment
// variants into the next chapter and the opened features. SetAllScenes supplies the chapters,
// progress and eligibility, while the variants come from the load response kept in Globals.
// GetNextSceneIdToStart also depends on the engine's current scene, so that has to be loaded
// before asking. Both stores are static and are cleared around each test.
class PlayerProgressionManagerTest : public sdktest::SdkTest {
  protected:
    PlayerProgressionManagerTest() {
        Reset();
        // The scenes get empty builders, since the tests need only their names to be loadable.
        for (const char* scene : {"lobbyScene", "gameScene"}) engine::SceneManager::RegisterScene(scene, [] {});
    }
    ~PlayerProgressionManagerTest() override { Reset(); }
    static void Reset() {
        PlayerProgressionManager::ResetState();
        Globals::ResetState();
    }
    static void Variants(int progression, int chestFirst) {
        Globals::setCarromPlayerLoadResponse(std::make_shared<CarromPlayerLoadResponse>(
            TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(
                R"({"bz_experiment": {"bz_progression_v2_profile": ")" + std::to_string(progression) +
                R"(", "bz_progression_chest_first": ")" + std::to_string(chestFirst) + R"("}})")));
    }
    // The order has no "5", so following it differs from adding one to the progress. Chapter "3"
    // names no scene and "4" names one that maps to none, which gives the two lookup failures
    // besides an absent id.
    static std::map<std::string, PlayerProgressionData> Chapters() {
        return TW::Utils::JsonConvert::DeserializeObject<std::map<std::string, PlayerProgressionData>>(R"({
            "order": {"sceneData": ["0", "1", "2", "3", "4", "6"]},
            "0": {"sceneToLoad": "0"}, "1": {"sceneToLoad": "1"}, "2": {"sceneToLoad": "2"},
            "3": {"sceneToLoad": ""}, "4": {"sceneToLoad": "7"}, "6": {"sceneToLoad": "2"}})");
    }
};

TEST_F(PlayerProgressionManagerTest, AChaptersSceneIsTheLoginLobbyOrGameSceneOrNone) {
    PlayerProgressionManager::SetAllScenes(Chapters(), "-1", true);
    struct Case {
        std::string id;
        std::optional<std::string> scene;
    };
    for (const Case& c : {Case{"0", "loginScene"}, Case{"1", "lobbyScene"}, Case{"2", "gameScene"},
                          Case{"3", std::nullopt}, Case{"4", std::nullopt}, Case{"99", std::nullopt}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(PlayerProgressionManager::GetSceneToLoad(c.id), c.scene);
    }
}

TEST_F(PlayerProgressionManagerTest, TheNextChapterFollowsTheProgressInTheOrder) {
    struct Case {
        std::string progress, scene, expected;
    };
    // Progress "-1" starts at the head of the order, and the last id or one outside the order
    // gives "-1". The scene matters as well: after "3" the lobby answers "3" again and only the
    // game scene moves on to "4", while "4" in the game scene yields "-1" although "6" follows it.
    for (const Case& c : {Case{"-1", "lobbyScene", "0"}, Case{"0", "lobbyScene", "1"}, Case{"6", "lobbyScene", "-1"},
                          Case{"42", "lobbyScene", "-1"}, Case{"2", "lobbyScene", "3"}, Case{"3", "lobbyScene", "3"},
                          Case{"3", "gameScene", "4"}, Case{"4", "gameScene", "-1"}}) {
        SCOPED_TRACE(c.progress + " in " + c.scene);
        engine::SceneManager::LoadScene(c.scene);
        engine().Step();
        PlayerProgressionManager::SetAllScenes(Chapters(), c.progress, true);
        EXPECT_EQ(PlayerProgressionManager::GetNextSceneIdToStart(), c.expected);
    }
    // With no chapters set, the answer is the same "-1" as at the end of the story.
    PlayerProgressionManager::ResetState();
    EXPECT_EQ(PlayerProgressionManager::GetNextSceneIdToStart(), "-1");
}

TEST_F(PlayerProgressionManagerTest, TheGatesOpenWithProgress) {
    struct Case {
        bool eligible;
        int variant, chestFirst;
        std::string progress;
        bool lobby, privateTables, botGame;
    };
    // An ineligible player or variant 1 has the lobby and private tables open and no bot game.
    // With variant 2, progress "3" closes both and makes it a bot game, and "4" opens them again.
    // Chest-first 3 keeps private tables shut at "4" but not at "9". At "-1" everything is closed,
    // the bot game included.
    for (const Case& c : {Case{false, 2, 0, "0", true, true, false}, Case{true, 1, 0, "0", true, true, false},
                          Case{true, 2, 0, "3", false, false, true}, Case{true, 2, 0, "4", true, true, false},
                          Case{true, 2, 3, "4", true, false, false}, Case{true, 2, 3, "9", true, true, false},
                          Case{true, 2, 0, "-1", false, false, false}}) {
        SCOPED_TRACE(c.progress + " v" + std::to_string(c.variant) + " c" + std::to_string(c.chestFirst));
        Variants(c.variant, c.chestFirst);
        // Each case overwrites the variants as well as the progress and eligibility, so no reset
        // is needed in between.
        PlayerProgressionManager::SetAllScenes(Chapters(), c.progress, c.eligible);
        EXPECT_EQ(PlayerProgressionManager::IsLobbyAccessible(), c.lobby);
        EXPECT_EQ(PlayerProgressionManager::IsPrivateTableAccessible(), c.privateTables);
        EXPECT_EQ(PlayerProgressionManager::IsProgressionBotGame(), c.botGame);
    }
}

}  // namespace

namespace {

TEST_F(PlayerProgressionManagerTest, TheProgressionChestIsOnForTheTrainerLessonOrTheChestFirstStoryAtFive) {
    struct Case {
        const char* experiments;
        const char* trainerStatus;
        bool eligible;
        const char* progress;
        bool expected;
    };
    // Each group starts with a case that is on, and the others change one condition to turn it
    // off. The chest-first route needs eligibility, the value 3 and progress of exactly "5", as
    // "6" is already too late; the trainer route works without eligibility.
    const Case cases[] = {
        // Trainer chest (needs the equipment variant above 1) not yet done.
        {R"("bz_equipment_varient_v0": 2, "bz_chest_trainer_v0": 2)", "init", false, "-1", true},
        {R"("bz_equipment_varient_v0": 2, "bz_chest_trainer_v0": 2)", "done", false, "-1", false},
        {R"("bz_equipment_varient_v0": 1, "bz_chest_trainer_v0": 2)", "init", false, "-1", false},
        // The chest-first story at chapter 5.
        {R"("bz_progression_v2_profile": 2, "bz_progression_chest_first": 3)", "", true, "5", true},
        {R"("bz_progression_v2_profile": 2, "bz_progression_chest_first": 3)", "", false, "5", false},
        {R"("bz_progression_v2_profile": 2, "bz_progression_chest_first": 2)", "", true, "5", false},
        {R"("bz_progression_v2_profile": 2, "bz_progression_chest_first": 3)", "", true, "6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.experiments) + " " + c.progress);
        // The experiments are spliced in as JSON numbers here, while Variants writes them as
        // strings; the cases that expect true rely on numbers being read too.
        Globals::setCarromPlayerLoadResponse(std::make_shared<CarromPlayerLoadResponse>(
            TW::Utils::JsonConvert::DeserializeObject<CarromPlayerLoadResponse>(
                std::string(R"({"trainerChestFtueStatus": ")") + c.trainerStatus + R"(", "bz_experiment": {)" +
                c.experiments + "}}")));
        // Progress "5" is not among the ids in Chapters(), so the chest answer does not depend on
        // finding that chapter.
        PlayerProgressionManager::SetAllScenes(Chapters(), c.progress, c.eligible);
        EXPECT_EQ(PlayerProgressionManager::IsProgressionChestEnable(), c.expected);
    }
}

}  // namespace
