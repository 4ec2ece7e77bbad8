// The solver debug popup in the laid-out game scene on the real solver: its seventeen sliders and
// what their moves and typed values write (both seats of a two-seat board, never the side seats),
// the power ranges of the two fire methods, the multiplier, the striker radius, the server's test
// configurations, printing and sharing, and a configuration pasted on the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "lobby/DebugSlider.h"
#include "lobby/PopupDebug.h"
#include "lobby/WatsappSolverConfigShareData.h"
#include "match/solver/CarromPlugin.h"
#include "platform/device/ShareSheet.h"
#include "sdk/JsonConvert.h"
#include "sdk/TWSDK.h"
#include "tests/lobby/DebugToolsTestSupport.h"

namespace {

using namespace debugtest;
using P = CarromPlugin;

// Moves the debug popup's controls and then asks the solver, through CarromPlugin's static
// functions, what has changed. A typical test loads the scene, takes the popup, calls Record to
// begin a fresh log of solver calls, acts, and checks either the values read back or the calls
// logged since. A server reply has to be cached before Load, because the popup already reflects it
// once the scene is up. Most solver values are fixed point with 4096 to the unit, so 2.5 is held
// as 10240. Snapshots taken before and after an action show that a refused input left the solver
// alone.
class PopupDebugTest : public DebugSceneTest {};

// Every parameter the solver holds per seat or for the coins, as the popup reads it back.
struct Snapshot {
    std::vector<std::int32_t> values;
    bool operator==(const Snapshot&) const = default;
};
// Nine values for kSelf, nine for kTop, then twelve shared ones, thirty in all. The multiplier
// test picks values by position, so a getter moved or inserted here shifts its indices. The
// striker radius is not included.
Snapshot Take() {
    Snapshot s;
    for (std::int32_t seat : {kSelf, kTop}) {
        s.values.insert(
            s.values.end(),
            {P::PluginCarrom_getStrickerMassx(seat), P::PluginCarrom_getStrickerFrictionThresholdx(seat),
             P::PluginCarrom_getStrickerBounceFactorx(seat), P::PluginCarrom_getStrickerMinStrikePowerx(seat),
             P::PluginCarrom_getStrickerMaxStrikePowerx(seat),
             P::PluginCarrom_getStrickerSaticFrictionVelocityThreshold(seat),
             P::PluginCarrom_getStrickerStaticFrictionCoefficient(seat),
             P::PluginCarrom_getStrickerKineticFrictionCoefficient(seat), P::PluginCarrom_getFireMethod(seat)});
    }
    s.values.insert(
        s.values.end(),
        {P::PluginCarrom_getCoinMassx(), P::PluginCarrom_getCoinFrictionThresholdx(),
         P::PluginCarrom_getCoinBounceFactorx(), P::PluginCarrom_getCoinSaticFrictionVelocityThreshold(),
         P::PluginCarrom_getCoinStaticFrictionCoefficient(), P::PluginCarrom_getCoinKineticFrictionCoefficient(),
         P::PluginCarrom_getCoinMaxVelocityLimit(), P::PluginCarrom_getCoinSetStartAngle(),
         P::PluginCarrom_getAccelerationFactor(), P::PluginCarrom_getSolverFlag(),
         P::PluginCarrom_getStrickerPenitrationDepth(), P::PluginCarrom_getCoinPenitrationDepth()});
    return s;
}

// Enters text as a finished edit would. The text goes in silently so that the handler runs once,
// through the direct call, and it has to be in the field because a refused entry is checked by
// what the field shows afterwards.
void Type(DebugSlider& row, const std::string& text) {
    row.propertyValue->SetTextWithoutNotify(text);
    row.inputTextEnter(text);
}

// ---- The sliders ----------------------------------------------------------------------------------

TEST_F(PopupDebugTest, TheMatchBuildsSeventeenLabelledSlidersOnceFromTheSolversValues) {
    Load();
    PopupDebug& popup = Popup();
    ASSERT_TRUE(popup.IsCreated());
    EXPECT_FALSE(popup.gameObject().activeSelf()) << "nothing shows until the view is opened";
    // The fire method decides the upper ends of the two power sliders, so it is read from the
    // solver here instead of being assumed.
    const bool velocity = P::PluginCarrom_getFireMethod(kSelf) == 1;
    struct Row {
        const char* label;
        float min, max;
        std::function<float()> solver;
    };
    // Turns the solver's fixed point into the slider's units. StartAngle below goes without it,
    // because the solver holds the angle as a plain whole number.
    const auto fx = [](std::int32_t v) { return v / 4096.0f; };
    const std::vector<Row> rows = {
        {"SMass", 0, 30, [&] { return fx(P::PluginCarrom_getStrickerMassx(kSelf)); }},
        {"SFrThreshold", 0, 6000, [&] { return fx(P::PluginCarrom_getStrickerFrictionThresholdx(kSelf)); }},
        {"SBounce", 0, 2, [&] { return fx(P::PluginCarrom_getStrickerBounceFactorx(kSelf)); }},
        {"SStFr_Vel_th", 0, 30000,
         [&] { return fx(P::PluginCarrom_getStrickerSaticFrictionVelocityThreshold(kSelf)); }},
        {"SStFr_Coeff", 0, 10, [&] { return fx(P::PluginCarrom_getStrickerStaticFrictionCoefficient(kSelf)); }},
        {"SKnFr_Coeff", 0, 10, [&] { return fx(P::PluginCarrom_getStrickerKineticFrictionCoefficient(kSelf)); }},
        {"SMinPower", 0, velocity ? 800.0f : 300000.0f,
         [&] { return fx(P::PluginCarrom_getStrickerMinStrikePowerx(kSelf)); }},
        {"SMaxPower", 0, velocity ? 2500.0f : 500000.0f,
         [&] { return fx(P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf)); }},
        {"CMass", 0, 30, [&] { return fx(P::PluginCarrom_getCoinMassx()); }},
        {"CFrThreshold", 0, 8000, [&] { return fx(P::PluginCarrom_getCoinFrictionThresholdx()); }},
        {"CBounce", 0, 2, [&] { return fx(P::PluginCarrom_getCoinBounceFactorx()); }},
        {"CStFr_Vel_th", 0, 30000, [&] { return fx(P::PluginCarrom_getCoinSaticFrictionVelocityThreshold()); }},
        {"CStFr_Coeff", 0, 10, [&] { return fx(P::PluginCarrom_getCoinStaticFrictionCoefficient()); }},
        {"CKnFr_Coeff", 0, 10, [&] { return fx(P::PluginCarrom_getCoinKineticFrictionCoefficient()); }},
        {"CMaxVelLimit", 0, 2000, [&] { return fx(P::PluginCarrom_getCoinMaxVelocityLimit()); }},
        {"StartAngle", -60, 60, [&] { return static_cast<float>(P::PluginCarrom_getCoinSetStartAngle()); }},
        {"SimAcclFactor", 0, 9, [&] { return fx(P::PluginCarrom_getAccelerationFactor()); }},
    };
    const auto& content = popup.scrollView->content->gameObject().children();
    // Asserted, not merely expected, because the loop indexes the children by row number.
    ASSERT_EQ(content.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = content[i]->GetComponent<DebugSlider>();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label(), rows[i].label) << "in creation order";
        EXPECT_EQ(row->min, rows[i].min) << rows[i].label;
        EXPECT_EQ(row->max, rows[i].max) << rows[i].label;
        // A solver value outside a slider's range is shown at the nearer end, so the expected
        // value is clamped in the same way.
        EXPECT_FLOAT_EQ(row->getCalculatedValue(), std::clamp(rows[i].solver(), rows[i].min, rows[i].max))
            << rows[i].label;
        EXPECT_EQ(popup.GetDebugSlider(rows[i].label), row);
    }
    EXPECT_EQ(popup.GetDebugSlider("smass"), nullptr) << "labels match exactly";
    EXPECT_EQ(popup.debugInfoTxt->text, "Not overriden by server");
    EXPECT_FALSE(popup.applyClipboardConfigBtn->gameObject().activeSelf()) << "no reply cached";

    // Building the view again must be harmless: doubled rows would leave two sliders for one
    // label.
    popup.CreateDebugView();
    EXPECT_EQ(content.size(), rows.size()) << "a second match initialisation adds nothing";
}

TEST_F(PopupDebugTest, AMoveWritesItsValueInFixedPointToBothSeatsOrToTheCoins) {
    Load();
    PopupDebug& popup = Popup();
    struct Case {
        const char* label;
        float value;
        std::function<std::int32_t(std::int32_t seat)> read;  // seat -1: the coins' value
        bool perSeat;
        std::int32_t expected;
    };
    // The expected numbers are the value times 4096: 0.5 becomes 2048 and 3 becomes 12288.
    // StartAngle is the exception and stays 30. Lambdas for the coins ignore their seat argument
    // so that one signature serves both kinds.
    const std::vector<Case> cases = {
        {"SMass", 3, [](std::int32_t s) { return P::PluginCarrom_getStrickerMassx(s); }, true, 3 * kUnit},
        {"SBounce", 0.5f, [](std::int32_t s) { return P::PluginCarrom_getStrickerBounceFactorx(s); }, true, 2048},
        {"SKnFr_Coeff", 2, [](std::int32_t s) { return P::PluginCarrom_getStrickerKineticFrictionCoefficient(s); },
         true, 2 * kUnit},
        {"CBounce", 0.5f, [](std::int32_t) { return P::PluginCarrom_getCoinBounceFactorx(); }, false, 2048},
        {"CMaxVelLimit", 100, [](std::int32_t) { return P::PluginCarrom_getCoinMaxVelocityLimit(); }, false,
         100 * kUnit},
        {"StartAngle", 30, [](std::int32_t) { return P::PluginCarrom_getCoinSetStartAngle(); }, false, 30},
        {"SimAcclFactor", 2, [](std::int32_t) { return P::PluginCarrom_getAccelerationFactor(); }, false, 2 * kUnit},
    };
    // Recording starts ahead of all the moves, so the seat check at the end covers every row of
    // the table and the drag as well.
    Record();
    for (const auto& c : cases) {
        DebugSlider* row = popup.GetDebugSlider(c.label);
        ASSERT_NE(row, nullptr) << c.label;
        Type(*row, std::to_string(c.value));
        EXPECT_EQ(c.read(kSelf), c.expected) << c.label;
        // Only striker values are held per seat; for the others a second read would repeat the
        // first.
        if (c.perSeat) EXPECT_EQ(c.read(kTop), c.expected) << c.label;
    }
    // A drag moves by position: the value is min + (max - min) x position.
    popup.GetDebugSlider("CMass")->slider->SetValue(0.5f);
    // CMass runs from 0 to 30, so position 0.5 gives 15.
    EXPECT_EQ(P::PluginCarrom_getCoinMassx(), 15 * kUnit);
    // Reading back two seats cannot show a write to a third one, so the logged calls are searched
    // for other seats.
    for (const auto seat : SeatsWritten()) EXPECT_TRUE(seat == kSelf || seat == kTop) << "seat " << seat;
}

TEST_F(PopupDebugTest, APowerMoveKeepsTheOtherEndOfSelfsRange) {
    Load();
    PopupDebug& popup = Popup();
    // The solver takes both ends of the power range in one call, so moving the minimum has to send
    // a maximum too. It is read before the move, and the other seat is expected to receive this
    // same value, not its own.
    const std::int32_t max = P::PluginCarrom_getStrickerMaxStrikePowerx(kSelf);
    popup.GetDebugSlider("SMinPower")->slider->SetValue(0.5f);
    const float expected = popup.GetDebugSlider("SMinPower")->getCalculatedValue();
    for (std::int32_t seat : {kSelf, kTop}) {
        // The cast cuts off any fraction, so the popup has to convert by truncating as well.
        EXPECT_EQ(P::PluginCarrom_getStrickerMinStrikePowerx(seat), static_cast<std::int32_t>(expected * 4096));
        EXPECT_EQ(P::PluginCarrom_getStrickerMaxStrikePowerx(seat), max);
    }
}

TEST_F(PopupDebugTest, TypedValuesOutsideTheRangeOrNotNumbersAreTurnedAway) {
    Load();
    DebugSlider* mass = Popup().GetDebugSlider("SMass");
    Type(*mass, "2");
    // Going through the slider's position, 2 / 30, and back can land just under 2, which
    // truncation would turn into 8191 instead of 8192.
    ASSERT_EQ(P::PluginCarrom_getStrickerMassx(kSelf), 2 * kUnit) << "exactly, not one unit short";
    const std::string shown = mass->propertyValue->text();
    Record();
    // SMass accepts 0 to 30, which rules out 40 and -1. "nan" and "inf" are texts that common
    // number parsers accept, and "2x" starts with a valid number, so a successful parse alone is
    // not enough.
    for (const char* text : {"40", "-1", "abc", "", "nan", "inf", "2x"}) {
        Type(*mass, text);
        EXPECT_EQ(mass->propertyValue->text(), shown) << text;
    }
    // Counting calls is stricter than comparing values, as writing the old mass again would also
    // fail here.
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(P::PluginCarrom_getStrickerMassx(kSelf), 2 * kUnit);
}

// ---- Fire method and power ranges ----------------------------------------------------------------------

TEST_F(PopupDebugTest, PowerRangesFollowSelfsFireMethod) {
    Load();
    for (const std::int32_t method : {1, 0}) {
        P::PluginCarrom_setFireMethod(kSelf, method, 100 * kUnit, 200 * kUnit);
        // A new popup for each method, because the upper ends are chosen while the sliders are
        // built.
        auto& fresh = PopupDebug::Build(nullptr);
        fresh.CreateDebugView();
        auto* min = fresh.GetDebugSlider("SMinPower");
        auto* max = fresh.GetDebugSlider("SMaxPower");
        EXPECT_EQ(min->max, method == 1 ? 800 : 300000) << "built, method " << method;
        EXPECT_EQ(max->max, method == 1 ? 2500 : 500000);
        // Just after building, the lower end is 0 for either method; ShowView raises it to 10 and
        // 100 for method 1 only.
        EXPECT_EQ(min->min, 0);
        fresh.ShowView();
        EXPECT_EQ(min->min, method == 1 ? 10 : 0) << "shown, method " << method;
        EXPECT_EQ(max->min, method == 1 ? 100 : 0);
        // The toggle is on for method 0 and off for method 1.
        EXPECT_EQ(fresh.fireMethodToggle->isOn(), method == 0);
        // The value survives the change of range: on 10 to 800 the position becomes 90 / 790, and
        // the slider still reads 100.
        EXPECT_FLOAT_EQ(min->getCalculatedValue(), 100);
        fresh.HideView();
    }
}

TEST_F(PopupDebugTest, TheFireMethodToggleKeepsPositionsOnTheNewRangesForBothSeats) {
    Load();
    PopupDebug& popup = Popup();
    P::PluginCarrom_setFireMethod(kSelf, 1, 400 * kUnit, 1250 * kUnit);
    popup.ShowView();
    // Set silently so that the solver still holds 400 and 1250 when recording starts, and the two
    // calls counted below come from the toggle alone.
    popup.GetDebugSlider("SMinPower")->slider->SetValueWithoutNotify(0.5f);
    popup.GetDebugSlider("SMaxPower")->slider->SetValueWithoutNotify(0.5f);
    Record();
    popup.fireMethodToggle->SetIsOn(true);
    ASSERT_EQ(CallsOf("PluginCarrom_setFireMethod").size(), 2u);
    for (std::int32_t seat : {kSelf, kTop}) {
        EXPECT_EQ(P::PluginCarrom_getFireMethod(seat), 0);
        // The position is kept, not the value: 0.5 of 300000 is 150000 and 0.5 of 500000 is
        // 250000. Times 4096 the larger is 1,024,000,000, which still fits a 32-bit integer.
        EXPECT_EQ(P::PluginCarrom_getStrickerMinStrikePowerx(seat), 150000 * kUnit);
        EXPECT_EQ(P::PluginCarrom_getStrickerMaxStrikePowerx(seat), 250000 * kUnit);
    }
    EXPECT_FLOAT_EQ(popup.GetDebugSlider("SMinPower")->getCalculatedValue(), 150000);
    EXPECT_EQ(popup.GetDebugSlider("SMaxPower")->max, 500000);

    popup.fireMethodToggle->SetIsOn(false);
    EXPECT_EQ(P::PluginCarrom_getFireMethod(kTop), 1);
    // Half of 2500 is 1250, so after the toggle the range starts at 0 again; with the lower end of
    // 100 that ShowView sets, it would be 100 + 0.5 x 2400 = 1300.
    EXPECT_EQ(P::PluginCarrom_getStrickerMaxStrikePowerx(kTop), 1250 * kUnit);
}

TEST_F(PopupDebugTest, TheExperimentToggleSetsAndClearsItsSolverFlag) {
    Load();
    PopupDebug& popup = Popup();
    // Cleared before the view is shown, since showing it is what copies the flag into the toggle.
    // Otherwise the first check would depend on the solver's default.
    P::PluginCarrom_unSetSolverFlag(0x10000);
    popup.ShowView();
    EXPECT_FALSE(popup.StFrCoeffOnVelocityChangeExperimentToggle->isOn());
    popup.StFrCoeffOnVelocityChangeExperimentToggle->SetIsOn(true);
    EXPECT_TRUE(P::PluginCarrom_isSolverFlag(0x10000));
    popup.StFrCoeffOnVelocityChangeExperimentToggle->SetIsOn(false);
    EXPECT_FALSE(P::PluginCarrom_isSolverFlag(0x10000));
}

// ---- Multiplier and radius -----------------------------------------------------------------------------

TEST_F(PopupDebugTest, AMultiplierScalesMassesAndPowersOnly) {
    Load();
    PopupDebug& popup = Popup();
    // Gives the top seat a mass of its own, so the test can tell scaling each seat's value from
    // copying the first seat's result to both.
    P::PluginCarrom_setStrickerMassx(kTop, 5 * kUnit);
    const Snapshot before = Take();
    // The blanks around the number must be ignored. Invoking the field's event instead of the
    // handler also proves that the two are connected.
    popup.configMultiplier->SetText(" 2 ");
    popup.configMultiplier->onEndEdit.Invoke(popup.configMultiplier->text());
    for (std::int32_t seat : {kSelf, kTop}) {
        // Position is seat x 9 plus the place in Take's list: 0 mass, 1 friction threshold, 2
        // bounce, 3 minimum and 4 maximum power. This needs kSelf to be 0 and kTop to be 1.
        EXPECT_EQ(P::PluginCarrom_getStrickerMassx(seat), 2 * before.values[seat * 9 + 0]);
        EXPECT_EQ(P::PluginCarrom_getStrickerMinStrikePowerx(seat), 2 * before.values[seat * 9 + 3]);
        EXPECT_EQ(P::PluginCarrom_getStrickerMaxStrikePowerx(seat), 2 * before.values[seat * 9 + 4]);
        EXPECT_EQ(P::PluginCarrom_getStrickerFrictionThresholdx(seat), before.values[seat * 9 + 1]);
        EXPECT_EQ(P::PluginCarrom_getStrickerBounceFactorx(seat), before.values[seat * 9 + 2]);
    }
    // The shared values start after the two blocks of nine, so 18 is the coin mass and 20 the coin
    // bounce.
    EXPECT_EQ(P::PluginCarrom_getCoinMassx(), 2 * before.values[18]);
    EXPECT_EQ(P::PluginCarrom_getCoinBounceFactorx(), before.values[20]);
    // The factor applies to the current values, so the field returns to a neutral 1.0 instead of
    // keeping a 2 that has already been used.
    EXPECT_EQ(popup.configMultiplier->text(), "1.0");
}

TEST_F(PopupDebugTest, AMultiplierThatIsNoUsableNumberChangesNothing) {
    Load();
    PopupDebug& popup = Popup();
    // A maximum of 400000 is 1,638,400,000 in fixed point, already close to the 32-bit limit of
    // 2,147,483,647.
    P::PluginCarrom_setStrickerStrikePowerx(kSelf, kUnit, 400000 * kUnit);
    const Snapshot before = Take();
    // "1e30" is a valid number, but its products do not fit the solver's integers. It has to be
    // refused before the first write, as a change to a single value would already break the
    // snapshot comparison.
    for (const char* text : {"two", "", "1e30"}) {
        popup.configMultiplier->SetTextWithoutNotify(text);
        popup.OnConfigMultiplierChange();
        EXPECT_EQ(Take(), before) << text;
        EXPECT_EQ(popup.configMultiplier->text(), "1.0");
    }
}

TEST_F(PopupDebugTest, AStrikerSizeIsWrittenInFixedPointToBothSeats) {
    Load();
    PopupDebug& popup = Popup();
    Record();
    popup.strikerSize->SetTextWithoutNotify("19");
    popup.OnStrikerSizeChange();
    auto radii = CallsOf("PluginCarrom_setStrickerRadiusx");
    ASSERT_EQ(radii.size(), 2u);
    // The arguments are the seat and the radius, 19 x 4096 = 77824.
    EXPECT_EQ(radii[0]->args, (std::vector<std::int64_t>{kSelf, 77824}));
    EXPECT_EQ(radii[1]->args, (std::vector<std::int64_t>{kTop, 77824}));
    popup.strikerSize->SetTextWithoutNotify("big");
    popup.OnStrikerSizeChange();
    // The count is still 2, so the refused text wrote nothing, and the field goes back to the last
    // accepted size.
    EXPECT_EQ(CallsOf("PluginCarrom_setStrickerRadiusx").size(), 2u);
    EXPECT_EQ(popup.strikerSize->text(), "19");
}

// ---- Test configurations ---------------------------------------------------------------------------

TEST_F(PopupDebugTest, TheServersConfigurationsFillTheListOnceWithTheDefaultChosen) {
    CacheReply(kSolverReply);
    Load();
    PopupDebug& popup = Popup();
    EXPECT_EQ(popup.debugInfoTxt->text, "default overriden by server");
    EXPECT_TRUE(popup.applyClipboardConfigBtn->gameObject().activeSelf());
    // Recording starts before the view opens, because filling the list and selecting the default
    // is where an unwanted load could occur.
    Record();
    popup.ShowView();
    ASSERT_EQ(popup.configSelection->options.size(), 2u);
    EXPECT_EQ(popup.configSelection->options[0].text, "soft");
    EXPECT_EQ(popup.configSelection->options[1].text, "standard");
    // The default is kept as its position in the list, where "standard" comes second.
    EXPECT_EQ(popup.defaultConfigKeyId, 1);
    EXPECT_EQ(popup.configSelection->value(), 1);
    EXPECT_EQ(CallsOf("PluginCarrom_setStrickerMassx").size(), 0u) << "showing the choice loads nothing";
    auto* label = popup.loadDefaultBtn->gameObject().GetComponentInChildren<engine::ui::Text>(true);
    EXPECT_EQ(label->text, "LOAD\nSERVER\nDEFAULT");
    popup.HideView();
    popup.ShowView();
    // Opening the view a second time must not append the same names again.
    EXPECT_EQ(popup.configSelection->options.size(), 2u);
}

TEST_F(PopupDebugTest, WithoutAReplyTheListStaysEmptyAndTheDefaultButtonSaysSo) {
    Load();
    PopupDebug& popup = Popup();
    popup.ShowView();
    EXPECT_TRUE(popup.configSelection->options.empty());
    auto* label = popup.loadDefaultBtn->gameObject().GetComponentInChildren<engine::ui::Text>(true);
    EXPECT_EQ(label->text, "LOAD\nDEFAULT");
    const Snapshot before = Take();
    // With no server default to load, the button has to leave the solver as it is.
    popup.OnLoadDefaultValues();
    EXPECT_EQ(Take(), before);
}

TEST_F(PopupDebugTest, LoadingAConfigurationWritesItToBothSeatsInItsOrder) {
    CacheReply(kSolverReply);
    Load();
    PopupDebug& popup = Popup();
    // An unusual value set as a marker: if loading wrote the coins' maximum velocity, the 7 would
    // be gone.
    P::PluginCarrom_setCoinMaxVelocityLimit(7);
    Record();
    popup.loadConfig("standard");
    std::vector<std::string> names;
    // Keeps the setters only, as the popup also calls getters while loading. Cutting 13 characters
    // removes "PluginCarrom_" and leaves the name from "set" on.
    for (const auto& call : calls)
        if (call.entryPoint.rfind("PluginCarrom_set", 0) == 0) names.emplace_back(call.entryPoint.substr(13));
    // The first four striker setters run as a block per seat, while the later ones run in pairs,
    // one setter for both seats. Only names and order are compared here; the values are checked
    // through the getters below.
    const std::vector<std::string> expected = {"setStrickerPenitrationDepth",
                                               "setCoinPenitrationDepth",
                                               "setAccelerationFactor",
                                               "setStrickerMassx",
                                               "setStrickerFrictionThresholdx",
                                               "setStrickerBounceFactorx",
                                               "setStrickerStrikePowerx",
                                               "setStrickerMassx",
                                               "setStrickerFrictionThresholdx",
                                               "setStrickerBounceFactorx",
                                               "setStrickerStrikePowerx",
                                               "setCoinMassx",
                                               "setCoinFrictionThresholdx",
                                               "setCoinBounceFactorx",
                                               "setStrickerSaticFrictionVelocityThreshold",
                                               "setStrickerSaticFrictionVelocityThreshold",
                                               "setStrickerStaticFrictionCoefficient",
                                               "setStrickerStaticFrictionCoefficient",
                                               "setStrickerKineticFrictionCoefficient",
                                               "setStrickerKineticFrictionCoefficient",
                                               "setCoinSaticFrictionVelocityThreshold",
                                               "setCoinStaticFrictionCoefficient",
                                               "setCoinKineticFrictionCoefficient",
                                               "setSolverFlag",
                                               "setFireMethod",
                                               "setFireMethod"};
    EXPECT_EQ(names, expected);
    for (std::int32_t seat : {kSelf, kTop}) {
        EXPECT_EQ(P::PluginCarrom_getStrickerMassx(seat), 8192);
        EXPECT_EQ(P::PluginCarrom_getStrickerMaxStrikePowerx(seat), 409600);
        // Bit 27 is 0x8000000. It travels inside the flag, but the fire method is still written by
        // calls of its own, after the flag.
        EXPECT_EQ(P::PluginCarrom_getFireMethod(seat), 1) << "bit 27 of the set's flag";
    }
    EXPECT_EQ(P::PluginCarrom_getCoinMaxVelocityLimit(), 7) << "the set's maximum velocity is not written";
    EXPECT_GE(Lines("Applying solver configs ..."), 1u);
    EXPECT_GE(Lines("getStrickerMassx 8192"), 1u);
}

TEST_F(PopupDebugTest, ChoosingAConfigurationLoadsItThenTheEquipmentAgain) {
    CacheReply(kSolverReply);
    Load();
    PopupDebug& popup = Popup();
    popup.ShowView();
    // Read before the choice is made, so it is the mass that has to come back once the chosen set
    // has been loaded.
    const std::int32_t equippedMass = P::PluginCarrom_getStrickerMassx(kSelf);
    Record();
    // Position 1 is selected when the view opens, so 0 is a real change, and SetValue, unlike the
    // silent variant, reports it.
    popup.configSelection->SetValue(0);
    ASSERT_FALSE(CallsOf("PluginCarrom_setAccelerationFactor").empty());
    // The first acceleration call shows that the chosen set did reach the solver, which the final
    // masses alone could not tell.
    EXPECT_EQ(CallsOf("PluginCarrom_setAccelerationFactor").front()->args, (std::vector<std::int64_t>{8192}))
        << "the chosen set first";
    EXPECT_EQ(P::PluginCarrom_getStrickerMassx(kSelf), equippedMass) << "then the seats' equipment again";
    EXPECT_GE(Lines("Config : 0"), 1u);
}

// ---- Print and share ---------------------------------------------------------------------------------

TEST_F(PopupDebugTest, PrintingListsEverySliderWithItsFixedPointValue) {
    Load();
    PopupDebug& popup = Popup();
    // 2.5 x 4096 = 10240, the fixed-point number expected beside the plain one in the text.
    Type(*popup.GetDebugSlider("SMass"), "2.5");
    const std::string text = popup.ConstructDebugSolverConfigValue("bz-client : ");
    // rfind with position 0 matches at the very start only, so this checks the heading and the
    // first line together.
    EXPECT_EQ(text.rfind("------------SOLVER CONFIG------------\nbz-client : Solver versionn :\t", 0), 0u) << text;
    EXPECT_NE(text.find("bz-client : SMass :\t2.5\t FXval = 10240\n"), std::string::npos) << text;
    EXPECT_NE(text.find("bz-client : SimAcclFactor :\t"), std::string::npos);
    EXPECT_NE(text.find("bz-client : Current config :\tdefault\n"), std::string::npos);
    // "True" stands for fire method 0, in line with the toggle being on for that method.
    const std::string method = P::PluginCarrom_getFireMethod(kSelf) == 0 ? "True" : "False";
    EXPECT_NE(text.find("bz-client : Impulse method :\t" + method + "\n"), std::string::npos);
    popup.OnPrintValues();
    EXPECT_GE(Lines("bz-client : SMass :\t2.5"), 1u);
}

TEST_F(PopupDebugTest, SharingWithoutConfigurationsOpensNoSheet) {
    auto sheet = std::make_shared<platform::LocalShareSheet>();
    // The local sheet keeps what it is asked to show, which lets the test see that nothing was
    // sent. It is installed before the scene loads.
    TW::TWSDK::SetShareSheet(sheet);
    Load();
    Popup().OnWatsappShareConfig(Popup().shareInterface);
    EXPECT_TRUE(sheet->shown().empty());
    EXPECT_GE(Lines("No configs found !!!"), 1u);
}

TEST_F(PopupDebugTest, SharingSendsTheLiveSetAsARecordThatPastesBack) {
    auto sheet = std::make_shared<platform::LocalShareSheet>(
        platform::LocalShareSheetSettings{.installedPackages = {"com.whatsapp"}});
    TW::TWSDK::SetShareSheet(sheet);
    CacheReply(kSolverReply);
    Load();
    PopupDebug& popup = Popup();
    popup.ShowView();
    // These changes come after ShowView, so the sliders still hold older values and the shared
    // record can match only if it is read from the solver.
    P::PluginCarrom_setFireMethod(kSelf, 1, kUnit, 2 * kUnit);
    P::PluginCarrom_setSolverFlag(0x10000);
    P::PluginCarrom_setStrickerMassx(kSelf, 12345);
    popup.OnWatsappShareConfig(popup.shareInterface);
    ASSERT_EQ(sheet->shown().size(), 1u);
    const auto shared = sheet->shown()[0];
    EXPECT_EQ(shared.targetPackage, "com.whatsapp");
    EXPECT_EQ(shared.subject.rfind("Solver config -standard appVer - ", 0), 0u) << shared.subject;
    EXPECT_EQ(shared.message.rfind(R"({"configid":"standard","solverVersion":)", 0), 0u) << shared.message;
    auto data = TW::Utils::JsonConvert::DeserializeObject<WatsappSolverConfigShareData>(shared.message);
    ASSERT_NE(data.solverConfig, nullptr);
    EXPECT_EQ(data.solverConfig->smass, 12345);
    // Fire method 1 appears as bit 27, added to the experiment flag set above.
    EXPECT_EQ(data.solverConfig->flag, 0x8000000 + 0x10000);
    EXPECT_EQ(data.solverVersion, P::PluginCarrom_getSolverVersion());

    // Pasted back after other changes, it restores what was shared.
    P::PluginCarrom_setStrickerMassx(kSelf, 1);
    engine::Application::SetClipboard(shared.message);
    popup.OnApplyClipboardConfig();
    EXPECT_EQ(P::PluginCarrom_getStrickerMassx(kSelf), 12345);
    EXPECT_EQ(P::PluginCarrom_getStrickerMassx(kTop), 12345);
}

// ---- Clipboard -----------------------------------------------------------------------------------------

TEST_F(PopupDebugTest, AClipboardConfigurationSetsBothSeatsAndTheAngleButKeepsTheDepths) {
    Load();
    PopupDebug& popup = Popup();
    // The angle and the two depths start at values of their own, so a reset to 0 can be told from
    // being left alone.
    P::PluginCarrom_setCoinSetStartAngle(25);
    P::PluginCarrom_setStrickerPenitrationDepth(111);
    P::PluginCarrom_setCoinPenitrationDepth(222);
    WatsappSolverConfigShareData data;
    data.configid = "pasted";
    // A reference into the record, so the later change of the flag goes into the second text
    // without building it again.
    auto& s = *data.solverConfig;
    // The values are given by position, so the order of the struct's fields matters. First come
    // the acceleration and the striker mass; the seventh is the striker's kinetic friction, the
    // ninth its maximum power, and the last two are the coins' maximum velocity and the flag.
    s = DebugSolverConfigStruct{8192, 3 * kUnit, 50,   3000, 210,  1700, 1300,   2 * kUnit, 900 * kUnit,
                                5000, 60,        2500, 220,  1500, 1100, 170000, 0x8000000};
    engine::Application::SetClipboard(TW::Utils::JsonConvert::SerializeObject(data));
    popup.OnApplyClipboardConfig();
    EXPECT_EQ(P::PluginCarrom_getCoinSetStartAngle(), 0);
    EXPECT_EQ(P::PluginCarrom_getStrickerPenitrationDepth(), 111);
    EXPECT_EQ(P::PluginCarrom_getCoinPenitrationDepth(), 222);
    for (std::int32_t seat : {kSelf, kTop}) {
        EXPECT_EQ(P::PluginCarrom_getStrickerMassx(seat), 3 * kUnit);
        EXPECT_EQ(P::PluginCarrom_getStrickerKineticFrictionCoefficient(seat), 1300);
        EXPECT_EQ(P::PluginCarrom_getFireMethod(seat), 1);
        EXPECT_EQ(P::PluginCarrom_getStrickerMaxStrikePowerx(seat), 900 * kUnit);
    }
    // Unlike a set loaded by name, a pasted one does write the coins' maximum velocity.
    EXPECT_EQ(P::PluginCarrom_getCoinMaxVelocityLimit(), 170000);
    EXPECT_EQ(P::PluginCarrom_getAccelerationFactor(), 8192);
    EXPECT_EQ(popup.debugInfoTxt->text, "Loaded from clipboard config - pasted");
    EXPECT_GE(Lines("NOTE :- default config has been overriden by clipboard value. !!! - pasted"), 1u);
    EXPECT_FLOAT_EQ(popup.GetDebugSlider("SMass")->getCalculatedValue(), 3) << "the view follows";

    // Only the flag changes. With bit 27 clear, both seats have to go back to method 0, so a paste
    // can switch the method off as well as on.
    s.flag = 0;
    engine::Application::SetClipboard(TW::Utils::JsonConvert::SerializeObject(data));
    popup.OnApplyClipboardConfig();
    EXPECT_EQ(P::PluginCarrom_getFireMethod(kSelf), 0);
    EXPECT_EQ(P::PluginCarrom_getFireMethod(kTop), 0);
}

TEST_F(PopupDebugTest, AClipboardTextThatIsNoConfigurationOnlyWarns) {
    Load();
    PopupDebug& popup = Popup();
    const Snapshot before = Take();
    struct Case {
        const char* text;
        const char* warning;
    };
    // The first five texts fail while being read: empty, cut off, a word for a number, 1e12, which
    // is too large for a 32-bit integer, and a list instead of an object. The last two are valid
    // JSON that yields no configuration, and their warning has no dash with details after it.
    const std::vector<Case> cases = {
        {"", "Coudn't deserialize config from clipboard !!! - "},
        {"{\"configid\": \"x\", \"solverConfig\": {\"smass\": ", "Coudn't deserialize config from clipboard !!! - "},
        {R"({"solverConfig": {"smass": "heavy"}})", "Coudn't deserialize config from clipboard !!! - "},
        {R"({"solverConfig": {"smass": 1e12}})", "Coudn't deserialize config from clipboard !!! - "},
        {"[1, 2]", "Coudn't deserialize config from clipboard !!! - "},
        {"null", "Coudn't deserialize config from clipboard !!!"},
        {R"({"configid": "x", "solverConfig": null})", "Coudn't deserialize config from clipboard !!!"},
    };
    for (const auto& c : cases) {
        // Several cases share a warning, so each compares the number of lines before and after its
        // own attempt instead of a total.
        const std::size_t warned = Lines(c.warning);
        engine::Application::SetClipboard(c.text);
        Record();
        popup.OnApplyClipboardConfig();
        EXPECT_EQ(Writes(), 0u) << c.text;
        EXPECT_EQ(Lines(c.warning), warned + 1) << c.text;
    }
    // After all the failed attempts together the solver and the info text are as they were at the
    // start, so no attempt was applied in part.
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(popup.debugInfoTxt->text, "Not overriden by server");
}

}  // namespace
