/*
 * Drives a debug panel that tunes piece sounds, shows match and connection read-outs, alters the
 * board and lays a test video over it. Build creates the controls and wires them to the handlers;
 * Start fills labels, sliders and the video list, then hides the panel. Picking a video runs
 * OnVideoChange, which places the overlay from the server's entry, lets a stored placement
 * override it and arranges the board by the entry's commands. Edits to the overlay go through
 * SelectedEntry into the load response in memory, and OnSaveOverlaySizes writes them to
 * PlayerPrefs.
 */
#include "lobby/DebugIngame.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>

#include "engine/Application.h"
#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "frame/Globals.h"
#include "frame/clog.h"
#include "lobby/PopupLayout.h"
#include "match/Board.h"
#include "match/Coin.h"
#include "match/Gameplay.h"
#include "match/Stricker.h"
#include "match/solver/CarromPlugin.h"
#include "platform/json/JsonRecord.h"
#include "realtime/MiniGame.h"
#include "realtime/WormHole.h"
#include "sdk/ConfigFile.h"
#include "sdk/TWSDK.h"

namespace {

using P = CarromPlugin;
using Json = platform::json::Json;

// Inclusive, so the names c0 to c36 give 37 possible coins when a placement looks for a free id.
constexpr std::int32_t kMaxCoinId = 36;
// Both steps are applied once per frame while a button is held, so the speed of a nudge follows
// the frame rate: 60 frames move the overlay by 60 units or change its scale by 0.3.
constexpr float kPositionStep = 1.0f;
constexpr float kScaleStep = 0.005f;
constexpr float kSmallestScale = 0.01f;
const engine::Color kRed{1, 0, 0, 1};
const engine::Color kWhite{1, 1, 1, 1};

// Reads one configuration value for display. A lookup that throws counts as empty, so a missing
// setting leaves a bare label and does not stop Start halfway.
std::string Setting(const std::string& section, const std::string& key) {
    try {
        return TW::ConfigFile::getInstance().Value(section, key, "");
    } catch (const std::exception&) {
        return "";
    }
}

// A number typed into a field; 0 for anything else.
double FieldNumber(const std::string& raw) {
    // Surrounding blanks are cut first because the check below demands that the number ends
    // exactly where the text ends: " 1.5 " gives 1.5.
    const auto first = raw.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return 0;
    const auto last = raw.find_last_not_of(" \t\r\n");
    const std::string text = raw.substr(first, last - first + 1);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Rejects a partly numeric text such as "1.5s", which strtod would read as 1.5, and also
    // "inf", "nan" and numbers too large for a double.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return 0;
    return value;
}

// Formats with %g, which keeps six significant digits and drops trailing zeros: 1.50 becomes "1.5"
// and 12.3456789 becomes "12.3457". A time written to the start field and read back by FieldNumber
// is therefore rounded.
std::string Seconds(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// A whole number the solver's 32-bit arguments can carry, or nothing.
std::optional<std::int32_t> ToInt32(double value) {
    // NaN has to be caught here, since both range comparisons below are false for it and the cast
    // would then be undefined.
    if (!std::isfinite(value)) return std::nullopt;
    const double truncated = std::trunc(value);
    // The range is tested after truncation toward zero, so 2147483647.9 still passes as 2147483647
    // while 2147483648 does not. A double holds both limits exactly.
    if (truncated < std::numeric_limits<std::int32_t>::min() || truncated > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(truncated);
}

// The integers of a JSON array that holds only integers of 32 bits; nothing otherwise.
std::optional<std::vector<std::int32_t>> Int32Array(const Json& value) {
    // All or nothing: one fraction, string or oversized number discards the whole array, so
    // callers never work with values shifted out of their places.
    if (!value.is_array()) return std::nullopt;
    std::vector<std::int32_t> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        if (!item.is_number_integer()) return std::nullopt;
        // Unsigned values are compared as unsigned, because one above the signed 64-bit range
        // could turn negative when read as int64 and slip through the other check.
        if (item.is_number_unsigned()) {
            if (item.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return std::nullopt;
        } else {
            const auto v = item.get<std::int64_t>();
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
        }
        out.push_back(item.get<std::int32_t>());
    }
    return out;
}

Json VectorJson(const engine::Vector3& v) { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }

// A stored vector: an object with numeric x, y and z; nothing when malformed.
std::optional<engine::Vector3> VectorOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object()) return std::nullopt;
    engine::Vector3 v;
    // Pointers to the three members let a single loop check and fill them. A missing or
    // non-numeric part rejects the whole vector, so a caller never applies half of one.
    float* parts[] = {&v.x, &v.y, &v.z};
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const auto part = it->find(names[i]);
        if (part == it->end() || !part->is_number()) return std::nullopt;
        const double value = part->get<double>();
        // Tested as a double before narrowing, since a finite value such as 1e300 does not fit
        // into a float.
        if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) return std::nullopt;
        *parts[i] = static_cast<float>(value);
    }
    return v;
}

// The stored overlay placements; an empty object when absent or not a JSON object.
Json StoredOverlays() {
    // Text that is absent, unreadable or not an object gives the same empty object, so callers can
    // search it or add to it without a separate error case. The next save then replaces the
    // unusable text.
    const std::string text = engine::PlayerPrefs::GetString(DebugIngame::kOverlayPreferencesKey, "");
    if (text.empty()) return Json::object();
    auto parsed = platform::json::parse(text);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(parsed).value();
}

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------------

DebugIngame& DebugIngame::Build(engine::GameObject& parent, Board* board) {
    using engine::GameObject;
    auto& root = GameObject::CreateUI("DebugIngame", &parent);
    root.rectTransform()->SetSizeDelta({1080, 1920});
    auto& panel = root.AddComponent<DebugIngame>();
    panel.board = board;

    // These helpers capture locals by reference and are used only while Build runs. The listeners
    // further down outlive it and capture by value.
    const auto text = [&](const char* name, engine::Vector2 position) {
        return PopupLayout::AddText(name, root, position);
    };
    const auto toggle = [&](const char* name, engine::Vector2 position, bool on) {
        auto& object = GameObject::CreateUI(name, &root);
        object.rectTransform()->SetAnchoredPosition(position);
        object.rectTransform()->SetSizeDelta({80, 80});
        auto& t = object.AddComponent<engine::ui::Toggle>();
        // Set silently; the listeners are added later, and a starting state is no change made by
        // the user.
        t.SetIsOnWithoutNotify(on);
        return &t;
    };
    const auto button = [&](const char* name, engine::Vector2 position) {
        auto& object = GameObject::CreateUI(name, &root);
        object.rectTransform()->SetAnchoredPosition(position);
        object.rectTransform()->SetSizeDelta({140, 90});
        auto& b = object.AddComponent<engine::ui::Button>();
        b.targetGraphic = &object.AddComponent<engine::ui::Image>();
        PopupLayout::AddText("Label", object, {0, 0});
        return &b;
    };
    const auto slider = [&](const char* name, engine::Vector2 position) {
        auto& row = DebugSlider::Build(name, &root);
        row.gameObject().rectTransform()->SetAnchoredPosition(position);
        return &row;
    };

    panel.appVersion = text("AppVersion", {-400, 900});
    panel.solverVersion = text("SolverVersion", {-150, 900});
    panel.strickerVolumeMultiplicationFactor = slider("SVolumeFac", {0, 800});
    panel.strickerSfxPitch = slider("SPitchFac", {0, 700});
    panel.coinVolumeMultiplicationFactor = slider("CVolumeFac", {0, 600});
    panel.coinSfxPitch = slider("CPitchFac", {0, 500});

    // The overlay lies over the board; the player beside it only keeps the clip's time.
    auto& overlay = GameObject::CreateUI("VideoOverlay", &root);
    overlay.rectTransform()->SetSizeDelta({540, 540});
    // The overlay covers the board, so it must not take the pointer events meant for what lies
    // beneath it.
    overlay.AddComponent<engine::ui::Image>().raycastTarget = false;
    panel.videoObject = overlay.rectTransform();
    auto& playerObject = GameObject::CreateUI("VideoPlayer", &root);
    panel.videoPlayer = &playerObject.AddComponent<engine::VideoPlayer>();
    // With looping on, the player wraps at the clip's end, and OnVideoEnd then moves it to the
    // entry's start time.
    panel.videoPlayer->isLooping = true;

    auto& listObject = GameObject::CreateUI("TestCaseVideos", &root);
    listObject.rectTransform()->SetAnchoredPosition({-300, -500});
    listObject.rectTransform()->SetSizeDelta({300, 80});
    listObject.AddComponent<engine::ui::Image>();
    auto& list = listObject.AddComponent<engine::ui::Dropdown>();
    list.captionText = PopupLayout::AddText("Label", listObject, {0, 0});
    auto& templ = GameObject::CreateUI("Template", &listObject);
    auto& item = GameObject::CreateUI("Item", &templ);
    item.AddComponent<engine::ui::Toggle>();
    list.itemText = PopupLayout::AddText("Label", item, {0, 0});
    // The template is only a pattern for the dropdown's rows and stays hidden itself.
    templ.SetActive(false);
    list.templateRect = templ.rectTransform();
    panel.testCaseVideos = &list;

    panel.pVToggle = toggle("PosVertical", {-450, -600}, false);
    panel.sVToggle = toggle("ScaleVertical", {-350, -600}, false);
    panel.playOnShootToggle = toggle("PlayOnShoot", {-250, -600}, false);
    panel.hideVideoToggle = toggle("HideVideo", {-150, -600}, false);
    panel.flipVideo = toggle("FlipVideo", {-50, -600}, false);
    auto& startField = GameObject::CreateUI("VideoStartFrameTime", &root);
    startField.rectTransform()->SetAnchoredPosition({100, -600});
    startField.rectTransform()->SetSizeDelta({160, 80});
    startField.AddComponent<engine::ui::Image>();
    panel.videoStartFrameTime = &startField.AddComponent<engine::ui::InputField>();
    panel.videoStartFrameTime->textComponent = PopupLayout::AddText("Text", startField, {0, 0});
    panel.videoFrameTimeText = text("VideoFrameTime", {300, -600});

    auto* pxMinus = button("PosMinus", {-450, -700});
    auto* pxPlus = button("PosPlus", {-300, -700});
    auto* sxMinus = button("ScaleMinus", {-150, -700});
    auto* sxPlus = button("ScalePlus", {0, -700});
    // The hold detector sits on the same object as the button. Update polls it for repeated steps,
    // while the button's own click listener is attached further down.
    panel.pxMinus = &pxMinus->gameObject().AddComponent<DebugButtonExtraComponent>();
    panel.pxPlus = &pxPlus->gameObject().AddComponent<DebugButtonExtraComponent>();
    panel.sxMinus = &sxMinus->gameObject().AddComponent<DebugButtonExtraComponent>();
    panel.sxPlus = &sxPlus->gameObject().AddComponent<DebugButtonExtraComponent>();

    panel.roomIDTxt = text("RoomID", {-400, 400});
    panel.turnCounterTxt = text("TurnCounter", {-400, 350});
    panel.lastValidChecksumFromServerTxt = text("ServerChecksum", {-400, 300});
    panel.clientChecksumTxt = text("ClientChecksum", {-400, 250});
    panel.wormholeStatsTxt = text("WormholeStats", {-400, 200});

    // The listeners can outlive the panel, so they hold this reference and test it before each
    // use.
    engine::Ref<DebugIngame> self(&panel);
    // Turns a member function without arguments into a listener. The returned lambda copies self
    // and action, because the parameter is gone by the time a click arrives.
    const auto on = [self](void (DebugIngame::*action)()) {
        return [self, action] {
            if (self) (self.get()->*action)();
        };
    };
    const std::vector<std::pair<const char*, void (DebugIngame::*)()>> actions = {
        {"Set0", &DebugIngame::OnSet0},
        {"Set1", &DebugIngame::OnSet1},
        {"Set2", &DebugIngame::OnSet2},
        {"Set3", &DebugIngame::OnSet3},
        {"ClearBoard", &DebugIngame::OnClearBoard},
        {"AddCoin", &DebugIngame::OAddCoin},
        {"RestoreFromCache", &DebugIngame::OnRestoreFromCache},
        {"DebugDisconnect", &DebugIngame::OnDebugDisconnect},
        {"PlayVideo", &DebugIngame::OnTestVideoPlayback},
        {"SaveOverlay", &DebugIngame::OnSaveOverlaySizes},
        {"BoardSimulate", &DebugIngame::OnBoardSimulate},
        {"StrickerSimulate", &DebugIngame::OnStrickerSimulate},
    };
    // The action buttons form one row in table order, 80 units apart: the first at x = -450, the
    // second at -370, the twelfth at 430. A new entry in the table extends the row to the right.
    float x = -450;
    for (const auto& [name, action] : actions) {
        button(name, {x, -800})->onClick.AddListener(on(action));
        x += 80;
    }
    // A click adds one step to those Update makes while the button is down, so a tap too short to
    // be seen by Update still moves the overlay.
    pxMinus->onClick.AddListener(on(&DebugIngame::OnVideoObjectPosMinus));
    pxPlus->onClick.AddListener(on(&DebugIngame::OnVideoObjectPosPlus));
    sxMinus->onClick.AddListener(on(&DebugIngame::OnVideoObjectScaleMinus));
    sxPlus->onClick.AddListener(on(&DebugIngame::OnVideoObjectScalePlus));
    // The event hands over the new index, which is dropped; OnVideoChange asks the dropdown for
    // its current value through SelectedVideo.
    list.onValueChanged.AddListener([f = on(&DebugIngame::OnVideoChange)](int) { f(); });
    panel.hideVideoToggle->onValueChanged.AddListener([f = on(&DebugIngame::OnHideVide)](bool) { f(); });
    panel.flipVideo->onValueChanged.AddListener([self](bool) {
        if (self && self->flipVideo) self->OnFlipVideo(*self->flipVideo);
    });
    // The edited text is ignored in favour of the field itself, which OnStartFrameTimeChange
    // reads. The field is tested again because it may have been destroyed apart from the panel.
    panel.videoStartFrameTime->onEndEdit.AddListener([self](const std::string&) {
        if (self && self->videoStartFrameTime) self->OnStartFrameTimeChange(*self->videoStartFrameTime);
    });
    return panel;
}

// ---- Lifecycle ------------------------------------------------------------------------------------

void DebugIngame::SetSliderProperty(DebugSlider* slider, const std::string& label, float initialValue, float min,
                                    float max, DebugSlider::CallbackDelegate_slider callback) {
    // A slider missing from the layout is skipped, so Start can configure all of them without
    // checking. The value is set silently and before the callback, which keeps the set-up from
    // changing the board's sounds; Bind comes last, when the row is complete.
    if (!slider) return;
    slider->min = min;
    slider->max = max;
    if (slider->propertyName) slider->propertyName->text = label;
    slider->SetValueWithoutNotify(initialValue);
    slider->callback = std::move(callback);
    slider->Bind();
}

void DebugIngame::Start() {
    // Published here and not in Build, so instance is set only once Start has run; OnDestroy
    // clears it only if it still points to this panel.
    instance = this;
    if (appVersion) appVersion->text = "v" + Setting("TWSDK", "AppVersion");
    if (solverVersion) solverVersion->text = "Solver - v" + std::to_string(P::PluginCarrom_getSolverVersion());
    engine::Ref<DebugIngame> self(this);
    // The board is looked up again on each change, so a replaced board is followed. The value goes
    // to the pieces present at that moment; a piece added afterwards gets it with the next
    // movement of the slider.
    SetSliderProperty(strickerVolumeMultiplicationFactor, "SVolume Fac", 1, 0.1f, 1.5f, [self](float, float value) {
        clog::debug("calculatedValue " + Seconds(value));
        if (!self || !self->board) return;
        for (auto& [name, stricker] : self->board->strickers)
            if (stricker) stricker->sfxDragVolumeMultiplier = value;
    });
    // Pitch is set on the drag sound's audio source, unlike volume, which is a multiplier on the
    // piece. A piece without that source is passed over.
    SetSliderProperty(strickerSfxPitch, "SPitch Fac", 1, 0.1f, 1.5f, [self](float, float value) {
        if (!self || !self->board) return;
        for (auto& [name, stricker] : self->board->strickers)
            if (stricker && stricker->sfxStrickerDrag) stricker->sfxStrickerDrag->SetPitch(value);
    });
    SetSliderProperty(coinVolumeMultiplicationFactor, "CVolume Fac", 1, 0.1f, 1.5f, [self](float, float value) {
        if (!self || !self->board) return;
        for (auto& [name, coin] : self->board->coins)
            if (coin) coin->sfxDragVolumeMultiplier = value;
    });
    SetSliderProperty(coinSfxPitch, "CPitch Fac", 1, 0.1f, 1.5f, [self](float, float value) {
        if (!self || !self->board) return;
        for (auto& [name, coin] : self->board->coins)
            if (coin && coin->sfxPuckDrag) coin->sfxPuckDrag->SetPitch(value);
    });
    FillTestVideos();
    // Hidden last, once everything above is filled in; the panel has to be activated from
    // elsewhere to be seen.
    gameObject().SetActive(false);
}

void DebugIngame::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Repeats the nudge in each frame in which a button is held. With minus and plus held together,
// both steps run and cancel out, apart from the jump NudgeScale makes near zero.
void DebugIngame::Update() {
    if (pxMinus && pxMinus->buttonPressed) OnVideoObjectPosMinus();
    if (pxPlus && pxPlus->buttonPressed) OnVideoObjectPosPlus();
    if (sxMinus && sxMinus->buttonPressed) OnVideoObjectScaleMinus();
    if (sxPlus && sxPlus->buttonPressed) OnVideoObjectScalePlus();
    // Refreshed only during playback, so after a stop the last time stays readable.
    if (videoPlayer && videoPlayer->isPlaying() && videoFrameTimeText)
        videoFrameTimeText->text = Seconds(videoPlayer->time());
}

// ---- Read-outs ------------------------------------------------------------------------------------

void DebugIngame::SetTurnCounter(std::int32_t cntr, bool validate) {
    if (turnCounterTxt) turnCounterTxt->text = std::to_string(cntr);
    // Passing false leaves the checksum colour alone, which lets a caller change several read-outs
    // and compare them once at the end.
    if (validate) Validate();
}

void DebugIngame::SetLastValidChecksumFromServerText(const std::string& lastValidChecksum, bool validate) {
    // The marker must stay three characters long, as Validate cuts exactly that many off before
    // comparing.
    if (lastValidChecksumFromServerTxt) lastValidChecksumFromServerTxt->text = "SR " + lastValidChecksum;
    if (validate) Validate();
}

void DebugIngame::SetClientChecksum(const std::string& checksum, bool validate) {
    if (clientChecksumTxt) clientChecksumTxt->text = "CL " + checksum;
    if (validate) Validate();
}

// Compares the two labels as shown, without their "SR " and "CL " markers: "SR 1a2b" and "CL 1a2b"
// match and turn the client text white, any difference turns it red. Only the client text is
// coloured.
void DebugIngame::Validate() {
    constexpr std::size_t kPrefix = 3;
    if (!lastValidChecksumFromServerTxt || !clientChecksumTxt) return;
    const std::string& server = lastValidChecksumFromServerTxt->text;
    const std::string& client = clientChecksumTxt->text;
    // A label not yet filled in may be shorter than its marker, and substr would throw on it. A
    // text of just the marker passes and compares as an empty checksum.
    if (server.size() < kPrefix || client.size() < kPrefix) return;
    clientChecksumTxt->color = server.substr(kPrefix) == client.substr(kPrefix) ? kWhite : kRed;
}

void DebugIngame::SetWormHoleStats(const std::vector<std::string>& destinationPids) {
    if (!wormholeStatsTxt) return;
    // Asked before GetSafe, so the read-out fetches a WormHole only when one exists and otherwise
    // says so.
    if (!TW::WormHole::Exists()) {
        wormholeStatsTxt->text = "WormHole NOT Inited :(";
        return;
    }
    auto wormHole = TW::WormHole::GetSafe();
    std::string text;
    for (const auto& pid : destinationPids) {
        text += pid;
        auto member = wormHole->GetWorkingPaired(pid);
        // A peer is shown as its id followed by ":NP" when it has no working pair, by its
        // preferred address when it has one, or by ":AA" when it is paired without a preferred
        // address.
        if (!member) {
            text += ":NP";
            continue;
        }
        if (auto preferred = member->GetPreferredAddr()) {
            text += ":" + preferred->ToString();
        } else {
            text += ":AA";
        }
        text += "||";
    }
    wormholeStatsTxt->text = text;
}

// ---- Board tools ----------------------------------------------------------------------------------

void DebugIngame::SetFormationAndReset(std::int64_t formation) {
    auto* match = Gameplay::GetInstance();
    if (!match) return;
    // The mask is handed over before the reset, so that the reset finds the new formation. Without
    // a running match neither call is made.
    match->SetFormation(formation);
    match->ResetGameBoard();
}

// The masks differ in their set bits: 0x7FFFF has bits 0 to 18, 0x7FFFE the same without bit 0,
// 0x4CCFE bits 1 to 7, 10, 11, 14, 15 and 18, and 0x7F bits 0 to 6.
void DebugIngame::OnSet0() { SetFormationAndReset(0x7FFFF); }
void DebugIngame::OnSet1() { SetFormationAndReset(0x7FFFE); }
void DebugIngame::OnSet2() { SetFormationAndReset(0x4CCFE); }
void DebugIngame::OnSet3() { SetFormationAndReset(0x7F); }

// Goes straight to the solver and so, unlike the formation buttons, does not ask for a running
// match.
void DebugIngame::OnClearBoard() { P::PluginCarrom_clearAllCoins(); }

void DebugIngame::OAddCoin() {
    // Only arms the match: the coin is added on the next touch, not by this click.
    if (auto* match = Gameplay::GetInstance()) match->DebugAddACoinOnNextTouch();
}

void DebugIngame::OnRestoreFromCache() {
    if (auto* match = Gameplay::GetInstance()) match->RestoreCoinsFromCache();
}

void DebugIngame::OnDebugDisconnect() {
    clog::debug("OnDebugDisconnect");
    if (auto game = Globals::GetMg()) game->SimulateBadDisconnect(10000);
}

// ---- Test videos ----------------------------------------------------------------------------------

void DebugIngame::FillTestVideos() {
    // Without a load response the list keeps whatever options it had. Otherwise it is rebuilt from
    // the response present at the time of the call.
    if (!testCaseVideos || !Globals::carromPlayerLoadResponse) return;
    testCaseVideos->ClearOptions();
    // "none" comes first, so index 0 is always the choice without a video. The name is reserved:
    // SelectedEntry never looks it up among the videos.
    std::vector<std::string> names = {"none"};
    const auto& solverConfigs = Globals::carromPlayerLoadResponse->solverConfigs;
    if (solverConfigs && solverConfigs->debugData && solverConfigs->debugData->testVideos)
        for (const auto& [name, video] : *solverConfigs->debugData->testVideos) names.push_back(name);
    testCaseVideos->AddOptions(names);
    // Selected silently, because a notification would run OnVideoChange before the user has picked
    // anything.
    testCaseVideos->SetValueWithoutNotify(0);
}

// Gives the text of the chosen option, or an empty string when there is no list, no option or an
// index out of range. Callers treat empty and "none" differently: only "none" is a deliberate
// choice to switch the video off.
std::string DebugIngame::SelectedVideo() const {
    if (!testCaseVideos || testCaseVideos->options.empty()) return "";
    const int index = testCaseVideos->value();
    if (index < 0 || index >= static_cast<int>(testCaseVideos->options.size())) return "";
    return testCaseVideos->options[static_cast<std::size_t>(index)].text;
}

// Finds the chosen video's entry in the load response by walking its optional parts. The pointer
// leads into the shared response, so writing through it changes the entry for later selections
// too. Look it up again for each use, since a replaced response would leave an old pointer
// dangling.
TestCaseVideoStruct* DebugIngame::SelectedEntry() const {
    const std::string name = SelectedVideo();
    if (name.empty() || name == "none" || !Globals::carromPlayerLoadResponse) return nullptr;
    const auto& solverConfigs = Globals::carromPlayerLoadResponse->solverConfigs;
    if (!solverConfigs || !solverConfigs->debugData || !solverConfigs->debugData->testVideos) return nullptr;
    auto& videos = *solverConfigs->debugData->testVideos;
    const auto it = videos.find(name);
    return it == videos.end() ? nullptr : &it->second;
}

void DebugIngame::OnVideoChange() {
    // The previous selection's listener goes first; otherwise each change would add one more call
    // of OnVideoEnd per loop. Zero stands for no listener, and the early returns below leave it
    // that way.
    if (videoPlayer && endListener_) videoPlayer->loopPointReached.RemoveListener(endListener_);
    endListener_ = 0;
    const std::string name = SelectedVideo();
    clog::debug("TestVideo config selected " + name);
    // Switches player and overlay off and leaves the board as it is. An empty name does not come
    // in here; it goes on to the warning about a missing entry.
    if (name == "none") {
        if (videoPlayer) {
            videoPlayer->Stop();
            videoPlayer->gameObject().SetActive(false);
        }
        if (videoObject) videoObject->gameObject().SetActive(false);
        return;
    }
    if (videoPlayer) {
        // Activated before it is used, because an earlier choice of "none" may have switched the
        // object off.
        videoPlayer->gameObject().SetActive(true);
        videoPlayer->Stop();
    }
    if (videoObject) videoObject->gameObject().SetActive(true);
    TestCaseVideoStruct* entry = SelectedEntry();
    if (!entry) {
        clog::warn("Video config not found !!!");
        return;
    }
    if (videoObject) {
        // The server's placement is applied first as the default; ApplyStoredOverlay further down
        // replaces the parts that were saved on this device.
        videoObject->SetLocalScale({entry->scaleX, entry->scaleY, 1});
        videoObject->SetLocalPosition({entry->posX, entry->posY, 0});
    }
    if (videoPlayer) {
        // Only the file's own name: the server's text picks a clip, never a folder.
        const std::string clipName = std::filesystem::path(name).filename().stem().string();
        // A name like "folder/shot.mp4" is reduced to "shot" for loading, while the entry is still
        // found under the full name.
        auto clip = TW::TWSDK::LoadAsset<engine::VideoClip>("debug/testCaseVideos/" + clipName);
        if (!clip) clog::warn("Video clip not found : " + clipName);
        // Set even when loading failed, so the player does not go on with the clip of the previous
        // selection.
        videoPlayer->SetClip(clip);
        videoPlayer->Stop();
        // The start time is set after Stop, so that stopping cannot undo it.
        videoPlayer->SetTime(entry->startframetime);
        engine::Ref<DebugIngame> self(this);
        endListener_ = videoPlayer->loopPointReached.AddListener([self](engine::VideoPlayer&) {
            if (self) self->OnVideoEnd();
        });
    }
    // Written silently as the default; a stored start time may overwrite it in ApplyStoredOverlay.
    if (videoStartFrameTime) videoStartFrameTime->SetTextWithoutNotify(Seconds(entry->startframetime));
    // The overlay was made visible above, so the hide toggle has to agree with it. This setter
    // notifies, which lets OnHideVide follow.
    if (hideVideoToggle) hideVideoToggle->SetIsOn(false);
    ApplyStoredOverlay(name);
    // Comes last, when overlay and start time are settled, since the commands may clear and refill
    // the board.
    TryArrangeBoard();
}

void DebugIngame::OnVideoEnd() {
    if (!videoPlayer) return;
    // Reads the entry anew on each loop, so a start time edited during playback takes effect at
    // the next wrap.
    if (auto* entry = SelectedEntry()) videoPlayer->SetTime(entry->startframetime);
}

void DebugIngame::OnTestVideoPlayback() {
    if (!videoPlayer) return;
    // Starts from the text in the field and not from the entry, so a stored or freshly typed time
    // applies. Each call jumps back to that time, even in the middle of playback; an unreadable
    // text means 0.
    videoPlayer->SetTime(videoStartFrameTime ? FieldNumber(videoStartFrameTime->text()) : 0);
    videoPlayer->Play();
}

// Starts the clip together with a shot, if the toggle asks for it. It does not check that a video
// is selected.
void DebugIngame::TryPlayOnShoot() {
    if (playOnShootToggle && playOnShootToggle->isOn()) OnTestVideoPlayback();
}

void DebugIngame::OnHideVide() {
    // Only the overlay is hidden; the player is a separate object and keeps running.
    if (videoObject && hideVideoToggle) videoObject->gameObject().SetActive(!hideVideoToggle->isOn());
}

void DebugIngame::OnFlipVideo(const engine::ui::Toggle& flip) {
    // Half a turn about the x axis puts the picture upside down. Switching off resets the whole
    // rotation to zero, not just that axis.
    if (videoObject) videoObject->SetLocalEulerAngles(flip.isOn() ? engine::Vector3{180, 0, 0} : engine::Vector3{});
}

void DebugIngame::NudgePosition(float delta) {
    // Moves the overlay along one axis, vertical when the toggle is on and horizontal otherwise or
    // when the toggle is missing. The overlay moves even if no entry is selected; the result is
    // then not recorded.
    if (!testCaseVideos || testCaseVideos->options.empty() || !videoObject) return;
    engine::Vector3 position = videoObject->localPosition();
    if (pVToggle && pVToggle->isOn()) {
        position.y += delta;
    } else {
        position.x += delta;
    }
    videoObject->SetLocalPosition(position);
    // Both coordinates are written back, so choosing this video again in the same session restores
    // the nudged position without a save.
    if (auto* entry = SelectedEntry()) {
        entry->posX = position.x;
        entry->posY = position.y;
    }
}

void DebugIngame::NudgeScale(float delta) {
    if (!testCaseVideos || testCaseVideos->options.empty() || !videoObject) return;
    engine::Vector3 scale = videoObject->localScale();
    // A reference to the chosen component, so the step and the lower limit below act on that axis
    // alone.
    float& part = sVToggle && sVToggle->isOn() ? scale.y : scale.x;
    part += delta;
    // A vanishing overlay could not be found again to scale it back.
    if (std::abs(part) < kSmallestScale) part = 1;
    // With the limit applied, 0.012 less one step of 0.005 gives 0.007 and jumps to 1. The
    // absolute value is tested, so a negative, mirrored scale such as -0.5 is kept.
    videoObject->SetLocalScale(scale);
    if (auto* entry = SelectedEntry()) {
        entry->scaleX = scale.x;
        entry->scaleY = scale.y;
    }
}

void DebugIngame::OnVideoObjectPosMinus() { NudgePosition(-kPositionStep); }
void DebugIngame::OnVideoObjectPosPlus() { NudgePosition(kPositionStep); }
void DebugIngame::OnVideoObjectScaleMinus() { NudgeScale(-kScaleStep); }
void DebugIngame::OnVideoObjectScalePlus() { NudgeScale(kScaleStep); }

void DebugIngame::OnStartFrameTimeChange(const engine::ui::InputField& inputField) {
    if (!testCaseVideos || testCaseVideos->options.empty()) return;
    // Unreadable text counts as 0 and is stored as such, which sends the clip back to its
    // beginning.
    const double t = FieldNumber(inputField.text());
    if (videoPlayer) videoPlayer->SetTime(t);
    clog::debug("Video start frame time set to " + Seconds(t));
    if (auto* entry = SelectedEntry()) entry->startframetime = t;
}

void DebugIngame::OnSaveOverlaySizes() {
    const std::string name = SelectedVideo();
    if (name.empty() || name == "none" || !videoObject) return;
    // The stored object is read first and only this video's key is replaced, so placements saved
    // for other videos survive.
    Json stored = StoredOverlays();
    // Takes the overlay as it stands now, not the entry, so the flip is saved too. The key names
    // must match those ApplyStoredOverlay reads.
    stored[name] = Json{{"position", VectorJson(videoObject->localPosition())},
                        {"scale", VectorJson(videoObject->localScale())},
                        {"flip", VectorJson(videoObject->localEulerAngles())},
                        {"startTime", videoStartFrameTime ? FieldNumber(videoStartFrameTime->text()) : 0.0}};
    engine::PlayerPrefs::SetString(kOverlayPreferencesKey, stored.dump());
    // Writes the preferences out at once, so the placement does not depend on a later save.
    engine::PlayerPrefs::Save();
}

void DebugIngame::ApplyStoredOverlay(const std::string& name) {
    // Restores what was saved for this video, each part by itself: a missing or malformed one is
    // skipped and leaves the value OnVideoChange has just set.
    if (name.empty() || name == "none" || !videoObject) return;
    const Json stored = StoredOverlays();
    const auto it = stored.find(name);
    if (it == stored.end() || !it->is_object()) return;
    if (auto position = VectorOf(*it, "position")) videoObject->SetLocalPosition(*position);
    if (auto scale = VectorOf(*it, "scale")) videoObject->SetLocalScale(*scale);
    if (auto flip = VectorOf(*it, "flip")) {
        videoObject->SetLocalEulerAngles(*flip);
        // The toggle is updated silently, since OnFlipVideo would replace the rotation that was
        // just restored.
        if (flipVideo) flipVideo->SetIsOnWithoutNotify(videoObject->localEulerAngles().z > 170);
    }
    const auto start = it->find("startTime");
    if (start != it->end() && start->is_number() && std::isfinite(start->get<double>())) {
        const double seconds = start->get<double>();
        // Stored in the entry for OnVideoEnd and in the field for OnTestVideoPlayback, because
        // looping and starting take the time from different places.
        if (auto* entry = SelectedEntry()) entry->startframetime = seconds;
        if (videoStartFrameTime) videoStartFrameTime->SetTextWithoutNotify(Seconds(seconds));
    }
}

void DebugIngame::TryArrangeBoard() {
    if (!testCaseVideos || testCaseVideos->options.empty() || !Globals::carromPlayerLoadResponse) return;
    TestCaseVideoStruct* entry = SelectedEntry();
    // An entry without commands leaves the board and the turn untouched.
    if (!entry || !entry->commands || entry->commands->empty()) return;
    for (const TestCmdBuffer& command : *entry->commands) {
        // Missing command names and arguments become empty, so they match no branch or fail its
        // size test. Such a command is passed over and the next one still runs.
        const std::string cmd = command.cmd.value_or("");
        const std::vector<float> args = command.args.value_or(std::vector<float>{});
        if (cmd == "clear") {
            P::PluginCarrom_clearAllCoins();
        } else if (cmd == "formation" && !args.empty()) {
            // A float holds whole numbers up to 2^24 exactly, so a 19-bit mask such as 524287
            // (0x7FFFF) arrives unchanged.
            const double mask = args[0];
            // A mask the server sent as a float: only whole values a 64-bit mask can hold.
            if (!std::isfinite(mask) || mask < 0 || mask >= 9223372036854775808.0) {
                clog::warn("Test video formation is no mask");
                continue;
            }
            SetFormationAndReset(static_cast<std::int64_t>(mask));
        } else if (cmd == "placement" && args.size() >= 2) {
            // Without a board area the coordinates cannot be scaled; only this command is skipped.
            if (!board || !board->boardRectTransform) continue;
            const engine::Rect rect = board->boardRectTransform->rect();
            const engine::Vector2 centre = rect.center();
            // Arguments are taken as x and y pairs, and a last one without a partner is ignored:
            // three values place at most one coin.
            for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
                // The search starts at 0 for each pair and takes the first id for which the board
                // has no coin, so gaps are filled before higher ids. When all 37 are in use, the
                // pair is dropped.
                std::int32_t id = 0;
                while (id <= kMaxCoinId && board->GetCoin("c" + std::to_string(id))) ++id;
                if (id > kMaxCoinId) continue;
                // Arguments count from the centre in half widths and half heights, with 1 at the
                // edge. In a rect 800 wide and centred on 0, 0.5 gives x = 200, which becomes
                // 819200 after the multiplication by 4096.
                const auto x = ToInt32(centre.x + args[i] * rect.width / 2);
                const auto y = ToInt32(centre.y + args[i + 1] * rect.height / 2);
                // Checked a second time because the product can leave the 32-bit range although x
                // fitted: 524287 still passes, 524288 gives 2147483648 and drops the coin.
                const auto fx = x ? ToInt32(static_cast<double>(*x) * 4096) : std::nullopt;
                const auto fy = y ? ToInt32(static_cast<double>(*y) * 4096) : std::nullopt;
                if (!fx || !fy) continue;
                P::PluginCarrom_addCoinToBoardWithPosx(id, *fx, *fy);
            }
        }
    }
    // Runs after the whole list, even if some commands were skipped, so the local player gets the
    // turn on the finished board.
    P::PluginCarrom_tryTurnForPlayer(CarromPlugin::PLAYER_SELF, false);
    if (!board) return;
    // The other player's striker is hidden and the own one shown, to go with the turn just given.
    // Either may be missing.
    if (auto* top = board->GetStricker(CarromPlugin::PLAYER_TOP)) {
        top->hideStricker();
        top->hideAllDecorations();
    }
    if (auto* self = board->GetStricker(CarromPlugin::PLAYER_SELF)) self->showStricker();
}

// ---- Clipboard simulation ---------------------------------------------------------------------------

void DebugIngame::OnBoardSimulate() {
    const std::string text = engine::Application::clipboard();
    clog::error(text);
    auto parsed = platform::json::parse(text);
    std::optional<std::vector<std::int32_t>> coinInfo;
    // The result of the parse is tested before find, as the clipboard can hold any text.
    if (parsed && parsed->is_object()) {
        const auto it = parsed->find("coininfo");
        if (it != parsed->end()) coinInfo = Int32Array(*it);
    }
    // Leaves before the board is cleared, so an unsuitable clipboard costs no coins. An empty
    // array is valid, though, and results in an empty board.
    if (!coinInfo) {
        clog::warn("Board simulate: the clipboard holds no coin info");
        return;
    }
    std::string shown;
    for (const auto value : *coinInfo) shown += std::to_string(value) + ",";
    clog::error(shown);
    P::PluginCarrom_clearAllCoins();
    // The first number is skipped and the rest is read in threes as id, x and y, passed on without
    // scaling. For 9, 5, 100, 200, 6, 300 one coin is added, id 5 at 100, 200; the incomplete rest
    // is ignored. Adding 2 to i also avoids subtracting from the size of an empty array.
    for (std::size_t i = 1; i + 2 < coinInfo->size(); i += 3)
        P::PluginCarrom_addCoinToBoardWithPosx((*coinInfo)[i], (*coinInfo)[i + 1], (*coinInfo)[i + 2]);
}

void DebugIngame::OnStrickerSimulate() {
    const std::string text = engine::Application::clipboard();
    clog::error(text);
    auto parsed = platform::json::parse(text);
    // Stays empty unless the text is an object whose "attribute" object holds an "args" array of
    // 32-bit integers, so a failure at any level ends in the one warning below.
    std::optional<std::vector<std::int32_t>> args;
    if (parsed && parsed->is_object()) {
        const auto attribute = parsed->find("attribute");
        if (attribute != parsed->end()) {
            clog::error(attribute->dump());
            if (attribute->is_object()) {
                const auto list = attribute->find("args");
                if (list != attribute->end()) {
                    clog::error(list->dump());
                    args = Int32Array(*list);
                }
            }
        }
    }
    // Four numbers are needed for the shot; further ones are allowed and ignored.
    if (!args || args->size() < 4) {
        clog::warn("Stricker simulate: the clipboard holds no striker input");
        return;
    }
    // Fired as the top player's shot, so it takes the remote path of the solver and not the local
    // player's input.
    P::PluginCarrom_remoteFirex(CarromPlugin::PLAYER_TOP, (*args)[0], (*args)[1], (*args)[2], (*args)[3]);
}

// ---- Device folders ---------------------------------------------------------------------------------

std::string DebugIngame::GetAndroidInternalFilesDir() {
#if defined(__ANDROID__)
    // The order matters, because the first root that exists wins: without /mnt/sdcard but with
    // /sdcard the result is "/sdcard/Download/cptest".
    for (const char* root : {"/mnt/sdcard", "/sdcard", "/storage/sdcard0", "/storage/sdcard1"}) {
        clog::debug(std::string("Checking path --> ") + root);
        std::error_code error;
        // The overload with an error code does not throw for a root that cannot be examined; such
        // a root counts as absent and the next one is tried.
        if (std::filesystem::exists(root, error)) {
            clog::debug(std::string("Found path ") + root);
            // Only the root has been checked, so a caller cannot assume that the folder below it
            // exists.
            return std::string(root) + "/Download/cptest";
        }
    }
#endif
    // Reached on other platforms and when no root exists; callers must treat the empty string as
    // no folder.
    return "";
}
