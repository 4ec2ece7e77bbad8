// File helpers over std::filesystem and the platform's atomic file replacement. See Utility.h.
#include "sdk/Utility.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/AtomicFile.h"
#include "platform/file/AtomicFile.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/ErrorResponse.h"
#include "sdk/StatsSink.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"

namespace TW {

bool Utility::WriteToFile(const std::filesystem::path& path, std::string_view text, FileAccess access) {
    if (!platform::ReplaceFile(path, text, {.access = access})) return false;
    platform::RemoveStaleTemporaries(path);
    return true;
}

bool Utility::CreateFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return true;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    out << '\n';
    out.flush();
    return static_cast<bool>(out);
}

bool Utility::AppendDataToFile(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return WriteToFile(path, text);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
    }
    if (!out) {
        TWLogger::info("Utility", "error in appending data to file " + std::string(std::strerror(errno)));
        return false;
    }
    return true;
}

std::string Utility::ReadFromFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        TWLogger::info("Utility", "File doesnot exist");
        return {};
    }
    auto text = ReadWholeFile(path);
    if (!text) {
        TWLogger::info("Utility", "error in reading from file");
        return {};
    }
    return std::move(*text);
}

std::optional<std::string> Utility::ReadWholeFile(const std::filesystem::path& path) {
    // A folder opens as a stream that reads as empty: it must count as unreadable, not as empty.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;
    return engine::ReadWholeFile(path);
}

bool Utility::DeleteFile(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) {
        TWLogger::error("Utility", "error in Deleting file");
        return false;
    }
    return true;
}

bool Utility::FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool Utility::DirExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool Utility::CreateDir(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::filesystem::create_directories(path, ec);
    return !ec && std::filesystem::is_directory(path, ec);
}

std::optional<std::vector<std::string>> Utility::GetAllFiles(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::vector<std::string> files;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // A write's temporary file is no file of the folder's own (a spool would take it for a batch).
        if (it->is_regular_file(typeError) && !platform::IsTemporaryFileName(it->path().filename().string()))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void Utility::RenameFile(const std::filesystem::path& oldPath, const std::filesystem::path& newPath) {
    std::error_code ec;
    if (!std::filesystem::exists(oldPath, ec)) return;
    std::filesystem::rename(oldPath, newPath);
}

void Utility::sendStats(const std::string& counter, std::int32_t count, const std::string& kingdom,
                        const std::string& phylum, const std::string& classs, const std::string& family,
                        const std::string& genus) {
    StatsSink::Send(StatsRow{counter, count, kingdom, phylum, classs, family, genus, false});
}

void Utility::AddDebugCrashLog(std::string_view text) { TWLogger::sendCrashLogs(text); }

void Utility::AddDebugCrashLogException(const std::exception& error) { TWLogger::sendCrashException(error); }

void Utility::HandleBremException(const std::exception& error, const std::function<void(const std::any&)>& sink,
                                  CrashReportAction action) {
    const std::string text = TWException::FullText(error);
    CrashReportUtils::sendCrashLogs(action, text);
    if (sink) sink(std::make_shared<ErrorResponse>(text));
}

}  // namespace TW
