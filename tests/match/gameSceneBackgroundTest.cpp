// The game scene's background and board glow: which pictures a room's board id and the match type
// choose, over packaged assets of the test's own (the real ones plus a few board pictures).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/SceneManager.h"
#include "frame/ConfigManager.h"
#include "frame/GameModeConfig.h"
#include "match/gameScene.h"
#include "tests/frame/GlobalsTestSupport.h"

namespace {

using T = Gameplay::GAMEPLAY_TYPE;
namespace fs = std::filesystem;

// A picture header that reads as 8 x 8 pixels.
std::string TinyPng() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\x00\x00\x00\x0dIHDR", 8);
    png += std::string("\x00\x00\x00\x08\x00\x00\x00\x08\x08\x06\x00\x00\x00", 13);
    png += std::string(4, '\0');
    return png;
}

// The packaged assets (linked) plus board pictures, in a folder removed afterwards.
struct BoardArt {
    BoardArt() : root(fs::temp_directory_path() / ("brinzel-board-art-" + std::to_string(::getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root);
        // The folder the board pictures go into is made here and only its entries are linked, so
        // that the pictures never land in the packaged assets through a link.
        const fs::path assets = fs::path(BRINZEL_SOURCE_DIR) / "assets";
        for (const auto& entry : fs::directory_iterator(assets)) {
            if (entry.path().filename() == "gamemodes") continue;
            fs::create_directory_symlink(entry.path(), root / entry.path().filename());
        }
        fs::create_directories(root / "gamemodes");
        if (fs::is_directory(assets / "gamemodes"))
            for (const auto& entry : fs::directory_iterator(assets / "gamemodes"))
                fs::create_directory_symlink(entry.path(), root / "gamemodes" / entry.path().filename());
        for (const char* picture :
             {"gamemodes/boards/b0/boardBg", "gamemodes/boards/b0/gamebg", "gamemodes/boards/b0/boardGlow",
              "gamemodes/boards/b7/boardBg", "gamemodes/boards/b7/gamebg", "gamemodes/boards/b7/boardGlow",
              "gamemodes/boards/b8/boardBg", "deepening/gamebg", "luckyShot/gamebg"}) {
            const fs::path file = root / (std::string(picture) + ".png");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << TinyPng();
        }
    }
    ~BoardArt() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

struct BoardArtHolder {
    BoardArt art_;
};

class gameSceneBackgroundTest : protected BoardArtHolder, public frametest::GlobalsFixture<sdktest::SdkTest> {
  protected:
    gameSceneBackgroundTest() : GlobalsFixture(Options(art_)) {
        ConfigManager::Init();
        engine::SceneManager::RegisterScene("empty-after-background", [] {});
    }

    static engine::testing::TestEngineOptions Options(const BoardArt& art) {
        auto options = QuietOptions();
        options.assetsDir = art.root;
        return options;
    }

    // The room "1" of mode "2" plays on the board id given.
    static void RoomBoard(const std::string& boardId) {
        RoomConfig room;
        room.roomid = "1";
        room.boardid = boardId;
        ModeConfig mode;
        mode.modeId = "2";
        mode.rooms = std::vector<RoomConfig>{room};
        GameModeConfig::init(std::vector<ModeConfig>{mode});
    }

    // The picture's path below the assets folder, without extension; "" for none.
    std::string PathOf(const engine::SpritePtr& sprite) const {
        if (!sprite || sprite->file.empty()) return "";
        return fs::relative(sprite->file, art_.root).replace_extension().generic_string();
    }
};

TEST_F(gameSceneBackgroundTest, TheRoomsBoardAndTheTypeChooseBackgroundAndGlow) {
    struct Case {
        T type;
        std::string boardId;
        std::string background;  // "default": the scene's default background
        std::string glow;        // "": none set
    };
    const std::vector<Case> cases = {
        {T::ONLINE_BOT, "b7", "gamemodes/boards/b7/gamebg", "gamemodes/boards/b7/boardGlow"},
        // Deepening and Lucky Shot have backgrounds of their own; the glow stays the board's.
        {T::OFFLINE_DEEPENING, "b7", "deepening/gamebg", "gamemodes/boards/b7/boardGlow"},
        {T::OFFLINE_LUCKY_SHOT, "b7", "luckyShot/gamebg", "gamemodes/boards/b7/boardGlow"},
        // A board without its own art, or an id that is no plain name, plays on the default board.
        {T::ONLINE_BOT, "b9", "gamemodes/boards/b0/gamebg", "gamemodes/boards/b0/boardGlow"},
        {T::ONLINE_BOT, "../boards/b7", "gamemodes/boards/b0/gamebg", "gamemodes/boards/b0/boardGlow"},
        // A board with art but no background of its own.
        {T::ONLINE_BOT, "b8", "default", ""},
    };
    for (const Case& c : cases) {
        RoomBoard(c.boardId);
        gameScene::SetModeId("2");
        gameScene::SetRoomId("1");
        gameScene::SetGamePlayType(c.type, "default");
        gameScene::BuildLayout();
        engine().Step();
        auto* scene = engine().FindComponent<gameScene>("gameScene");
        ASSERT_NE(scene, nullptr);
        const std::string label = c.boardId + " type " + std::to_string(static_cast<int>(c.type));
        if (c.background == "default") {
            EXPECT_EQ(scene->gameBg->sprite, scene->defaultGameBg) << label;
            EXPECT_EQ(Lines("Loading default gamebg"), 1u) << label;
        } else {
            EXPECT_EQ(PathOf(scene->gameBg->sprite), c.background) << label;
            EXPECT_GE(Lines("Loading customised gamebg"), 1u) << label;
        }
        EXPECT_EQ(PathOf(scene->gameBoardGlow->sprite), c.glow) << label;
        engine::SceneManager::LoadScene("empty-after-background");
        engine().Step();
    }
}

}  // namespace
