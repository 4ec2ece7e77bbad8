// The GIF recorder of match moments: made on first use, over the device's screen recorder
// (platform/device/ScreenRecorder.h). The online match starts a recording when the local player
// shoots and stops it when the turn ends. Without a recorder that can record, a start is logged
// and nothing runs. Depends on platform/device/ScreenRecorder.h.
//
// Thread safety: main thread.
#pragma once

#include <memory>

#include "platform/device/ScreenRecorder.h"

namespace TW {

// The settings of one recording; the match records with the defaults.
struct RecordingConfig {};

class TWRecorder {
  public:
    static TWRecorder& GetInstance();

    void startRecording(const RecordingConfig& recordingConfig = {});
    void stopRecording();
    bool isRecording() const;

    // The device recorder behind the facade (a local one that cannot record until replaced).
    void SetScreenRecorder(std::shared_ptr<platform::ScreenRecorder> recorder);
    const std::shared_ptr<platform::ScreenRecorder>& GetScreenRecorder() const { return recorder_; }

  private:
    std::shared_ptr<platform::ScreenRecorder> recorder_ = std::make_shared<platform::LocalScreenRecorder>();
};

}  // namespace TW
