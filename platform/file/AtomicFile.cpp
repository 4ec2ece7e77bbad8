// Atomic file and folder replacement with POSIX calls (std::ofstream can neither fsync nor lock). See
// AtomicFile.h.
#include "platform/file/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// A temporary's name is "." + target name + ".tmp-" + six random letters or digits.
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempSuffixLength = 6;

std::string Errno(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

std::string TempPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + std::string(kTempMark);
}

bool IsTempSuffix(std::string_view suffix) {
    return suffix.size() == kTempSuffixLength && std::all_of(suffix.begin(), suffix.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// Flushes the folder entry of a rename to disk; best effort, as some file systems refuse it.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        name = (FolderOf(target) / (TempPrefix(target) + RandomSuffix())).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes the temporary and locks it (see RemoveStaleTemporaries). A sweep can remove the file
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
    errno = EEXIST;
    return -1;
}

// The temporary folder of a folder write, locked as a file's temporary is. A sweep can remove it
// between its making and the lock; then the name no longer means the locked folder and another is
// made.
int MakeLockedTempFolder(const std::filesystem::path& target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = (FolderOf(target) / (TempPrefix(target) + RandomSuffix())).string();
        if (::mkdir(name.c_str(), mode) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat locked {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &locked) == 0 && ::lstat(name.c_str(), &named) == 0 &&
            named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Flushes every file and folder below root (root included) to disk; false at the first failure.
bool SyncTree(const std::filesystem::path& root) {
    std::error_code ec;
    std::vector<std::filesystem::path> folders = {root};
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_symlink(typeError)) continue;
        if (it->is_directory(typeError)) {
            folders.push_back(it->path());
            continue;
        }
        if (!it->is_regular_file(typeError)) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced) return false;
    }
    if (ec) return false;
    for (const auto& folder : folders) SyncFolder(folder);
    return true;
}

bool TargetInTheWay(int error) { return error == EEXIST || error == ENOTEMPTY || error == ENOTDIR || error == EISDIR; }

// The first steps of either writer: the target's folder when asked for, then the locked temporary
// (make: MakeLockedTemp or MakeLockedTempFolder) with the mode the access asks for. errno is the
// make's when it fails.
int OpenTemporary(const std::filesystem::path& target, ReplaceOptions options,
                  int (*make)(const std::filesystem::path&, mode_t, std::string&), mode_t shared, mode_t ownerOnly,
                  std::string& name) {
    if (options.createFolders) {
        std::error_code ec;
        std::filesystem::create_directories(FolderOf(target), ec);
    }
    return make(target, options.access == FileAccess::Shared ? shared : ownerOnly, name);
}

Status Spent(const std::filesystem::path& target) {
    return Status::failure(FileError::Replace, "cannot replace " + target.string() + ": writer is spent");
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, std::filesystem::path temporary, int fd)
    : HeldTemporary(std::move(target), std::move(temporary), fd) {}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept = default;

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
    if (this != &other) {
        discard();
        HeldTemporary::operator=(std::move(other));
    }
    return *this;
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

Result<AtomicFileWriter> AtomicFileWriter::open(const std::filesystem::path& target, ReplaceOptions options) {
    std::string temporary;
    const int fd = OpenTemporary(target, options, MakeLockedTemp, 0644, 0600, temporary);
    if (fd < 0)
        return Result<AtomicFileWriter>::failure(FileError::Create,
                                                 Errno("cannot create a temporary file beside", target));
    return AtomicFileWriter(target, std::move(temporary), fd);
}

Status AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) return Status::failure(FileError::Write, "cannot write " + temporary_.string() + ": writer is spent");
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::failure(FileError::Write, Errno("cannot write", temporary_));
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return Status::success();
}

Status AtomicFileWriter::commit() { return finish(true); }

Status AtomicFileWriter::commitIfAbsent() { return finish(false); }

Status AtomicFileWriter::finish(bool replace) {
    if (fd_ < 0) return Spent(target_);
    if (::fsync(fd_) != 0) {
        Status failed = Status::failure(FileError::Write, Errno("cannot flush", temporary_));
        discard();
        return failed;
    }
    // Renamed (or linked) while still locked, so no sweep takes the file in between.
    if (replace ? ::rename(temporary_.c_str(), target_.c_str()) != 0
                : ::link(temporary_.c_str(), target_.c_str()) != 0) {
        const bool exists = !replace && errno == EEXIST;
        Status failed = Status::failure(exists ? FileError::Exists : FileError::Replace,
                                        Errno(exists ? "already there:" : "cannot replace", target_));
        discard();
        return failed;
    }
    if (!replace) ::unlink(temporary_.c_str());
    ::close(std::exchange(fd_, -1));
    // The data was fsynced before the rename; a close error after it loses nothing.
    SyncFolder(FolderOf(target_));
    // What writes of this target killed midway left behind goes now (a key's temporaries hold
    // the key), so they cannot pile up.
    RemoveStaleTemporaries(target_);
    return Status::success();
}

void AtomicFileWriter::discard() {
    if (fd_ < 0) return;
    ::unlink(temporary_.c_str());
    ::close(std::exchange(fd_, -1));
}

Status ReplaceFile(const std::filesystem::path& target, std::string_view contents, ReplaceOptions options) {
    auto writer = AtomicFileWriter::open(target, options);
    if (!writer) return writer.propagate();
    if (auto written = writer->write(contents); !written) return written;
    return writer->commit();
}

AtomicFolderWriter::AtomicFolderWriter(std::filesystem::path target, std::filesystem::path temporary, int fd)
    : HeldTemporary(std::move(target), std::move(temporary), fd) {}

AtomicFolderWriter::AtomicFolderWriter(AtomicFolderWriter&& other) noexcept = default;

AtomicFolderWriter& AtomicFolderWriter::operator=(AtomicFolderWriter&& other) noexcept {
    if (this != &other) {
        discard();
        HeldTemporary::operator=(std::move(other));
    }
    return *this;
}

AtomicFolderWriter::~AtomicFolderWriter() { discard(); }

Result<AtomicFolderWriter> AtomicFolderWriter::open(const std::filesystem::path& target, ReplaceOptions options) {
    std::string temporary;
    const int fd = OpenTemporary(target, options, MakeLockedTempFolder, 0755, 0700, temporary);
    if (fd < 0)
        return Result<AtomicFolderWriter>::failure(FileError::Create,
                                                   Errno("cannot create a temporary folder beside", target));
    return AtomicFolderWriter(target, std::move(temporary), fd);
}

Status AtomicFolderWriter::commit() {
    if (fd_ < 0) return Spent(target_);
    if (!SyncTree(temporary_)) {
        Status failed = Status::failure(FileError::Write, Errno("cannot flush", temporary_));
        discard();
        return failed;
    }
    // Moved while still locked, so no sweep takes the folder in between.
    std::filesystem::path old;  // where the replaced target went, to be removed
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        if (!TargetInTheWay(errno)) {
            Status failed = Status::failure(FileError::Replace, Errno("cannot replace", target_));
            discard();
            return failed;
        }
        if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
            old = temporary_;
        } else {
            // No exchange here: the old target steps aside first, then the new one takes its name.
            old = FolderOf(target_) / (TempPrefix(target_) + RandomSuffix());
            const bool aside = ::rename(target_.c_str(), old.c_str()) == 0;
            if (!aside || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
                Status failed = Status::failure(FileError::Replace, Errno("cannot replace", target_));
                if (aside) (void)::rename(old.c_str(), target_.c_str());
                discard();
                return failed;
            }
        }
    }
    ::close(std::exchange(fd_, -1));
    SyncFolder(FolderOf(target_));
    if (!old.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(old, ec);
    }
    RemoveStaleTemporaries(target_);
    return Status::success();
}

void AtomicFolderWriter::discard() {
    if (fd_ < 0) return;
    std::error_code ec;
    std::filesystem::remove_all(temporary_, ec);
    ::close(std::exchange(fd_, -1));
}

bool IsTemporaryFileName(std::string_view name) {
    const std::size_t shortest = 2 + kTempMark.size() + kTempSuffixLength;  // "." + one character + mark + suffix
    if (name.size() < shortest || name.front() != '.') return false;
    const std::size_t mark = name.size() - kTempSuffixLength - kTempMark.size();
    return name.substr(mark, kTempMark.size()) == kTempMark && IsTempSuffix(name.substr(mark + kTempMark.size()));
}

void RemoveStaleTemporaries(const std::filesystem::path& target) {
    const std::string prefix = TempPrefix(target);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix) != 0 ||
            !IsTempSuffix(std::string_view(name).substr(prefix.size())))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // Under the lock, and only when the name still means the file that was locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) && ::lstat(it->path().c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            if (S_ISDIR(opened.st_mode)) {
                std::error_code removeError;
                std::filesystem::remove_all(it->path(), removeError);
            } else {
                ::unlink(it->path().c_str());
            }
        }
        ::close(fd);
    }
}

}  // namespace platform
