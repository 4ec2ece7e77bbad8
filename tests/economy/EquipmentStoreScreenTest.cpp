// The equipment store in a headless lobby against the stand-in backend on loopback: the striker
// and puck tabs with their cards, the upgrade popup, equipping through "preferenceUpdate", striker
// upgrades through "upgradeStriker" with the upgrade animation on the manual clock, the shortage
// popup, and puck unlocks through "/upgradeEquipment" (one per press while the call is out).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "economy/EquipmentManager.h"
#include "economy/EquipmentPropertyView.h"
#include "economy/EquipmentStoreManager.h"
#include "economy/PopupInsufficientCoinOrGem.h"
#include "economy/PopupStrikerUpgrade.h"
#include "economy/PuckCard.h"
#include "economy/PuckStrikerBaseCard.h"
#include "economy/StrickerCard.h"
#include "economy/StrikerUpgradeAnimation.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "frame/CarromPlayerProfile.h"
#include "frame/ConfigManager.h"
#include "frame/Globals.h"
#include "lobby/PopupController.h"
#include "lobby/RibbonText.h"
#include "sdk/TWSDK.h"
#include "sdk/UserManager.h"
#include "social/InAppFbLoginPopUp.h"
#include "tests/frame/GlobalsTestSupport.h"
#include "tools/devserver/BackendRoutes.h"

namespace {

using nlohmann::json;

// Only serverConfigs is filled in; the rest of the backend keeps what BackendOptions starts with.
devserver::BackendOptions ServingTheCatalogue() {
    devserver::BackendOptions options;
    options.serverConfigs = devserver::BackendRoutes::DefaultServerConfigs();
    return options;
}

// Every test begins with an empty lobby canvas, the three popups, a laid-out store page and a
// guest already logged in. The server comes from the base class, so it is there before the backend
// member is built over it. No tab is open yet: a test shapes the player's record first and then
// calls ShowStrikers or ShowPucks.
class EquipmentStoreScreenTest : public frametest::GlobalsFixture<sdktest::BackendTest> {
  protected:
    // The steps depend on their order. The settings carry the address of this run's server, so
    // they come before the client reset and the config init. The network is marked reachable
    // before the login that ends the constructor, and the login comes after the page has been laid
    // out and one frame has run.
    EquipmentStoreScreenTest() : backend(server, ServingTheCatalogue()) {
        // Two raw strings are joined around the address. The first ends inside an open JSON quote
        // and the second starts with the quote that closes it, so neither piece is valid JSON
        // alone.
        UseSettings(R"({"TWSDK": {"game_id": "brinzel", "AppVersion": "1.0"},
                        "TW_Brem": {"CurrentServerDetails": ")" +
                    server.baseUrl() + R"(", "RequestTimeoutMs": "3000"}})");
        sdktest::ResetBackendClient();
        ConfigManager::Init();
        TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::ReachableViaLocalAreaNetwork;

        auto& canvas = engine::GameObject::CreateUI("Canvas");
        canvas.AddComponent<engine::ui::Canvas>();
        auto& object = engine::GameObject::CreateUI("PopupController", &canvas);
        popups = &object.AddComponent<PopupController>();
        // The tests look at these same instances through popups, so each popup has to be stored on
        // the controller and not only built.
        popups->popupStrikerUpgrade = &PopupStrikerUpgrade::Build(&object);
        popups->inAppFbLoginPopUp = &InAppFbLoginPopUp::Build(&object);
        popups->popupInsufficientCoinOrGem = &PopupInsufficientCoinOrGem::Build(&object);
        RibbonText::Build(&canvas);
        auto& page = engine::GameObject::CreateUI("EquipmentStoreManager", &canvas);
        store = &page.AddComponent<EquipmentStoreManager>();
        store->viewHolder = &engine::GameObject::CreateUI("ViewHolder", &page);
        EquipmentStoreManager::LayOut(*store);
        engine().Step();
        GuestLogin();
    }
    // The network state is static and outlives the fixture, so it is put back to unreachable for
    // whatever test runs next in the process.
    ~EquipmentStoreScreenTest() override {
        TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    }

    // The gtest ASSERT macros return from the function they stand in, which is why this is a void
    // helper and not code in the constructor. A failed login is recorded as a failure, but the
    // caller still continues.
    void GuestLogin() {
        auto login = TW::TWSDK::GetUserMgr()->Login(TW::LoginModes::LOGIN_ANONYMOUS, true, nullptr);
        ASSERT_TRUE(engine().StepUntil([&] { return login.IsCompleted(); }));
        ASSERT_NE(login.Result(), nullptr);
    }
    // pid is dereferenced unchecked, so this can be called only once a login has filled the
    // profile.
    std::string Pid() { return *Globals::getCarromPlayerProfile()->pid; }
    // Changes the stand-in's record of the player, then logs in again to read it.
    void OnTheServer(const std::function<void(json& profile)>& change) {
        // Call this before showing a tab. An open tab is not rebuilt by showing it again, so cards
        // built earlier would keep the figures from the previous login.
        ASSERT_TRUE(backend.players().update(Pid(), [&](devserver::BackendPlayer& p) { change(p.profile); }));
        GuestLogin();
    }
    // A copy of the backend's record at this moment. Call it again after each step to see a later
    // state; the client's own copy of the player may differ from it.
    json Stored() { return backend.players().find(Pid())->profile; }

    void Await(engine::Task<void> task) {
        ASSERT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        task.Result();
    }
    // Gathers the payload of each "/methodCall" request with this method name, in the order the
    // server lists them, so that a test can check both how many calls went out and what they
    // carried. A matching body without a payload gives a null entry, which still counts as a call.
    std::vector<json> Methods(const std::string& name) {
        std::vector<json> payloads;
        for (const auto& request : server.requests()) {
            if (request.path != "/methodCall") continue;
            // With the last argument false, nlohmann returns a discarded value for malformed text
            // where it would otherwise throw. That value is not an object, so the check below
            // passes over it.
            json body = json::parse(request.body, nullptr, false);
            if (body.is_object() && body.value("method", "") == name) payloads.push_back(body["payload"]);
        }
        return payloads;
    }
    // The comparison adds 1 or 0 per request. The path must match in full, so calls that share
    // "/methodCall" have to be told apart with Methods instead.
    std::size_t Requests(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : server.requests()) count += request.path == path;
        return count;
    }

    // at() throws for an id without a card, so a missing card ends the test with an error where
    // operator[] would add an empty entry and dereference it. Tests that expect a card to be
    // absent use count() on the map.
    StrickerCard& Striker(const std::string& id) { return *store->strikerMap.at(id); }
    PuckCard& Puck(const std::string& id) { return *store->puckMap.at(id); }
    // Cards share one parent, so a lower sibling index means an earlier place in the list.
    int Position(const StrickerCard& card) { return card.gameObject().transform().GetSiblingIndex(); }
    PopupStrikerUpgrade& Popup() { return *popups->popupStrikerUpgrade; }
    static std::string Text(const engine::ui::Text* text) { return text ? text->text : "<none>"; }

    devserver::BackendRoutes backend;
    // Both pointers refer to components living on engine objects. They are set in the constructor
    // and never deleted here.
    PopupController* popups = nullptr;
    EquipmentStoreManager* store = nullptr;
};

// A rebuild leaves two traces: the level on the card is written again, and rows are added to the
// statistics. Showing the open tab a second time must cause neither, so the mark 7 stays and the
// row count does not move.
TEST_F(EquipmentStoreScreenTest, ATabIsBuiltOnceUntilTheStoreForgetsIt) {
    store->ShowStrikers();
    const std::size_t rows = Rows().size();
    const std::size_t cards = store->parent->transform().childCount();
    // A local mark that a rebuild would overwrite with the player's level.
    Striker("default_striker").level = 7;

    store->ShowStrikers();
    EXPECT_EQ(Striker("default_striker").level, 7);
    EXPECT_EQ(Rows().size(), rows);

    // Once the open tab is forgotten, the same call rebuilds it and the mark 7 gives way to the
    // player's level 0. The child count shows that the refresh did not add a second set of cards.
    store->resetActiveTab();
    store->ShowStrikers();
    EXPECT_EQ(Striker("default_striker").level, 0);
    EXPECT_EQ(store->parent->transform().childCount(), cards);  // the cards are reused

    // Showing pucks hides the striker cards; their tab rebuilds when shown again.
    store->ShowPucks();
    EXPECT_FALSE(Striker("default_striker").gameObject().activeSelf());
    EXPECT_TRUE(Puck("default_puck").gameObject().activeSelf());
    store->ShowStrikers();
    EXPECT_TRUE(Striker("default_striker").gameObject().activeSelf());
}

TEST_F(EquipmentStoreScreenTest, TheRowsOfATabVisitAndOfLeavingNameTheEquippedStrikerAndTheOpenTab) {
    OnTheServer([](json& p) {
        // Levels count from 0 and -1 stands for not owned, so this entry makes Comet an owned
        // striker at its first level, ready to be the equipped one.
        p["equipment"]["Comet"] = {{"level", 0}, {"fragments", 0}};
        p["preference"]["strikerID"] = "Comet";
    });
    // The fixture's logins come before this point, so the count is used to cut their rows off and
    // look only at what the visit itself adds.
    const std::size_t before = Rows().size();
    store->ShowPucks();
    int exits = 0;
    store->onExit.AddListener([&] { ++exits; });
    store->Hide();
    // A single copy is kept so that both iterators below belong to the same vector.
    const std::vector<TW::StatsRow> all = Rows();
    const std::vector<TW::StatsRow> rows(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // Compares six columns in full. A column passed as "" must be empty in the row, so an
    // unexpected value there makes the match fail too.
    auto has = [&](const std::string& counter, const std::string& kingdom, const std::string& phylum,
                   const std::string& classs, const std::string& family, const std::string& genus) {
        for (const auto& row : rows)
            if (row.counter == counter && row.kingdom == kingdom && row.phylum == phylum && row.classs == classs &&
                row.family == family && row.genus == genus)
                return true;
        return false;
    };
    // The visit row of the puck tab names the equipped striker.
    EXPECT_TRUE(has("button", "puck", "default_puck", "", "", "equipment_store"));
    EXPECT_TRUE(has("visit", "equipment_store", "Comet", "puck", "", ""));
    EXPECT_TRUE(has("button", "back", "", "", "PUCK", "equipment_store"));
    EXPECT_EQ(exits, 1);
    // Hide does more than raise onExit: it clears the open tab, which makes the next visit build
    // afresh, and switches the holder off.
    EXPECT_FALSE(store->activeTab.has_value());
    EXPECT_FALSE(store->StoreHolder->activeSelf());
}

TEST_F(EquipmentStoreScreenTest, OnlyItemsOfThePlayersVariantGetCards) {
    // The stand-in's players are in variant 2: Tempest is listed for 3 only, Nova for 2 and 3.
    store->ShowStrikers();
    // An item listed for several variants needs only one of them to match: Nova passes through the
    // 2 in its list, while Tempest has no 2 and gets no card.
    EXPECT_FALSE(store->strikerMap.count("Tempest"));
    EXPECT_TRUE(store->strikerMap.count("Nova"));
    EXPECT_TRUE(store->strikerMap.count("Comet"));
}

TEST_F(EquipmentStoreScreenTest, CardsAreOrderedOwnedThenUpgradableThenByRarity) {
    store->ShowStrikers();
    // default_striker: owned, common. Comet: not owned, its unlock fragments collected, rare.
    // Vored: epic, Nova: mythic, neither owned nor upgradable.
    EXPECT_LT(Position(Striker("default_striker")), Position(Striker("Nova")));
    // Only relative places are compared, so other cards in the catalogue may stand between these
    // without breaking the test.
    EXPECT_LT(Position(Striker("default_striker")), Position(Striker("Comet")));
    EXPECT_LT(Position(Striker("Comet")), Position(Striker("Vored")));
    EXPECT_LT(Position(Striker("Vored")), Position(Striker("Nova")));
}

TEST_F(EquipmentStoreScreenTest, ACardShowsItsLockLevelAndFragmentProgress) {
    // Level 2 is the top level of this striker. The 15 leftover fragments show that a count
    // remains visible even when there is nothing left to spend it on.
    OnTheServer([](json& p) { p["equipment"]["default_striker"] = {{"level", 2}, {"fragments", 15}}; });
    store->ShowStrikers();
    struct Case {
        const char* id;
        bool locked;
        const char* level;
        const char* progress;
        bool maxed;
    };
    // The level label counts from one, so the stored level 2 reads "3", and it is blank while the
    // striker is locked. Progress is the fragments held over those needed for the next step; at
    // the top level there is no next step and the figure needed is -1.
    const Case cases[] = {
        {"Nova", true, "", "0/50", false},               // no entry: level 0's fragments to own it
        {"Comet", true, "", "10/10", false},             // at -1 with its unlock fragments
        {"default_striker", false, "3", "15/-1", true},  // top level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        StrickerCard& card = Striker(c.id);
        EXPECT_EQ(card.lockImg->activeSelf(), c.locked);
        EXPECT_EQ(Text(card.levelText), c.level);
        EXPECT_EQ(Text(card.progressCard->fragmentProgressText), c.progress);
        EXPECT_EQ(card.isMaxed, c.maxed);
        EXPECT_EQ(card.maxLevelText->activeSelf(), c.maxed);
    }
    // At the top level the slider is set to full. Dividing 15 by -1 would give a negative value,
    // so this case cannot come from the plain ratio.
    EXPECT_FLOAT_EQ(Striker("default_striker").progressCard->fragmentProgressSlider->value(), 1.0f);
    EXPECT_EQ(Text(Striker("default_striker").equipmentname), "Striker");
    EXPECT_EQ(Text(Striker("Nova").equipmentTypeText), "MYTHIC");
    EXPECT_EQ(Striker("Comet").largeImage->spriteName(), "Striker");
}

// Ownership decides where the click leads. Here Vored is not owned and the click opens the login
// popup; in the shortage test the player owns Vored at level 0 and the same click opens the
// upgrade popup.
TEST_F(EquipmentStoreScreenTest, TheSocialLoginStrikerAsksForTheLoginWhileNotOwned) {
    store->ShowStrikers();
    StrickerCard& vored = Striker("Vored");
    EXPECT_TRUE(vored.InAppFbLoginButton->activeSelf());
    vored.Click();
    EXPECT_TRUE(popups->inAppFbLoginPopUp->IsViewVisible());
    EXPECT_FALSE(Popup().IsViewVisible());
}

TEST_F(EquipmentStoreScreenTest, ANotOwnedStrikerShowsLockedFreeAndOnlyItsNonZeroFigures) {
    store->ShowStrikers();
    Striker("Nova").Click();
    ASSERT_TRUE(Popup().IsViewVisible());
    EXPECT_EQ(Text(Popup().strikerLevelTxt), "Locked");
    EXPECT_EQ(Text(Popup().upgradeCostTxt), "Free");
    EXPECT_EQ(Text(Popup().titleStrikerNameTxt), "Nova");
    // Nova has 0 of its 50 fragments, so it cannot be unlocked, and an unowned striker cannot be
    // selected. Both buttons are therefore off, even though the cost reads "Free".
    EXPECT_FALSE(Popup().upgradeBtn->interactable);
    EXPECT_FALSE(Popup().selectBtn->interactable);
    // Nova has no rebound: four rows, size in the fourth; the fifth keeps what it had.
    std::vector<std::string> names;
    for (auto* row : Popup().propertyViews) names.push_back(row->propertyName);
    EXPECT_EQ(names, (std::vector<std::string>{"Power", "Time", "Aim", "Size", ""}));
    // Figures are shown out of ten and the bars hold the same scale as a fraction, so a fill of
    // 0.8 belongs to a power of 8.
    EXPECT_EQ(Text(Popup().propertyViews[3]->propertyValueText), "7/10");
    EXPECT_FLOAT_EQ(Popup().propertyViews[0]->nextFillValue, 0.8f);
}

TEST_F(EquipmentStoreScreenTest, EquippingSendsThePreferenceWithTheNewStriker) {
    // Comet starts out locked. Level 0 makes it owned, which the Select button needs before it can
    // be pressed.
    OnTheServer([](json& p) { p["equipment"]["Comet"] = {{"level", 0}, {"fragments", 0}}; });
    store->ShowStrikers();
    Striker("Comet").Click();
    EXPECT_EQ(Text(Popup().selectBtnTxt), "Select");
    ASSERT_TRUE(Popup().selectBtn->interactable);
    Popup().SelectButtonPressed();
    // The button goes off within the press itself, before any reply, so the same choice cannot be
    // sent again while the first is on its way.
    EXPECT_FALSE(Popup().selectBtn->interactable);
    ASSERT_TRUE(engine().StepUntil([&] { return Striker("Comet").isEquipped; }));

    const auto sent = Methods("preferenceUpdate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["preference"]["strikerID"], "Comet");
    EXPECT_EQ(sent[0]["preference"]["puckID"], "default_puck");  // the whole record
    EXPECT_EQ(Stored()["preference"]["strikerID"], "Comet");
    // Only one striker may carry the mark: equipping Comet must also clear the flag and the
    // selector on the card that had them.
    EXPECT_FALSE(Striker("default_striker").isEquipped);
    EXPECT_FALSE(Striker("default_striker").selector->activeSelf());
    EXPECT_EQ(store->EquippedStrikerId(), "Comet");
    EXPECT_EQ(Text(Popup().selectBtnTxt), "Selected");
    EXPECT_FALSE(Popup().selectBtn->interactable);
}

TEST_F(EquipmentStoreScreenTest, AnUpgradeWithExactlyThePriceRaisesTheLevelAndAnimates) {
    // default_striker at level 0 has the 10 fragments of level 1; the step costs 1000 coins.
    OnTheServer([](json& p) { p["economy"]["coins"] = 1000; });
    store->ShowStrikers();
    Striker("default_striker").Click();
    EXPECT_EQ(Text(Popup().upgradeCostTxt), "1000");
    EXPECT_EQ(Text(Popup().strikerLevelTxt), "Level 1");
    ASSERT_TRUE(Popup().upgradeBtn->interactable);
    Popup().UpgradeButtonPressed();
    EXPECT_FALSE(Popup().upgradeBtn->interactable);
    // The level label changes when the popup is filled again after the backend's answer, so
    // waiting for it covers the whole round trip. The checks that follow rely on that point having
    // been reached.
    ASSERT_TRUE(engine().StepUntil([&] { return Text(Popup().strikerLevelTxt) == "Level 2"; }));

    ASSERT_EQ(Methods("upgradeStriker").size(), 1u);
    EXPECT_EQ(Methods("upgradeStriker")[0], (json{{"strikerId", "default_striker"}}));
    // The step uses up both resources: the 10 fragments drop to 0 along with the coins, and the
    // stored level goes from 0 to 1. The label counts from one and so reads "Level 2".
    EXPECT_EQ(Stored()["equipment"]["default_striker"], (json{{"level", 1}, {"fragments", 0}}));
    EXPECT_EQ(Stored()["economy"]["coins"], 0);
    EXPECT_EQ(Methods("preferenceUpdate").size(), 1u);  // the upgraded striker is equipped
    // The popup is filled again at the next level: its price, and level 2's figures behind. It
    // stays on the back-key stack once, so one back press closes it.
    EXPECT_TRUE(Popup().IsViewVisible());
    EXPECT_EQ(popups->GetActivePopupCount(), 1);
    EXPECT_EQ(Text(Popup().upgradeCostTxt), "2500");
    EXPECT_EQ(Popup().propertyViews[0]->propertyName, "Power");
    // Power is 6 at the level just reached and 7 at the one after it. The front bar must have
    // moved on to the new level, not stayed at the one the popup was opened with.
    EXPECT_FLOAT_EQ(Popup().propertyViews[0]->currentFillValue, 0.6f);
    EXPECT_FLOAT_EQ(Popup().propertyViews[0]->nextFillValue, 0.7f);
    EXPECT_EQ(Striker("default_striker").level, 1);

    // The animation: particles until its end, the art swapped at its change point.
    Popup().strikerImg->sprite = nullptr;
    EXPECT_TRUE(Popup().upgradeParticleHolder->activeSelf());
    EXPECT_TRUE(Popup().upgradeAnimator->playing());
    // This goes 0.05 seconds past the change point. The later step adds the distance from the
    // change point to the end, so the clock finishes at least 0.05 seconds past the end and
    // neither check sits right on a boundary.
    engine().StepSeconds(StrikerUpgradeAnimation::kChangeSpriteSeconds + 0.05);
    EXPECT_EQ(Popup().strikerImg->spriteName(), "Striker");
    EXPECT_EQ(Popup().currentResPath, "equipments/strickers/default/Striker");
    EXPECT_TRUE(Popup().upgradeParticleHolder->activeSelf());
    engine().StepSeconds(StrikerUpgradeAnimation::kEndSeconds - StrikerUpgradeAnimation::kChangeSpriteSeconds);
    EXPECT_FALSE(Popup().upgradeParticleHolder->activeSelf());
    EXPECT_FALSE(Popup().upgradeAnimator->playing());
}

TEST_F(EquipmentStoreScreenTest, ShortOfTheCurrencyTheShortagePopupShowsTheExactShortfall) {
    // Comet at level 0 with level 1's 20 fragments costs 2000 coins; Vored's step costs 20 gems.
    OnTheServer([](json& p) {
        p["equipment"]["Comet"] = {{"level", 0}, {"fragments", 20}};
        p["equipment"]["Vored"] = {{"level", 0}, {"fragments", 20}};
        // Comet is one coin short, 2000 - 1999 = 1, the smallest shortage there can be. Vored is
        // short by 20 - 5 = 15 gems, which also shows that each striker is measured against its
        // own currency.
        p["economy"]["coins"] = 1999;
        p["economy"]["gems"] = 5;
    });
    store->ShowStrikers();
    struct Case {
        const char* id;
        const char* text;
    };
    for (const Case& c : {Case{"Comet", "Need 1 more Coins"}, Case{"Vored", "Need 15 more Gems"}}) {
        SCOPED_TRACE(c.id);
        Striker(c.id).Click();
        // The button depends on the fragments, not on the balance. It stays pressable when the
        // player is short, since the press is what leads to the shortage popup.
        ASSERT_TRUE(Popup().upgradeBtn->interactable);
        Popup().UpgradeButtonPressed();
        // The shortage popup takes the place of the upgrade popup. It is hidden at the end of each
        // round so that the next striker starts with neither open.
        EXPECT_FALSE(Popup().IsViewVisible());
        ASSERT_TRUE(popups->popupInsufficientCoinOrGem->IsViewVisible());
        EXPECT_EQ(Text(popups->popupInsufficientCoinOrGem->insufficientTxt), c.text);
        popups->popupInsufficientCoinOrGem->HideView();
    }
    // The client compares price and balance itself, so a shortage is settled without any call to
    // the backend.
    EXPECT_TRUE(Methods("upgradeStriker").empty());
}

TEST_F(EquipmentStoreScreenTest, AMaxedStrikerShowsMaxedWithEqualBars) {
    OnTheServer([](json& p) { p["equipment"]["default_striker"] = {{"level", 2}, {"fragments", 0}}; });
    store->ShowStrikers();
    Striker("default_striker").Click();
    EXPECT_EQ(Text(Popup().upgradeCostTxt), "Maxed");
    EXPECT_EQ(Popup().cost, 0);
    // With no level above, there is no next record to read a price from; the cost stays 0 and the
    // label says "Maxed" instead of "Free".
    EXPECT_FALSE(Popup().nextMeta.has_value());
    EXPECT_FALSE(Popup().upgradeBtn->interactable);
    EXPECT_EQ(Text(Popup().selectBtnTxt), "Selected");
    // Both the stored fractions and the drawn bars are compared, in all the rows, since either
    // could keep a value from an earlier fill.
    for (auto* row : Popup().propertyViews) {
        SCOPED_TRACE(row->propertyName);
        EXPECT_FLOAT_EQ(row->nextFillValue, row->currentFillValue);
        EXPECT_FLOAT_EQ(row->nextLevelProgressBarFiller->fillAmount(),
                        row->currentLevelProgressBarFiller->fillAmount());
    }
}

TEST_F(EquipmentStoreScreenTest, WithoutNetworkTheButtonsShowTheRibbonAndCallNothing) {
    store->ShowStrikers();
    Striker("default_striker").Click();
    // The network drops only after the login and after the popup is open, so what is tested is the
    // press alone.
    TW::TWSDK::platformSpecificNetworkState = engine::NetworkReachability::NotReachable;
    Popup().UpgradeButtonPressed();
    // Thirty frames give a request time to reach the server if one had been sent; checking
    // straight after the press would prove little.
    engine().Step(30);
    EXPECT_EQ(RibbonText::getInstance()->message, "No Internet");
    // Nothing was started, so the button must stay usable for another try once the network is
    // back.
    EXPECT_TRUE(Popup().upgradeBtn->interactable);
    EXPECT_TRUE(Methods("upgradeStriker").empty());
    EXPECT_TRUE(Popup().IsViewVisible());
}

TEST_F(EquipmentStoreScreenTest, APuckUnlockPressedTwiceCallsTheBackendOnce) {
    store->ShowPucks();
    PuckCard& ember = Puck("ember_puck");
    EXPECT_TRUE(ember.updateBuuton->activeSelf());
    EXPECT_EQ(Text(ember.updateButtontext), "EQUIP NOW");
    EXPECT_TRUE(ember.BlackOverlay->activeSelf() == false);

    // No frame runs between the two presses, so the second one meets the first call still out and
    // must be dropped.
    ember.Upgrade();
    ember.Upgrade();
    // The unlock is followed by an equip call. Waiting for the equipped mark as well as for
    // callOut to clear makes sure that both have finished.
    ASSERT_TRUE(engine().StepUntil([&] { return ember.isEquipped && !ember.callOut; }));
    // The extra frames would let a late second request arrive before the requests are counted.
    engine().Step(10);
    EXPECT_EQ(Requests("/upgradeEquipment"), 1u);
    ASSERT_EQ(Methods("preferenceUpdate").size(), 1u);
    EXPECT_EQ(Methods("preferenceUpdate")[0]["preference"]["puckID"], "ember_puck");
    // Unlocking takes the puck from -1 to level 0 and spends its fragments; it does not go
    // straight to a higher level.
    EXPECT_EQ(Stored()["equipment"]["ember_puck"], (json{{"level", 0}, {"fragments", 0}}));
    EXPECT_TRUE(ember.canEquip);
    EXPECT_FALSE(Puck("default_puck").isEquipped);
    EXPECT_EQ(store->EquippedPuckId(), "ember_puck");
    // An equipped puck: pressing it again does nothing.
    ember.Upgrade();
    engine().Step(10);
    EXPECT_EQ(Methods("preferenceUpdate").size(), 1u);
}

TEST_F(EquipmentStoreScreenTest, ARefusedUnlockLeavesTheCardAndTheRecord) {
    store->ShowPucks();
    // The stand-in holds fewer fragments than the client's copy: it refuses the unlock.
    ASSERT_TRUE(backend.players().update(
        Pid(), [](devserver::BackendPlayer& p) { p.profile["equipment"]["ember_puck"]["fragments"] = 5; }));
    PuckCard& ember = Puck("ember_puck");
    ember.Upgrade();
    // callOut clears after a refusal too, otherwise the card would ignore later presses.
    ASSERT_TRUE(engine().StepUntil([&] { return !ember.callOut; }));
    EXPECT_EQ(Requests("/upgradeEquipment"), 1u);
    EXPECT_TRUE(Methods("preferenceUpdate").empty());
    std::size_t errors = 0;
    // A refusal is reported through the statistics as one error row that names the failing
    // operation. The sum adds 1 for each row matching both columns.
    for (const auto& row : Rows())
        errors += row.counter == "TWSDK.error" && row.kingdom == "EquipmentManager.UpgradeEquipment";
    EXPECT_EQ(errors, 1u);
    EXPECT_FALSE(ember.canEquip);
    EXPECT_FALSE(ember.isEquipped);
    // The client's record must not run ahead of the backend: the puck is still at -1, and no equip
    // call follows a failed unlock.
    EXPECT_EQ(TW::EquipmentManager::Get().GetPlayerEquipmentIfPresent("ember_puck")->level, -1);
    EXPECT_EQ(Globals::getEquipedPuckID(), "default_puck");
}

TEST_F(EquipmentStoreScreenTest, AFailedEquipKeepsTheStrikerChoiceAndPutsThePuckBack) {
    // With the server stopped after the login, the calls below fail at the connection and not
    // through a refusal.
    server.stop();
    struct Case {
        const char* what;
        std::function<engine::Task<>()> equip;
        std::function<std::optional<std::string>()> chosen;
        const char* expected;
    };
    // The two kinds differ on purpose in the table. After the failure the striker choice already
    // made locally stays at "Comet", while the puck goes back to "default_puck". Code that treats
    // both alike would break one of the rows.
    const Case cases[] = {
        {"striker", [&] { return store->UpdateStrikerID("Comet"); }, [] { return Globals::getEquipedStrickerID(); },
         "Comet"},
        {"puck", [&] { return store->UpdatePuckID("ember_puck"); }, [] { return Globals::getEquipedPuckID(); },
         "default_puck"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = c.equip();
        ASSERT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        // The error reaches the caller as a faulted task even for the striker, whose new choice is
        // kept.
        EXPECT_TRUE(task.IsFaulted());
        EXPECT_EQ(c.chosen(), c.expected);
    }
}

}  // namespace
