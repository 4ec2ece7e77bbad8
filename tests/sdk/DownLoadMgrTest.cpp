// The downloaded-content manager against the stand-in content server on loopback: the manifest
// attempts, the asset pass (new, unchanged and changed assets, failed downloads and their retry),
// unpacking at once and at start-up, status queries, and the move into live at the next start.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "sdk/AssetBundleManager.h"
#include "sdk/ManifestMgr.h"
#include "sdk/TWSDK.h"
#include "sdk/Utility.h"

namespace {

namespace fs = std::filesystem;
using sdktest::ReadBytes;
using sdktest::TarGz;
using sdktest::TarItem;

// A test here plays one or more program starts against the same folders. Serve() sets what the
// server offers, a manager is made and run, and DownLoadMgr::Reset() followed by InitTWDLC() or
// MakeManager() is the next start. Downloads and unpacked folders land in temp(); what the game
// loads comes from live().
class DownLoadMgrTest : public sdktest::ContentTest {
  protected:
    // Cards version 3 as the content server offers it.
    std::string CardsV3() {
        // The items lie under "cards/", which the unpacked folder "cards-ver3" replaces. Loose
        // bundles, a folder and a loose text are all present because the move into live treats
        // files and folders differently.
        return TarGz({
            {"cards/", "", true},
            {"cards/a.bundle", "a from v3"},
            {"cards/c.bundle", "c from v3"},
            {"cards/top.txt", "downloaded top"},
            {"cards/sub/", "", true},
            {"cards/sub/b.bundle/hello.txt", "hello from v3"},
            {"cards/locale/locale_en.json", R"({"hello": "downloaded"})"},
            {"cards/baseconfigs/physicsConfigs/other.json", "{}"},
        });
    }
    // The version changes only the manifest row; the archive bytes are the same for any version. A
    // test may call this again to replace what was served before.
    void ServeCards(const std::string& version = "3") {
        Serve({{"manifest.json", ManifestOf({{"cards", archiveUrl("cards.tar.gz"), version}})},
               {"cards.tar.gz", CardsV3()}});
    }
    // Counts of state and event codes raised for a name.
    int States(int code, const std::string& name) { return events.count("state " + std::to_string(code) + " " + name); }

    // One recorder serves the whole test, so its counts add up over all managers made in it.
    sdktest::DownloaderEvents events;
};

TEST_F(DownLoadMgrTest, ARunDownloadsAndUnpacksAndTheNextStartMakesItLive) {
    ServeCards();
    auto* manager = TW::TWSDK::InitTWDLC();
    ASSERT_NE(manager, nullptr);
    RunDownload(*manager);

    EXPECT_EQ(ReadBytes(temp() / "cards-ver3/a.bundle"), "a from v3");
    EXPECT_EQ(ReadBytes(temp() / "cards-ver3/sub/b.bundle/hello.txt"), "hello from v3");
    // The archive stays beside its unpacked folder. Later passes compare the manifest with the
    // archives held, so removing it would cause a new download.
    EXPECT_TRUE(fs::is_regular_file(temp() / "cards-ver3.gz"));
    EXPECT_TRUE(fs::is_regular_file(TW::Global::GetRootPath() + "remote.manifest"));
    const std::string archive = (temp() / "cards-ver3.gz").string();
    // The complete list is compared, so order matters and an extra event fails the test: manifest
    // first, then start, downloaded and unpacked, and the finishing state only after unpacking.
    EXPECT_EQ(events.all(), (std::vector<std::string>{"state 1 Manifest", "state 4 cards", "downloaded cards 3",
                                                      "unzipped cards 3", "state 5 cards"}));
    EXPECT_TRUE(Logged("Downloader log :: starting download remote manifest : " + manifestUrl() +
                       " :at: " + TW::Global::GetRootPath() + "remote.manifest"));
    EXPECT_TRUE(Logged("Downloader log :: starting download asset : " + archiveUrl("cards.tar.gz") +
                       " :at: " + temp().string()));
    EXPECT_TRUE(Logged("Assets to download count is 1"));
    EXPECT_TRUE(
        Logged("Downloader log :: finished downloading file : " + archiveUrl("cards.tar.gz") + " :at: " + archive));
    // Nothing is live in the run that downloaded it.
    EXPECT_EQ(TW::TWSDK::LoadAsset("locale/locale_en")->text, R"({"hello": "packaged"})");

    // The next start: live already holds an a.bundle of its own.
    sdktest::WriteBytes(live() / "a.bundle", "a already live");
    // Without the reset the second call would not count as a new start, and the move into live
    // belongs to the start.
    TW::DownLoadMgr::Reset();
    ASSERT_NE(TW::TWSDK::InitTWDLC(), nullptr);
    // A loose file already in live wins over the downloaded one of the same name. The move goes
    // item by item, so c.bundle still arrives although a.bundle was held back.
    EXPECT_EQ(ReadBytes(live() / "a.bundle"), "a already live");
    EXPECT_EQ(ReadBytes(temp() / "cards-ver3/a.bundle"), "a from v3");  // left where it was
    EXPECT_EQ(ReadBytes(live() / "c.bundle"), "c from v3");
    EXPECT_FALSE(fs::exists(temp() / "cards-ver3/c.bundle"));
    EXPECT_EQ(ReadBytes(live() / "sub/b.bundle/hello.txt"), "hello from v3");
    // The folder is moved, not copied: nothing of it remains in temp.
    EXPECT_FALSE(fs::exists(temp() / "cards-ver3/sub"));
    EXPECT_TRUE(fs::is_regular_file(temp() / "cards-ver3.gz"));

    EXPECT_EQ(TW::TWSDK::LoadAsset("sub/b.bundle/hello")->text, "hello from v3");
    EXPECT_EQ(TW::TWSDK::LoadAsset("locale/locale_en")->text, R"({"hello": "downloaded"})");
    // The bundle exists but lacks the asset: nothing, although a packaged one exists.
    EXPECT_EQ(TW::TWSDK::LoadAsset("baseconfigs/physicsConfigs/physicsConfigs"), nullptr);
    // Without "/" always the packaged asset, though live has a top.txt.
    ASSERT_TRUE(fs::exists(live() / "top.txt"));
    EXPECT_EQ(TW::TWSDK::LoadAsset("top")->text, "packaged top");
}

TEST_F(DownLoadMgrTest, TheStandInsOwnContentBecomesALiveBoardSkin) {
    content = std::make_unique<devserver::ContentRoutes>(server);
    RunDownload(*TW::TWSDK::InitTWDLC());
    EXPECT_TRUE(events.has("unzipped boards 1"));
    TW::DownLoadMgr::Reset();
    TW::TWSDK::InitTWDLC();
    // Loaded only after the second start, since the first one merely downloads and unpacks. The
    // size check shows that a real picture was decoded.
    auto bg = TW::TWSDK::LoadAsset<engine::Sprite>("gamemodes/boards/b1/boardBg");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->size, engine::Vector2(4, 4));
}

TEST_F(DownLoadMgrTest, AManifestEqualToTheLocalArchivesDownloadsNothing) {
    ServeCards();
    // The archive's name carries the version that is compared with the manifest. The folder below
    // is needed too, or the start-up pass would find the archive still packed and unpack it.
    sdktest::WriteBytes(temp() / "cards-ver3.gz", CardsV3());
    fs::create_directories(temp() / "cards-ver3");
    auto& manager = MakeManager();
    RunDownload(manager);
    EXPECT_EQ(RequestsFor("/dlc/cards.tar.gz"), 0u);
    // The manifest itself is fetched even when all assets are held; only the comparison afterwards
    // saves the download.
    EXPECT_EQ(RequestsFor("/dlc/manifest.json"), 1u);
    EXPECT_EQ(States(8, "Manifest"), 2);
    EXPECT_EQ(States(4, "cards"), 0);
    EXPECT_TRUE(Logged("Assets to download count is 0"));
}

TEST_F(DownLoadMgrTest, ANewVersionReplacesTheArchiveAndKeepsTheOldFolder) {
    ServeCards("3");
    // Version 2 is present both packed and unpacked, so the test can tell which of the two the new
    // version removes.
    sdktest::WriteBytes(temp() / "cards-ver2.gz", TarGz({{"cards/old", "v2"}}));
    sdktest::WriteBytes(temp() / "cards-ver2/old", "v2");
    auto& manager = MakeManager();
    RunDownload(manager);
    // Only the old archive goes, leaving one held version per name. The old folder may stay, as
    // the next check shows.
    EXPECT_FALSE(fs::exists(temp() / "cards-ver2.gz"));
    EXPECT_EQ(ReadBytes(temp() / "cards-ver2/old"), "v2");
    EXPECT_TRUE(fs::is_regular_file(temp() / "cards-ver3.gz"));
    EXPECT_EQ(ReadBytes(temp() / "cards-ver3/a.bundle"), "a from v3");
    EXPECT_TRUE(Logged("File To delete" + (temp() / "cards-ver2.gz").string()));
    // Code 8 for the manifest belongs to a pass with nothing to fetch, as in the test before this
    // one, so it must not appear here.
    EXPECT_EQ(States(8, "Manifest"), 0);
}

TEST_F(DownLoadMgrTest, AMalformedManifestDownloadsNothingAndTheNextStartTriesAgain) {
    // The row has a name and an address but no version. The server delivers the file without
    // error, so the failure lies in reading it and not in the download.
    Serve({{"manifest.json", R"({"version": "1", "assets": [["cards", ")" + archiveUrl("cards.tar.gz") + R"("]]})"},
           {"cards.tar.gz", CardsV3()}});
    auto& manager = MakeManager();
    RunDownload(manager);
    // This event spells "manifest" in lower case, unlike the state events, and the names are
    // compared exactly.
    EXPECT_TRUE(events.has("event 2 manifest"));
    EXPECT_EQ(RequestsFor("/dlc/cards.tar.gz"), 0u);

    ServeCards();
    // The same manager runs again without a reset, so the failed pass must not have left anything
    // behind that blocks a new one.
    RunDownload(manager);
    EXPECT_EQ(RequestsFor("/dlc/cards.tar.gz"), 1u);
    EXPECT_TRUE(fs::is_directory(temp() / "cards-ver3"));
}

TEST_F(DownLoadMgrTest, AnEmptyManifestFileEndsThePassAndALaterPassStillRuns) {
    // The download succeeds but holds only blanks, which is a different path from a missing or
    // malformed manifest.
    Serve({{"manifest.json", "  \n"}});
    auto& manager = MakeManager();
    RunDownload(manager);
    // The flag must fall on this early way out as well, or the manager would look busy for good.
    EXPECT_FALSE(manager.isDownloadInProgress.load());
    EXPECT_EQ(States(8, "Manifest"), 0);
    ServeCards();
    RunDownload(manager);
    EXPECT_TRUE(fs::is_directory(temp() / "cards-ver3"));
}

TEST_F(DownLoadMgrTest, AFailedDownloadIsRetriedInTheSamePass) {
    ServeCards();
    // A scripted reply is used up by one request; after it the server gives the served archive
    // again. The first attempt therefore fails and the second succeeds.
    server.script("/dlc/cards.tar.gz", devserver::Reply::text("server trouble", 500));
    auto& manager = MakeManager();
    RunDownload(manager);
    EXPECT_EQ(events.count("download failed cards"), 1);
    EXPECT_EQ(events.count("downloaded cards 3"), 1);
    EXPECT_EQ(events.count("event 1 cards"), 1);
    EXPECT_TRUE(events.has("Download error! : " + archiveUrl("cards.tar.gz")));
    // Two attempts, so two starts and two ends: the finishing state is raised after a failed
    // download as well as after a good one and does not by itself mean success.
    EXPECT_EQ(States(4, "cards"), 2);
    EXPECT_EQ(States(5, "cards"), 2);
    // The counter is back at 0 after the success, so an earlier failure does not use up the
    // attempts of a later pass.
    EXPECT_EQ(manager.manifestMgr.RemoteAsset("cards")->retry, 0);
    EXPECT_EQ(RequestsFor("/dlc/cards.tar.gz"), 2u);
    EXPECT_TRUE(fs::is_directory(temp() / "cards-ver3"));
}

TEST_F(DownLoadMgrTest, TwoFailuresGiveUpForThisPass) {
    ServeCards();
    server.script("/dlc/cards.tar.gz", devserver::Reply::text("no", 500));
    // A second scripted failure with another status code: both count alike towards the limit.
    server.script("/dlc/cards.tar.gz", devserver::Reply::text("no", 503));
    auto& manager = MakeManager();
    RunDownload(manager);
    EXPECT_EQ(events.count("download failed cards"), 2);
    // The counter stays at 2, which ends the attempts. The archive would be served on a third
    // request, but none is made.
    EXPECT_EQ(manager.manifestMgr.RemoteAsset("cards")->retry, 2);
    EXPECT_EQ(RequestsFor("/dlc/cards.tar.gz"), 2u);
    EXPECT_FALSE(fs::exists(temp() / "cards-ver3.gz"));
    // Giving up does not change the status, so DOWNLOADING alone does not prove that a transfer is
    // running.
    EXPECT_EQ(manager.GetAssetStatus("cards")->assetState, TW::AssetState::DOWNLOADING);
}

TEST_F(DownLoadMgrTest, TheManifestIsTriedThreeTimes) {
    UseSettings(R"({"TWSDK": {"game_id": "brinzel"}})");
    // The controller is made directly because the test needs an address the server has no file
    // for.
    auto& manager = TW::DownLoadMgr::GetSharedController("brinzel", server.baseUrl() + "/dlc/missing.json");
    auto task = manager.StartDownloading();
    // The engine has to be stepped for the task to advance. Completion is awaited first and the
    // fault checked afterwards, since this pass is meant to end in an error.
    ASSERT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(TW::TWException::FullText(task.Exception()), "Error trying to download the Manifest File.");
    EXPECT_EQ(States(1, "Manifest"), 3);
    EXPECT_EQ(RequestsFor("/dlc/missing.json"), 3u);
    // A faulted pass must lower the flag too, not just one that ran to its end.
    EXPECT_FALSE(manager.isDownloadInProgress.load());
}

TEST_F(DownLoadMgrTest, AttemptsThatThrowRaiseTheErrorEvent) {
    // No address: each manifest attempt throws, and so does the download of an asset without one.
    auto& manager = TW::DownLoadMgr::GetSharedController("brinzel", "");
    auto task = manager.StartDownloading();
    ASSERT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(events.count("event 1 Manifest"), 3);
    // The shared controller was made with an empty address, so it has to go before the second half
    // makes one with a real address.
    TW::DownLoadMgr::Reset();

    Serve({{"manifest.json", ManifestOf({{"cards", "", "3"}})}});
    RunDownload(MakeManager());
    // One event only: an attempt that throws is not repeated, while a server error in the tests
    // above is tried a second time. The finishing state is not raised either.
    EXPECT_EQ(events.count("event 1 cards"), 1);
    EXPECT_EQ(States(5, "cards"), 0);
    EXPECT_TRUE(Logged("Error found url"));
}

TEST_F(DownLoadMgrTest, AnArchiveThatDoesNotUnpackIsDeleted) {
    const std::string whole = CardsV3();
    // Two ways to fail: "cards" lacks its last 40 bytes and so ends early, while "bomb" is intact
    // but unpacks to 2 << 20 = 2097152 zero bytes, far over the limit of 65536 set below.
    Serve({{"manifest.json",
            ManifestOf({{"cards", archiveUrl("cards.tar.gz"), "3"}, {"bomb", archiveUrl("bomb.tar.gz"), "1"}})},
           {"cards.tar.gz", whole.substr(0, whole.size() - 40)},
           {"bomb.tar.gz", TarGz({{"bomb/zeros", std::string(2 << 20, '\0')}})}});
    // Set before the manager is made. The text starts with a comma because it is inserted after
    // other settings in the same JSON object.
    UseContentSettings(R"(, "MaxUnpackedBytes": "65536")");
    auto& manager = MakeManager();
    RunDownload(manager);
    for (const char* name : {"cards", "bomb"}) {
        EXPECT_TRUE(events.has(std::string("event 8 ") + name)) << name;
        EXPECT_TRUE(events.has(std::string("unzip failed ") + name)) << name;
    }
    // A kept archive would pass for the held version and the manifest comparison would skip it, so
    // deleting it is what lets a later pass fetch it again.
    EXPECT_FALSE(fs::exists(temp() / "cards-ver3.gz"));
    EXPECT_FALSE(fs::exists(temp() / "bomb-ver1.gz"));
    EXPECT_FALSE(fs::exists(temp() / "bomb-ver1"));
    // No partly filled folder may remain under the final name either, because the next start moves
    // such folders into live.
    EXPECT_FALSE(fs::exists(temp() / "cards-ver3"));
    EXPECT_TRUE(Logged("Error while uncompressing file"));
}

TEST_F(DownLoadMgrTest, UnsafeManifestRowsAreNeverDownloaded) {
    // The first row climbs out of the folder through its name, the second through its version, and
    // the third is the control. All share one address, so a single request shows that only the
    // control was fetched.
    Serve({{"manifest.json", ManifestOf({{"../evil", archiveUrl("cards.tar.gz"), "1"},
                                         {"cards", archiveUrl("cards.tar.gz"), "../../x"},
                                         {"good", archiveUrl("cards.tar.gz"), "1"}})},
           {"cards.tar.gz", CardsV3()}});
    auto& manager = MakeManager();
    RunDownload(manager);
    EXPECT_EQ(RequestsFor("/dlc/cards.tar.gz"), 1u);
    EXPECT_TRUE(fs::is_regular_file(temp() / "good-ver1.gz"));
    EXPECT_FALSE(fs::exists(fs::path(TW::Global::GetRootPath()) / "evil-ver1.gz"));
    // The root path ends in a slash, so the first parent_path() only removes that slash and the
    // second one goes up a folder.
    EXPECT_FALSE(fs::exists(fs::path(TW::Global::GetRootPath()).parent_path().parent_path() / "x.gz"));
}

TEST_F(DownLoadMgrTest, TheStartUpPassUnpacksWhatIsStillPacked) {
    // "cards-ver1.2.gz" is looked for as the folder "cards-ver1" (the name up to the first "."),
    // which never exists, so it is unpacked again at every start; "deck-ver3" is unpacked once.
    sdktest::WriteBytes(temp() / "cards-ver1.2.gz", TarGz({{"cards/a", "a"}}));
    sdktest::WriteBytes(temp() / "deck-ver3.gz", TarGz({{"deck/d", "d"}}));
    for (int start = 1; start <= 2; ++start) {
        MakeManager();
        ASSERT_TRUE(events.WaitFor("unzipped cards 1.2")) << "start " << start;
        // The reset waits for the unzip thread, so the counts below are final. This matters in the
        // second round, where the wait above is already met by the first round's event.
        TW::DownLoadMgr::Reset();
        EXPECT_EQ(events.count("unzipped cards 1.2"), start);
        // After the second start "cards" has been unpacked twice and "deck" still once, because
        // the folder "deck-ver3" was found.
        EXPECT_EQ(events.count("unzipped deck 3"), 1);
    }
    EXPECT_EQ(ReadBytes(temp() / "cards-ver1.2/a"), "a");
    EXPECT_EQ(ReadBytes(temp() / "deck-ver3/d"), "d");
    EXPECT_FALSE(fs::exists(temp() / "cards-ver1"));
}

TEST_F(DownLoadMgrTest, StatusQueriesLookAtTheManifestsAndTheFolders) {
    // Three situations are set up: "held" has a local archive equal to the manifest, "old" has
    // only a local archive, and "ready" is only in the manifest.
    sdktest::WriteBytes(temp() / "held-ver1.gz", TarGz({{"held/x", "x"}}));
    sdktest::WriteBytes(temp() / "old-ver4.gz", TarGz({{"old/x", "x"}}));
    Serve({{"manifest.json",
            ManifestOf({{"held", archiveUrl("none.tar.gz"), "1"}, {"ready", archiveUrl("none.tar.gz"), "2"}})}});
    auto& manager = MakeManager();
    RunDownload(manager);
    // The archive address is not served, so the download of "ready" fails. Its folder is put into
    // live by hand after the pass, and that alone must make it count as unpacked.
    fs::create_directories(live() / "ready-ver2");
    struct Case {
        const char* name;
        bool known;
        TW::AssetState state;
        const char* local;
        const char* remote;
    };
    const Case cases[] = {
        {"held", true, TW::AssetState::DOWNLOADED, "1", "1"},
        {"ready", true, TW::AssetState::UNZIPPED, "", "2"},
        {"old", true, TW::AssetState::DOWNLOADED, "4", ""},
        {"nothing", false, {}, "", ""},
    };
    for (const auto& c : cases) {
        auto status = manager.GetAssetStatus(c.name);
        ASSERT_EQ(status != nullptr, c.known) << c.name;
        // An unknown name gives a null status, already checked above, and there is nothing more to
        // compare.
        if (!status) continue;
        EXPECT_EQ(status->assetState, c.state) << c.name;
        EXPECT_EQ(status->localManifestVer, c.local) << c.name;
        EXPECT_EQ(status->remoteManifestVersion, c.remote) << c.name;
    }
    EXPECT_TRUE(manager.IsAssetReady("ready"));
    // An archive in temp is not enough to be ready; the versioned folder in live is what separates
    // "ready" from "held".
    EXPECT_FALSE(manager.IsAssetReady("held"));
    EXPECT_FALSE(manager.IsAssetReady("nothing"));
    fs::remove(temp() / "old-ver4.gz");
    // The name is still known to the manager, so a status object comes back, but with the default
    // state now that neither archive nor folder is there.
    EXPECT_EQ(manager.GetAssetStatus("old")->assetState, TW::AssetState{});
}

TEST_F(DownLoadMgrTest, DownloadInfoListsTheUnpackedFolders) {
    // The names cover a second version created before the first, a version with a dot, a name
    // without a version, and a temporary unpacking folder with a leading dot.
    for (const char* folder : {"cards-ver3", "cards-ver2", "deck-ver1.2", "stray", ".cards-ver4.tmp-Abc123"})
        fs::create_directories(temp() / folder);
    auto& manager = MakeManager();
    auto info = manager.GetDownloadAssetsInfo();
    // Names are split at the hyphen, so "deck-ver1.2" gives "deck" and "ver1.2". Versions are
    // expected sorted, whatever order the folder is read in. The temporary folder is left out.
    EXPECT_EQ(info,
              (std::map<std::string, std::vector<std::string>>{{"cards", {"ver2", "ver3"}}, {"deck", {"ver1.2"}}}));
    EXPECT_TRUE(Logged("Error processing " + (temp() / "stray").string()));
}

TEST_F(DownLoadMgrTest, AnUnpackingKilledAtAnyEntryNeverGoesLiveAndIsDoneAgain) {
    // The disk as a kill leaves it, taken after each entry's file is made and after it is written.
    const std::string archive = (temp() / "board-ver3.gz").string();
    sdktest::WriteBytes(archive, TarGz({
                                     {"board/", "", true},
                                     {"board/skin/", "", true},
                                     {"board/skin/boardBg.png", "bg v3"},
                                     {"board/skin/boardGlow.png", "glow v3"},
                                     {"board/skin/frame/strikerPanel.png", "panel v3"},
                                     {"board/skin/empty.txt", ""},
                                 }));
    // The new content replaces all three files and adds an empty one, so any mixture of old and
    // new differs from both maps.
    const std::map<std::string, std::string> before = {
        {"skin/boardBg.png", "bg v2"}, {"skin/boardGlow.png", "glow v2"}, {"skin/frame/strikerPanel.png", "panel v2"}};
    const std::map<std::string, std::string> after = {{"skin/boardBg.png", "bg v3"},
                                                      {"skin/boardGlow.png", "glow v3"},
                                                      {"skin/frame/strikerPanel.png", "panel v3"},
                                                      {"skin/empty.txt", ""}};
    for (const auto& [name, bytes] : before) sdktest::WriteBytes(live() / name, bytes);
    // Outside temp and live, so that a snapshot never copies earlier snapshots into itself.
    const fs::path kills = dataDir() / "kills";
    int moments = 0;
    // Called by the unpacking code in the middle of its work. Each call copies both folders to a
    // directory with the next number, starting at 0.
    const auto snapshot = [&] {
        const fs::path at = kills / std::to_string(moments++);
        fs::create_directories(at);
        fs::copy(temp(), at / "temp", fs::copy_options::recursive);
        fs::copy(live(), at / "live", fs::copy_options::recursive);
    };
    ASSERT_TRUE(TW::Utility::ExtractTarGz(archive, temp(), "board-ver3", 1 << 20, snapshot));
    // Four files with two moments each; the two directory entries add none. The empty file counts
    // twice as well, although there is nothing to write.
    ASSERT_EQ(moments, 8);

    // Paths are relative with forward slashes so that they match the maps above. Only regular
    // files are collected, so empty folders in live go unnoticed.
    const auto liveFiles = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(live()))
            if (entry.is_regular_file())
                files[entry.path().lexically_relative(live()).generic_string()] = ReadBytes(entry.path());
        return files;
    };
    for (int moment = 0; moment < moments; ++moment) {
        SCOPED_TRACE("killed at moment " + std::to_string(moment));
        // The previous round's managers are dropped before the folders they work on are wiped and
        // refilled from the snapshot.
        TW::DownLoadMgr::Reset();
        TW::AssetBundleManager::Reset();
        fs::remove_all(temp());
        fs::remove_all(live());
        fs::copy(kills / std::to_string(moment) / "temp", temp(), fs::copy_options::recursive);
        fs::copy(kills / std::to_string(moment) / "live", live(), fs::copy_options::recursive);
        // Even at the last moment, with all files written, the final name does not exist yet.
        // Unfinished content lies under another name, and this is how a start tells it from
        // finished content.
        EXPECT_FALSE(fs::exists(temp() / "board-ver3"));

        // The next start: the old content stays live, and the archive is unpacked again.
        const int unpacked = events.count("unzipped board 3");
        ASSERT_NE(TW::TWSDK::InitTWDLC(), nullptr);
        // The move into live comes before the new unpacking and takes only finished folders, so
        // this start cannot publish what it is about to unpack.
        EXPECT_EQ(liveFiles(), before);
        TW::DownLoadMgr::Reset();  // waits for the unzip thread
        EXPECT_EQ(events.count("unzipped board 3"), unpacked + 1);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(temp())) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        // Exactly the archive and the finished folder: what the interrupted unpacking left behind
        // has been removed.
        EXPECT_EQ(left, (std::vector<std::string>{"board-ver3", "board-ver3.gz"}));

        // The one after: all of the new content.
        ASSERT_NE(TW::TWSDK::InitTWDLC(), nullptr);
        // The folder "skin" already in live gives way to the new one as a whole, unlike a loose
        // file such as a.bundle in the first test, which keeps its place.
        EXPECT_EQ(liveFiles(), after);
    }
}

TEST_F(DownLoadMgrTest, MoveAssetToLiveMovesOnlyThatName) {
    sdktest::WriteBytes(temp() / "cards-ver3/sub/b", "b");
    sdktest::WriteBytes(temp() / "cards-ver3/other/o", "o");
    // Begins with the requested name but is a different item, so a match by prefix would move it
    // wrongly.
    sdktest::WriteBytes(temp() / "cards-ver3/sub.txt", "loose");
    auto& manager = MakeManager();
    // The name is that of an item inside the versioned folder, not of the asset "cards". Making
    // the manager alone moves nothing, so what appears in live comes from this call.
    manager.MoveAssetToLive("sub");
    EXPECT_EQ(ReadBytes(live() / "sub/b"), "b");
    EXPECT_FALSE(fs::exists(live() / "other"));
    EXPECT_FALSE(fs::exists(live() / "sub.txt"));
    EXPECT_TRUE(fs::exists(temp() / "cards-ver3/other/o"));
}

}  // namespace
