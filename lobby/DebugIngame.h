// `DebugIngame`: the testers' panel laid over the game scene: drag-sound sliders for strikers and
// coins, fixed coin formations, clearing the board and adding coins by touch, restoring coins from
// the solver's cache, a forced bad disconnect of the realtime connection, read-outs of the turn
// counter, the board checksums and the peer channel's pairs, and reference videos over the board
// whose board set-ups the server scripts. It registers itself and hides itself when it starts;
// nothing in the game shows it again.
// Clipboard texts for the simulate tools are outside input: text that is not JSON of the expected
// shape is logged as a warning and changes nothing.
// `DebugIngame::Build` lays out one under a parent for a board.
// Depends on lobby/DebugSlider.h, lobby/DebugButtonExtraComponent.h, engine/VideoPlayer.h and the
// engine's widgets; in the .cpp the match, the solver bridge, the realtime client and the peer
// channel.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/VideoPlayer.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "lobby/DebugButtonExtraComponent.h"
#include "lobby/DebugSlider.h"

class Board;
struct TestCaseVideoStruct;

class DebugIngame : public engine::Component {
  public:
    static inline DebugIngame* instance = nullptr;
    static DebugIngame* GetInstance() { return instance; }

    // The preference key of the stored overlay placements.
    static inline const std::string kOverlayPreferencesKey = "videoOverlayPreferences";

    // ---- Laid-out fields, in declaration order ----------------------------------------------
    engine::ui::Text* appVersion = nullptr;
    engine::ui::Text* solverVersion = nullptr;
    DebugSlider* strickerVolumeMultiplicationFactor = nullptr;
    DebugSlider* strickerSfxPitch = nullptr;
    DebugSlider* coinVolumeMultiplicationFactor = nullptr;
    DebugSlider* coinSfxPitch = nullptr;
    engine::VideoPlayer* videoPlayer = nullptr;
    engine::RectTransform* videoObject = nullptr;
    engine::ui::Dropdown* testCaseVideos = nullptr;
    engine::ui::Toggle* pVToggle = nullptr;
    engine::ui::Toggle* sVToggle = nullptr;
    engine::ui::Toggle* playOnShootToggle = nullptr;
    engine::ui::InputField* videoStartFrameTime = nullptr;
    Board* board = nullptr;
    engine::ui::Text* videoFrameTimeText = nullptr;
    DebugButtonExtraComponent* pxMinus = nullptr;
    DebugButtonExtraComponent* pxPlus = nullptr;
    DebugButtonExtraComponent* sxMinus = nullptr;
    DebugButtonExtraComponent* sxPlus = nullptr;
    engine::ui::Toggle* hideVideoToggle = nullptr;
    engine::ui::Toggle* flipVideo = nullptr;
    engine::ui::Text* roomIDTxt = nullptr;
    engine::ui::Text* turnCounterTxt = nullptr;
    engine::ui::Text* lastValidChecksumFromServerTxt = nullptr;
    engine::ui::Text* clientChecksumTxt = nullptr;
    engine::ui::Text* wormholeStatsTxt = nullptr;

    // Lays out the panel under parent for board, active (its start hides it).
    static DebugIngame& Build(engine::GameObject& parent, Board* board);

    // ---- Read-outs ------------------------------------------------------------------------------
    void SetTurnCounter(std::int32_t cntr, bool validate = false);
    void SetLastValidChecksumFromServerText(const std::string& lastValidChecksum, bool validate = false);
    void SetClientChecksum(const std::string& checksum, bool validate = false);
    void SetWormHoleStats(const std::vector<std::string>& destinationPids);

    // ---- Board tools -------------------------------------------------------------------------------
    void OnSet0();
    void OnSet1();
    void OnSet2();
    void OnSet3();
    void OnClearBoard();
    void OAddCoin();
    void OnRestoreFromCache();
    void OnDebugDisconnect();

    // ---- Test videos -------------------------------------------------------------------------------
    void OnVideoChange();
    void OnTestVideoPlayback();
    void TryPlayOnShoot();
    void OnHideVide();
    void OnFlipVideo(const engine::ui::Toggle& flip);
    void OnStartFrameTimeChange(const engine::ui::InputField& inputField);
    void OnVideoObjectPosMinus();
    void OnVideoObjectPosPlus();
    void OnVideoObjectScaleMinus();
    void OnVideoObjectScalePlus();
    void OnSaveOverlaySizes();
    void TryArrangeBoard();

    // ---- Clipboard simulation ------------------------------------------------------------------------
    void OnBoardSimulate();
    void OnStrickerSimulate();

    // The first existing download folder of an Android device; empty anywhere else.
    static std::string GetAndroidInternalFilesDir();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static void SetSliderProperty(DebugSlider* slider, const std::string& label, float initialValue, float min,
                                  float max, DebugSlider::CallbackDelegate_slider callback);
    void FillTestVideos();
    void Validate();
    void SetFormationAndReset(std::int64_t formation);
    // The selected video's name ("" with no options) and its entry in the cached reply (null for
    // "none", without a reply or for a name the reply lacks).
    std::string SelectedVideo() const;
    TestCaseVideoStruct* SelectedEntry() const;
    void NudgePosition(float delta);
    void NudgeScale(float delta);
    void ApplyStoredOverlay(const std::string& name);
    void OnVideoEnd();

    engine::ListenerId endListener_ = 0;
};
