// The bridge against the real solver library: the registration PreInitPlugin makes, the callbacks an
// init, a reset and a shot deliver to a listener, and what a trampoline does when there is no
// listener, when a handler throws, and when a callback is left to its default body.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/testing/TestEngine.h"
#include "match/solver/CarromPlugin.h"
#include "platform/device/CrashReporter.h"
#include "sdk/TWLogger.h"
#include "tests/match/solver/RecordingListener.h"

namespace {

using engine::LogLevel;
using solvertest::RecordingListener;

// Drives CarromPlugin against the real solver and watches both directions of traffic. Calls into
// the solver are seen through a call recorder, and callbacks out of it through the lines of a
// RecordingListener. A callback that cannot be delivered shows up as an exception event in the
// crash sink and as error lines in the engine log. The solver, the recorder and
// ICarromPluginInterface::interfaceInstance are shared by all tests, so the fixture resets or
// clears state around each one. Each test creates a component and calls its PreInitPlugin before
// it expects callbacks.
constexpr std::int32_t kUnit = 4096;

class CarromPluginTest : public ::testing::Test {
  protected:
    // The sink joins the reporter before TWLogger receives it, so no event can slip past the
    // recording. crashes_ already exists here because its member initializer runs before this
    // body. The solver keeps its state between tests, hence the forced reset at the end.
    CarromPluginTest() {
        reporter_ = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
        reporter_->addSink(crashes_);
        TWLogger::SetCrashReporter(reporter_);
        TWLogger::InitCrashReporting(true);
        ::PluginCarrom_forceReset();
    }
    // The recorders that tests install capture locals of the test body by reference. Those locals
    // are gone by now, so the recorder is cleared first; the members, t_ among them, are destroyed
    // only after this body.
    ~CarromPluginTest() override {
        CarromPlugin::SetCallRecorder({});
        TWLogger::Reset();
    }

    // Creates the component but does not register it: callbacks arrive only after the test calls
    // PreInitPlugin. The scene object owns the component, so the reference is good only as long as
    // that object lives.
    RecordingListener& MakeListener() {
        return engine::GameObject::Create("Board").AddComponent<RecordingListener>();
    }
    // Keeps only events of kind Exception, so anything else the reporter records does not disturb
    // the counts the tests expect.
    std::vector<platform::CrashEvent> Reports() const {
        std::vector<platform::CrashEvent> out;
        for (const auto& e : crashes_->events())
            if (e.kind == platform::CrashEvent::Kind::Exception) out.push_back(e);
        return out;
    }
    // Counts log entries equal to the whole text, not entries that merely contain it.
    std::size_t Lines(LogLevel level, const std::string& text) {
        const auto texts = t_.log().texts(level);
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }

    engine::testing::TestEngine t_;
    std::shared_ptr<platform::RecordingCrashSink> crashes_ = std::make_shared<platform::RecordingCrashSink>();
    std::shared_ptr<platform::LocalCrashReporter> reporter_;
};

// ---- Registration ------------------------------------------------------------------------------

TEST_F(CarromPluginTest, PreInitPluginRegistersEveryObserverInOrderThenStarts) {
    std::vector<std::string> calls;
    // Installed before the listener exists, so the list holds every recorded call from the very
    // start of the registration.
    CarromPlugin::SetCallRecorder([&](const CarromPlugin::SolverCall& call) {
        std::string line(call.entryPoint);
        if (!call.text.empty()) line += " " + call.text;
        calls.push_back(line);
    });
    RecordingListener& listener = MakeListener();
    listener.PreInitPlugin();

    // The suffix after this prefix spells the callback's parameters: B bool, I 32-bit integer, LL
    // 64-bit integer, S string, F float. OnInit takes a bool, three int32 and one int64, which
    // gives 1B3I1LL. A callback whose parameters change needs a different entry point here.
    const std::string o = "PluginCarrom_setObserverFunction_";
    const std::vector<std::string> expected = {
        "PluginCarrom_setListener",
        "PluginCarrom_getSolverVersion",
        o + "1I OnTypeLineObstacleDestroy",
        o + "1B3I1LL onInit",
        o + "VOID OnBoardBeginInit",
        o + "VOID OnBoardEndInit",
        o + "VOID OnBoardCoinReset",
        o + "3I OnHoleInitOnBoard",
        o + "5I OnLineObstacleInitOnBoard",
        o + "2S2I OnCoinAddToBoard",
        o + "2S2I OnStrickerAddToBoard",
        o + "2S2I OnStrickerToBoardPit",
        o + "1S2I OnPocketed",
        o + "1B OnFinishTurn",
        o + "1S OnCoinAdjustedOnOverlap",
        o + "1S2I OnWallCollision",
        o + "1S4I OnCoin_Move",
        o + "1S2I1S1I OnCoin_Collide",
        o + "1S OnCoin_Destroy",
        o + "1S OnStricker_StateChangeTo_Grab",
        o + "1S OnStricker_StateChangeTo_ReleaseGrab",
        o + "1S1B OnStricker_StateChangeTo_Aim",
        o + "1S OnStricker_StateChangeTo_Move",
        o + "1S OnStricker_StateChangeTo_Shoot",
        o + "1S OnCoin_StartMoving",
        o + "1S OnCoin_CameToHalt",
        o + "1S OnStricker_StartedMoving",
        o + "1S OnStricker_CameToHalt",
        o + "1S5I OnStricker_Move",
        o + "1S2I1S1I OnStricker_Collide",
        o + "1S OnStricker_StateChangeTo_PlaceStricker",
        o + "1S1I OnStricker_OverlapWithCoinStateChange",
        o + "1S3F OnStricker_Aim",
        "PluginCarrom_resetAllSolverFlag",
    };
    // Compares the whole sequence, so an extra, missing or reordered registration fails. The
    // callback names are matched as text, including the lower-case "onInit", which differs from
    // the listener's method OnInit.
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(ICarromPluginInterface::interfaceInstance, &listener);
    EXPECT_EQ(listener.lines, std::vector<std::string>{"OnStart()"});

    const auto info = t_.log().texts(LogLevel::Info);
    // Returns an iterator into info, so two results can be compared for order. The three ASSERT_NE
    // checks come first because a missing line yields end(), which sorts after every found line
    // and could satisfy EXPECT_LT.
    const auto at = [&](const std::string& text) { return std::find(info.begin(), info.end(), text); };
    ASSERT_NE(at("+++++++++++++++ Carrom plugin INIT START +++++++++++++++"), info.end());
    ASSERT_NE(at("Solver version code - 10041"), info.end());
    ASSERT_NE(at("+++++++++++++++ Carrom plugin INIT END +++++++++++++++"), info.end());
    EXPECT_LT(at("+++++++++++++++ Carrom plugin INIT START +++++++++++++++"), at("Solver version code - 10041"));
    EXPECT_LT(at("Solver version code - 10041"), at("+++++++++++++++ Carrom plugin INIT END +++++++++++++++"));
}

TEST_F(CarromPluginTest, PreInitPluginClearsTheFlagWord) {
    // Set before the registration, so the flag can only be gone afterwards if PreInitPlugin
    // cleared it through PluginCarrom_resetAllSolverFlag.
    CarromPlugin::PluginCarrom_setSolverFlag(CarromPlugin::EXPERIMENT_CARROM_FIRE_VELOCITY_CHANGE_METHOD);
    MakeListener().PreInitPlugin();
    EXPECT_FALSE(CarromPlugin::PluginCarrom_isSolverFlag(CarromPlugin::EXPERIMENT_CARROM_FIRE_VELOCITY_CHANGE_METHOD));
}

// ---- Delivery ----------------------------------------------------------------------------------

TEST_F(CarromPluginTest, InitResetAndShotReachTheListener) {
    RecordingListener& listener = MakeListener();
    listener.PreInitPlugin();
    // Drops the OnStart line left by PreInitPlugin, so that front() below is the first callback of
    // the init.
    listener.lines.clear();

    // 0x7FFFF is 524287, nineteen set bits, and nineteen coins are expected; the array test passes
    // 0 and finds no coin. The bool is recorded as 0, which gives the leading 0 in the expected
    // OnInit line.
    CarromPlugin::PluginCarrom_init(false, 2, 540, 540, 0x7FFFF);
    ASSERT_FALSE(listener.lines.empty());
    EXPECT_EQ(listener.lines.front(), "OnInit(0,2,540,540,524287)");
    EXPECT_EQ(listener.Count("OnBoardBeginInit"), 1);
    EXPECT_EQ(listener.Count("OnHoleInitOnBoard"), 4);
    EXPECT_EQ(listener.Count("OnCoinAddToBoard"), 19);
    EXPECT_EQ(listener.Count("OnStrickerAddToBoard"), 2);
    EXPECT_EQ(listener.Count("OnBoardEndInit"), 1);
    EXPECT_EQ(listener.lines.back(), "OnBoardCoinReset()");
    EXPECT_NE(std::find(listener.lines.begin(), listener.lines.end(), "OnCoinAddToBoard(CQ,c0,0,0)"),
              listener.lines.end());

    // From here only the reset is counted: the nineteen coins are destroyed and added again, with
    // OnBoardCoinReset as the closing callback.
    listener.lines.clear();
    CarromPlugin::PluginCarrom_resetCoins();
    EXPECT_EQ(listener.Count("OnCoin_Destroy"), 19);
    EXPECT_EQ(listener.Count("OnCoinAddToBoard"), 19);
    EXPECT_EQ(listener.lines.back(), "OnBoardCoinReset()");

    // The packaged physics, so the shot plays like a real one.
    CarromPlugin::PluginCarrom_setAccelerationFactor(kUnit);
    CarromPlugin::PluginCarrom_setCoinPenitrationDepth(kUnit);
    CarromPlugin::PluginCarrom_setStrickerPenitrationDepth(2 * kUnit);
    // These settings are held per seat, so both seats need them; the coin settings further down
    // take no seat.
    for (std::int32_t seat = 0; seat < 2; ++seat) {
        CarromPlugin::PluginCarrom_setStrickerMassx(seat, 8 * kUnit);
        CarromPlugin::PluginCarrom_setStrickerFrictionThresholdx(seat, 5 * kUnit);
        CarromPlugin::PluginCarrom_setStrickerBounceFactorx(seat, 3277);
        CarromPlugin::PluginCarrom_setStrickerKineticFrictionCoefficient(seat, 4096);
        CarromPlugin::PluginCarrom_setFireMethod(seat, 1, 150 * kUnit, 1500 * kUnit);
    }
    CarromPlugin::PluginCarrom_setCoinMassx(3 * kUnit);
    CarromPlugin::PluginCarrom_setCoinFrictionThresholdx(5 * kUnit);
    CarromPlugin::PluginCarrom_setCoinBounceFactorx(3482);
    CarromPlugin::PluginCarrom_setCoinKineticFrictionCoefficient(4915);

    // Cleared so that the OnFinishTurn count and the set of names below come from this turn alone.
    listener.lines.clear();
    CarromPlugin::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_SELF, true);
    // The shot is fired only once the board reports state 3. The loop gives up after 200 updates,
    // so the assertion after it tells reaching the state from running out of tries.
    for (int k = 0; k < 200 && CarromPlugin::PluginCarrom_getBoardState() != 3; ++k)
        CarromPlugin::PluginCarrom_update();
    ASSERT_EQ(CarromPlugin::PluginCarrom_getBoardState(), 3);
    CarromPlugin::PluginCarrom_remoteFirex(CarromPlugin::PLAYER_SELF, 0, -178 * kUnit, 0, 1500 * kUnit);
    // Updates until the turn ends, with 3000 as a bound against a shot that never settles. The
    // check after it also catches a second OnFinishTurn delivered within the same update.
    for (int k = 0; k < 3000 && listener.Count("OnFinishTurn") == 0; ++k) CarromPlugin::PluginCarrom_update();
    ASSERT_EQ(listener.Count("OnFinishTurn"), 1);

    const auto names = listener.Names();
    // Only the presence of each callback is checked, since how often a piece moves or collides
    // depends on how the shot plays out.
    const std::set<std::string> seen(names.begin(), names.end());
    for (const char* name :
         {"OnStrickerToBoardPit", "OnStricker_StateChangeTo_PlaceStricker", "OnStricker_StateChangeTo_Shoot",
          "OnStricker_StartedMoving", "OnStricker_Move", "OnStricker_Collide", "OnStricker_CameToHalt",
          "OnCoin_StartMoving", "OnCoin_Move", "OnCoin_Collide", "OnCoin_CameToHalt", "OnWallCollision",
          "OnFinishTurn"})
        EXPECT_TRUE(seen.count(name)) << name;
    // No callback of the init, the reset or the shot ended in an exception.
    EXPECT_EQ(Reports().size(), 0u);
}

TEST_F(CarromPluginTest, ACallbackWithoutListenerIsReportedAndTheSolverGoesOn) {
    {
        RecordingListener& listener = MakeListener();
        listener.PreInitPlugin();
        // The component stays alive and the observers stay registered; only the pointer the
        // trampolines deliver through is removed.
        ICarromPluginInterface::interfaceInstance = nullptr;
    }
    CarromPlugin::PluginCarrom_tryFinishTurn(false);

    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Lines(LogLevel::Error, "call from cpp"), 1u);
    // One of the two error lines is "call from cpp", checked just above; the other accompanies it
    // and its text is left open.
    EXPECT_EQ(t_.log().Count(LogLevel::Error), 2u);
    // Still answering.
    EXPECT_EQ(CarromPlugin::PluginCarrom_getSolverVersion(), 10041);
}

TEST_F(CarromPluginTest, ADestroyedListenerIsNoLongerCalled) {
    RecordingListener& listener = MakeListener();
    listener.PreInitPlugin();
    // Destroys the component along with its object, so the listener reference must not be used
    // after this line. The destruction itself has to clear interfaceInstance.
    engine::GameObject::DestroyImmediate(&listener.gameObject());
    EXPECT_EQ(ICarromPluginInterface::interfaceInstance, nullptr);

    CarromPlugin::PluginCarrom_tryFinishTurn(true);
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Lines(LogLevel::Error, "call from cpp"), 1u);
}

TEST_F(CarromPluginTest, AThrowingHandlerIsReportedAndLaterCallbacksArrive) {
    RecordingListener& listener = MakeListener();
    listener.PreInitPlugin();
    listener.lines.clear();
    int coins = 0;
    // Throws on the third coin only. The hook runs after the callback has been recorded, so the
    // refused coin still counts among the nineteen below.
    listener.hooks["OnCoinAddToBoard"] = [&] {
        if (++coins == 3) throw std::runtime_error("third coin refused");
    };

    CarromPlugin::PluginCarrom_init(false, 2, 540, 540, 0x7FFFF);

    EXPECT_EQ(listener.Count("OnCoinAddToBoard"), 19);
    // The callbacks that follow the refused coin still arrive, so the exception stopped neither
    // the init nor the later deliveries.
    EXPECT_EQ(listener.Count("OnBoardEndInit"), 1);
    EXPECT_EQ(listener.Count("OnBoardCoinReset"), 1);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    // The report only has to contain the exception's text, while the log must hold that text as a
    // line of its own.
    EXPECT_NE(reports[0].message.find("third coin refused"), std::string::npos);
    EXPECT_EQ(Lines(LogLevel::Error, "call from cpp"), 1u);
    EXPECT_EQ(Lines(LogLevel::Error, "third coin refused"), 1u);
}

TEST_F(CarromPluginTest, ADefaultBodyWarnsOncePerCallback) {
    // Uses CarromPlugin itself as the component, so every callback lands in its default body
    // instead of an override.
    auto& plain = engine::GameObject::Create("Board").AddComponent<CarromPlugin>();
    plain.PreInitPlugin();
    EXPECT_EQ(Lines(LogLevel::Warning, "OnStart not implemented by client !!!"), 1u);

    CarromPlugin::PluginCarrom_init(false, 2, 540, 540, 0x7FFFF);
    EXPECT_EQ(Lines(LogLevel::Warning, "OnInit not implemented by client !!!"), 1u);
    // The warning comes with each call, not once per callback name: four holes give four lines and
    // nineteen coins give nineteen.
    EXPECT_EQ(Lines(LogLevel::Warning, "OnHoleInitOnBoard not implemented by client !!!"), 4u);
    EXPECT_EQ(Lines(LogLevel::Warning, "OnCoinAddToBoard not implemented by client !!!"), 19u);
    EXPECT_EQ(Lines(LogLevel::Warning, "OnBoardCoinReset not implemented by client !!!"), 1u);
    CarromPlugin::PluginCarrom_tryFinishTurn(false);
    EXPECT_EQ(Lines(LogLevel::Warning, "OnFinishTurn not implemented by client !!!"), 1u);
    EXPECT_EQ(Reports().size(), 0u);
}

// ---- Arrays ------------------------------------------------------------------------------------

TEST_F(CarromPluginTest, CoinInfoArraysAreCopiedAndHandedBack) {
    MakeListener().PreInitPlugin();
    // Formation 0 leaves the board without coins, so the first copy below shows the array in its
    // empty form.
    CarromPlugin::PluginCarrom_init(false, 2, 540, 540, 0);

    std::vector<std::pair<std::string, std::int64_t>> calls;
    CarromPlugin::SetCallRecorder([&](const CarromPlugin::SolverCall& call) {
        // Keeps the entry point and its first argument, or 0 when the call has none, so a nonzero
        // value proves an argument was really passed.
        calls.emplace_back(std::string(call.entryPoint), call.args.empty() ? 0 : call.args[0]);
    });
    std::vector<std::int32_t> empty = CarromPlugin::CopyCoinInfoArray();
    EXPECT_EQ(empty.size(), 1u);
    // One copy makes three solver calls, and the last one releases the array. The returned vector
    // is therefore a copy that stays valid after the release.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].first, "PluginCarrom_releaseIntArray");
    EXPECT_NE(calls[2].second, 0);

    CarromPlugin::PluginCarrom_addCoinToBoardWithPosx(3, 10 * kUnit, 20 * kUnit);
    const std::vector<std::int32_t> one = CarromPlugin::CopyCoinInfoArray();
    // One leading element plus three values per coin: an empty board gives 1, one coin gives 1 + 3
    // = 4. The comparison below skips the leading element and expects 3, 40960 and 81920, the
    // arguments of the add call.
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(std::vector<std::int32_t>(one.begin() + 1, one.end()),
              (std::vector<std::int32_t>{3, 10 * kUnit, 20 * kUnit}));

    EXPECT_EQ(CarromPlugin::CopyStrickerPosAndForceOrVelx(CarromPlugin::PLAYER_SELF).size(), 4u);
}

}  // namespace
