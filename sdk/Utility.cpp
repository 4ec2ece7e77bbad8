// File helpers over std::filesystem and POSIX (for the flushed, atomic replace). See Utility.h.
#include "sdk/Utility.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "engine/AtomicFile.h"
#include "platform/gzip/GzipReader.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/ErrorResponse.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TarReader.h"
#include "services/StatsController.h"

namespace TW {

namespace {

bool WriteAll(int fd, std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A write's temporary file is "." + target name + ".tmp-" + six random letters or digits.
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;

std::string TempPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + std::string(kTempMark);
}

bool IsTempSuffix(std::string_view suffix) {
    return suffix.size() == kTempSuffixLength && std::all_of(suffix.begin(), suffix.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

bool IsTempName(std::string_view name) {
    const std::size_t shortest = 2 + kTempMark.size() + kTempSuffixLength;  // "." + one character + mark + suffix
    if (name.size() < shortest || name.front() != '.') return false;
    const std::size_t mark = name.size() - kTempSuffixLength - kTempMark.size();
    return name.substr(mark, kTempMark.size()) == kTempMark && IsTempSuffix(name.substr(mark + kTempMark.size()));
}

// Removes the temporary files of the target that writers killed midway left behind. A writer holds
// an exclusive lock on its temporary file until it is renamed, so a file that cannot be locked at
// once belongs to a write in progress (another thread or process) and is left alone.
void SweepStaleTemps(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const std::string prefix = TempPrefix(target);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix) != 0 ||
            !IsTempSuffix(std::string_view(name).substr(prefix.size())))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // Under the lock, and only when the name still means the file that was locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::lstat(it->path().c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            ::unlink(it->path().c_str());
        }
        ::close(fd);
    }
}

// Flushes the folder entry of a rename to disk; best effort, as some file systems refuse it.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string RandomSuffix() {
    static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string suffix(kTempSuffixLength, ' ');
    for (char& c : suffix) c = kChars[pick(generator)];
    return suffix;
}

// A new file of a fresh name, as mkstemp makes, but with the mode given to open so the umask
// applies as for any other file (mkstemp always gives 0600).
int CreateUniqueTemp(const std::filesystem::path& target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = (target.parent_path() / (TempPrefix(target) + RandomSuffix())).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes the write's temporary file and locks it (see SweepStaleTemps). A sweep can remove the file
// between its making and the lock; it then has no name any more and another one is made.
int MakeLockedTemp(const std::filesystem::path& target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = CreateUniqueTemp(target, mode, name);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            ::unlink(name.c_str());
            return -1;
        }
        struct stat st {};
        const bool named = ::fstat(fd, &st) == 0 && st.st_nlink > 0;
        if (named) return fd;
        ::close(fd);  // swept: the name is free again and may be someone else's by now
    }
    return -1;
}

// Writes the entries a tar reader finds below one unpack folder.
class FolderWriter final : public TarReader::Handler {
  public:
    explicit FolderWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}

    platform::Status OnEntry(const TarEntry& entry) override {
        auto target = MapTarEntry(entry.name);
        if (!target) {
            TWLogger::error("Utility", "Skipped the archive entry \"" + entry.name + "\": its path would leave " +
                                           folder_.string());
            return platform::Status::success();
        }
        std::filesystem::path place = folder_;
        for (const auto& part : target->folders) place /= part;
        if (!Utility::CreateDir(place)) return platform::Status::failure("cannot create the folder " + place.string());
        if (target->file.empty()) return platform::Status::success();
        file_ = place / target->file;
        out_.open(file_, std::ios::binary | std::ios::trunc);
        if (!out_) return platform::Status::failure("cannot write " + file_.string());
        return platform::Status::success();
    }

    platform::Status OnData(platform::ByteView data) override {
        if (!out_.is_open()) return platform::Status::success();
        out_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out_) {
            out_.close();
            return platform::Status::failure("writing " + file_.string() + " failed");
        }
        return platform::Status::success();
    }

    platform::Status OnEntryEnd() override {
        if (!out_.is_open()) return platform::Status::success();
        out_.close();
        if (!out_) return platform::Status::failure("writing " + file_.string() + " failed");
        return platform::Status::success();
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::ofstream out_;
};

// The unpack folder's name is one part of a path, never a way out of the output folder.
bool UsableFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

platform::Status ReadTar(std::istream& in, TarReader& reader) {
    std::array<char, 4096> chunk{};
    while (in && !reader.ended()) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        if (auto status = reader.Feed(platform::asBytes(std::string_view(chunk.data(), got))); !status) return status;
    }
    if (in.bad()) return platform::Status::failure("reading the archive failed");
    return reader.Finish();
}

}  // namespace

platform::Status Utility::ExtractTarGz(const std::filesystem::path& archive, const std::filesystem::path& outputFolder,
                                       const std::string& folderName, std::uint64_t maxBytes) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) return platform::Status::failure("cannot open " + archive.string());
    return ExtractTarGz(in, outputFolder, folderName, maxBytes);
}

platform::Status Utility::ExtractTarGz(std::istream& gzip, const std::filesystem::path& outputFolder,
                                       const std::string& folderName, std::uint64_t maxBytes) {
    if (!UsableFolderName(folderName)) return platform::Status::failure("unusable unpack folder name " + folderName);
    FolderWriter writer(outputFolder / folderName);
    TarReader reader(writer);
    auto status = platform::GzipReader::decompress(
        gzip, [&](platform::ByteView chunk) { return reader.Feed(chunk); }, maxBytes);
    if (!status) return status;
    return reader.Finish();
}

platform::Status Utility::ExtractTar(std::istream& tar, const std::filesystem::path& outputFolder,
                                     const std::string& folderName) {
    if (!UsableFolderName(folderName)) return platform::Status::failure("unusable unpack folder name " + folderName);
    FolderWriter writer(outputFolder / folderName);
    TarReader reader(writer);
    return ReadTar(tar, reader);
}

std::string Utility::UncompressFile(const std::filesystem::path& gzipFile, const std::filesystem::path& outputFolder,
                                    std::uint64_t maxBytes) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(outputFolder, ec);
    if (ec) folder = outputFolder;
    const std::string fileName = gzipFile.filename().string();
    const std::string target = (folder / "").string() + fileName.substr(0, fileName.find('-'));
    if (FileExists(target)) return {};
    const std::filesystem::path source = std::filesystem::absolute(gzipFile, ec);
    TWLogger::error("Utility", "FileName is " + (ec ? gzipFile : source).string() + " newFileName is " + target);
    if (!CreateDir(folder))
        throw TWException("Error while uncompressing file " + gzipFile.string() + ": cannot create " + folder.string());
    auto written = platform::GzipReader::decompressFile(gzipFile, target, maxBytes);
    if (!written) throw TWException("Error while uncompressing file " + gzipFile.string() + ": " + written.error());
    return target;
}

bool Utility::WriteToFile(const std::filesystem::path& path, std::string_view text, FileAccess access) {
    const std::filesystem::path folder = path.parent_path();
    std::string temp;
    const int fd = MakeLockedTemp(path, access == FileAccess::Shared ? 0644 : 0600, temp);
    if (fd < 0) return false;
    bool good = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Renamed while still locked, so no sweep takes the file in between.
    if (good) good = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!good) ::unlink(temp.c_str());
    good = (::close(fd) == 0) && good;
    if (!good) return false;
    SyncFolder(folder);
    SweepStaleTemps(path);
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
        if (it->is_regular_file(typeError) && !IsTempName(it->path().filename().string()))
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
    if (auto stats = StatsController::GetInstance()) {
        stats->Count(counter, count, kingdom, phylum, classs, family, genus, false);
    }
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
