// The card-by-card chest opening view: the number of cards, what each tap reveals, the final
// layout and its positions, the exit and its events, on the manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/ChestRewardCard.h"
#include "economy/ChestRewardManager.h"
#include "economy/PuckCard.h"
#include "economy/StrickerCard.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "tests/economy/ChestTestSupport.h"

namespace {

using Kind = ChestRewardManager::RewardCard::Kind;

class ChestOpeningTest : public chesttest::ChestFixture {
  protected:
    ChestOpeningTest() {
        ConfigManager::Init();
        auto& canvas = engine::GameObject::CreateUI("Canvas");
        view = &ChestRewardManager::Build(canvas);
        view->gameObject().SetActive(true);
        view->onChestOpen.AddListener([this] { ++opened; });
        view->onAllCardsDone.AddListener([this] { ++allDone; });
        view->onExit.AddListener([this] { ++exited; });
        engine().Step();
    }

    // Opens a chest of the contents as the lobby does.
    void Open(const std::string& rewards, const std::string& type = "SILVER") {
        auto chest = std::make_shared<TW::PlayerChest>();
        chest->id = "c1";
        chest->type = type;
        chest->rewards = platform::json::Json::parse(rewards);
        chest->grantContext = std::make_shared<TW::ChestGrantContext>();
        chest->grantContext->payload = std::make_shared<TW::ChestGrantPayload>();
        chest->grantContext->payload->bucketId = 2;
        view->gameObject().SetActive(true);
        view->playerChest = chest;
        view->chestType = type;
        view->UpdateView();
        view->Reset();
        view->Show();
    }
    std::vector<Kind> Kinds() const {
        std::vector<Kind> kinds;
        for (const auto& card : view->activeCards) kinds.push_back(card.kind);
        return kinds;
    }
    std::size_t CollectRows(const std::string& clazz) {
        std::size_t count = 0;
        for (const auto& row : Rows())
            count += row.kingdom == "collect" && row.phylum == "SILVER_2" && row.classs == clazz;
        return count;
    }

    ChestRewardManager* view = nullptr;
    int opened = 0, allDone = 0, exited = 0;
};

TEST_F(ChestOpeningTest, EachTapRevealsTheNextCardThenTheLayoutThenTheExit) {
    Open(R"({"economy": {"coins": 300, "gems": 0},
             "equipment": [{"equipmentId": "Comet", "fragments": 5}, {"equipmentId": "ember_puck", "fragments": 3}]})");
    ASSERT_EQ(view->CardCount(), 3);
    EXPECT_EQ(view->tapToOpenText->text, "Tap to Open");

    view->Tap();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::coins}));
    EXPECT_EQ(view->activeCards[0].coinCard->rewardAmount->text, "300");
    EXPECT_EQ(view->cardAmount->text, "2");
    EXPECT_EQ(view->chestAnimatorTrigger, "reveal");  // the redraw after "open"
    EXPECT_EQ(CollectRows("coin"), 1u);

    view->Tap();
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::coins, Kind::striker}));
    EXPECT_EQ(view->activeCards[1].equipmentId, "Comet");
    EXPECT_EQ(view->activeCards[1].strikerCard->FragmentAmountText->text, "x 5");
    EXPECT_EQ(view->activeCards[1].strikerCard->strikerId, "Comet");
    EXPECT_EQ(view->activeCards[1].strikerCard->rarity, Rarity::RARE);
    EXPECT_EQ(CollectRows("Comet"), 1u);
    view->Tap();
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::coins, Kind::striker, Kind::puck}));
    EXPECT_EQ(view->activeCards[2].puckCard->puckId, "ember_puck");
    EXPECT_EQ(view->cardAmount->text, "0");
    EXPECT_EQ(allDone, 0);

    view->Tap();
    EXPECT_EQ(allDone, 1);
    EXPECT_TRUE(view->isAllCardShown);
    EXPECT_EQ(view->tapToOpenText->text, "Tap to Exit");
    EXPECT_FALSE(view->cardCountBG->activeSelf());
    engine().StepSeconds(0.5);
    EXPECT_EQ(view->activeCards[2].object->transform().localPosition().x, view->RewardCardPositions[2].x);

    view->Tap();
    EXPECT_EQ(allDone, 2);
    EXPECT_TRUE(view->activeCards.empty());
    EXPECT_EQ(exited, 0);
    engine().StepSeconds(0.3);
    EXPECT_EQ(exited, 1);
    engine().StepSeconds(0.2);
    EXPECT_FALSE(view->gameObject().activeSelf());
}

// Every tap goes to the laid-out tap area, over the cards too: six cards put one at the centre of the
// final layout, and the closing press there still reaches the view, not that card's own button.
TEST_F(ChestOpeningTest, PressesOnTheTapAreaRunTheWholeOpeningEvenOverACard) {
    view->gameObject().parent()->AddComponent<engine::ui::Canvas>();
    Open(R"({"economy": {"coins": 1, "gems": 1}, "equipment": [{"equipmentId": "Comet"},
             {"equipmentId": "Vored"}, {"equipmentId": "Tempest"}, {"equipmentId": "ember_puck"}]})");
    ASSERT_EQ(view->CardCount(), 6);
    engine::GameObject* area = view->gameObject().FindChild("TapArea");
    ASSERT_NE(area, nullptr);
    for (int press = 1; press <= 8; ++press) {
        SCOPED_TRACE(press);
        engine().StepSeconds(0.5);  // the cards' moves have ended
        const auto outcome = engine::ui::EventSystem::Press(*area);
        ASSERT_TRUE(outcome) << outcome.reason;
        EXPECT_EQ(outcome.clicked, area);
        if (press == 7) {
            EXPECT_EQ(view->tapToOpenText->text, "Tap to Exit");
            EXPECT_EQ(view->activeCards[4].object->transform().localPosition().x, 0.0f);
        }
    }
    engine().StepSeconds(0.5);
    EXPECT_EQ(exited, 1);
    EXPECT_FALSE(view->gameObject().activeSelf());
}

TEST_F(ChestOpeningTest, CardsFollowTheContents) {
    struct Case {
        const char* name;
        const char* rewards;
        int cards;
        std::vector<Kind> shown;  // after every card tap
    };
    const Case cases[] = {
        {"gems and one item",
         R"({"economy": {"coins": 10, "gems": 2}, "equipment": [{"equipmentId": "Vored"}]})",
         3,
         {Kind::coins, Kind::gems, Kind::striker}},
        {"nothing but coins of 0", R"({"economy": {"coins": 0, "gems": 0}, "equipment": []})", 1, {Kind::coins}},
        {"an item the catalogue lacks",
         R"({"economy": {"coins": 5, "gems": 0},
            "equipment": [{"equipmentId": "nope", "fragments": 4}, {"equipmentId": "frost_puck"}]})",
         3,
         {Kind::coins, Kind::puck}},
        {"no economy", R"({"equipment": [{"equipmentId": "Comet"}]})", 2, {Kind::coins, Kind::striker}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.rewards);
        ASSERT_EQ(view->CardCount(), c.cards);
        for (int tap = 0; tap < c.cards; ++tap) view->Tap();
        EXPECT_EQ(Kinds(), c.shown);
        EXPECT_FALSE(view->isAllCardShown);
        EXPECT_FALSE(view->activeCards[0].coinCard->rewardAmount->text.empty());  // 0 shows too
        view->Tap();
        EXPECT_TRUE(view->isAllCardShown);
    }
}

TEST_F(ChestOpeningTest, FinalPositionsSkipTheMiddleRowForFiveAndFromSevenCards) {
    struct Case {
        std::size_t n;
        std::vector<std::size_t> indexes;
    };
    const Case cases[] = {
        {3, {0, 1, 2}}, {4, {0, 1, 2, 3}}, {5, {0, 1, 2, 6, 7}}, {6, {0, 1, 2, 3, 4, 5}}, {7, {0, 1, 2, 6, 7, 8, 9}}};
    for (const auto& c : cases) {
        std::vector<std::size_t> indexes;
        for (std::size_t i = 0; i < c.n; ++i) indexes.push_back(ChestRewardManager::PositionIndex(i, c.n));
        EXPECT_EQ(indexes, c.indexes) << c.n;
    }
}

TEST_F(ChestOpeningTest, ALayoutWithTooFewPositionsLeavesTheExtraCardsInPlace) {
    view->RewardCardPositions.resize(4);
    Open(R"({"economy": {"coins": 1, "gems": 1}, "equipment": [{"equipmentId": "Comet"},
             {"equipmentId": "Vored"}, {"equipmentId": "ember_puck"}]})");
    ASSERT_EQ(view->CardCount(), 5);
    for (int tap = 0; tap < 6; ++tap) view->Tap();
    EXPECT_TRUE(view->isAllCardShown);
    EXPECT_EQ(Lines("No card position 6 for 5 cards"), 1u);
}

}  // namespace
