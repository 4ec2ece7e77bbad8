// Sharing a recorded highlight. See TWRecorder.h.
#include <utility>

#include "sdk/StatsSink.h"
#include "sdk/TWLogger.h"
#include "sdk/TWRecorder.h"
#include "sdk/TWSDK.h"

namespace TW {

void TWRecorder::shareRecording(const ShareConfig& config) {
    TWLogger::info("Recorder", "Sharing the recorded highlight");
    TWSDK::NativeShareText(config.modalTitle, config.message);
    StatsRow row;
    row.counter = "gifshare";
    row.count = 1;
    row.kingdom = "sent_share_gif";
    row.phylum = recordingLink;
    StatsSink::Send(std::move(row));
}

}  // namespace TW
