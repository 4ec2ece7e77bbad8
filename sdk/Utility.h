// File and folder operations that report failure by their result instead of by exception, the
// unpacking of downloaded content archives (gzip-compressed tar), the statistics shortcut, crash
// breadcrumbs and the failure report of the SDK's asynchronous calls.
// Every path is a full file-system path. These are the SDK's one place for whole-file reads and
// replacements: SDK code reads and writes its files through them (the replacement is
// platform/file/AtomicFile.h's, the one of the whole system). Depends on engine/AtomicFile.h,
// platform/gzip/GzipReader.h, sdk/TarReader.h, sdk/TWLogger.h, sdk/CrashReportUtils.h,
// sdk/ErrorResponse.h and sdk/StatsSink.h.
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
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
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

    // Unpacking of downloaded archives. Decompression is streamed: at most maxBytes come out of
    // the gzip stream, more is an error, and the archive is never held whole in memory. Entries
    // land below outputFolder + folderName + "/", the first part of each entry's name replaced by
    // folderName (see TarReader.h); an entry whose name would leave that folder is skipped with an
    // error log (module "Utility") and nothing of it is written. A failure (damaged or cut data,
    // the size limit, a write that failed) ends the unpacking with its text.
    // The folder appears only whole: the entries are written into a temporary folder beside it
    // (platform::AtomicFolderWriter) that replaces the folder, an existing one included, once every
    // entry is written. After a failure, or a kill, the folder is as it was before.
    // The probe, when given, is called after each entry's file is made and after it is written:
    // the moments at which a kill leaves the most behind.
    using UnpackProbe = std::function<void()>;
    static platform::Status ExtractTarGz(const std::filesystem::path& archive,
                                         const std::filesystem::path& outputFolder, const std::string& folderName,
                                         std::uint64_t maxBytes, const UnpackProbe& probe = {});
    static platform::Status ExtractTarGz(std::istream& gzip, const std::filesystem::path& outputFolder,
                                         const std::string& folderName, std::uint64_t maxBytes,
                                         const UnpackProbe& probe = {});
    static platform::Status ExtractTar(std::istream& tar, const std::filesystem::path& outputFolder,
                                       const std::string& folderName, const UnpackProbe& probe = {});
    // Decompresses a gzip file (at most maxBytes) into outputFolder + the gzip file's name up to
    // its first "-", and returns that path; the empty text when that file already exists. A
    // failure throws TW::TWException with the cause; the target then does not appear.
    static std::string UncompressFile(const std::filesystem::path& gzipFile, const std::filesystem::path& outputFolder,
                                      std::uint64_t maxBytes);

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
