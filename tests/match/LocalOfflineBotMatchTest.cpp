// An offline match against the bot, headless: the play driver plays the bottom seat through the
// board's touches, the bot the top seat through its script, frames back to back on the manual
// clock, for many turns of both seats (or to the result, if it comes first). Every bot turn fires
// within its scripted time and its shot ends the turn.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "match/AIScriptor.h"
#include "match/LocalOfflineBotGamePlay.h"
#include "tests/match/MatchScene.h"
#include "tools/playdriver/PlayDriver.h"

namespace {

// What the game scene does each frame for its match.
class MatchStepper : public engine::Component {
  public:
    void Update() override {
        if (Gameplay* match = Gameplay::GetInstance()) match->UpdateGamePlay();
    }
};

// The bot, with the time of each of its turn starts and fires.
class TimedBot : public LocalOfflineBotGamePlay {
  public:
    using LocalOfflineBotGamePlay::LocalOfflineBotGamePlay;
    std::vector<double> turnStarts;
    std::vector<double> fires;

    void OnStateChangeToPlaceStricker(CarromPlayer* turnPlayer) override {
        if (turnPlayer && turnPlayer == GetCarromPlayer(CarromPlugin::PLAYER_TOP)) {
            turnStarts.push_back(engine::Time::timeAsDouble());
        }
        LocalOfflineBotGamePlay::OnStateChangeToPlaceStricker(turnPlayer);
    }
    void OnUpdate() override {
        if (botState == AISTATE::SHOOT) fires.push_back(engine::Time::timeAsDouble());
        LocalOfflineBotGamePlay::OnUpdate();
    }
};

class BotMatchTest : public matchtest::MatchScene {
  protected:
    ~BotMatchTest() override { bot.reset(); }
    std::unique_ptr<TimedBot> bot;
};

TEST_F(BotMatchTest, EveryBotTurnAgainstTheDriverFiresWithinItsScriptedTimeAndEnds) {
    auto& scene = engine::GameObject::Create("Scene");
    scene.AddComponent<MatchStepper>();
    scene.AddComponent<AIScriptor>();
    auto& driver = engine::GameObject::Create("Driver").AddComponent<playdriver::PlayDriver>();
    engine().Step();
    bot = std::make_unique<TimedBot>(board, nullptr);
    driver.Attach(*board, {CarromPlugin::PLAYER_SELF});

    // A bot turn is about 2.6 s and its shot a few seconds more: two minutes per turn is far beyond.
    const std::size_t botTurns = 40;
    const int maxFrames = static_cast<int>(botTurns) * 120 * 60;
    int frames = 0;
    while (!bot->resultGenerated && bot->fires.size() < botTurns && frames < maxFrames) {
        engine().Step();
        ++frames;
    }
    ASSERT_TRUE(bot->resultGenerated || bot->fires.size() == botTurns) << "after " << bot->turnCounter << " shots";
    EXPECT_GT(driver.shotsPlayed(), 0);

    // Each turn start is followed by its fire: 1.0 s, the drag (just over 0.5 s), 1.0 s and the
    // frames of the one-frame steps; the next turn starts only after that shot ended.
    ASSERT_GE(bot->turnStarts.size(), bot->fires.size());
    const double frame = 1.0 / 60.0;
    for (std::size_t i = 0; i < bot->fires.size(); ++i) {
        SCOPED_TRACE(i);
        const double took = bot->fires[i] - bot->turnStarts[i];
        EXPECT_GE(took, 2.5);
        EXPECT_LE(took, 2.5 + 8 * frame);
        if (i + 1 < bot->turnStarts.size()) {
            EXPECT_GT(bot->turnStarts[i + 1], bot->fires[i]);
        }
    }
    EXPECT_FALSE(engine().log().Contains(engine::LogLevel::Error, "turnPlayer's turn is false"));
}

}  // namespace
