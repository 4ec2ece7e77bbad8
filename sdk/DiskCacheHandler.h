// The SDK's persistent cache: sections of text entries in one indented JSON file,
// "<persistent data folder>/TWSDKCache.txt", rewritten whole (and atomically) after every change.
// The access token ("TW_Login"/"access_token") is kept in the file only in protected form under
// the key store's device-bound key (see TokenProtector.h); Value gives it back in clear. A plain
// token found in an older file is accepted and written protected at the next change. A damaged
// file is moved aside to "TWSDKCache.txt.damaged" (engine/DamagedFile.h) and the cache starts empty. Depends on engine/Application.h (data folder),
// sdk/Utility.h, sdk/TokenProtector.h, sdk/TWLogger.h and platform/device/KeyStore.h.
//
// Thread safety: any thread; every operation holds the cache's lock, file writes included, so
// writers from the login, cipher and download threads never interleave.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Bytes.h"
#include "platform/Result.h"
#include "platform/json/JsonRecord.h"

namespace platform {
class KeyStore;
}

namespace TW {

class DiskCacheHandler {
  public:
    // The cache, opened on the first call.
    static DiskCacheHandler& getInstance();

    // Throws TW::TWException "Key:" + the missing section or entry + " not found".
    std::string Value(const std::string& section, const std::string& entry);
    // The cached text, or the default, which is then added in memory (written at the next change).
    std::string Value(const std::string& section, const std::string& entry, const std::string& defaultValue);
    // Sets the value (creating the section) and rewrites the file.
    void UpdateData(const std::string& section, const std::string& entry, const std::string& value);
    // Remove a section, or one entry of a section, and rewrite the file; failures are swallowed.
    void deleteSection(const std::string& section);
    void deleteSectionEntry(const std::string& section, const std::string& entry);
    // Writes the whole cache; false when the write failed (the previous file is then untouched).
    bool SaveToFile();

    const std::filesystem::path& filePath() const { return filePath_; }

    // Where the device key comes from; by default the platform's local key store over the
    // persistent data folder. When the store cannot give a key the token stays in memory only; a
    // damaged key is replaced by a new one, and a token protected under the old one is dropped.
    static void SetKeyStore(std::shared_ptr<platform::KeyStore> keyStore);
    // Drops the open cache (not the file) and the key store, as in a fresh process.
    static void Reset();

  private:
    explicit DiskCacheHandler(std::filesystem::path filePath);
    static std::unique_ptr<DiskCacheHandler> Open(const std::filesystem::path& filePath);
    void Load();
    std::optional<platform::Bytes> DeviceKey();
    platform::json::Json FileForm();

    bool SaveLocked();

    std::mutex mutex_;
    std::filesystem::path filePath_;
    platform::json::Json configObj_ = platform::json::Json::object();
    // A protected token that did not open here (another device's key, a damaged value): kept as it
    // is and written back unchanged, never handed out.
    std::optional<std::string> unopenedToken_;
    std::optional<platform::Bytes> deviceKey_;
    // The key store's key was found damaged and replaced during this run.
    bool keyRenewed_ = false;
};

}  // namespace TW
