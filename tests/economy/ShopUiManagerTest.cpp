// The shop page in the headless lobby over the stand-in backend's catalogue and the billing
// stand-in: which packs get cards and in which section, the cards' texts, section heights, the
// kill switch, the tabs and their scroll, the buy row's count and the card spinner.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "economy/CommonCoinPack.h"
#include "economy/ShopUiManager.h"
#include "economy/SpinnerManager.h"
#include "engine/ui/ScrollView.h"
#include "frame/Utils.h"
#include "tests/economy/ShopTestSupport.h"

namespace {

using Tab = ShopUiManager::SHOP_SELECTED_TAB;

class ShopUiManagerTest : public shoptest::ShopTest {
  protected:
    static ShopUiManager& Shop() { return *ShopUiManager::GetInstance(); }
    static CommonCoinPack* Card(const std::string& id) {
        for (auto* card : Shop().InstantiatedCoinPackList)
            if (card->PackID == id) return card;
        return nullptr;
    }
    static std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (const auto& [type, section] : Shop().allShopItemTypes) titles.push_back(section->header->itemTxt->text);
        return titles;
    }
    static ShopDisplayItem Coins(int n) {
        return {"pack." + std::to_string(n), "coins", 0, "$1", "Coins " + std::to_string(n), "10", "coins_1"};
    }
};

TEST_F(ShopUiManagerTest, TheStoresPacksGetCardsInTheSectionOfTheirTypeOnce) {
    LogIn();
    Load("lobbyScene");
    auto& purchases = StartStore();
    // Coins, gems and the day voice packs; neither the category-1 pack nor the one counted in games.
    EXPECT_EQ(Shop().InstantiatedCoinPackList.size(), 8u);
    EXPECT_EQ(Card("brinzel.dev.gems.spotlight"), nullptr);
    EXPECT_EQ(Card("brinzel.dev.voice.games.5"), nullptr);
    EXPECT_TRUE(purchases.GetShopDisplayItem("brinzel.dev.voice.games.5"));
    EXPECT_EQ(Shop().SectionOf("coins")->packCount, 3);
    EXPECT_EQ(Shop().SectionOf("gems")->packCount, 3);
    EXPECT_EQ(Shop().SectionOf("voicePack")->packCount, 2);
    // The shot pack is sold for Lucky Shot, not here: its section stays empty.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Coin Packs", "Gem Packs", "", "Voice Packs"}));
    EXPECT_EQ(Shop().SectionOf("shot")->packCount, 0);
    EXPECT_EQ(Lines("Unkonwn shop packType!"), 2u);
    EXPECT_TRUE(Shop().isViewSet);

    auto* coins = Card("brinzel.dev.coins.1000");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->PackNameText->text, "Bag of Coins");
    EXPECT_EQ(coins->LocalPriceText->text, "$1.99");
    EXPECT_EQ(coins->CoinAmountext->text, Utils::getINCurencyFormatString(1000, false));
    EXPECT_FALSE(coins->calenderImgForVoicePack->activeSelf());
    auto asked = [&](const std::string& art) {
        for (const auto& crumb : Breadcrumbs())
            if (crumb.find("loadasset resourcepath: " + art) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(asked("IAP/coins_2"));
    // Art names come from the catalogue: a path is refused before any load.
    coins->CoinImageName = "../../settings";
    coins->SetPackProperties("coins", 0);
    EXPECT_FALSE(asked("IAP/../../settings"));
    auto* week = Card("brinzel.dev.voice.days.7");
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->CoinAmountext->text, "7 Days");
    EXPECT_TRUE(week->calenderImgForVoicePack->activeSelf());
    EXPECT_EQ(week->calenderTextForVoicePack->text, "7");
    EXPECT_EQ(Card("brinzel.dev.voice.days.1")->CoinAmountext->text, "1 Day");

    purchases.UpdateView();
    EXPECT_EQ(Shop().InstantiatedCoinPackList.size(), 8u) << "a second pass adds nothing";
}

TEST_F(ShopUiManagerTest, APageOpenedAfterTheStoreIsReadyBuildsItsCardsAtStartWithRupeesInIndia) {
    LogIn();
    backend.players().update(*login->pid,
                             [](devserver::BackendPlayer& p) { p.profile["audit"]["serverCountry"] = "India"; });
    auto reload = Globals::ReloadUserInBg();
    ASSERT_TRUE(engine().StepUntil([&] { return reload.IsCompleted(); }));
    StartStore();
    Load("lobbyScene");
    ASSERT_NE(Card("brinzel.dev.gems.100"), nullptr);
    EXPECT_EQ(Card("brinzel.dev.gems.100")->LocalPriceText->text, "₹ 159");  // prices [1.99, 159]
}

TEST_F(ShopUiManagerTest, WithTheShopSwitchedOffOnlyTheKillSwitchTextShows) {
    LogIn();
    Globals::getCarromPlayerLoadResponse()->shopStatus = 1;
    StartStore();
    Load("lobbyScene");
    EXPECT_TRUE(Shop().killswitchText->activeSelf());
    EXPECT_FALSE(Shop().coinRoot->activeSelf());
    EXPECT_TRUE(Shop().InstantiatedCoinPackList.empty());
}

TEST_F(ShopUiManagerTest, ASectionGrowsByARowForEveryThreeCards) {
    Load("lobbyScene");
    struct Case {
        int cards;
        float height;
    };
    // A section starts one row high; only completed rows count.
    const Case cases[] = {{1, 350}, {3, 350}, {4, 350}, {6, 610}, {7, 610}, {9, 870}};
    int made = 0;
    for (const auto& c : cases) {
        while (made < c.cards) Shop().InstantiateCoinPackPrefab(Coins(++made));
        auto* section = Shop().SectionOf("coins");
        EXPECT_FLOAT_EQ(section->gameObject().rectTransform()->rect().height, c.height) << c.cards;
    }
    Shop().InstantiateCoinPackPrefab(Coins(1));
    EXPECT_EQ(Shop().SectionOf("coins")->packCount, 9) << "an id already shown is skipped";
}

TEST_F(ShopUiManagerTest, TabsScrollToTheirSectionOverAThirdOfASecondAndFollowTheScroll) {
    LogIn();
    Load("lobbyScene");
    StartStore();
    auto& scroll = *Shop().scroll;
    const float total = Shop().GetTotalHeight();
    ASSERT_GT(total, 0);
    ASSERT_EQ(Shop().focusTransitionPoints.size(), 4u);
    const float spacer = Shop().coinRoot->transform().GetChild(0)->gameObject().rectTransform()->rect().height;
    const float gems = Shop().SectionOf("gems")->gameObject().rectTransform()->rect().height;
    const float coins = Shop().SectionOf("coins")->gameObject().rectTransform()->rect().height;

    Shop().OnCoinTabPressed();
    engine().StepSeconds(0.1);
    EXPECT_NE(scroll.verticalNormalizedPosition(), 1 - (spacer + gems) / total) << "still on its way";
    engine().StepSeconds(0.3);
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1 - (spacer + gems) / total, 1e-4);
    EXPECT_EQ(Shop().currentTab, Tab::COIN_TAB);
    EXPECT_FLOAT_EQ(Shop().coinTabButton->transform().localScale().x, 1);
    EXPECT_FLOAT_EQ(Shop().gemTabButton->transform().localScale().x, 0.85f);

    Shop().OnVoiceTabPressed();
    engine().StepSeconds(0.4);
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1 - (spacer + gems + coins) / total, 1e-4);
    Shop().OnGemTabPressed();
    engine().StepSeconds(0.4);
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1, 1e-4);
    EXPECT_FLOAT_EQ(Shop().gemTabButton->transform().localScale().x, 1);

    // Dragged by hand: below the gem section's end the coin tab is current, back above it the gem tab.
    scroll.SetVerticalNormalizedPosition(Shop().focusTransitionPoints[0] - 0.01f);
    EXPECT_EQ(Shop().currentTab, Tab::COIN_TAB);
    scroll.SetVerticalNormalizedPosition(Shop().focusTransitionPoints[0] + 0.01f);
    EXPECT_EQ(Shop().currentTab, Tab::GEM_TAB);
}

TEST_F(ShopUiManagerTest, TheBuyRowCountsTheAmountOrADayPacksMillisecondsHeldTo32Bits) {
    Load("lobbyScene");
    struct Case {
        const char* type;
        std::int32_t special;
        std::int64_t amount;
        std::int32_t count;
    };
    const Case cases[] = {
        {"coins", 0, 1000, 1000},
        {"voicePack", 2, 5, 5},
        {"voicePack", 1, 3, 259'200'000},
        {"voicePack", 1, 24, 2'073'600'000},
        {"voicePack", 1, 25, std::numeric_limits<std::int32_t>::max()},
        {"voicePack", 1, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int32_t>::max()},
    };
    auto& card = CommonCoinPack::Build("Card", Shop().coinRoot);
    card.spinRef->timeStamp = 0.1f;
    for (const auto& c : cases) {
        card.PackName = "Pack";
        card.CoinAmount = c.amount;
        card.SetPackProperties(c.type, c.special);
        const auto before = Rows().size();
        card.buyButton->onClick.Invoke();
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), before + 1) << c.amount;
        const auto& row = rows.back();
        EXPECT_EQ(row.kingdom, "buy");
        EXPECT_EQ(row.count, c.count) << c.type << " " << c.amount;
        EXPECT_EQ(row.phylum, "Pack");
        EXPECT_EQ(row.classs, c.type);
        EXPECT_EQ(row.genus, "store_screen");
    }
}

TEST_F(ShopUiManagerTest, ASpinnerTurnsOneStepPerIntervalWhilePlayingAndHidesWhenStopped) {
    auto& card = CommonCoinPack::Build("Card", &engine::GameObject::CreateUI("Shown"));
    auto& spinner = *card.spinRef;
    spinner.timeStamp = 0.1f;
    spinner.oneStepAngle = 30;
    auto angle = [&] { return std::lround(spinner.spinIcon->localEulerAngles().z); };
    EXPECT_FALSE(spinner.spinIcon->gameObject().activeSelf());
    spinner.playSpinner();
    EXPECT_TRUE(spinner.spinIcon->gameObject().activeSelf());
    engine().StepWith(0.06, 1);
    EXPECT_EQ(angle(), 0) << "not a whole interval yet";
    engine().StepWith(0.06, 1);
    EXPECT_EQ(angle(), 30);
    engine().StepWith(0.11, 2);
    EXPECT_EQ(angle(), 90);
    spinner.stopSpinner();
    engine().StepWith(0.11, 2);
    EXPECT_EQ(angle(), 90);
    EXPECT_FALSE(spinner.spinIcon->gameObject().activeSelf());
}

}  // namespace
