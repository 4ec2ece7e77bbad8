// The platform key store: one device-bound random key, made on first use, that protects what must
// not lie on disk in the clear (the cached access token). The local stand-in keeps the key in its
// own file under the data folder, apart from every cache: "<data>/keystore/device.key", readable
// by the user only (file 0600, folder 0700), reused across restarts, never a constant of the code.
// A damaged key file is reported, not replaced: replacing it would silently orphan whatever the old
// key protects; the caller decides (recreate() makes a fresh key on purpose).
// Thread safety: any thread; concurrent first uses, also from two processes, agree on one key.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/Bytes.h"
#include "platform/Result.h"

namespace platform {

// The kinds of deviceKey()'s errors: Damaged when the stored key is there but unusable (cut short,
// overlong), so a caller can tell a key that will never come back from one that is only out of
// reach for now (Unavailable: a locked store, a refused file).
enum class KeyStoreError { Damaged, Unavailable };

class KeyStore {
  public:
    virtual ~KeyStore() = default;
    virtual Result<Bytes> deviceKey() = 0;
    // Replaces the key by a new random one; what the old key protected becomes unreadable. A store
    // that cannot make keys on demand keeps the default, which refuses.
    virtual Result<Bytes> recreate() { return Result<Bytes>::failure("key store: cannot make a new key"); }
};

struct LocalKeyStoreSettings {
    std::filesystem::path dataFolder;
    std::filesystem::path keyFile = "keystore/device.key";  // relative to dataFolder
    std::size_t keyBytes = 32;
};

class LocalKeyStore : public KeyStore {
  public:
    explicit LocalKeyStore(LocalKeyStoreSettings settings);

    Result<Bytes> deviceKey() override;
    Result<Bytes> recreate() override;

    std::filesystem::path keyPath() const { return settings_.dataFolder / settings_.keyFile; }

  private:
    Result<Bytes> readExisting(bool& missing);
    Result<Bytes> createNew(bool replace);

    LocalKeyStoreSettings settings_;
    std::mutex mutex_;
    std::optional<Bytes> key_;
};

}  // namespace platform
