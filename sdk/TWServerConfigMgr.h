// The cache of configuration documents the server can update. Each document is registered under a
// key with the version the app carries (and optionally the packaged document); at login the versions
// held go to the server, whose reply brings newer documents under "configs". The cache keeps, for
// each registered key, the server's document or the one it had, and stores the whole map enciphered
// with the game pass phrase in "<persistent data folder>/TWSDKGameConfigs.txt" (a file in clear
// JSON is still read, and enciphered at the next save). Readers get converted copies.
// Depends on sdk/TWSecurity.h and sdk/StringCipher.h (the file's cipher), sdk/ServerConfig.h,
// sdk/JsonConvert.h, sdk/Utility.h, sdk/TWLogger.h, sdk/TWException.h and engine/Application.h.
//
// Thread safety: any thread. The registry and the map are guarded by one lock, which is never held
// while the file is enciphered or written; replacing the map and writing it are serialised, so the
// file always ends with the newest map.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/ServerConfig.h"
#include "sdk/TWException.h"

namespace TW {

struct ConfigRegistryEntry {
    std::string key;
    std::int32_t nativeVersion = 0;
};

class TWServerConfigMgr {
  public:
    static constexpr const char* kFileName = "TWSDKGameConfigs.txt";
    static constexpr const char* kReadFailure = "Unable to configure TKSDK. Error while reading cache file.";

    // The cache, made from the file on first use. An unreadable file is deleted and this throws
    // TW::TWException kReadFailure carrying the cause; no instance is kept, so the next call starts
    // again without the file.
    static TWServerConfigMgr& getInstance();

    bool keyExists(const std::string& key) const;

    // Appends a registration. A default document is cached (in memory only) when the key has none.
    void registerConfigForVersionUpdateCheck(const std::string& key, std::int32_t nativeVersion,
                                             const std::optional<platform::json::Json>& defaultDocument = std::nullopt);
    // The same with a packaged record as the default; null means none.
    template <class T>
    requires std::derived_from<T, ServerConfig>
    void registerConfigForVersionUpdateCheck(const std::string& key, std::int32_t nativeVersion,
                                             const T* defaultRecord) {
        std::optional<platform::json::Json> document;
        if (defaultRecord) document = platform::json::toJson(*defaultRecord);
        registerConfigForVersionUpdateCheck(key, nativeVersion, document);
    }

    // For each registration in order: the cached document's version, or the native version (with an
    // information line) when nothing readable is cached. A later registration of a key wins.
    std::map<std::string, std::int32_t> getCurrentConfigVersions() const;

    // Takes a reply's "configs": for each registered key, the reply's document when it has the key
    // (JSON null included), else the cached one; keys in neither, and every unregistered key, are
    // dropped. Missing or non-object "configs" counts as empty. Then the file is rewritten; a failed
    // write is reported and the new map stays in memory.
    void updateConfigs(const std::optional<platform::json::Json>& configs);

    // A fresh copy of the cached document as T, read with the SDK's JSON settings; null when the
    // document is JSON null. Throws TW::TWException when the key is not cached or the document does
    // not read as T.
    template <class T>
    std::shared_ptr<T> getConfig(const std::string& key) const {
        const platform::json::Json document = CachedDocument(key);
        if (document.is_null()) return nullptr;
        auto record = platform::json::fromJson<T>(document, Utils::JsonConvert::kReadOptions);
        if (!record) {
            throw TWException("Config " + key +
                              " does not read as the requested record: " + Utils::JsonConvert::DescribeError(record));
        }
        return std::make_shared<T>(std::move(record).value());
    }

    const std::filesystem::path& filePath() const { return filePath_; }
    std::vector<ConfigRegistryEntry> configRegistry() const;

    // Drops the instance (not the file), as in a fresh process (tests).
    static void Reset();

    TWServerConfigMgr(const TWServerConfigMgr&) = delete;
    TWServerConfigMgr& operator=(const TWServerConfigMgr&) = delete;

  private:
    explicit TWServerConfigMgr(std::filesystem::path filePath);
    void Load();
    platform::json::Json CachedDocument(const std::string& key) const;
    void saveConfigsToFile(const platform::json::Json& configObj);

    const std::filesystem::path filePath_;
    mutable std::mutex mutex_;
    platform::json::Json configObj_ = platform::json::Json::object();
    std::vector<ConfigRegistryEntry> configRegistry_;
    // Held from replacing the map until its file is written.
    std::mutex saveMutex_;
};

}  // namespace TW
