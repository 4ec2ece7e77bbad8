// Tests of the local key store: a random device key made on first use in a user-only file,
// reused across restarts, one key for racing first uses, and damage reported rather than papered over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/device/KeyStore.h"
#include "tests/platform/TestDir.h"

namespace {

using platform::LocalKeyStore;
using platform::LocalKeyStoreSettings;

class KeyStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { data = freshTestDir(); }
    // Runs even when a fatal assertion ends a test early, so key files do not pile up between
    // runs.
    void TearDown() override { std::filesystem::remove_all(data); }
    LocalKeyStoreSettings settings() const {
        LocalKeyStoreSettings s;
        s.dataFolder = data;
        return s;
    }
    // Keeps just the permission bits; st_mode also holds the file type, which would spoil a
    // comparison with 0600. If stat fails, the zeroed structure yields 0 and the failure is
    // recorded.
    static mode_t modeOf(const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_mode & 0777;
    }
    std::filesystem::path data;
};

TEST_F(KeyStoreTest, FirstUseCreatesAUserOnlyKeyFileApartFromCaches) {
    LocalKeyStore store(settings());
    // Constructing the store writes nothing; the file appears with the first deviceKey call.
    EXPECT_FALSE(std::filesystem::exists(store.keyPath()));
    auto key = store.deviceKey();
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key->size(), 32u);
    EXPECT_EQ(store.keyPath(), data / "keystore" / "device.key");
    EXPECT_EQ(modeOf(store.keyPath()), 0600);
    EXPECT_EQ(modeOf(data / "keystore"), 0700);
    EXPECT_EQ(std::filesystem::file_size(store.keyPath()), 32u);
    // Only the key file is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data / "keystore"), {}), 1);
}

TEST_F(KeyStoreTest, TheKeyIsReusedAcrossRestarts) {
    // The inner scope destroys the first store, so the second one can get the key only from the
    // file and not from anything held in memory.
    platform::Bytes first;
    {
        LocalKeyStore store(settings());
        first = *store.deviceKey();
    }
    LocalKeyStore restarted(settings());
    auto again = restarted.deviceKey();
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, first);
}

TEST_F(KeyStoreTest, EachDeviceGetsItsOwnRandomKey) {
    LocalKeyStore a(settings());
    auto other = settings();
    // Placed below the fixture's folder so that TearDown removes it too.
    other.dataFolder = data / "other-device";
    LocalKeyStore b(other);
    EXPECT_NE(*a.deviceKey(), *b.deviceKey());
    EXPECT_NE(*a.deviceKey(), platform::Bytes(32, 0));
}

TEST_F(KeyStoreTest, RacingFirstUsesAgreeOnOneKey) {
    // Sized up front so that each thread writes its own element: no lock is needed, and no
    // reallocation can move the elements.
    std::vector<platform::Bytes> keys(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < keys.size(); ++i)
        threads.emplace_back([&, i] {
            LocalKeyStore store(settings());  // separate instances, as separate processes would be
            auto key = store.deviceKey();
            // A thread that fails leaves its slot empty, which shows up as a mismatch with the
            // others.
            if (key) keys[i] = *key;
        });
    for (auto& t : threads) t.join();
    for (const auto& k : keys) EXPECT_EQ(k, keys[0]);
    // If all eight threads failed, the empty slots would still equal each other; the size check
    // catches that case.
    EXPECT_EQ(keys[0].size(), 32u);
}

TEST_F(KeyStoreTest, ADamagedKeyFileIsReportedNotReplaced) {
    std::filesystem::create_directories(data / "keystore");
    // Five bytes where a key has 32. The size is checked again after the error to show that the
    // read left the file alone.
    std::ofstream(data / "keystore" / "device.key") << "short";
    ::chmod((data / "keystore" / "device.key").c_str(), 0600);
    LocalKeyStore store(settings());
    auto key = store.deviceKey();
    ASSERT_FALSE(key.ok());
    EXPECT_NE(key.error().find("damaged"), std::string::npos) << key.error();
    EXPECT_TRUE(key.is(platform::KeyStoreError::Damaged)) << key.error();
    EXPECT_EQ(std::filesystem::file_size(store.keyPath()), 5u);

    // Through the interface, as the caches use it.
    platform::KeyStore& generic = store;
    // Replacing a damaged key takes this explicit call, since whatever was encrypted under the old
    // key cannot be decrypted with the new one. Afterwards the same store object must hand out the
    // new key.
    auto fresh = generic.recreate();
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    EXPECT_EQ(*store.deviceKey(), *fresh);
    EXPECT_EQ(modeOf(store.keyPath()), 0600);
}

// Loose permissions are repaired in place, not treated as damage: the same key comes back and the
// mode goes from 0644 to 0600.
TEST_F(KeyStoreTest, AKeyFileOthersCouldReadIsRestrictedOnRead) {
    platform::Bytes first = *LocalKeyStore(settings()).deviceKey();
    ::chmod((data / "keystore" / "device.key").c_str(), 0644);
    LocalKeyStore store(settings());
    EXPECT_EQ(*store.deviceKey(), first);
    EXPECT_EQ(modeOf(store.keyPath()), 0600);
}

TEST_F(KeyStoreTest, ASymlinkInPlaceOfTheKeyIsRefused) {
    std::filesystem::create_directories(data / "keystore");
    // The target has the length of a valid key, so the refusal must come from the link itself and
    // not from the size check.
    std::ofstream(data / "elsewhere") << std::string(32, 'k');
    std::filesystem::create_symlink(data / "elsewhere", data / "keystore" / "device.key");
    LocalKeyStore store(settings());
    auto key = store.deviceKey();
    EXPECT_FALSE(key.ok());
    EXPECT_TRUE(key.is(platform::KeyStoreError::Unavailable)) << "refused, not damaged: no caller may replace it";
}

// Sorted because directory iteration has no specified order, so the result can be compared with a
// fixed list.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(KeyStoreTest, KeyTemporariesNeverOutliveTheirWrite) {
    // One a creation killed midway left behind (it holds a key): gone at the next key write.
    const auto folder = data / "keystore";
    std::filesystem::create_directories(folder);
    // Stands for a leftover from an earlier process, so the new store has to find it by its name
    // in the folder.
    std::ofstream(folder / ".device.key.tmp-Abc123") << std::string(32, 'k');
    LocalKeyStore store(settings());
    ASSERT_TRUE(store.deviceKey().ok());
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"device.key"});

    // A write that fails (a folder in the key file's place) removes its own at once.
    std::filesystem::remove(folder / "device.key");
    // A regular file cannot be renamed over a directory, which makes the write fail at its last
    // step, when the temporary already exists.
    std::filesystem::create_directory(folder / "device.key");
    LocalKeyStore second(settings());
    EXPECT_FALSE(second.recreate().ok());
    // The one name left is the blocking folder: the failed write has removed its temporary without
    // waiting for a later one to clean up.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"device.key"});
    EXPECT_TRUE(std::filesystem::is_directory(folder / "device.key"));
}

}  // namespace
