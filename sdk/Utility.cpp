// File helpers over std::filesystem and the platform's atomic file replacement. See Utility.h.
#include "sdk/Utility.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/AtomicFile.h"
#include "platform/file/AtomicFile.h"
#include "platform/gzip/GzipReader.h"
#include "sdk/CrashReportUtils.h"
#include "sdk/ErrorResponse.h"
#include "sdk/StatsSink.h"
#include "sdk/TWException.h"
#include "sdk/TWLogger.h"
#include "sdk/TarReader.h"

namespace TW {

namespace {

// Writes the entries a tar reader finds below one unpack folder.
class FolderWriter final : public TarReader::Handler {
  public:
    // Keeps a reference to the probe, not a copy, so the caller's probe must outlive the writer.
    // Unpack meets this by building the writer on its own stack and finishing with it before it
    // returns.
    FolderWriter(std::filesystem::path folder, const Utility::UnpackProbe& probe)
        : folder_(std::move(folder)), probe_(probe) {}

    // Makes the entry's folders, then opens its file as the stream that OnData fills and
    // OnEntryEnd closes. Whether that stream is open is the state the three methods share: a
    // skipped entry or a folder entry leaves it closed, and the other two then do nothing.
    platform::Status OnEntry(const TarEntry& entry) override {
        auto target = MapTarEntry(entry.name);
        if (!target) {
            TWLogger::error("Utility", "Skipped the archive entry \"" + entry.name + "\": its path would leave " +
                                           folder_.string());
            // Success rather than failure, so that one unusable name does not end the unpacking;
            // the entry's bytes still arrive and OnData drops them.
            return platform::Status::success();
        }
        std::filesystem::path place = folder_;
        for (const auto& part : target->folders) place /= part;
        // Made for file entries too, since an archive may hold a file without listing its folder
        // first.
        if (!Utility::CreateDir(place)) return platform::Status::failure("cannot create the folder " + place.string());
        if (target->file.empty()) return platform::Status::success();
        file_ = place / target->file;
        // The previous entry must have been closed by now: opening a stream that is still open
        // fails. Truncating means that a name occurring twice in the archive ends up with the
        // later content.
        out_.open(file_, std::ios::binary | std::ios::trunc);
        if (!out_) return platform::Status::failure("cannot write " + file_.string());
        if (probe_) probe_();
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
        // Closing writes out what the stream still buffers, so a full disk may show up here for
        // the first time. The state is therefore tested after the close, and before the probe is
        // told that the file is written.
        out_.close();
        if (!out_) return platform::Status::failure("writing " + file_.string() + " failed");
        if (probe_) probe_();
        return platform::Status::success();
    }

  private:
    std::filesystem::path folder_;
    const Utility::UnpackProbe& probe_;
    std::filesystem::path file_;
    std::ofstream out_;
};

// The unpack folder's name is one part of a path, never a way out of the output folder.
bool UsableFolderName(const std::string& name) {
    // A std::string can carry a zero byte, but the system ends a path at it: "a", zero, "b" would
    // pass as one name and then open "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Unpacks through feed (which hands the archive's tar bytes to the reader it is given) into a
// temporary folder that replaces outputFolder / folderName only when the archive ended well.
platform::Status Unpack(const std::filesystem::path& outputFolder, const std::string& folderName,
                        const Utility::UnpackProbe& probe, const std::function<platform::Status(TarReader&)>& feed) {
    // Tested before the temporary folder is opened, so a refused name leaves nothing on disk.
    if (!UsableFolderName(folderName)) return platform::Status::failure("unusable unpack folder name " + folderName);
    auto folder = platform::AtomicFolderWriter::open(outputFolder / folderName,
                                                     {.access = platform::FileAccess::Shared, .createFolders = true});
    if (!folder) return folder.propagate();
    // The writer gets the temporary folder, not the final one. Every early return below skips the
    // commit, which leaves the existing folder as it was.
    FolderWriter writer(folder->folder(), probe);
    TarReader reader(writer);
    if (auto status = feed(reader); !status) return status;
    // Must follow the last fed byte and precede the commit: this is where the reader can report an
    // archive that stopped too early.
    if (auto status = reader.Finish(); !status) return status;
    return folder->commit();
}

// Feeds the stream to the reader in pieces of at most 4096 bytes. For 10000 bytes the reads give
// 4096, 4096 and 1808; the third sets the end and fail flags, yet its 1808 bytes are still fed
// because the count is taken from gcount, and the loop then stops. With exactly 8192 bytes a third
// read gives 0 and breaks out.
platform::Status ReadTar(std::istream& in, TarReader& reader) {
    std::array<char, 4096> chunk{};
    while (in && !reader.ended()) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        if (auto status = reader.Feed(platform::asBytes(std::string_view(chunk.data(), got))); !status) return status;
    }
    // Reaching the end sets the fail flag as well, so testing that would reject every archive read
    // to its end. The bad flag stands for a real read error; an archive that is merely short is
    // left to the reader's Finish.
    if (in.bad()) return platform::Status::failure("reading the archive failed");
    return platform::Status::success();
}

}  // namespace

// Opens the archive first, so a missing one fails before any output folder is touched, then goes
// on with the stream overload.
platform::Status Utility::ExtractTarGz(const std::filesystem::path& archive, const std::filesystem::path& outputFolder,
                                       const std::string& folderName, std::uint64_t maxBytes,
                                       const UnpackProbe& probe) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) return platform::Status::failure("cannot open " + archive.string());
    return ExtractTarGz(in, outputFolder, folderName, maxBytes, probe);
}

platform::Status Utility::ExtractTarGz(std::istream& gzip, const std::filesystem::path& outputFolder,
                                       const std::string& folderName, std::uint64_t maxBytes,
                                       const UnpackProbe& probe) {
    // The lambda may capture by reference because Unpack runs it before returning. The status of
    // each Feed goes back to the decompressor, and maxBytes counts decompressed bytes, not the
    // size of the archive.
    return Unpack(outputFolder, folderName, probe, [&](TarReader& reader) {
        return platform::GzipReader::decompress(
            gzip, [&](platform::ByteView chunk) { return reader.Feed(chunk); }, maxBytes);
    });
}

platform::Status Utility::ExtractTar(std::istream& tar, const std::filesystem::path& outputFolder,
                                     const std::string& folderName, const UnpackProbe& probe) {
    return Unpack(outputFolder, folderName, probe, [&](TarReader& reader) { return ReadTar(tar, reader); });
}

std::string Utility::UncompressFile(const std::filesystem::path& gzipFile, const std::filesystem::path& outputFolder,
                                    std::uint64_t maxBytes) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(outputFolder, ec);
    // A relative path that cannot be made absolute is used as given instead of failing.
    if (ec) folder = outputFolder;
    const std::string fileName = gzipFile.filename().string();
    // Joining with an empty part adds the trailing separator. "words-12.gz" gives "words"; a name
    // without "-" is kept whole, ending included, because find then yields npos.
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
    return platform::ReplaceFile(path, text, {.access = access}).ok();
}

bool Utility::CreateFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return true;
    // Opened for appending so that a file which appeared since the check keeps its content and
    // gains just a newline.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    out << '\n';
    // Without the flush a failed write would surface in the destructor, where the result can no
    // longer report it.
    out.flush();
    return static_cast<bool>(out);
}

bool Utility::AppendDataToFile(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    // A new file goes through the atomic replacement and gets its owner-only access. Appending to
    // an existing file is not atomic: a crash can leave part of the text behind.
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
    // The move is needed because the text sits inside the optional, where a plain return would
    // copy it.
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
    // A missing file sets no error and so counts as deleted. An empty folder is removed as well,
    // while a folder with content gives an error.
    std::filesystem::remove(path, ec);
    if (ec) {
        TWLogger::error("Utility", "error in Deleting file");
        return false;
    }
    return true;
}

bool Utility::FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    // False for a folder and also when the path cannot be examined; a symbolic link is judged by
    // its target.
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
    // Looks at the folder itself rather than the call's return value, which is false when another
    // thread or process made the folder in the meantime.
    return !ec && std::filesystem::is_directory(path, ec);
}

std::optional<std::vector<std::string>> Utility::GetAllFiles(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::vector<std::string> files;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        // Has its own error code because the loop stops on ec: a file that vanishes during the
        // listing is left out without ending it.
        std::error_code typeError;
        // A write's temporary file is no file of the folder's own (a spool would take it for a batch).
        if (it->is_regular_file(typeError) && !platform::IsTemporaryFileName(it->path().filename().string()))
            files.push_back(it->path().string());
    }
    // A directory is listed in no particular order. The sort compares text, so "10.log" comes
    // before "9.log".
    std::sort(files.begin(), files.end());
    return files;
}

void Utility::RenameFile(const std::filesystem::path& oldPath, const std::filesystem::path& newPath) {
    std::error_code ec;
    if (!std::filesystem::exists(oldPath, ec)) return;
    // The throwing overload, unlike the check above. An existing file at newPath is replaced.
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
    // An empty sink must be skipped, since calling it would throw. The any holds exactly a
    // std::shared_ptr<ErrorResponse>, so a listener has to cast to that type and not to
    // ErrorResponse.
    if (sink) sink(std::make_shared<ErrorResponse>(text));
}

}  // namespace TW
