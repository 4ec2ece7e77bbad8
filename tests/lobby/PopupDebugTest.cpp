// The physics debug view: built once per popup from the solver's values, and each slider writes
// its value back to the solver.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "lobby/PopupDebug.h"
#include "match/solver/CarromPlugin.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class PopupDebugTest : public sdktest::SdkTest {
  protected:
    PopupDebugTest() {
        CarromPlugin::PluginCarrom_forceReset();
        popup = &PopupDebug::Build(nullptr);
    }
    PopupDebug* popup = nullptr;
};

TEST_F(PopupDebugTest, BuildsOneSliderPerValueOnceFromTheSolversValues) {
    CarromPlugin::PluginCarrom_setCoinMassx(3 * 4096);
    popup->CreateDebugView();
    const auto rows = popup->slidersRoot->children().size();
    EXPECT_EQ(rows, PopupDebug::Parameters().size());
    for (const auto& parameter : PopupDebug::Parameters()) {
        auto* slider = popup->SliderFor(parameter.name);
        ASSERT_NE(slider, nullptr) << parameter.name;
        EXPECT_EQ(static_cast<std::int32_t>(slider->value()), parameter.read()) << parameter.name;
    }
    EXPECT_EQ(static_cast<std::int32_t>(popup->SliderFor("cmass")->value()), 3 * 4096);
    EXPECT_FALSE(popup->gameObject().activeSelf()) << "nothing shows until the view is opened";

    popup->CreateDebugView();
    EXPECT_EQ(popup->slidersRoot->children().size(), rows) << "a second match initialisation adds nothing";
}

TEST_F(PopupDebugTest, MovingASliderSetsTheSolver) {
    popup->CreateDebugView();
    popup->SliderFor("cbounce")->SetValue(2048);
    EXPECT_EQ(CarromPlugin::PluginCarrom_getCoinBounceFactorx(), 2048);
    const std::int32_t max = CarromPlugin::PluginCarrom_getStrickerMaxStrikePowerx(CarromPlugin::PLAYER_SELF);
    popup->SliderFor("sminpower")->SetValue(1000);
    EXPECT_EQ(CarromPlugin::PluginCarrom_getStrickerMinStrikePowerx(CarromPlugin::PLAYER_SELF), 1000);
    EXPECT_EQ(CarromPlugin::PluginCarrom_getStrickerMaxStrikePowerx(CarromPlugin::PLAYER_SELF), max)
        << "the other end of the power range stays";
}

}  // namespace
