// The GIF recorder's instance and its recordings. See TWRecorder.h.
#include "sdk/TWRecorder.h"

#include "sdk/TWLogger.h"

namespace TW {

TWRecorder& TWRecorder::GetInstance() {
    static TWRecorder recorder;
    return recorder;
}

void TWRecorder::startRecording(const RecordingConfig&) {
    if (!recorder_ || !recorder_->start())
        TWLogger::warn("TWRecorder", "startRecording: the screen recorder did not start");
}

void TWRecorder::stopRecording() {
    if (!recorder_ || !recorder_->isRecording()) return;
    if (!recorder_->stop()) TWLogger::warn("TWRecorder", "stopRecording: no clip was kept");
}

bool TWRecorder::isRecording() const { return recorder_ && recorder_->isRecording(); }

void TWRecorder::SetScreenRecorder(std::shared_ptr<platform::ScreenRecorder> recorder) {
    recorder_ = recorder ? std::move(recorder) : std::make_shared<platform::LocalScreenRecorder>();
}

}  // namespace TW
