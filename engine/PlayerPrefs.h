// The device's key-value preference store: integers, floats and texts by key. Kept in the JSON
// file "prefs.json" of the persistent data folder, written atomically (temporary file, flush and
// fsync, rename), so a crash never leaves a half-written file to be read. A damaged file is moved
// aside to "prefs.json.damaged" (an earlier damaged copy moves on to "prefs.json.damaged.1", see
// DamagedFile.h) and the store starts empty with a warning. Changes are written by
// Save, at the end of every frame that changed something, on pause, on quit and at engine stop.
// Depends on nlohmann-json and engine/Log.h.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
  public:
    // A key holding another type reads as the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file now if anything changed. Returns false (with an error logged) on failure;
    // the values stay in memory and a later Save tries again.
    static bool Save();

    // For the engine: (re)load from the file in folder; forget everything loaded.
    static void Load(const std::filesystem::path& folder);
    static bool dirty();
    static void Reset();
};

}  // namespace engine
