// Shared set-up for the downloaded-content tests: tar and gzip archives made in the test, a
// stand-in content server on loopback serving a content folder, settings pointing the SDK at it,
// packaged assets of the test's own, and a recorder of every Downloader event.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SdkTestSupport.h"
#include "sdk/DownLoadMgr.h"
#include "sdk/DownloadResponse.h"
#include "sdk/Event.h"
#include "sdk/Global.h"
#include "sdk/State.h"
#include "sdk/TWException.h"
#include "tools/devserver/ContentRoutes.h"
#include "tools/devserver/DevServer.h"

namespace sdktest {

struct TarItem {
    std::string name;
    std::string data;
    bool folder = false;
};

// A tar archive as common tools write it (ustar headers with checksums), optionally without the
// two closing zero blocks.
inline std::string Tar(const std::vector<TarItem>& items, bool endBlocks = true) {
    std::string out;
    for (const auto& item : items) {
        std::string header(512, '\0');
        std::memcpy(header.data(), item.name.data(), std::min<std::size_t>(item.name.size(), 100));
        std::snprintf(header.data() + 100, 8, "%07o", item.folder ? 0755 : 0644);
        std::snprintf(header.data() + 108, 8, "%07o", 0);
        std::snprintf(header.data() + 116, 8, "%07o", 0);
        std::snprintf(header.data() + 124, 12, "%011llo", static_cast<unsigned long long>(item.data.size()));
        std::snprintf(header.data() + 136, 12, "%011o", 0);
        header[156] = item.folder ? '5' : '0';
        std::memcpy(header.data() + 257,
                    "ustar\0"
                    "00",
                    8);
        std::memset(header.data() + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header) sum += c;
        std::snprintf(header.data() + 148, 8, "%06o", sum);
        out += header;
        out += item.data;
        out.append((512 - item.data.size() % 512) % 512, '\0');
    }
    if (endBlocks) out.append(1024, '\0');
    return out;
}

inline std::string Gzip(const std::string& bytes) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string TarGz(const std::vector<TarItem>& items) { return Gzip(Tar(items)); }

// Every Downloader event as a short text: "state <code> <name>", "event <code> <name>",
// "downloaded <name> <version>", "download failed <name>", "unzipped <name> <version> <path>",
// "unzip failed <name>", or the text payload itself.
class DownloaderEvents {
  public:
    DownloaderEvents()
        : listener_(TW::TWListener::Keyed(this, "recorder", [this](const std::any& payload) { Record(payload); })) {
        TW::TWObservable::Instance().RegisterListener(listener_, TW::TWObservableType::Downloader);
    }
    ~DownloaderEvents() {
        TW::TWObservable::Instance().UnregisterListener(listener_, TW::TWObservableType::Downloader);
    }

    std::vector<std::string> all() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    int count(const std::string& text) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(texts_.begin(), texts_.end(), text));
    }
    bool has(const std::string& text) const { return count(text) > 0; }
    // Waits (at most the bound) until the event was seen; false when it never came.
    bool WaitFor(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound,
                                 [&] { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); });
    }

  private:
    void Record(const std::any& payload) {
        std::string text;
        auto describe = [](const TW::DownloadResponse& r) { return r.assetName + " " + r.version; };
        if (auto* s = std::any_cast<std::shared_ptr<TW::State>>(&payload)) {
            text = "state " + std::to_string(static_cast<int>((*s)->code)) + " " + (*s)->assetName;
        } else if (auto* e = std::any_cast<std::shared_ptr<TW::Event>>(&payload)) {
            text = "event " + std::to_string(static_cast<int>((*e)->code)) + " " + (*e)->assetName;
        } else if (auto* d = std::any_cast<std::shared_ptr<TW::DownloadSuccessFulCls>>(&payload)) {
            text = "downloaded " + describe((*d)->downloadResponse);
        } else if (auto* f = std::any_cast<std::shared_ptr<TW::DownloadUnSuccessFulCls>>(&payload)) {
            text = "download failed " + (*f)->downloadResponse.assetName;
        } else if (auto* u = std::any_cast<std::shared_ptr<TW::UnZipSuccessFulCls>>(&payload)) {
            text = "unzipped " + describe((*u)->downloadResponse);
        } else if (auto* n = std::any_cast<std::shared_ptr<TW::UnZipUnSuccessFulCls>>(&payload)) {
            text = "unzip failed " + (*n)->downloadResponse.assetName;
        } else if (auto* t = std::any_cast<std::string>(&payload)) {
            text = *t;
        } else {
            text = "unknown payload";
        }
        {
            std::lock_guard lock(mutex_);
            texts_.push_back(std::move(text));
        }
        changed_.notify_all();
    }

    TW::TWListener listener_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> texts_;
};

// Packaged assets of the test's own, in a folder removed afterwards.
class PackagedAssets {
  public:
    PackagedAssets()
        : root_(std::filesystem::temp_directory_path() /
                ("brinzel-dlc-assets-" + std::to_string(::getpid()) + "-" + std::to_string(Next()))) {
        Put("top.txt", "packaged top");
        Put("locale/locale_en.json", R"({"hello": "packaged"})");
        Put("baseconfigs/physicsConfigs/physicsConfigs.json", R"({"packaged": true})");
    }
    ~PackagedAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Put(const std::string& path, const std::string& bytes) const { WriteBytes(root_ / path, bytes); }
    const std::filesystem::path& root() const { return root_; }

  private:
    static int Next() {
        static std::atomic<int> next{0};
        return next++;
    }
    std::filesystem::path root_;
};

// Made before the SDK test's engine, which reads the assets folder.
struct PackagedAssetsHolder {
    PackagedAssets assets_;
};

class ContentTest : protected PackagedAssetsHolder, public SdkTest {
  protected:
    ContentTest() : SdkTest(OptionsWith(assets_)) {
        TWLogger::Init(0);
        server.start();
        contentFolder = dataDir() / "content";
        std::filesystem::create_directories(contentFolder);
        UseContentSettings();
    }
    ~ContentTest() override {
        TW::DownLoadMgr::Reset();
        server.stop();
    }

    static engine::testing::TestEngineOptions OptionsWith(const PackagedAssets& assets) {
        auto options = QuietOptions();
        options.assetsDir = assets.root();
        return options;
    }

    void UseContentSettings(const std::string& extra = "") {
        UseSettings(R"({"TWSDK": {"game_id": "brinzel"}, "TW_Downloader": {"CurrentManifestURL": ")" + manifestUrl() +
                    "\"" + extra + "}}");
    }

    std::string manifestUrl() const { return server.baseUrl() + "/dlc/manifest.json"; }
    std::string archiveUrl(const std::string& file) const { return server.baseUrl() + "/dlc/" + file; }

    // Writes the files into the content folder and serves the folder at "/dlc".
    void Serve(const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files) WriteBytes(contentFolder / name, bytes);
        content = std::make_unique<devserver::ContentRoutes>(server, devserver::ContentOptions{contentFolder, "/dlc"});
    }
    // A manifest of rows [name, address, version].
    static std::string ManifestOf(const std::vector<std::vector<std::string>>& rows) {
        nlohmann::json assets = nlohmann::json::array();
        for (const auto& row : rows) assets.push_back(row);
        return nlohmann::json{{"version", "7"}, {"assets", assets}}.dump();
    }

    std::filesystem::path temp() const { return TW::Global::GetTempPath(); }
    std::filesystem::path live() const { return TW::Global::GetLivePath(); }

    TW::DownLoadMgr& MakeManager() { return TW::DownLoadMgr::GetSharedController("brinzel", manifestUrl()); }

    // Runs StartDownloading to its end and waits for the asset pass it started (bounded).
    void RunDownload(TW::DownLoadMgr& manager) {
        auto task = manager.StartDownloading();
        ASSERT_TRUE(engine().StepUntil([&] { return task.IsCompleted(); }));
        if (task.IsFaulted()) ADD_FAILURE() << TW::TWException::FullText(task.Exception());
        ASSERT_TRUE(WaitForPassEnd(manager));
    }
    static bool WaitForPassEnd(TW::DownLoadMgr& manager) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (manager.isDownloadInProgress.load()) {
            if (std::chrono::steady_clock::now() > bound) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Requests the content server received for a path.
    std::size_t RequestsFor(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& request : server.requests())
            if (request.path == path) ++n;
        return n;
    }

    bool Logged(const std::string& text) {
        for (const auto& line : log().texts(engine::LogLevel::Info))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    devserver::DevServer server;
    std::unique_ptr<devserver::ContentRoutes> content;
    std::filesystem::path contentFolder;
};

}  // namespace sdktest
