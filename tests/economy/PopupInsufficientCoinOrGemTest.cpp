// The shortage popup in the headless lobby and game scene: its texts, the way to the shop's
// section, the Deepening level given up for the gem store, and the 2-gem conversion with its
// "Oops!" dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "economy/PopupInsufficientCoinOrGem.h"
#include "economy/ShopUiManager.h"
#include "engine/ui/Button.h"
#include "frame/GameModeConfig.h"
#include "frame/Utils.h"
#include "levels/LocalOfflineDeepeningGameplay.h"
#include "levels/PopupDeepeningLevel.h"
#include "match/Gameplay.h"
#include "tests/economy/ShopTestSupport.h"

namespace {

using View = PopupInsufficientCoinOrGem::VIEW;
using Tab = ShopUiManager::SHOP_SELECTED_TAB;

// Runs its action once, in the next frame's updates.
class InNextFrame : public engine::Component {
  public:
    // Empty means nothing to do, so the component idles until a test assigns it and again after it
    // has run.
    std::function<void()> action;
    // The action is moved out and the member cleared before the call. A moved-from std::function
    // has no specified state, so the explicit nullptr is what guarantees a single run; clearing
    // first also lets the action assign a new one.
    void Update() override {
        if (!action) return;
        auto once = std::move(action);
        action = nullptr;
        once();
    }
};

// Adds short ways to reach the popup, check that an object is really on screen and click a button.
// Scenes, login, balances and the recorded server calls come from ShopTest.
class PopupInsufficientCoinOrGemTest : public shoptest::ShopTest {
  protected:
    // Looked up through the controller on every call, so after another scene is loaded a test gets
    // the current controller's popup and not a stale reference.
    static PopupInsufficientCoinOrGem& Popup() { return *PopupController::GetInstance()->popupInsufficientCoinOrGem; }
    static bool Shown(const engine::GameObject* object) { return object && object->activeInHierarchy(); }
    // Invokes the click event directly. On a null button the assertion leaves only this helper,
    // not the calling test, which carries on with a recorded failure.
    static void Press(engine::ui::Button* button) {
        ASSERT_NE(button, nullptr);
        button->onClick.Invoke();
    }
};

TEST_F(PopupInsufficientCoinOrGemTest, TheShortageViewNamesTheMissingAmountOfItsCurrency) {
    Load("lobbyScene");
    struct Case {
        const char* item;
        std::int64_t missing;
        const char* header;
        const char* text;
        const char* sprite;
    };
    // The order matters: all cases run on one popup, and the "stars" case expects the header, text
    // and icon left by the gems case before it.
    const Case cases[] = {
        {"coins", 40, "Buy Coins", "Need 40 more Coins", "coinIcon"},
        {"gems", 3, "Buy Gems", "Need 3 more Gems", "gemIcon"},
        // Another item keeps what the last showing wrote.
        {"stars", 7, "Buy Gems", "Need 3 more Gems", "gemIcon"},
    };
    for (const auto& c : cases) {
        Popup().SetInsufficientProperties(c.item, c.missing);
        EXPECT_TRUE(Popup().IsViewVisible()) << c.item;
        EXPECT_EQ(Popup().currentView, View::INSUFFICIENT_VIEW);
        EXPECT_EQ(Popup().currentItem, c.item);
        EXPECT_EQ(Popup().headerText->text, c.header) << c.item;
        EXPECT_EQ(Popup().insufficientTxt->text, c.text) << c.item;
        EXPECT_EQ(Popup().insufficientItemImg->spriteName(), c.sprite) << c.item;
        EXPECT_TRUE(Shown(Popup().insufficientView));
        EXPECT_FALSE(Shown(Popup().convertView));
    }
    Popup().SetInsufficientProperties("coins", 150000);
    // The expected text uses the same formatter as the popup, so this checks that large amounts
    // are formatted, not what the grouping looks like.
    EXPECT_EQ(Popup().insufficientTxt->text,
              "Need " + Utils::getINCurencyFormatStringWithoutDecimal(150000) + " more Coins");
}

TEST_F(PopupInsufficientCoinOrGemTest, InTheLobbyBuyOpensTheShopOnTheMissingCurrencysSection) {
    Load("lobbyScene");
    struct Case {
        const char* item;
        Tab tab;
    };
    // The Deepening level popup (the energy shortage) gives way to the gem store.
    auto& levelObject = engine::GameObject::CreateUI("PopupDeepeningLevel", &Popups().gameObject());
    auto& level = levelObject.AddComponent<PopupDeepeningLevel>();
    Popups().popupDeepeningLevel = &level;
    for (const auto& c : {Case{"coins", Tab::COIN_TAB}, Case{"gems", Tab::GEM_TAB}}) {
        // Shown again for each case, because the gems case is expected to hide it.
        level.ShowView();
        Popup().SetInsufficientProperties(c.item, 40);
        Press(Popup().insufficientBuyButton);
        // Coins leave the level popup open and gems close it, so its visibility must equal "this
        // is the coin case".
        EXPECT_EQ(level.IsViewVisible(), c.tab == Tab::COIN_TAB) << c.item;
        EXPECT_FALSE(Popup().IsViewVisible()) << c.item;
        EXPECT_EQ(Nav().state, LobbyBottomHUD::CURRENT_STATE::LOBBY_SHOP) << c.item;
        EXPECT_EQ(ShopUiManager::GetInstance()->currentTab, c.tab) << c.item;
        EXPECT_FALSE(DeepeningHelper::visitToGemStorePending);
        // Leaves the shop so that the next case again starts from the lobby's home.
        Nav().OnBackToHome(false);
    }
}

TEST_F(PopupInsufficientCoinOrGemTest, GemsMissingInADeepeningLevelForfeitItAndReturnToTheLobbysGemStore) {
    LoadGame(Gameplay::GAMEPLAY_TYPE::OFFLINE_DEEPENING);
    auto* level = dynamic_cast<LocalOfflineDeepeningGameplay*>(Gameplay::GetInstance());
    ASSERT_NE(level, nullptr);
    // Set beforehand, so that finding it false afterwards proves the press cleared it.
    DeepeningHelper::isGamePaused = true;
    Popup().SetInsufficientProperties("gems", 5);
    // Pressed inside a frame, as a player would: the lobby then loads at the frame's end, with the
    // level's match.
    int forfeits = -1;
    engine::GameObject::Create("Press").AddComponent<InNextFrame>().action = [&] {
        Press(Popup().insufficientBuyButton);
        // Copied while the game scene is still active; once the lobby has loaded, the level
        // pointer may no longer be valid.
        forfeits = level->forfeits;
        EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "gameScene");
    };
    engine().Step();
    EXPECT_EQ(forfeits, 1);
    EXPECT_FALSE(DeepeningHelper::isGamePaused);
    EXPECT_TRUE(DeepeningHelper::visitToGemStorePending);
    // The first step ran the press and requested the lobby; after this second one the lobby is the
    // active scene.
    engine().Step();
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "lobbyScene");
}

TEST_F(PopupInsufficientCoinOrGemTest, CoinsMissingInTheGameSceneOnlyClose) {
    LoadGame(Gameplay::GAMEPLAY_TYPE::OFFLINE_DEEPENING);
    auto* level = dynamic_cast<LocalOfflineDeepeningGameplay*>(Gameplay::GetInstance());
    ASSERT_NE(level, nullptr);
    Popup().SetInsufficientProperties("coins", 5);
    Press(Popup().insufficientBuyButton);
    EXPECT_FALSE(Popup().IsViewVisible());
    EXPECT_EQ(level->forfeits, 0);
    EXPECT_FALSE(DeepeningHelper::visitToGemStorePending);
    // The gems case needs two steps to reach the lobby, so two steps here would expose a scene
    // change started by mistake.
    engine().Step(2);
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "gameScene");
}

TEST_F(PopupInsufficientCoinOrGemTest, TwoGemsConvertIntoTheRoomsMissingCoins) {
    LogIn();
    // Exactly the price of the conversion, so this is the lowest balance that may convert.
    SetBalance("gems", 2);
    SetBalance("coins", 100);
    Load("lobbyScene");
    auto room = GameModeConfig::getInstance()->GetRoomConfig("2", "4");
    ASSERT_TRUE(room);
    Popup().SetCoversionProperties("2", "4");
    EXPECT_EQ(Popup().currentView, View::CONVERT_VIEW);
    EXPECT_EQ(Popup().headerText->text, "Buy Coins");
    // The popup offers the gap between the room's bet and the balance of 100: for a bet of 500 it
    // would offer 400 coins.
    EXPECT_EQ(Popup().coinText->text, Utils::getINCurencyFormatStringWithoutDecimal(room->betamount - 100) + " Coins");
    EXPECT_EQ(Popup().gemText->text, "2 Gems");
    EXPECT_TRUE(Shown(Popup().convertView));
    EXPECT_FALSE(Shown(Popup().insufficientView));

    server.clearRequests();
    Press(Popup().buyGemButton);
    EXPECT_FALSE(Popup().IsViewVisible());
    // The popup closes at once but the request goes out later, so the call is awaited, counted
    // from the clearing just above.
    EXPECT_TRUE(engine().StepUntil([&] { return MethodCalls("convertGemToCoin") == 1; }));
    EXPECT_FALSE(Dialog().IsViewVisible());
}

TEST_F(PopupInsufficientCoinOrGemTest, WithOneGemTheConversionOffersTheGemStoreInTheLobbyAndOnlyOkayInAMatch) {
    LogIn();
    // One gem short of the price, so both presses must end in the dialog instead of a conversion.
    SetBalance("gems", 1);
    Load("lobbyScene");
    server.clearRequests();
    Popup().SetCoversionProperties("2", "4");
    Press(Popup().buyGemButton);
    EXPECT_FALSE(Popup().IsViewVisible());
    ASSERT_TRUE(Dialog().IsViewVisible());
    EXPECT_EQ(Dialog().titleText->text, "Oops!");
    EXPECT_EQ(Dialog().msgText->text, "Not enough gems");
    EXPECT_EQ(PopupGeneric::LabelOf(Dialog().singlePositiveBtn), "Buy Gems");
    EXPECT_TRUE(Shown(&Dialog().closeBtn->gameObject()));
    Press(Dialog().singlePositiveBtn);
    EXPECT_EQ(Nav().state, LobbyBottomHUD::CURRENT_STATE::LOBBY_SHOP);
    EXPECT_EQ(ShopUiManager::GetInstance()->currentTab, Tab::GEM_TAB);

    // The same shortage in a match: the dialog's button now reads "Okay" and only closes it,
    // leaving the player in the game scene.
    LoadGame(Gameplay::GAMEPLAY_TYPE::OFFLINE_BOT);
    Popup().SetCoversionProperties("2", "4");
    Press(Popup().buyGemButton);
    ASSERT_TRUE(Dialog().IsViewVisible());
    EXPECT_EQ(PopupGeneric::LabelOf(Dialog().singlePositiveBtn), "Okay");
    Press(Dialog().singlePositiveBtn);
    EXPECT_FALSE(Dialog().IsViewVisible());
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "gameScene");
    // Covers both presses, in the lobby and in the match, since the requests were cleared before
    // the first.
    EXPECT_EQ(MethodCalls("convertGemToCoin"), 0u);
}

}  // namespace
