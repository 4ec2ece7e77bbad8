// Bundle-first asset loading through the SDK root, the remembered bundles, the move into live, the
// SDK root's downloaded-content entry points and the asset move history.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "sdk/AssetBundleManager.h"
#include "sdk/AssetHistMgr.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/EventMgr.h"
#include "sdk/TWSDK.h"

namespace {

namespace fs = std::filesystem;
using sdktest::ReadBytes;
using sdktest::WriteBytes;
using TW::TWSDK;

// Returns just the start of a PNG, 29 bytes: signature, IHDR length and name, width, height and
// five zero bytes. The length 13 is 4 + 4 + 5. There is no checksum or pixel data, so it serves
// only readers that take the size from the header.
std::string Png(std::uint32_t w, std::uint32_t h) {
    // PNG stores numbers with the high byte first: 540 becomes 00 00 02 1C. The braces build the
    // string from four separate chars, so zero bytes are kept.
    auto be = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + be(w) + be(h) + std::string(5, '\0');
}

class AssetBundleManagerTest : public sdktest::ContentTest {
  protected:
    // The manifest is built from an empty list, for tests that need a manager but no content.
    void ServeManifestOnly() { Serve({{"manifest.json", ManifestOf({})}}); }
};

TEST_F(AssetBundleManagerTest, SpritesAndTextsComeFromABundleFolderFirst) {
    // Each copy has its own size, so the size loaded tells the source: b1 exists packaged (8) and
    // in live (540), b2 only packaged (16).
    assets_.Put("gamemodes/boards/b1/boardBg.png", Png(8, 8));
    assets_.Put("gamemodes/boards/b2/boardBg.png", Png(16, 16));
    WriteBytes(live() / "gamemodes/boards/b1/boardBg.png", Png(540, 540));
    WriteBytes(live() / "gamemodes/boards/b1/notes.txt", "bundle notes");

    auto bg = TWSDK::LoadAsset<engine::Sprite>("gamemodes/boards/b1/boardBg");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->size, engine::Vector2(540, 540));
    EXPECT_EQ(TWSDK::LoadAsset<engine::Sprite>("gamemodes/boards/b2/boardBg")->size, engine::Vector2(16, 16));
    // BGGlow is in neither place, which gives null rather than an exception.
    EXPECT_EQ(TWSDK::LoadAsset<engine::Sprite>("gamemodes/boards/b1/BGGlow"), nullptr);
    EXPECT_EQ(TWSDK::LoadAsset("gamemodes/boards/b1/notes")->text, "bundle notes");
}

TEST_F(AssetBundleManagerTest, ABundleThatDoesNotOpenIsRememberedForTheProcess) {
    assets_.Put("skins/red/face.txt", "packaged face");
    // A plain file at the folder's path makes opening the bundle fail, and the load falls back to
    // the packaged copy.
    WriteBytes(live() / "skins/red", "a file where a bundle folder should be");
    EXPECT_EQ(TWSDK::LoadAsset("skins/red/face")->text, "packaged face");
    fs::remove(live() / "skins/red");
    // The bundle would open now, yet the packaged text still comes back, because the earlier
    // failure is not tried again.
    WriteBytes(live() / "skins/red/face.txt", "bundle face");
    EXPECT_EQ(TWSDK::LoadAsset("skins/red/face")->text, "packaged face");
    TWSDK::UnLoadAsset("skins/red");  // not open: stays remembered
    EXPECT_EQ(TWSDK::LoadAsset("skins/red/face")->text, "packaged face");
}

TEST_F(AssetBundleManagerTest, UnloadingForgetsTheBundleAndKeepsWhatWasTaken) {
    assets_.Put("skins/blue/face.txt", "packaged face");
    WriteBytes(live() / "skins/blue/face.txt", "bundle face");
    auto taken = TWSDK::LoadAsset("skins/blue/face");
    ASSERT_TRUE(taken);
    TWSDK::UnLoadAsset("skins/blue");
    fs::remove_all(live() / "skins/blue");
    // With a file in place of the folder, a new attempt to open must fail. Getting the packaged
    // text afterwards shows that unloading really forgot the open bundle.
    WriteBytes(live() / "skins/blue", "no longer a folder");
    EXPECT_EQ(TWSDK::LoadAsset("skins/blue/face")->text, "packaged face");  // opened again, and failed
    EXPECT_EQ(taken->text, "bundle face");
}

TEST_F(AssetBundleManagerTest, PathsThatWouldLeaveTheTreesLoadNothing) {
    // The target exists, so null means that the path was refused and not merely that nothing was
    // found.
    WriteBytes(dataDir() / "TWSDKDownloader/outside/x.txt", "outside live");
    // The paths climb directly, start at the root, climb after first descending, and climb with a
    // backslash.
    for (const char* path : {"../outside/x", "/etc/passwd", "a/../../outside/x", "..\\outside/x"})
        EXPECT_EQ(TWSDK::LoadAsset(path), nullptr) << path;
}

TEST_F(AssetBundleManagerTest, MovingIntoLiveMergesFoldersAndKeepsLiveFiles) {
    // Under temp, the first level is the package and the second is what goes into live:
    // cards-ver3/sub becomes live's sub, without the package name.
    WriteBytes(temp() / "cards-ver3/sub/b", "new b");
    WriteBytes(temp() / "cards-ver3/sub/deeper/d", "new d");
    WriteBytes(temp() / "cards-ver3/loose", "new loose");
    WriteBytes(temp() / "deck-ver1/other/o", "o");
    WriteBytes(live() / "sub/b", "old b");
    WriteBytes(live() / "sub/kept", "kept");
    // A file lying directly in a package is not moved, so this one survives and the package keeps
    // its own copy.
    WriteBytes(live() / "loose", "live loose");
    TW::AssetBundleManager::GetInstance().updateLiveAssetBundles();
    EXPECT_EQ(ReadBytes(live() / "sub/b"), "new b");
    EXPECT_EQ(ReadBytes(live() / "sub/deeper/d"), "new d");
    EXPECT_EQ(ReadBytes(live() / "sub/kept"), "kept");
    EXPECT_EQ(ReadBytes(live() / "loose"), "live loose");
    EXPECT_EQ(ReadBytes(temp() / "cards-ver3/loose"), "new loose");
    EXPECT_EQ(ReadBytes(live() / "other/o"), "o");
    // The moved folder is gone from temp, while the package folders themselves stay behind.
    EXPECT_FALSE(fs::exists(temp() / "cards-ver3/sub"));
    EXPECT_TRUE(fs::is_directory(temp() / "cards-ver3"));
    EXPECT_TRUE(fs::is_directory(temp() / "deck-ver1"));
}

TEST_F(AssetBundleManagerTest, InitTWDLCMakesOneManagerAndKeepsTheCallbackUncalled) {
    ServeManifestOnly();
    int calls = 0;
    auto* first = TWSDK::InitTWDLC([&](TW::EventCode) { ++calls; });
    // A second call without a callback returns the same manager and leaves the first callback in
    // place.
    auto* second = TWSDK::InitTWDLC();
    EXPECT_EQ(first, second);
    EXPECT_EQ(&TWSDK::DLCInstance(), first);
    EXPECT_TRUE(first->IsInitialized());
    EXPECT_TRUE(static_cast<bool>(first->eventMgr.callback()));
    // Setting an event, even an error, does not run the stored callback.
    first->eventMgr.SetEvent(TW::Event{TW::EventCode::ERROR_DECOMPRESS, "x"});
    EXPECT_EQ(calls, 0);
}

// The settings lack the manifest address, the game id and the whole downloader section in turn;
// each case must throw and leave no manager behind.
TEST_F(AssetBundleManagerTest, InitTWDLCWithoutItsSettingsFailsAndMakesNoManager) {
    const std::string settings[] = {
        R"({"TWSDK": {"game_id": "brinzel"}, "TW_Downloader": {"CurrentManifestURL": ""}})",
        R"({"TWSDK": {"game_id": ""}, "TW_Downloader": {"CurrentManifestURL": "http://127.0.0.1:1/m"}})",
        R"({"TWSDK": {"game_id": "brinzel"}})",
    };
    for (const auto& text : settings) {
        UseSettings(text);
        try {
            TWSDK::InitTWDLC();
            ADD_FAILURE() << text;
        } catch (const TW::TWException& error) {
            // The exception's own text is general and is compared exactly, trailing space and
            // newline included; the cause is looked for in the log below.
            EXPECT_EQ(std::string(error.what()), "Error occured while configuring Downloader \n") << text;
        }
        EXPECT_EQ(TW::DownLoadMgr::GetInstance(), nullptr);
    }
    EXPECT_TRUE(Logged("[TWSDK/Base]: Downloader Parameters are not initialized"));
}

TEST_F(AssetBundleManagerTest, DLCInstanceWithoutAManagerFails) {
    try {
        TWSDK::DLCInstance();
        ADD_FAILURE();
    } catch (const TW::TWException& error) {
        // FullText joins the outer message and its nested cause with an arrow, where what() gives
        // the outer one alone.
        EXPECT_EQ(TW::TWException::FullText(error),
                  "Exception occured while fetching Downloader controller instance: \n\n ---> Downloader Parameters "
                  "are not initialized");
    }
    EXPECT_TRUE(Logged("Downloader Parameters are not initialized"));
}

TEST_F(AssetBundleManagerTest, TheMoveHistoryLivesInTheDiskCache) {
    auto& cache = TW::DiskCacheHandler::getInstance();
    // The cache is filled before the history is first asked for, since the list is read from
    // there.
    cache.UpdateData("TWDownloader", "AssetHist",
                     R"({"data": [{"assetName": "cards", "oldPath": "/a", "newPath": "/b"}]})");
    auto& history = TW::AssetHistMgr::GetInstance();
    ASSERT_EQ(history.GetList().size(), 1u);
    EXPECT_EQ(history.GetList()[0].newPath, "/b");
    history.AddToList("deck", "/c", "/d");
    EXPECT_EQ(history.GetList().size(), 1u);
    history.Destroy();
    // The entry comes back without the spaces it was stored with, so Destroy wrote the list anew.
    EXPECT_EQ(cache.Value("TWDownloader", "AssetHist"),
              R"({"data":[{"assetName":"cards","oldPath":"/a","newPath":"/b"}]})");
    history.ClearList();
    EXPECT_TRUE(history.GetList().empty());
    // ClearList removes the cached value as well, so the fallback passed here is returned.
    EXPECT_EQ(cache.Value("TWDownloader", "AssetHist", "absent"), "absent");

    // Dropping the instance makes the next GetInstance read the cache again; text that is not JSON
    // then gives an empty list instead of an exception.
    TW::AssetHistMgr::Reset();
    cache.UpdateData("TWDownloader", "AssetHist", "not json");
    EXPECT_TRUE(TW::AssetHistMgr::GetInstance().GetList().empty());
}

}  // namespace
