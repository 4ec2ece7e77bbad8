// The GIF recorder's start and stop over the device's screen recorder: a recording runs only when
// the device can record, and a stop keeps the clip of a recording that ran.
#include <gtest/gtest.h>

#include <memory>

#include "platform/device/ScreenRecorder.h"
#include "sdk/TWRecorder.h"

namespace {

class TWRecorderTest : public ::testing::Test {
  protected:
    ~TWRecorderTest() override { TW::TWRecorder::GetInstance().SetScreenRecorder(nullptr); }
    TW::TWRecorder& recorder = TW::TWRecorder::GetInstance();
};

TEST_F(TWRecorderTest, ADeviceThatCannotRecordNeverShowsARecordingRunning) {
    recorder.SetScreenRecorder(nullptr);
    recorder.startRecording();
    EXPECT_FALSE(recorder.isRecording());
    recorder.stopRecording();
    EXPECT_FALSE(recorder.GetScreenRecorder()->hasClip());
}

TEST_F(TWRecorderTest, AStopAfterAStartKeepsTheClipAndASecondStopChangesNothing) {
    auto device = std::make_shared<platform::LocalScreenRecorder>(platform::LocalScreenRecorderSettings{true});
    recorder.SetScreenRecorder(device);
    recorder.startRecording();
    EXPECT_TRUE(recorder.isRecording());
    recorder.stopRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(device->hasClip());
    recorder.stopRecording();
    EXPECT_TRUE(device->hasClip());
}

}  // namespace
