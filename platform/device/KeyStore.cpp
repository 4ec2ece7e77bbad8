// The file-backed device key of platform/device/KeyStore.h, with POSIX file calls so the mode is
// right from the first byte and a racing creator cannot half-write the file another one reads.
#include "platform/device/KeyStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/crypto/Crypto.h"
#include "platform/file/AtomicFile.h"

namespace platform {

namespace {

// Keeps one random device key in a file and in memory. deviceKey returns the cached key, else
// reads the file, and creates a key only when the file is absent; recreate puts a new key in place
// whatever is there. Both hold mutex_ throughout, because readExisting and createNew do not lock,
// and both cache only a success, so a failed call is tried afresh next time.
std::string errnoText() { return std::strerror(errno); }

// Closes the descriptor on each return path of readExisting. Copying is barred, since two owners
// would close the same number twice.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

}  // namespace

LocalKeyStore::LocalKeyStore(LocalKeyStoreSettings settings) : settings_(std::move(settings)) {}

Result<Bytes> LocalKeyStore::deviceKey() {
    std::lock_guard lock(mutex_);
    if (key_) return *key_;
    bool missing = false;
    auto existing = readExisting(missing);
    if (existing) {
        key_ = *existing;
        return existing;
    }
    // Failures other than an absent file are passed on: a damaged or unreadable key is not quietly
    // replaced, which is left to recreate.
    if (!missing) return existing;
    auto created = createNew(false);
    if (created) key_ = *created;
    return created;
}

Result<Bytes> LocalKeyStore::recreate() {
    std::lock_guard lock(mutex_);
    auto created = createNew(true);
    // On failure the key cached earlier, if any, stays in use.
    if (created) key_ = *created;
    return created;
}

Result<Bytes> LocalKeyStore::readExisting(bool& missing) {
    const auto path = keyPath();
    // With O_NOFOLLOW a symbolic link at the path fails with an error other than ENOENT, so it is
    // reported and not taken for a missing key.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        missing = errno == ENOENT;
        return Result<Bytes>::failure(KeyStoreError::Unavailable,
                                      "key store: cannot open " + path.string() + ": " + errnoText());
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file examined is the one read below.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Result<Bytes>::failure(KeyStoreError::Unavailable,
                                      "key store: " + path.string() + " is not a regular file");
    if (st.st_uid != ::geteuid())
        return Result<Bytes>::failure(KeyStoreError::Unavailable,
                                      "key store: " + path.string() + " belongs to another user");
    // A key file others can read is a leak already; at least stop it going on.
    if ((st.st_mode & 0077) != 0 && ::fchmod(fd.get(), 0600) != 0)
        return Result<Bytes>::failure(KeyStoreError::Unavailable,
                                      "key store: cannot restrict " + path.string() + ": " + errnoText());
    // Length is the only sign of damage looked for: with keyBytes at 32, a 20-byte file is
    // Damaged, while 32 altered bytes would pass.
    if (static_cast<std::size_t>(st.st_size) != settings_.keyBytes)
        return Result<Bytes>::failure(
            KeyStoreError::Damaged,
            "key store: damaged key: " + path.string() + " is damaged (size " + std::to_string(st.st_size) + ")");
    Bytes key(settings_.keyBytes);
    std::size_t done = 0;
    while (done < key.size()) {
        ssize_t n = ::read(fd.get(), key.data() + done, key.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early, having shrunk since fstat; without this case the loop
        // would not end.
        if (n <= 0)
            return Result<Bytes>::failure(KeyStoreError::Unavailable, "key store: cannot read " + path.string());
        done += static_cast<std::size_t>(n);
    }
    return key;
}

Result<Bytes> LocalKeyStore::createNew(bool replace) {
    const auto path = keyPath();
    const auto folder = path.parent_path();
    std::error_code ec;
    const bool folderExisted = std::filesystem::exists(folder, ec);
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Result<Bytes>::failure(KeyStoreError::Unavailable,
                                      "key store: cannot create " + folder.string() + ": " + ec.message());
    // Only a folder made here is restricted; an existing one keeps its mode.
    if (!folderExisted) ::chmod(folder.c_str(), 0700);

    auto key = Crypto::randomBytes(settings_.keyBytes);
    if (!key) return Result<Bytes>::failure(KeyStoreError::Unavailable, "key store: " + key.error());

    auto writer = AtomicFileWriter::open(path);  // 0600
    if (!writer) return Result<Bytes>::failure(KeyStoreError::Unavailable, "key store: " + writer.error());
    auto written = writer->write(std::string_view(reinterpret_cast<const char*>(key->data()), key->size()));
    if (!written) return Result<Bytes>::failure(KeyStoreError::Unavailable, "key store: " + written.error());
    if (replace) {
        auto replaced = writer->commit();
        if (!replaced) return Result<Bytes>::failure(KeyStoreError::Unavailable, "key store: " + replaced.error());
        return key;
    }
    // Only when there is no key file yet: another creator may have won, and its key is the one to use.
    auto created = writer->commitIfAbsent();
    // Losing the race is not a failure: the winner's key is read back and the one generated here
    // is discarded, so both creators end up with the same key.
    if (created.is(FileError::Exists)) {
        bool missing = false;
        return readExisting(missing);
    }
    if (!created) return Result<Bytes>::failure(KeyStoreError::Unavailable, "key store: " + created.error());
    return key;
}

}  // namespace platform
