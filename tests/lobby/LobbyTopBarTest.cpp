// The lobby top bar: the counters walk from the totals the player saw last to the profile's in
// 0.05 s steps (one per flying icon), ending on the exact balance; the user panel's avatar,
// experience text and 2 s bar; the dummy bar of the level-mode level-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/Utils.h"
#include "lobby/ItemEffectFactory.h"
#include "lobby/LobbyHUDCoinInfo.h"
#include "lobby/LobbyHUDGemInfo.h"
#include "lobby/LobbyHUDUserProfile.h"
#include "lobby/LobbyMainHUD.h"
#include "sdk/BremSerializationUtil.h"
#include "sdk/UserManager.h"
#include "tests/lobby/PopupSceneTestSupport.h"

namespace {

// Drives the lobby's counters and user panel frame by frame and compares what they show with
// values worked out by hand. LogIn sends a login reply through the user manager and records its
// totals as the previous ones; a test then sets a new target or changes the live profile, and the
// gap between the two is what a counter has to walk. Time moves when a test steps the engine, and
// the first step also runs the components' start, so their texts, icons and bars are wired before
// it. The login and the profile are static state, so LogIn comes before the objects that read them
// are built.
class LobbyTopBarTest : public popuptest::PopupSceneTest {
  protected:
    // A logged-in player with coins, gems and experience whose totals are the previous ones.
    void LogIn(std::int64_t coins, std::int64_t gems, std::int64_t xp) {
        platform::json::Json player = {{"pid", "42"},
                                       {"accessToken", "t"},
                                       {"expiryTime", 5},
                                       {"economy", {{"coins", coins}, {"gems", gems}}},
                                       {"skills", {{"xp", xp}, {"level", 3}}}};
        platform::json::Json text = {{"pid", "42"},
                                     {"accessToken", "t"},
                                     {"expiryTime", 1},
                                     {"playerData", player},
                                     {"data", platform::json::Json::object()}};
        auto manager = TW::UserManager::SharedController();
        manager->initializeLoginFlow(TW::LoginModes::LOGIN_ANONYMOUS, nullptr);
        // The login flow is started before the reply is handled. On failure ASSERT_NE leaves only
        // this helper, not the calling test, so a failed login also shows up as further failures
        // there.
        ASSERT_NE(manager->handleBremServerResponse(TW::BremSerializationUtil::CreateBremResponseFromJSONValue(text)),
                  nullptr);
        // The level's maximum comes from this cached reply, not from the player data: 150
        // experience points read as "150/300" and fill half the bar.
        CacheReply(R"({"currentLevelMaxXp": 300})");
        // Recording has to follow the login: done earlier, it would keep the totals of whoever was
        // logged in before.
        Globals::RecordCurrentUserDataToCache();
    }
    // Returns a reference into the live profile, so a write after LogIn changes the balance but
    // leaves the recorded totals behind, which opens a gap to walk.
    static PlayerEconomy& Economy() { return *Globals::getCarromPlayerProfile()->economy; }

    // The shown coins after each frame of just over a step, until the walk ends.
    std::vector<std::int64_t> Walk(LobbyHUDCoinInfo& counter) {
        std::vector<std::int64_t> shown;
        for (int guard = 0; counter.numberOfPendingDeltas != 0 && guard < 10000; ++guard) {
            // A frame of 0.051 s completes one 0.05 s step and not two: even if the surplus were
            // carried over, 20 frames would add up to only 0.02 s. The guard on the loop turns a
            // walk that never ends into a failed size check instead of a hang.
            engine().StepWith(0.051);
            shown.push_back(counter.coins);
        }
        return shown;
    }
};

TEST_F(LobbyTopBarTest, TheCoinCounterWalksToTheNewBalanceEndingExactlyOnIt) {
    struct Case {
        const char* name;
        std::int64_t previous, shown, target;
        // Steps expected; 0: the target shows at once.
        std::int64_t steps;
    };
    // The gain of 500 in 20 steps moves 25 a step and the spend of 1000 moves -50. The last case
    // shows 800 and still expects no steps, because its target equals the recorded total of 1000:
    // the recorded total counts here, not the number on screen.
    const Case cases[] = {
        {"a gain", 1000, 1000, 1500, 20},
        {"a spend walks down", 5000, 5000, 4000, 20},
        {"a share that does not divide", 1000, 1000, 1490, ItemEffectFactory::GetNoOfCoinsForFlyAnimation(490)},
        {"a gain below ten coins", 1000, 1000, 1007, 0},
        {"the previous total", 1000, 800, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogIn(c.previous, 0, 0);
        auto& object = engine::GameObject::CreateUI("CoinInfo");
        auto& counter = object.AddComponent<LobbyHUDCoinInfo>();
        counter.coinText = &engine::GameObject::CreateUI("Text", &object).AddComponent<engine::ui::Text>();
        counter.coinIcon = &engine::GameObject::CreateUI("Icon", &object).AddComponent<engine::ui::Image>();
        engine().Step();
        EXPECT_EQ(counter.coins, c.previous);
        // Sets the number on screen apart from the recorded total, which is what makes the 800 of
        // the last case possible.
        counter.SetUserCoins(c.shown);

        counter.SetUserPendingCoins(c.target);
        EXPECT_EQ(counter.numberOfPendingDeltas, c.steps);
        const auto walk = Walk(counter);
        ASSERT_EQ(static_cast<std::int64_t>(walk.size()), c.steps);
        if (c.steps > 0) {
            // Integer division drops the remainder, so equal shares alone can stop short of the
            // target. The check for steps above zero also keeps this from dividing by zero.
            const std::int64_t share = (c.target - c.shown) / c.steps;
            // The last step is left out because it lands on the target whatever the remainder.
            // Writing i + 1 < size() also holds for an empty walk, where size() - 1 would wrap
            // around.
            for (std::size_t i = 0; i + 1 < walk.size(); ++i)
                EXPECT_EQ(walk[i], c.shown + share * static_cast<std::int64_t>(i + 1)) << "step " << i;
        }
        EXPECT_EQ(counter.coins, c.target);
        EXPECT_EQ(counter.coinText->text, Utils::getINCurencyFormatString(c.target, false));
        // The icon has to be back at its normal size once the walk is over.
        EXPECT_EQ(counter.coinIcon->gameObject().transform().localScale().x, 1);
        // The object goes before the next case logs in again, and the step gives the engine a
        // frame to finish the destruction.
        engine::GameObject::Destroy(&object);
        engine().Step();
    }
}

TEST_F(LobbyTopBarTest, EachStepTakesFiveHundredthsOfASecondAndSwellsTheIcon) {
    LogIn(1000, 0, 0);
    auto& object = engine::GameObject::CreateUI("CoinInfo");
    auto& counter = object.AddComponent<LobbyHUDCoinInfo>();
    counter.coinIcon = &engine::GameObject::CreateUI("Icon", &object).AddComponent<engine::ui::Image>();
    engine().Step();
    counter.SetUserPendingCoins(1500);
    engine().StepWith(0.03);
    engine().StepWith(0.01);
    // 0.03 + 0.01 = 0.04 s is still short of a step, so the number stands while the icon has
    // already grown.
    EXPECT_EQ(counter.coins, 1000);
    EXPECT_GT(counter.coinIcon->gameObject().transform().localScale().x, 1);
    engine().StepWith(0.02);
    // The further 0.02 s makes 0.06 s and completes one step of 500 / 20 = 25.
    EXPECT_EQ(counter.coins, 1025);
}

TEST_F(LobbyTopBarTest, TheBarWalksBothCountersToTheProfileAtItsFirstRefresh) {
    LogIn(1000, 100, 150);
    // Changed after LogIn, so the recorded totals stay at 1000 coins and 100 gems and both
    // counters have 500 to gain.
    Economy().coins = 1500;
    Economy().gems = 600;
    auto& canvas = engine::GameObject::CreateUI("LobbyCanvas");
    auto& bar = LobbyMainHUD::Build(&canvas);
    engine().Step();
    EXPECT_EQ(bar.coinInfo->finalCoins, 1500);
    EXPECT_EQ(bar.coinInfo->numberOfPendingDeltas, 20);
    EXPECT_EQ(bar.gemInfo->finalGems, 600);
    // Twenty steps of 0.05 s take 1 s; 3 s leaves room for both counters to finish.
    engine().StepSeconds(3);
    EXPECT_EQ(bar.coinInfo->coins, 1500);
    EXPECT_EQ(bar.gemInfo->gems, 600);
    EXPECT_EQ(bar.gemInfo->gemText->text, Utils::getINCurencyFormatString(600, false));
    EXPECT_EQ(bar.userProfile->xpText->text, "XP: 150/300");
    EXPECT_EQ(bar.userProfile->xpLevelText->text, "3");

    // Without a player nothing moves.
    TW::UserManager::SharedController()->Logout();
    // The final amount has to stay at 1500 instead of becoming 99, since the player has just been
    // logged out.
    bar.UpdateShopCoins(99);
    EXPECT_EQ(bar.coinInfo->finalCoins, 1500);
}

TEST_F(LobbyTopBarTest, AvatarIdsZeroAndOneShowTheFirstPicture) {
    auto& object = engine::GameObject::CreateUI("UserProfile");
    auto& panel = object.AddComponent<LobbyHUDUserProfile>();
    panel.profilePic = &engine::GameObject::CreateUI("Pic", &object).AddComponent<engine::ui::Image>();
    // Two separate sprites held by shared pointers, so the comparisons below test which object is
    // shown, not what it looks like.
    const auto first = std::make_shared<engine::Sprite>();
    const auto second = std::make_shared<engine::Sprite>();
    panel.avatars = {first, second};
    struct Case {
        int id;
        engine::SpritePtr shown;
    };
    // Ids count from 1, with 0 taken as 1. Ids outside the list, here -1 and 9, show the second
    // picture, yet avatarID keeps the number it was given.
    for (const Case& c : {Case{0, first}, Case{1, first}, Case{2, second}, Case{-1, second}, Case{9, second}}) {
        SCOPED_TRACE(c.id);
        panel.SetAvatarID(c.id);
        EXPECT_EQ(panel.profilePic->sprite, c.shown);
        EXPECT_EQ(panel.avatarID, c.id);
    }
    // A panel told of no avatar shows the first one when it refreshes its picture.
    panel.SetAvatarID(-1);
    // Right after SetAvatarID(-1) the second picture is showing, so the change to the first one
    // comes from this call.
    panel.UpdateProfilePic();
    EXPECT_EQ(panel.profilePic->sprite, first);
}

TEST_F(LobbyTopBarTest, TheExperienceBarMovesOverTwoSecondsAndTheDummyShowsTheOldShare) {
    LogIn(0, 0, 150);
    auto& object = engine::GameObject::CreateUI("UserProfile");
    auto& panel = object.AddComponent<LobbyHUDUserProfile>();
    panel.xpText = &engine::GameObject::CreateUI("XpText", &object).AddComponent<engine::ui::Text>();
    panel.xpBar = &engine::GameObject::CreateUI("XpBar", &object).AddComponent<engine::ui::Slider>();
    panel.xpLevelText = &engine::GameObject::CreateUI("Level", &object).AddComponent<engine::ui::Text>();
    auto& dummyLevel = engine::GameObject::CreateUI("DummyLevel", &object);
    dummyLevel.AddComponent<engine::ui::Text>();
    auto& dummyBar = engine::GameObject::CreateUI("DummyBar", &object);
    dummyBar.AddComponent<engine::ui::Slider>();
    panel.deepeningDummyXpLevelGO = &dummyLevel;
    panel.deepeningDummyXpBarGO = &dummyBar;
    engine().Step();
    EXPECT_EQ(panel.xpText->text, "XP: 150/300");
    EXPECT_FLOAT_EQ(panel.xpBar->value(), 0.5f);

    panel.SetUserXP(250, 300, false);
    engine().StepSeconds(1);
    // Halfway through the 2 s the value is 150 + (250 - 150) / 2 = 200; the tolerance of 2 absorbs
    // where the frames fall.
    EXPECT_NEAR(static_cast<double>(panel.xpValue), 200, 2);
    engine().StepSeconds(1.1);
    EXPECT_EQ(panel.xpValue, 250);
    EXPECT_EQ(panel.xpText->text, "XP: 250/300");

    // Past the level's maximum the bar stops at the maximum.
    panel.SetUserXP(900, 300, false);
    engine().StepSeconds(2.1);
    EXPECT_EQ(panel.xpValue, 300);

    panel.isInUserProfile = true;
    // Inside the user profile the same text drops its "XP: " prefix.
    panel.UpdateXPBar();
    EXPECT_EQ(panel.xpText->text, "300/300");

    panel.SetTempDataForOfflineDeepeningLevelUpShow(2, 150, 500);
    EXPECT_FALSE(panel.xpBar->gameObject().activeSelf());
    EXPECT_EQ(dummyLevel.GetComponent<engine::ui::Text>()->text, "2");
    // The half share is 150 of the maximum of 300 in use above; 150 of 500 would give 0.3. The
    // real bar is hidden meanwhile, and ResetDummy swaps the two back.
    EXPECT_FLOAT_EQ(dummyBar.GetComponent<engine::ui::Slider>()->value(), 0.5f);
    panel.ResetDummy();
    EXPECT_TRUE(panel.xpBar->gameObject().activeSelf());
    EXPECT_FALSE(dummyBar.activeSelf());
}

}  // namespace
