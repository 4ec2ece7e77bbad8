// The GIF recorder of match moments: made on first use, over the device's screen recorder
// (platform/device/ScreenRecorder.h). The online match starts a recording when the local player
// shoots and stops it when the turn ends; a recorded highlight is shared over the platform share
// sheet. Without a recorder that can record, a start is logged and nothing runs. Depends on
// platform/device/ScreenRecorder.h.
//
// Thread safety: main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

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

    // ---- Sharing a highlight ----
    enum class ShareStrategy { Link = 0 };
    struct ShareConfig {
        std::string modalTitle;
        std::string message;
        std::map<std::string, std::string> data;
        ShareStrategy strategy = ShareStrategy::Link;
    };
    // Opens the share sheet with the title and the message and counts
    // ("gifshare", 1, "sent_share_gif", link). The link is the recording's address once the
    // recorder has one; empty until then.
    void shareRecording(const ShareConfig& config);
    std::string recordingLink;

  private:
    std::shared_ptr<platform::ScreenRecorder> recorder_ = std::make_shared<platform::LocalScreenRecorder>();
};

}  // namespace TW
