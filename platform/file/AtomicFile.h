// The one way this system replaces a file: the content goes to a temporary file of a unique name
// beside the target (".<name>.tmp-XXXXXX", made with O_EXCL), is flushed and fsynced, the temporary
// is renamed over the target and the folder is fsynced. A reader or a crash sees the old file or the
// new one, never a cut one; two writers of one target never share a temporary; the last rename wins.
// Depends on the standard library, POSIX and platform/Result.h.
//
//     platform::ReplaceFile(path, text);                                  // whole content at once
//     auto writer = platform::AtomicFileWriter::open(path);               // or streamed:
//     writer->write(chunk); ... writer->commit();                         // nothing replaced until then
//
// A writer holds an exclusive flock on its temporary until the rename, so RemoveStaleTemporaries()
// can tell the temporaries of writes that were killed midway (removed) from those of writes still
// under way, in this or another process (kept). Every commit removes the target's stale ones; a
// writer that fails or is dropped removes its own temporary at once.
//
// A whole folder is replaced the same way (AtomicFolderWriter): filled under a temporary name beside
// the target, every file in it flushed, then moved into place in one step, so the target is the old
// folder or the whole new one and a fill killed midway is only a stale temporary.
//
//     auto folder = platform::AtomicFolderWriter::open(path);             // fill folder->folder()
//     ... folder->commit();
//
// Thread safety: any thread, any process. A writer object belongs to one thread at a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Result.h"

namespace platform {

// Who may read the file: the user only (0600), or everyone (0644, less what the umask takes away).
enum class FileAccess { OwnerOnly, Shared };

struct ReplaceOptions {
    FileAccess access = FileAccess::OwnerOnly;
    // Makes the target's folder (and its parents) when missing.
    bool createFolders = false;
};

namespace detail {
// What a writer holds between open and commit: its target, its temporary and the descriptor whose
// flock marks the temporary as in use. A move hands all three over and leaves the source holding no
// descriptor, so the source's discard removes nothing.
class HeldTemporary {
  protected:
    HeldTemporary(std::filesystem::path target, std::filesystem::path temporary, int fd)
        : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}
    HeldTemporary(HeldTemporary&& other) noexcept
        : target_(std::move(other.target_)),
          temporary_(std::move(other.temporary_)),
          fd_(std::exchange(other.fd_, -1)) {}
    // The writer discards what it holds first; see the writers' move assignments.
    HeldTemporary& operator=(HeldTemporary&& other) noexcept {
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    ~HeldTemporary() = default;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};
}  // namespace detail

class AtomicFileWriter : private detail::HeldTemporary {
  public:
    // Makes the temporary file beside target. Errors: FileError::Create.
    static Result<AtomicFileWriter> open(const std::filesystem::path& target, ReplaceOptions options = {});

    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // Without commit(), the temporary is removed and the target stays as it was.
    ~AtomicFileWriter();

    // Appends bytes to the temporary. Errors: FileError::Write.
    Status write(std::string_view bytes);
    // Flushes, renames over the target and flushes the folder. After it (success or not) the writer
    // is spent. Errors: FileError::Write (flush), FileError::Replace (rename).
    Status commit();
    // The same, but only when the target does not exist yet (link(), not rename()): of racing
    // creators exactly one wins, the others get FileError::Exists and the target stays the winner's.
    Status commitIfAbsent();
    // Removes the temporary now; the target stays as it was.
    void discard();

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }

  private:
    AtomicFileWriter(std::filesystem::path target, std::filesystem::path temporary, int fd);
    Status finish(bool replace);
};

// A folder made whole before it is moved over its target. The temporary folder (the same
// ".<name>.tmp-XXXXXX" names as the file form, made with mkdir) is locked with flock while it is
// filled. commit() flushes every file and folder in it, then renames it to the target when there
// is none, or exchanges it with the existing target in one step (renameat2 RENAME_EXCHANGE) and
// removes the old content; where the file system cannot exchange, the old target is first renamed
// to a temporary, so a kill in between leaves no target (taken as never filled), never a mixed one.
class AtomicFolderWriter : private detail::HeldTemporary {
  public:
    // Makes the temporary folder beside target. Errors: FileError::Create.
    static Result<AtomicFolderWriter> open(const std::filesystem::path& target, ReplaceOptions options = {});

    AtomicFolderWriter(AtomicFolderWriter&& other) noexcept;
    AtomicFolderWriter& operator=(AtomicFolderWriter&& other) noexcept;
    AtomicFolderWriter(const AtomicFolderWriter&) = delete;
    AtomicFolderWriter& operator=(const AtomicFolderWriter&) = delete;
    // Without commit(), the temporary folder is removed with all it holds; the target stays.
    ~AtomicFolderWriter();

    // Moves the filled folder into place. After it (success or not) the writer is spent.
    // Errors: FileError::Write (flush), FileError::Replace (move).
    Status commit();
    // Removes the temporary folder now; the target stays as it was.
    void discard();

    // Where the content goes until commit().
    const std::filesystem::path& folder() const { return temporary_; }
    const std::filesystem::path& target() const { return target_; }

  private:
    AtomicFolderWriter(std::filesystem::path target, std::filesystem::path temporary, int fd);
};

// Replaces the whole content of target with contents; on failure the target is untouched.
Status ReplaceFile(const std::filesystem::path& target, std::string_view contents, ReplaceOptions options = {});

// Whether a name is one of the temporaries ReplaceFile and the writers make (of any target, file or
// folder).
bool IsTemporaryFileName(std::string_view name);

// Removes the temporaries of target (files, and folders with all they hold) that writes killed
// midway left behind; those of writes still under way (their writer holds the lock) are left alone.
void RemoveStaleTemporaries(const std::filesystem::path& target);

}  // namespace platform
