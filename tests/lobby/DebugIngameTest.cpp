// The in-game debug panel in the laid-out game scene on the real solver: it hides itself at start
// and nothing shows it in a match; its sound sliders; the fixed formations and the other board
// tools; the checksum and peer-channel read-outs; test videos over the board with their stored
// placements and scripted board set-ups; and the clipboard's board and striker simulations, which
// take only well-formed texts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "frame/Globals.h"
#include "lobby/DebugIngame.h"
#include "lobby/FPSText.h"
#include "lobby/testScene.h"
#include "match/Board.h"
#include "match/CarromPlayer.h"
#include "match/Coin.h"
#include "match/Gameplay.h"
#include "match/Stricker.h"
#include "online/PopupRoomJoin.h"
#include "realtime/WormHole.h"
#include "tests/lobby/DebugToolsTestSupport.h"
#include "tests/realtime/WormHoleTestSupport.h"
#include "tools/devserver/BackendRoutes.h"
#include "tools/devserver/Rendezvous.h"

namespace {

using namespace debugtest;
using P = CarromPlugin;

// CoinIds() and Show() read the scene pointer, which stays null until Load() has run. Tests that
// need server data call CacheReply() before Load(), because the panel already has its video list
// filled once the scene is laid out.
class DebugIngameTest : public DebugSceneTest {
  protected:
    // The instance is looked up on each call. A reference kept from it lasts only as long as the
    // game scene: once the lobby scene has loaded, GetInstance() returns null.
    DebugIngame& Panel() {
        auto* panel = DebugIngame::GetInstance();
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    // The id comes from the board object's name with its first letter cut off, so "c12" gives 12.
    // std::stoi throws if the rest does not start with a number.
    std::set<int> CoinIds() const {
        std::set<int> ids;
        for (auto* coin : scene->board->CoinsOnBoard()) ids.insert(std::stoi(coin->gameObject().name().substr(1)));
        return ids;
    }
    // The solver's array has one leading element and then triples that start with the coin's id,
    // so the loop starts at 1 and steps by 3. With 7 elements it reads ids at 1 and 4; the i + 2
    // bound drops a triple that is cut short.
    std::set<int> SolverCoinIds() const {
        std::set<int> ids;
        const auto info = P::CopyCoinInfoArray();
        for (std::size_t i = 1; i + 2 < info.size(); i += 3) ids.insert(info[i]);
        return ids;
    }
    // What only a tester's layout could do: the debug root and the panel shown.
    void Show(DebugIngame& panel) {
        // Both objects are inactive after Load(), so showing the panel alone would leave it under
        // a hidden root. Tests that rely on the panel's work from frame to frame, such as the
        // video loop and held buttons, call this first.
        scene->debugViewRoot->SetActive(true);
        panel.gameObject().SetActive(true);
    }
    // Chooses a test video by name in the panel's list.
    void Choose(const std::string& name) {
        auto* list = Panel().testCaseVideos;
        // The search goes by the option's text and the first match wins, so tests do not depend on
        // the order of the list. SetValue() then makes the panel react as to a choice made in the
        // list.
        for (std::size_t i = 0; i < list->options.size(); ++i)
            if (list->options[i].text == name) {
                list->SetValue(static_cast<int>(i));
                return;
            }
        // ADD_FAILURE() marks the test as failed but does not stop it; the list keeps its former
        // choice.
        ADD_FAILURE() << "no video " << name;
    }
};

// Both ends are included: Range(0, 18) holds 19 ids. The set is empty when from is greater than
// to.
std::set<int> Range(int from, int to) {
    std::set<int> ids;
    for (int i = from; i <= to; ++i) ids.insert(i);
    return ids;
}

// ---- Hidden in normal play -----------------------------------------------------------------------------

TEST_F(DebugIngameTest, ThePanelRegistersHidesItselfAndNothingShowsItInAMatch) {
    Load();
    DebugIngame& panel = Panel();
    EXPECT_FALSE(panel.gameObject().activeSelf());
    // Two seconds of frames run so that anything that would show the panel after the start, not
    // just during it, is caught.
    engine().StepSeconds(2);
    EXPECT_FALSE(panel.gameObject().activeInHierarchy());
    EXPECT_FALSE(scene->debugViewRoot->activeSelf());
    EXPECT_FALSE(scene->debugViewToggle->gameObject().activeSelf());
    EXPECT_FALSE(Popup().IsViewVisible());
    EXPECT_EQ(panel.solverVersion->text, "Solver - v" + std::to_string(P::PluginCarrom_getSolverVersion()));
    // A search with rfind from position 0 can match only at the very start, so this tests for the
    // prefix "v" whatever version follows.
    EXPECT_EQ(panel.appVersion->text.rfind("v", 0), 0u);
    for (auto* slider : {panel.strickerVolumeMultiplicationFactor, panel.strickerSfxPitch,
                         panel.coinVolumeMultiplicationFactor, panel.coinSfxPitch}) {
        EXPECT_FLOAT_EQ(slider->getCalculatedValue(), 1);
        EXPECT_FLOAT_EQ(slider->min, 0.1f);
        EXPECT_FLOAT_EQ(slider->max, 1.5f);
    }
    EXPECT_EQ(panel.strickerVolumeMultiplicationFactor->label(), "SVolume Fac");
    EXPECT_EQ(panel.coinSfxPitch->label(), "CPitch Fac");

    // The fixture registers this scene with an empty builder, so nothing creates a new panel.
    // Leaving the match must also clear the static instance, or callers would reach a destroyed
    // panel.
    engine::SceneManager::LoadScene("lobbyScene");
    engine().Step();
    EXPECT_EQ(DebugIngame::GetInstance(), nullptr);
}

TEST_F(DebugIngameTest, TheVolumeSlidersSetEveryStrikersAndCoinsDragVolume) {
    Load();
    DebugIngame& panel = Panel();
    // The two values differ, lie inside the sliders' 0.1 to 1.5 range and are exact as floats. A
    // slider wired to the wrong kind of piece would therefore show up in the loops below.
    panel.strickerVolumeMultiplicationFactor->inputTextEnter("0.5");
    panel.coinVolumeMultiplicationFactor->inputTextEnter("1.25");
    // Without this check an empty map would let the loop pass without testing anything; the coins
    // get the same guard.
    ASSERT_FALSE(scene->board->strickers.empty());
    for (auto& [name, stricker] : scene->board->strickers) EXPECT_FLOAT_EQ(stricker->sfxDragVolumeMultiplier, 0.5f);
    ASSERT_FALSE(scene->board->coins.empty());
    for (auto& [name, coin] : scene->board->coins) EXPECT_FLOAT_EQ(coin->sfxDragVolumeMultiplier, 1.25f);
    EXPECT_GE(Lines("calculatedValue 0.5"), 1u);
}

// ---- Board tools ---------------------------------------------------------------------------------------

TEST_F(DebugIngameTest, TheFourFormationsLayOutTheirCoins) {
    Load();
    struct Case {
        void (DebugIngame::*set)();
        std::set<int> coins;
    };
    // The cases run one after the other on the same board, so each formation must also remove what
    // the one before it left. OnSet1 follows OnSet0 and passes only if coin 0 is gone; OnSet3 has
    // to take twelve coins down to seven.
    const std::vector<Case> cases = {
        {&DebugIngame::OnSet0, Range(0, 18)},
        {&DebugIngame::OnSet1, Range(1, 18)},
        {&DebugIngame::OnSet2, {1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15, 18}},
        {&DebugIngame::OnSet3, Range(0, 6)},
    };
    for (const auto& c : cases) {
        (Panel().*c.set)();
        // A frame runs before the comparison, then the solver's coins and the board's own objects
        // are checked separately, since the two could drift apart.
        engine().Step();
        EXPECT_EQ(SolverCoinIds(), c.coins);
        EXPECT_EQ(CoinIds(), c.coins);
    }
}

TEST_F(DebugIngameTest, ClearAddOnTouchAndRestoreReachTheMatch) {
    Load();
    DebugIngame& panel = Panel();
    panel.OAddCoin();
    EXPECT_TRUE(scene->board->debugTouchToAddACoin);
    // Recording starts only here, so the calls made while the match was laid out are not in the
    // list when the restore call is counted.
    Record();
    panel.OnClearBoard();
    EXPECT_EQ(P::PluginCarrom_getCoinCountOnBoard(), 0);
    panel.OnRestoreFromCache();
    EXPECT_EQ(CallsOf("PluginCarrom_restoreCoinsPositionFromCache").size(), 1u);
}

// ---- Read-outs -----------------------------------------------------------------------------------------

TEST_F(DebugIngameTest, TheClientChecksumTurnsRedWhenItDiffersFromTheServers) {
    Load();
    DebugIngame& panel = Panel();
    struct Case {
        std::string server, client;
        engine::Color expected;
    };
    const engine::Color red{1, 0, 0, 1}, white{1, 1, 1, 1};
    // The order matters to the checks after the loop: the last case leaves the colour white and
    // the server text at CARROM_OKEY.
    for (const auto& c :
         std::vector<Case>{{"12", "12", white}, {"12", "13", red}, {"CARROM_OKEY", "CARROM_OKEY", white}}) {
        panel.SetLastValidChecksumFromServerText(c.server);
        panel.SetClientChecksum(c.client, true);
        EXPECT_EQ(panel.lastValidChecksumFromServerTxt->text, "SR " + c.server);
        EXPECT_EQ(panel.clientChecksumTxt->text, "CL " + c.client);
        EXPECT_EQ(panel.clientChecksumTxt->color, c.expected) << c.server << " / " << c.client;
    }
    // Without validating, the colour stays as it was.
    panel.SetClientChecksum("12");
    // The client value 12 now differs from the server's CARROM_OKEY, yet the text stays white
    // because this call did not ask for validation.
    EXPECT_EQ(panel.clientChecksumTxt->color, white);
    panel.SetTurnCounter(7, true);
    EXPECT_EQ(panel.turnCounterTxt->text, "7");
    // Passing true to SetTurnCounter() compares the checksums last set, without new ones being
    // given. The server text is still CARROM_OKEY and the client's 12, so the colour turns red.
    EXPECT_EQ(panel.clientChecksumTxt->color, red) << "12 against 13 again";
}

TEST_F(DebugIngameTest, WithoutAPeerChannelTheStatsSaySo) {
    Load();
    // This test never calls WormHole::Init(), so the panel must give its fixed message instead of
    // looking up the player "p2".
    Panel().SetWormHoleStats({"p2"});
    EXPECT_EQ(Panel().wormholeStatsTxt->text, "WormHole NOT Inited :(");
}

// ---- Test videos ---------------------------------------------------------------------------------------

TEST_F(DebugIngameTest, TheReplysTestVideosFillTheListAfterNone) {
    CacheReply(kSolverReply);
    Load();
    const auto& options = Panel().testCaseVideos->options;
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].text, "none");
    EXPECT_EQ(options[1].text, "break");
    EXPECT_EQ(options[2].text, "setup");
    EXPECT_EQ(Panel().testCaseVideos->value(), 0);
}

TEST_F(DebugIngameTest, ChoosingAVideoPlacesTheOverlayAndLoopsFromItsStartFrame) {
    CacheReply(kSolverReply);
    Load();
    DebugIngame& panel = Panel();
    Show(panel);
    Choose("break");
    EXPECT_TRUE(panel.videoObject->gameObject().activeSelf());
    EXPECT_EQ(panel.videoObject->localPosition(), (engine::Vector3{0, -0.25f, 0}));
    ASSERT_NE(panel.videoPlayer->clip(), nullptr);
    EXPECT_EQ(panel.videoPlayer->clip()->name, "break");
    EXPECT_DOUBLE_EQ(panel.videoPlayer->time(), 0.5);
    EXPECT_EQ(panel.videoStartFrameTime->text(), "0.5");
    EXPECT_FALSE(panel.hideVideoToggle->isOn());
    // The coins are noted after the choice and before playback, so the later comparisons cover the
    // playing, the looping and the return to "none".
    const std::set<int> untouched = SolverCoinIds();

    panel.OnTestVideoPlayback();
    EXPECT_TRUE(panel.videoPlayer->isPlaying());
    // Playback starts at 0.5 s, which leaves 2.5 s of the clip. After 2.6 s it has wrapped by
    // about 0.1 s and stands near 0.6, inside the range checked below; a restart from 0 would
    // stand near 0.1 and fail.
    engine().StepSeconds(2.6);  // past the 3 s clip's end
    EXPECT_TRUE(panel.videoPlayer->isPlaying());
    EXPECT_GE(panel.videoPlayer->time(), 0.5) << "back to its start frame, not to 0";
    EXPECT_LT(panel.videoPlayer->time(), 1.0);
    EXPECT_FALSE(panel.videoFrameTimeText->text.empty());
    EXPECT_EQ(SolverCoinIds(), untouched) << "its touch commands are not board commands";

    Choose("none");
    EXPECT_FALSE(panel.videoPlayer->isPlaying());
    EXPECT_FALSE(panel.videoObject->gameObject().activeSelf());
    EXPECT_FALSE(panel.videoPlayer->gameObject().activeSelf());
    EXPECT_EQ(SolverCoinIds(), untouched);
}

TEST_F(DebugIngameTest, AVideoTheReplyLacksWarnsAndKeepsTheOverlay) {
    CacheReply(kSolverReply);
    Load();
    DebugIngame& panel = Panel();
    // The option is added by hand after the list was filled, so it has a name in the list but no
    // entry in the reply's testVideos.
    panel.testCaseVideos->AddOptions({"ghost"});
    Choose("ghost");
    EXPECT_GE(Lines("Video config not found !!!"), 1u);
    EXPECT_TRUE(panel.videoObject->gameObject().activeSelf());
}

TEST_F(DebugIngameTest, AVideoNameFromTheServerPicksAClipOfTheTestFolderOnly) {
    CacheReply(R"({"solverConfigs": {"debugData": {"testVideos": {
        "../../locale/break.mp4": {"startframetime": 0.25}, "elsewhere/locale_en": {}}}}})");
    Load();
    DebugIngame& panel = Panel();
    // Only the last part of the name counts, without its extension: "../../locale/break.mp4"
    // becomes "break" and is looked up in the test folder. The directories in the server's text
    // have no effect.
    Choose("../../locale/break.mp4");
    ASSERT_NE(panel.videoPlayer->clip(), nullptr);
    EXPECT_EQ(panel.videoPlayer->clip()->file.parent_path().filename(), "testCaseVideos");
    EXPECT_EQ(panel.videoPlayer->clip()->name, "break");
    // This name is cut down to "locale_en", which the test folder does not hold. The clip of the
    // previous choice must go as well, so the player ends with none.
    Choose("elsewhere/locale_en");
    EXPECT_EQ(panel.videoPlayer->clip(), nullptr);
    EXPECT_GE(Lines("Video clip not found : locale_en"), 1u);
}

TEST_F(DebugIngameTest, NudgesMoveAndScaleTheOverlayAndTheEntryFollows) {
    CacheReply(kSolverReply);
    Load();
    DebugIngame& panel = Panel();
    Choose("setup");
    // The entry puts the overlay at (10, 20). With pVToggle off a nudge moves x by 1, to 11; with
    // it on the next one moves y, to 19.
    panel.OnVideoObjectPosPlus();
    panel.pVToggle->SetIsOn(true);
    panel.OnVideoObjectPosMinus();
    EXPECT_EQ(panel.videoObject->localPosition(), (engine::Vector3{11, 19, 0}));
    // The nudges write into the cached reply itself. This reference stays bound to that entry, so
    // the scale check further down reads the same object again.
    auto& entry = Globals::carromPlayerLoadResponse->solverConfigs->debugData->testVideos->at("setup");
    EXPECT_FLOAT_EQ(entry.posX, 11);
    EXPECT_FLOAT_EQ(entry.posY, 19);

    panel.videoObject->SetLocalScale({0.012f, 1.1f, 1});
    // One nudge changes the scale by 0.005. Here 0.012 would fall to 0.007, which the panel
    // replaces with 1; the y scale has room and simply goes from 1.1 to 1.105.
    panel.OnVideoObjectScaleMinus();
    EXPECT_FLOAT_EQ(panel.videoObject->localScale().x, 1) << "0.007 would all but vanish";
    panel.sVToggle->SetIsOn(true);
    panel.OnVideoObjectScalePlus();
    EXPECT_FLOAT_EQ(panel.videoObject->localScale().y, 1.105f);
    EXPECT_FLOAT_EQ(entry.scaleY, 1.105f);

    // Held, a nudge button repeats every frame.
    Show(panel);
    panel.pxPlus->buttonPressed = true;
    engine().Step(3);
    panel.pxPlus->buttonPressed = false;
    // pVToggle is still on from above, so the three frames add 1 each to y: 19 becomes 22.
    EXPECT_FLOAT_EQ(panel.videoObject->localPosition().y, 22);
}

TEST_F(DebugIngameTest, StoredOverlayPlacementsComeBackWithTheVideoEachPartOnItsOwn) {
    CacheReply(kSolverReply);
    Load();
    DebugIngame& panel = Panel();
    Choose("break");
    panel.videoObject->SetLocalPosition({5, 6, 0});
    panel.videoObject->SetLocalScale({0.5f, 0.75f, 1});
    panel.flipVideo->SetIsOn(true);
    panel.videoStartFrameTime->SetTextWithoutNotify("1.25");
    panel.OnSaveOverlaySizes();
    const auto stored = platform::json::parse(engine::PlayerPrefs::GetString("videoOverlayPreferences"));
    ASSERT_TRUE(stored && stored->contains("break"));
    EXPECT_EQ(stored->at("break").at("startTime"), 1.25);

    // Going to "none" and back makes the panel apply the stored placement afresh, rather than
    // leave the overlay as it was set by hand.
    Choose("none");
    Choose("break");
    EXPECT_EQ(panel.videoObject->localPosition(), (engine::Vector3{5, 6, 0}));
    EXPECT_EQ(panel.videoObject->localScale(), (engine::Vector3{0.5f, 0.75f, 1}));
    EXPECT_TRUE(panel.flipVideo->isOn());
    EXPECT_EQ(panel.videoStartFrameTime->text(), "1.25");
    EXPECT_DOUBLE_EQ(
        Globals::carromPlayerLoadResponse->solverConfigs->debugData->testVideos->at("break").startframetime, 1.25);

    // A damaged part is skipped; the others still apply.
    engine::PlayerPrefs::SetString("videoOverlayPreferences",
                                   R"({"break": {"position": {"x": "far"}, "scale": {"x": 2, "y": 3, "z": 1},
                                                 "flip": [0], "startTime": "soon"}})");
    Choose("none");
    Choose("break");
    // The position comes from the reply's entry, still (0, -0.25): moving the overlay directly and
    // saving it did not change the entry. The start time differs, because restoring it wrote 1.25
    // into the entry.
    EXPECT_EQ(panel.videoObject->localPosition(), (engine::Vector3{0, -0.25f, 0}));
    EXPECT_EQ(panel.videoObject->localScale(), (engine::Vector3{2, 3, 1}));
    EXPECT_EQ(panel.videoStartFrameTime->text(), "1.25") << "the entry kept the time taken before";

    // A stored text that is no object counts as empty, when restoring and when saving.
    engine::PlayerPrefs::SetString("videoOverlayPreferences", "[1, 2");
    Choose("none");
    Choose("break");
    panel.OnSaveOverlaySizes();
    const auto rewritten = platform::json::parse(engine::PlayerPrefs::GetString("videoOverlayPreferences"));
    ASSERT_TRUE(rewritten && rewritten->is_object());
    // Saving over the broken text starts a new object that holds just the current video.
    EXPECT_EQ(rewritten->size(), 1u);
}

TEST_F(DebugIngameTest, AStartTimeTypedInIsTakenIntoThePlayerAndTheEntry) {
    CacheReply(kSolverReply);
    Load();
    DebugIngame& panel = Panel();
    Choose("break");
    panel.videoStartFrameTime->SetTextWithoutNotify("2");
    // The text was set without notifying, so this direct call is the one run of the handler that
    // the checks see.
    panel.OnStartFrameTimeChange(*panel.videoStartFrameTime);
    EXPECT_DOUBLE_EQ(panel.videoPlayer->time(), 2);
    EXPECT_DOUBLE_EQ(
        Globals::carromPlayerLoadResponse->solverConfigs->debugData->testVideos->at("break").startframetime, 2);
    panel.videoStartFrameTime->SetTextWithoutNotify("later");
    panel.OnStartFrameTimeChange(*panel.videoStartFrameTime);
    // Text that is no number counts as 0, so the player goes back to the beginning instead of
    // staying at 2.
    EXPECT_DOUBLE_EQ(panel.videoPlayer->time(), 0);
}

TEST_F(DebugIngameTest, AScriptedSetUpClearsLaysOutPlacesAndGivesSelfTheTurn) {
    CacheReply(kSolverReply);
    Load();
    Record();
    // The commands run in order. Clearing first frees all ids; 0x7F has bits 0 to 6 set and lays
    // coins 0 to 6; the two placed pairs then take the next free ids, 7 and 8.
    Choose("setup");  // clear, formation 0x7F, placement (0, 0) and (1, 0)
    engine().Step();
    std::set<int> expected = Range(0, 6);
    expected.insert({7, 8});
    EXPECT_EQ(SolverCoinIds(), expected);
    auto adds = CallsOf("PluginCarrom_addCoinToBoardWithPosx");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0]->args, (std::vector<std::int64_t>{7, 0, 0}));
    // A placement of 1.0 means 270 board units, sent in the solver's scale of 4096 to the unit:
    // 270 * 4096 = 1105920.
    EXPECT_EQ(adds[1]->args, (std::vector<std::int64_t>{8, 270 * kUnit, 0}));
    auto turns = CallsOf("PluginCarrom_tryTurnForPlayer");
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns.back()->args, (std::vector<std::int64_t>{kSelf, 0}));
    // Either way of hiding counts: the object may be inactive or its sprite disabled. Only both
    // being on fails.
    EXPECT_FALSE(scene->board->GetStricker(kTop)->gameObject().activeSelf() &&
                 scene->board->GetStricker(kTop)->strickerSprite->enabled())
        << "the top striker is hidden";
}

TEST_F(DebugIngameTest, PlacementsTakeTheLowestFreeIdsAndOnlyWholePairs) {
    CacheReply(R"({"solverConfigs": {"debugData": {"testVideos": {
        "two": {"commands": [{"cmd": "placement", "args": [0.0, 0.0, 1.0, 0.0]}]},
        "odd": {"commands": [{"cmd": "placement", "args": [0.5, -1.0, 0.25]}]},
        "wild": {"commands": [{"cmd": "formation", "args": [-5]}, {"cmd": "formation", "args": [1e30]},
                              {"cmd": "placement", "args": [1e30, 0.0]}, {"cmd": "teleport", "args": [1]}]}}}}})");
    Load();
    Record();
    Choose("two");
    auto adds = CallsOf("PluginCarrom_addCoinToBoardWithPosx");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0]->args, (std::vector<std::int64_t>{19, 0, 0})) << "c0 to c18 are on the board";
    EXPECT_EQ(adds[1]->args, (std::vector<std::int64_t>{20, 270 * kUnit, 0}));

    // CallsOf() returns pointers into the recorded list, and Record() empties that list. The old
    // adds must not be read after this; it is filled again below.
    Record();
    Choose("odd");
    adds = CallsOf("PluginCarrom_addCoinToBoardWithPosx");
    ASSERT_EQ(adds.size(), 1u) << "the third number has no partner";
    // Choosing another video does not clear the board, so coins 19 and 20 are still there and the
    // next free id is 21. The position is 0.5 * 270 = 135 and -1.0 * 270 = -270 units.
    EXPECT_EQ(adds[0]->args, (std::vector<std::int64_t>{21, 135 * kUnit, -270 * kUnit}));

    Record();
    // A negative formation, numbers far too large for the solver's integers and an unknown command
    // are each skipped, so neither solver call is made.
    Choose("wild");
    EXPECT_TRUE(CallsOf("PluginCarrom_setFormation").empty());
    EXPECT_TRUE(CallsOf("PluginCarrom_addCoinToBoardWithPosx").empty());
}

TEST_F(DebugIngameTest, TheStandInsTestVideosArePackagedAndItsSetUpRuns) {
    std::ifstream in(devserver::BackendRoutes::DefaultDataFile());
    std::stringstream text;
    text << in.rdbuf();
    const auto data = platform::json::parse(text.str());
    ASSERT_TRUE(data && data->contains("data"));
    // Only the solver part of the data file is wrapped again, in the same shape as the replies the
    // other tests cache.
    const platform::json::Json reply = {{"solverConfigs", data->at("data").at("solverConfigs")}};
    CacheReply(reply.dump());
    const auto& debugData = Globals::carromPlayerLoadResponse->solverConfigs->debugData;
    ASSERT_TRUE(debugData && debugData->testConfigs && debugData->testVideos);
    EXPECT_TRUE(debugData->testConfigs->count(debugData->defaultTestSolverConfig.value_or("")));
    for (const auto& [name, video] : *debugData->testVideos) {
        auto clip = engine::Resources::LoadVideoClip("debug/testCaseVideos/" + name);
        ASSERT_NE(clip, nullptr) << name;
        // Playback begins at the start time and loops back to it, so a clip no longer than that
        // would leave nothing to play.
        EXPECT_GT(clip->length(), video.startframetime) << name;
    }
    Load();
    Choose("setup");
    engine().Step();
    std::set<int> expected = Range(0, 8);
    EXPECT_EQ(SolverCoinIds(), expected);
    Choose("break");
    engine().Step();
    EXPECT_EQ(SolverCoinIds(), expected) << "its touch commands are ignored";
}

// ---- Clipboard simulation ---------------------------------------------------------------------------------

TEST_F(DebugIngameTest, TheBoardSimulationLaysOutTheClipboardsCompleteTriples) {
    Load();
    engine::Application::SetClipboard(R"({"coininfo": [3, 4, 8192, -8192, 9, 0, 40960, 12, 5]})");
    Record();
    Panel().OnBoardSimulate();
    // The clipboard text has the layout SolverCoinIds() reads: the leading 3 is skipped, then come
    // (4, 8192, -8192) and (9, 0, 40960). The trailing 12 and 5 make no full triple and are
    // dropped. The single clear removes the match's own coins first.
    ASSERT_EQ(CallsOf("PluginCarrom_clearAllCoins").size(), 1u);
    auto adds = CallsOf("PluginCarrom_addCoinToBoardWithPosx");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0]->args, (std::vector<std::int64_t>{4, 8192, -8192}));
    EXPECT_EQ(adds[1]->args, (std::vector<std::int64_t>{9, 0, 40960}));
    EXPECT_EQ(SolverCoinIds(), (std::set<int>{4, 9}));
}

TEST_F(DebugIngameTest, TheStrikerSimulationFiresTopWithTheFirstFourArguments) {
    Load();
    engine::Application::SetClipboard(R"({"attribute": {"args": [4096, -8192, 100, 200, 77], "typeofinput": 4}})");
    Record();
    Panel().OnStrickerSimulate();
    auto fires = CallsOf("PluginCarrom_remoteFirex");
    ASSERT_EQ(fires.size(), 1u);
    // The numbers go to the solver unscaled behind the top seat's id. The fifth argument, 77, and
    // typeofinput are not passed on.
    EXPECT_EQ(fires[0]->args, (std::vector<std::int64_t>{kTop, 4096, -8192, 100, 200}));
}

TEST_F(DebugIngameTest, MalformedClipboardTextsChangeNothingForEitherSimulation) {
    Load();
    const std::set<int> before = SolverCoinIds();
    // One bad element rejects the whole text, even where a good triple might be read from it. The
    // cases cover a fraction, a number beyond 32 bits, a string among numbers, a wrong type and a
    // missing key.
    const std::vector<std::string> boards = {"",
                                             "not json",
                                             "[1,2,3]",
                                             R"({"coininfo": "1,2,3"})",
                                             R"({"coininfo": [1, 2.5, 3, 4]})",
                                             R"({"coininfo": [1, 2, 99999999999, 4]})",
                                             R"({"coininfo": [1, "2", 3, 4]})",
                                             R"({"coins": [1, 2, 3, 4]})"};
    // Here the cases include too few arguments, a string, a number out of range and arguments that
    // are not inside "attribute".
    const std::vector<std::string> strikes = {"",
                                              "{",
                                              R"({"attribute": 5})",
                                              R"({"attribute": {"args": [1, 2, 3]}})",
                                              R"({"attribute": {"args": [1, 2, 3, "4"]}})",
                                              R"({"attribute": {"args": [1, 2, 3, 1e20]}})",
                                              R"({"args": [1, 2, 3, 4]})"};
    Record();
    for (const auto& text : boards) {
        engine::Application::SetClipboard(text);
        Panel().OnBoardSimulate();
    }
    for (const auto& text : strikes) {
        engine::Application::SetClipboard(text);
        Panel().OnStrickerSimulate();
    }
    EXPECT_TRUE(CallsOf("PluginCarrom_clearAllCoins").empty());
    EXPECT_TRUE(CallsOf("PluginCarrom_addCoinToBoardWithPosx").empty());
    EXPECT_TRUE(CallsOf("PluginCarrom_remoteFirex").empty());
    EXPECT_EQ(SolverCoinIds(), before);
    // One message per text shows that each was turned down by the check itself, and exactly once.
    EXPECT_EQ(Lines("Board simulate: the clipboard holds no coin info"), boards.size());
    EXPECT_EQ(Lines("Stricker simulate: the clipboard holds no striker input"), strikes.size());
}

// ---- Beside the panel --------------------------------------------------------------------------------

TEST_F(DebugIngameTest, TheFrameTimeReadOutSmoothsAndFormats) {
    EXPECT_EQ(FPSText::Format(1.0f / 60), "16.7 ms (60 fps)");
    EXPECT_EQ(FPSText::Format(0.1f), "100.0 ms (10 fps)");
    // A frame time of zero must give 0 fps rather than a division by zero.
    EXPECT_EQ(FPSText::Format(0), "0.0 ms (0 fps)");
    auto& object = engine::GameObject::CreateUI("Fps");
    auto& fps = object.AddComponent<FPSText>();
    fps.fpsTxt = &engine::GameObject::CreateUI("Text", &object).AddComponent<engine::ui::Text>();
    // The read-out approaches the real frame time gradually, so 200 equal frames, about 3.3 s, are
    // run before it is compared.
    engine().StepWith(1.0 / 60, 200);
    EXPECT_NEAR(fps.deltaTime, 1.0 / 60, 1e-4);
    EXPECT_EQ(fps.fpsTxt->text, "16.7 ms (60 fps)");
}

TEST_F(DebugIngameTest, TheTestSceneButtonsDriveTheMatchmakingPopup) {
    auto& popup = PopupRoomJoin::Build(nullptr);
    auto& buttons = engine::GameObject::Create("TestScene").AddComponent<testScene>();
    buttons.popupRoomJoin = &popup;
    buttons.Test1();
    EXPECT_TRUE(popup.IsViewVisible());
    buttons.Test2();
    EXPECT_EQ(popup.playerLeft->playerNameNormal->text, "Player1");
    EXPECT_EQ(popup.playerRight->playerNameNormal->text, "Player2");
    buttons.Test3();
}

TEST(DebugIngameDevice, NoAndroidFolderOffAndroid) { EXPECT_EQ(DebugIngame::GetAndroidInternalFilesDir(), ""); }

// ---- Peer-channel read-out against the stand-in rendezvous ------------------------------------------------

class DebugIngameWormHoleTest : public whtest::WormHoleTestBase {
  protected:
    // The rendezvous starts before the test body, which needs its port for both players.
    DebugIngameWormHoleTest() { rendezvous.start(); }
    ~DebugIngameWormHoleTest() override {
        // The second player lives outside the static WormHole, so the fixture shuts its pipe down
        // itself. It is null if the test stopped before creating it. Being declared after the
        // rendezvous, it is also destroyed before it.
        if (second) second->udpPipe()->ShutdownAndDiscard();
    }
    devserver::Rendezvous rendezvous;
    std::shared_ptr<TW::OperationalWormHole> second;
};

TEST_F(DebugIngameWormHoleTest, APairedPlayerShowsItsPreferredAddressAndAnUnpairedOneNP) {
    auto& root = engine::GameObject::CreateUI("Root");
    DebugIngame& panel = DebugIngame::Build(root, nullptr);
    engine_.Step();
    TW::WormHole::Init("127.0.0.1:" + std::to_string(rendezvous.port()), "brinzel", "a");
    // Player "a" expects both "b" and "c", but the test creates only "b". That leaves "c" unpaired
    // for the read-out.
    TW::WormHole::GetSafe()->TuneInChannel("room-1", {"b", "c"}, {});
    second =
        std::make_shared<TW::OperationalWormHole>(TW::WormHoleConfig{"127.0.0.1", rendezvous.port(), "brinzel", "b"});
    second->udpPipe()->Start();
    second->TuneInChannel("room-1", {"a"}, {});
    auto preferred = [&] {
        auto member = TW::WormHole::GetSafe()->GetWorkingPaired("b");
        return member && member->GetPreferredAddr();
    };
    // Pings go out every 4 s of the engine clock; two answered ones certify an address.
    for (int round = 0; round < 6 && !preferred(); ++round) {
        // The engine clock moves only when told to, so each round advances it by one ping interval
        // and then waits for the loopback traffic. Six rounds are the limit; the loop ends sooner
        // once an address is preferred.
        engine_.clock().AdvanceMilliseconds(4000);
        Until(preferred);
    }
    ASSERT_TRUE(preferred());
    // The address text carries its live ping counts after its key.
    const auto key = TW::WormHole::GetSafe()->GetWorkingPaired("b")->GetPreferredAddr()->key();
    panel.SetWormHoleStats({"b", "c"});
    const std::string text = panel.wormholeStatsTxt->text;
    EXPECT_EQ(text.rfind("b:" + key + ":", 0), 0u) << text;
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "||c:NP") << text;
    // The first "||" found is already the one in the six-character ending "||c:NP", so there can
    // be no earlier separator.
    EXPECT_EQ(text.find("||"), text.size() - 6) << "one separator, after the paired player only";
}

}  // namespace
