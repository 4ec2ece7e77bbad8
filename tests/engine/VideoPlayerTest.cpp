// The headless video player under the manual clock: time kept while playing, pause and stop, the
// end of a clip with and without looping, time set from code, and the clip descriptions it reads
// from packaged assets (damaged ones refused).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/VideoClip.h"
#include "engine/VideoPlayer.h"
#include "engine/testing/TestEngine.h"

namespace {

using engine::VideoClip;
using engine::VideoPlayer;
using engine::testing::TestEngine;

engine::testing::TestEngineOptions TenFramesASecond() {
    engine::testing::TestEngineOptions options;
    options.frameSeconds = 0.1;
    return options;
}

VideoPlayer& MakePlayer(double seconds) {
    auto& player = engine::GameObject::Create("Video").AddComponent<VideoPlayer>();
    player.SetClip(VideoClip::Create("clip", 10, static_cast<std::int64_t>(seconds * 10)));
    return player;
}

TEST(VideoPlayer, KeepsTheClipsTimeWhilePlayingAndStopsAtTheEnd) {
    TestEngine t(TenFramesASecond());
    VideoPlayer& player = MakePlayer(1.0);
    int ends = 0;
    player.loopPointReached.AddListener([&](VideoPlayer&) { ++ends; });
    t.Step(3);
    EXPECT_EQ(player.time(), 0) << "nothing moves before Play";
    player.Play();
    t.Step(4);
    EXPECT_NEAR(player.time(), 0.4, 1e-6);
    EXPECT_EQ(player.frame(), 4);
    player.Pause();
    t.Step(3);
    EXPECT_NEAR(player.time(), 0.4, 1e-6);
    EXPECT_TRUE(player.isPaused());
    player.Play();
    t.Step(10);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.time(), 1.0);
    EXPECT_EQ(player.frame(), 9) << "the last frame stays";
    EXPECT_EQ(ends, 1);
    player.Stop();
    EXPECT_EQ(player.time(), 0);
}

TEST(VideoPlayer, ALoopingClipWrapsAndPlaysOnAndItsListenerMayMoveTheTime) {
    TestEngine t(TenFramesASecond());
    VideoPlayer& player = MakePlayer(1.0);
    player.isLooping = true;
    std::vector<double> wrappedAt;
    player.loopPointReached.AddListener([&](VideoPlayer& p) {
        wrappedAt.push_back(p.time());
        p.SetTime(0.5);
    });
    player.SetTime(0.75);
    player.Play();
    t.Step(3);  // 1.05: past the end
    ASSERT_EQ(wrappedAt.size(), 1u);
    EXPECT_NEAR(wrappedAt[0], 0.05, 1e-6);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_NEAR(player.time(), 0.5, 1e-9);
    t.Step(2);
    EXPECT_NEAR(player.time(), 0.7, 1e-6);
}

TEST(VideoPlayer, TimeFromCodeStaysWithinTheClip) {
    TestEngine t;
    VideoPlayer& player = MakePlayer(2.0);
    for (const auto& [set, expected] : std::vector<std::pair<double, double>>{
             {1.5, 1.5}, {-3, 0}, {9, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 0}}) {
        player.SetTime(set);
        EXPECT_EQ(player.time(), expected) << set;
    }
    player.SetClip(nullptr);
    player.SetTime(1);
    EXPECT_EQ(player.time(), 0);
    player.Play();
    EXPECT_FALSE(player.isPlaying()) << "no clip, nothing plays";
}

TEST(VideoPlayer, AnInactiveOrDisabledPlayerDoesNotPlay) {
    TestEngine t(TenFramesASecond());
    VideoPlayer& player = MakePlayer(1.0);
    player.Play();
    t.Step(2);
    player.gameObject().SetActive(false);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.time(), 0) << "stopped, so rewound";
    player.Play();
    EXPECT_FALSE(player.isPlaying());
}

TEST(VideoClip, PackagedDescriptionsLoadByPath) {
    TestEngine t;
    auto clip = engine::Resources::LoadVideoClip("debug/testCaseVideos/break");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "break");
    EXPECT_GT(clip->frameRate, 0);
    EXPECT_GT(clip->length(), 0.5) << "long enough for its start frame";
    EXPECT_EQ(engine::Resources::LoadVideoClip("debug/testCaseVideos/missing"), nullptr);
}

TEST(VideoClip, DamagedDescriptionsAreRefused) {
    const std::vector<std::string> damaged = {"",
                                              "[]",
                                              "{\"frameRate\": 30}",
                                              "{\"frameCount\": 3}",
                                              "{\"frameRate\": 0, \"frameCount\": 3}",
                                              "{\"frameRate\": -1, \"frameCount\": 3}",
                                              "{\"frameRate\": 30, \"frameCount\": -3}",
                                              "{\"frameRate\": 30, \"frameCount\": 1.5}",
                                              "{\"frameRate\": \"30\", \"frameCount\": 3}",
                                              "{\"frameRate\": 1e300, \"frameCount\": 3}",
                                              "{\"frameRate\": 30, \"frameCount\": 18446744073709551615}",
                                              "{\"frameRate\": 30, \"frameCount\": 3, \"width\": -2}",
                                              "{\"frameRate\": 30, \"frameCount\": 3, \"width\": 1e9}",
                                              "{\"frameRate\": 30, \"frameCount\": 3"};
    for (const auto& text : damaged) EXPECT_FALSE(VideoClip::Parse(text).has_value()) << text;
    auto clip = VideoClip::Parse(R"({"frameRate": 25, "frameCount": 50})");
    ASSERT_TRUE(clip.has_value());
    EXPECT_DOUBLE_EQ(clip->length(), 2.0);

    TestEngine t;
    const auto file = engine::Application::persistentDataPath() / "damaged.video";
    std::ofstream(file) << "not a description";
    EXPECT_EQ(VideoClip::FromFile(file), nullptr);
    EXPECT_TRUE(t.log().Contains("Video clip unreadable"));
    std::filesystem::remove(file);
}

}  // namespace
