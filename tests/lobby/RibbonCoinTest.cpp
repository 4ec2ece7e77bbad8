// The puck image of the ribbon: which art it takes by puck and coin colour, the stock art a puck
// without its own falls back on, and a catalogue that cannot name the puck.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "economy/EquipmentStore.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "frame/ConfigManager.h"
#include "lobby/RibbonText.h"
#include "sdk/JsonConvert.h"
#include "tests/economy/PuckArtTestSupport.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

namespace fs = std::filesystem;

class RibbonCoinTest : public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    using Base = frametest::GlobalsFixture<sdktest::SdkTest>;
    RibbonCoinTest() : Base(OwnAssets()) {
        ConfigManager::Init();
        UseCatalogue(puckarttest::kCatalogue);
        CacheReply(R"({"bz_experiment": {"bz_equipment_varient_v0": 2}})");
        auto& object = engine::GameObject::Create("Ribbon");
        ribbon_ = &object.AddComponent<RibbonText>();
        ribbon_->coinImageBG = &engine::GameObject::Create("coinBG", &object);
        ribbon_->coinImage =
            &engine::GameObject::Create("coin", ribbon_->coinImageBG).AddComponent<engine::ui::Image>();
        ribbon_->coinGlow = &engine::GameObject::Create("glow", ribbon_->coinImageBG).AddComponent<engine::ui::Image>();
    }
    ~RibbonCoinTest() override { fs::remove_all(folder_); }

    static void UseCatalogue(const char* json) {
        if (auto config = ConfigManager::GetInstance())
            config->equipmentStoreConfig =
                json ? std::make_shared<TW::EquipmentStore>(
                           TW::Utils::JsonConvert::DeserializeObject<TW::EquipmentStore>(json))
                     : nullptr;
    }

    // A private copy of the packaged assets with the art of the test pucks and the stock art added.
    static engine::testing::TestEngineOptions OwnAssets() {
        auto options = QuietOptions();
        folder_ = puckarttest::CopyAssetsWithArt(
            "brinzel-ribbon", {"tricolour/black", "single/coinsprite", "p0/red", "p0/black", "p0/white"});
        options.assetsDir = folder_;
        return options;
    }

    // After the ribbon was shown (which hides the image), the art ShowCoin put up, or "hidden".
    std::string Shown(const std::string& puck, const std::string& tag) {
        ribbon_->coinImage->sprite = nullptr;
        ribbon_->coinImage->gameObject().SetActive(false);
        ribbon_->coinGlow->gameObject().SetActive(false);
        ribbon_->ShowRibbon("Won", "", 2);
        EXPECT_FALSE(ribbon_->coinImageBG->activeSelf());
        ribbon_->ShowCoin(puck, 0, tag);
        const bool shown = ribbon_->coinImageBG->activeSelf() && ribbon_->coinImage->gameObject().activeSelf();
        EXPECT_EQ(ribbon_->coinGlow->gameObject().activeSelf(), shown);
        const auto& sprite = ribbon_->coinImage->sprite;
        if (!shown || !sprite) return shown ? "shown without art" : "hidden";
        return fs::relative(sprite->file, folder_ / "equipments/pucks").replace_extension().generic_string();
    }

    RibbonText* ribbon_ = nullptr;
    static inline fs::path folder_;
};

TEST_F(RibbonCoinTest, ArtFollowsThePuckAndTheCoinColour) {
    struct Case {
        const char* puck;
        const char* tag;
        const char* art;
    };
    const Case cases[] = {
        {"default_puck", "CQ", "default/red"},
        {"default_puck", "CB", "default/black"},
        {"default_puck", "CW", "default/white"},
        {"tricolour", "CB", "tricolour/black"},
        {"tricolour", "CW", "p0/white"},  // its white picture is missing
        {"single", "CQ", "single/coinsprite"},
        {"single", "CB", "single/coinsprite"},
        {"bare", "CB", "p0/black"},
        {"bare", "CQ", "p0/red"},
        // An unknown puck reads as the default one but is not it: its one picture is missing.
        {"no_such_puck", "CW", "p0/white"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.puck) + " " + c.tag);
        EXPECT_EQ(Shown(c.puck, c.tag), c.art);
    }
}

TEST_F(RibbonCoinTest, TheDefaultPuckHasNoStockArtToFallBackOn) {
    fs::remove(folder_ / "equipments/pucks/default/black.png");
    EXPECT_EQ(Shown("default_puck", "CB"), "hidden");
}

TEST_F(RibbonCoinTest, ACatalogueThatCannotNameThePuckIsLoggedNotThrown) {
    struct Case {
        const char* name;
        const char* catalogue;
    };
    const Case cases[] = {
        {"no catalogue", nullptr},
        {"no defaults", R"({"equipment": {}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseCatalogue(c.catalogue);
        const std::size_t before = Lines("Ribbon could not read its puck bare");
        std::string art;
        EXPECT_NO_THROW(art = Shown("bare", "CQ"));
        EXPECT_EQ(art, "p0/red");
        EXPECT_EQ(Lines("Ribbon could not read its puck bare"), before + 1);
        EXPECT_NO_THROW(art = Shown("default_puck", "CQ"));
        EXPECT_EQ(art, "hidden");
    }
}

}  // namespace
