// File and folder operations that report failure by their result instead of by exception, the
// statistics shortcut, crash breadcrumbs and the failure report of the SDK's asynchronous calls.
// Every path is a full file-system path. These are the SDK's one place for whole-file reads and
// replacements: SDK code reads and writes its files through them (the replacement is
// platform/file/AtomicFile.h's, the one of the whole system). Depends on engine/AtomicFile.h,
// sdk/TWLogger.h, sdk/CrashReportUtils.h, sdk/ErrorResponse.h and sdk/StatsSink.h.
//
// Thread safety: any thread. WriteToFile replaces a file atomically (a temporary file in the same
// folder, flushed to disk, then renamed over the target), so a reader or a crash never sees a
// half-written file. Each write has a temporary file of its own, so concurrent writers of one
// target (two processes, or two caches' threads) cannot write into each other's temporary file.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file/AtomicFile.h"
#include "sdk/CrashReportAction.h"

namespace TW {

class Utility {
  public:
    // 1970-01-01 00:00:00 UTC.
    static constexpr std::chrono::sys_seconds UnixEpoch{};

    // Who may read a file WriteToFile writes: the user only (0600), or everyone (0644, less what
    // the process's umask takes away), as for a file of the project tree.
    using FileAccess = platform::FileAccess;

    // Replaces the whole content with the text, creating the file when missing. False on failure
    // (the previous content is then untouched). After a success, the target's temporary files that
    // writes killed midway left behind (".<name>.tmp-XXXXXX") are removed; those of writes still
    // under way are not.
    static bool WriteToFile(const std::filesystem::path& path, std::string_view text,
                            FileAccess access = FileAccess::OwnerOnly);
    // True when the file exists; otherwise creates it holding one newline. False on failure.
    static bool CreateFile(const std::filesystem::path& path);
    // Appends the text; a missing file is created holding exactly the text. False on failure.
    static bool AppendDataToFile(const std::filesystem::path& path, std::string_view text);
    // The whole content; the empty text when the file is missing or unreadable.
    static std::string ReadFromFile(const std::filesystem::path& path);
    // The whole content, or absent when the file cannot be opened or read: for readers that must
    // not take a read failure for an empty file.
    static std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
    // True when the file is gone or was never there.
    static bool DeleteFile(const std::filesystem::path& path);
    static bool FileExists(const std::filesystem::path& path);
    static bool DirExists(const std::filesystem::path& path);
    // True when the folder exists; otherwise creates it with its parents. False on failure.
    static bool CreateDir(const std::filesystem::path& path);
    // The files directly in the folder (not in sub-folders), sorted, without WriteToFile's
    // temporary files; absent when the folder does not exist.
    static std::optional<std::vector<std::string>> GetAllFiles(const std::filesystem::path& path);
    // Moves the file when oldPath exists; nothing otherwise. A failed move throws
    // std::filesystem::filesystem_error.
    static void RenameFile(const std::filesystem::path& oldPath, const std::filesystem::path& newPath);

    // One statistics row, not dispatched at once, to the statistics controller (sdk/StatsSink.h:
    // it waits there until the controller is connected).
    static void sendStats(const std::string& counter, std::int32_t count, const std::string& kingdom,
                          const std::string& phylum, const std::string& classs, const std::string& family,
                          const std::string& genus);

    static void AddDebugCrashLog(std::string_view text);
    static void AddDebugCrashLogException(const std::exception& error);

    // The failure report of an asynchronous SDK call: the breadcrumb of the area with the failure's
    // full text, then the sink gets a std::shared_ptr<TW::ErrorResponse> holding that text.
    static void HandleBremException(const std::exception& error, const std::function<void(const std::any&)>& sink,
                                    CrashReportAction action);
};

}  // namespace TW
