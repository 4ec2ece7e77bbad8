// The SDK settings: one JSON object of sections, each an object of keys and values, read once from
// the packaged asset "twsdk/twsdkconfig/config" (a downloaded bundle's copy first), or from a
// settings file chosen at start-up (e.g. by a command-line option) in its place. Deployment values
// (server addresses, keys, intervals) live there, never in code. Depends on sdk/TWSDK.h (asset
// loading), sdk/Utility.h (files), sdk/TWLogger.h, sdk/TWException.h and the platform JSON helper.
//
// Thread safety: any thread; the loaded settings are guarded (Value with a default may add the
// default in memory).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonRecord.h"

namespace TW {

class ConfigFile {
  public:
    // The settings, loaded on the first call. A failed load throws TW::TWException and leaves no
    // instance, so the next call tries again.
    static ConfigFile& getInstance();

    // The value's text: a JSON string as it is, a number in decimal, a boolean as "True" or
    // "False", an object or array as its JSON text. Throws TW::TWException "Key" + section +
    // " not found" for a missing section and "Key " + entry + " not found" for a missing key.
    std::string Value(const std::string& section, const std::string& entry);
    // The same, but a missing key gets the default (added to the loaded settings in memory only).
    // A missing section still throws, with "Key " + section + " is not found".
    std::string Value(const std::string& section, const std::string& entry, const std::string& defaultValue);

    // Development tools (the running app does not call them): change the loaded settings and write
    // them, indented, to the settings' source copy in the project tree, SourceCopyPath(), never to
    // the file they were read from. False when the write failed or the copy's folder is missing.
    void UpdateData(const std::string& section, const std::string& entry, const std::string& value);
    void deleteSection(const std::string& section);
    bool SaveToFile();
    // "twsdk/twsdkconfig/config.txt", relative to the working folder.
    static std::filesystem::path SourceCopyPath();

    // Read this file instead of the packaged asset from the next load on. An empty path returns to
    // the asset. Takes effect for the next getInstance that loads (after Reset, or a failed load).
    static void SetSettingsFile(std::filesystem::path file);
    // Drops the loaded settings and any settings file, as in a fresh process (tests).
    static void Reset();

    // Settings text as a load reads it: an error text when it is not JSON (nested at most 256
    // deep) or not an object of sections that are objects. Checks a file before it is chosen.
    static platform::Result<platform::json::Json> ParseSettings(std::string_view text);

    // The text form used by Value, for other readers of JSON settings.
    static std::string ValueText(const platform::json::Json& value);

  private:
    explicit ConfigFile(platform::json::Json configObj);
    // Reads and checks the settings (the settings file, else the asset).
    static std::shared_ptr<ConfigFile> Load();

    mutable std::mutex mutex_;
    platform::json::Json configObj_;
};

}  // namespace TW
