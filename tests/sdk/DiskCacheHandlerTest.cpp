// The SDK disk cache with real files in a temporary data folder: persistence across a restart, the
// protected access token, damaged and half-written files, and writers on several threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/AtomicFile.h"
#include "platform/device/KeyStore.h"
#include "sdk/DiskCacheHandler.h"
#include "sdk/TWException.h"
#include "sdk/TokenProtector.h"

namespace {

using TW::DiskCacheHandler;

// The text is long and distinctive so that a plain substring search over file bytes or log lines
// cannot match by chance. Its first eight characters are also searched for on their own when the
// file is cut inside the token.
constexpr const char* kToken = "tok-6f1d2c9a-secret-access-token";

// A key store with a fixed key, or none at all; it counts requests for a new key.
class FixedKeyStore : public platform::KeyStore {
  public:
    // An empty optional makes each request for the key fail; a filled one makes each succeed with
    // the same bytes, so two stores with different bytes stand for two devices.
    explicit FixedKeyStore(std::optional<platform::Bytes> key) : key_(std::move(key)) {}
    platform::Result<platform::Bytes> deviceKey() override {
        if (!key_) return platform::Result<platform::Bytes>::failure("key store locked");
        return *key_;
    }
    platform::Result<platform::Bytes> recreate() override {
        // Counted before the failure is returned, so an attempt shows up even though it yields no
        // key.
        ++recreated;
        return platform::Result<platform::Bytes>::failure("not here");
    }
    int recreated = 0;

  private:
    std::optional<platform::Bytes> key_;
};

// The cache is reached through a singleton, so these tests act out a new process by resetting it
// and calling getInstance() again. A reference taken before a reset is not used after it.
class DiskCacheHandlerTest : public sdktest::SdkTest {
  protected:
    // Tests read and write this path directly, behind the cache's back. The first test ties it to
    // filePath(), so a changed file name shows up there.
    std::filesystem::path CacheFile() { return dataDir() / "TWSDKCache.txt"; }

    // A new process on the same data folder.
    void Restart() {
        engine().Restart();
        DiskCacheHandler::Reset();
    }

    // The offending line is printed on failure. The secret must not be empty, because an empty
    // text is found in every line.
    void ExpectNoLogLineCarries(const std::string& secret) {
        for (const auto& line : log().lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
};

TEST_F(DiskCacheHandlerTest, EntriesSurviveARestartAndTheTokenNeverLiesInTheFileInClear) {
    auto& cache = DiskCacheHandler::getInstance();
    EXPECT_EQ(cache.filePath(), CacheFile());
    // There is no flush call: each update must have reached the disk when it returns, since the
    // file is read right after the last one.
    cache.UpdateData("TW_Login", "login_mode", "1");
    cache.UpdateData("TW_Login", "pid", "p-100");
    cache.UpdateData("TW_Login", "access_token", kToken);
    cache.UpdateData("TWSecurity", "week_now_p-100", "2877");

    const std::string bytes = sdktest::ReadBytes(CacheFile());
    EXPECT_EQ(bytes.find(kToken), std::string::npos);
    // The search text includes the space after the colon, so it depends on how the writer lays out
    // the JSON as well as on the value.
    EXPECT_NE(bytes.find("\"pid\": \"p-100\""), std::string::npos) << "other entries stay plain, indented";

    Restart();
    auto& again = DiskCacheHandler::getInstance();
    EXPECT_EQ(again.Value("TW_Login", "access_token"), kToken);
    EXPECT_EQ(again.Value("TW_Login", "pid"), "p-100");
    EXPECT_EQ(again.Value("TWSecurity", "week_now_p-100"), "2877");
    ExpectNoLogLineCarries(kToken);
}

TEST_F(DiskCacheHandlerTest, APlainTokenFromAnOlderFileIsUsedAndProtectedAtTheNextChange) {
    // Written before the first getInstance() of this test, so the cache meets a file holding a
    // readable token that it did not write itself.
    sdktest::WriteBytes(CacheFile(),
                        std::string(R"({"TW_Login": {"pid": "p-1", "access_token": ")") + kToken + R"("}})");
    auto& cache = DiskCacheHandler::getInstance();
    EXPECT_EQ(cache.Value("TW_Login", "access_token"), kToken);

    // The change is in an unrelated section on purpose: saving any entry must write the token in
    // protected form, not just a change to the token itself.
    cache.UpdateData("TWIAU", "FLEXIBLE", "ustarted");
    EXPECT_EQ(sdktest::ReadBytes(CacheFile()).find(kToken), std::string::npos);
    Restart();
    EXPECT_EQ(DiskCacheHandler::getInstance().Value("TW_Login", "access_token"), kToken);
}

TEST_F(DiskCacheHandlerTest, ATokenProtectedUnderAnotherDeviceKeyIsNotHandedOutButKept) {
    // The two keys are 32 bytes each and differ in every byte, 0x11 here and 0x22 below, so what
    // is protected under the first cannot be opened under the second.
    DiskCacheHandler::SetKeyStore(std::make_shared<FixedKeyStore>(platform::Bytes(32, 0x11)));
    DiskCacheHandler::getInstance().UpdateData("TW_Login", "access_token", kToken);
    // The protected token is still a JSON text at its usual place. It is kept here to be compared
    // after the later save.
    const std::string protectedForm =
        platform::json::parse(sdktest::ReadBytes(CacheFile()))->at("TW_Login").at("access_token").get<std::string>();

    DiskCacheHandler::Reset();
    DiskCacheHandler::SetKeyStore(std::make_shared<FixedKeyStore>(platform::Bytes(32, 0x22)));
    auto& cache = DiskCacheHandler::getInstance();
    // The failure must reach the caller as an exception; returning the protected text would pass
    // it off as a usable token.
    EXPECT_THROW(cache.Value("TW_Login", "access_token"), TW::TWException);
    EXPECT_TRUE(log().Contains("The cached access token cannot be opened on this device"));

    // Another change rewrites the file; the unopened token is carried over byte for byte.
    cache.UpdateData("TW_Login", "pid", "p-2");
    // Equality rules out two outcomes at once: the token being dropped from the file, and its
    // protected text being protected a second time.
    EXPECT_EQ(
        platform::json::parse(sdktest::ReadBytes(CacheFile()))->at("TW_Login").at("access_token").get<std::string>(),
        protectedForm);
}

TEST_F(DiskCacheHandlerTest, WithoutADeviceKeyTheTokenStaysInMemoryOnly) {
    // The test keeps its own pointer to the store so that it can read the counter after the cache
    // has used it.
    auto store = std::make_shared<FixedKeyStore>(std::nullopt);
    DiskCacheHandler::SetKeyStore(store);
    auto& cache = DiskCacheHandler::getInstance();
    cache.UpdateData("TW_Login", "pid", "p-3");
    cache.UpdateData("TW_Login", "access_token", kToken);

    EXPECT_EQ(cache.Value("TW_Login", "access_token"), kToken);
    auto file = platform::json::parse(sdktest::ReadBytes(CacheFile()));
    ASSERT_TRUE(file);
    // With no key, the entry is left out of the file instead of being written readable. The pid
    // beside it is still saved, so a missing key does not block the rest of the save.
    EXPECT_FALSE(file->at("TW_Login").contains("access_token"));
    EXPECT_EQ(file->at("TW_Login").at("pid"), "p-3");
    ExpectNoLogLineCarries(kToken);
    EXPECT_EQ(store->recreated, 0) << "a store only out of reach keeps its key: a new one would orphan the token";
}

TEST_F(DiskCacheHandlerTest, ADamagedDeviceKeyIsReplacedSoTheNextLoginIsCachedAgain) {
    // The pid is the control: it needs no key, so it must survive the damage that costs the token.
    DiskCacheHandler::getInstance().UpdateData("TW_Login", "pid", "p-4");
    DiskCacheHandler::getInstance().UpdateData("TW_Login", "access_token", kToken);
    const auto keyFile = dataDir() / "keystore" / "device.key";
    ASSERT_TRUE(std::filesystem::exists(keyFile));
    // Three bytes in place of the 32 a key has, so the damage can be told from the length alone.
    sdktest::WriteBytes(keyFile, "cut");

    // The token protected under the lost key is as good as absent: the player logs in again.
    Restart();
    auto& cache = DiskCacheHandler::getInstance();
    EXPECT_THROW(cache.Value("TW_Login", "access_token"), TW::TWException);
    EXPECT_EQ(cache.Value("TW_Login", "pid"), "p-4");
    EXPECT_TRUE(log().Contains("The device key is damaged"));
    // The replacement key is already on disk here, after a mere read and before anything new is
    // saved.
    EXPECT_EQ(std::filesystem::file_size(keyFile), 32u);

    cache.UpdateData("TW_Login", "access_token", "tok-after-new-login");
    EXPECT_EQ(sdktest::ReadBytes(CacheFile()).find("tok-after-new-login"), std::string::npos);
    Restart();
    EXPECT_EQ(DiskCacheHandler::getInstance().Value("TW_Login", "access_token"), "tok-after-new-login");
}

TEST_F(DiskCacheHandlerTest, ADeviceKeyDamagedBeforeTheFirstLoginIsReplacedAtTheFirstSave) {
    // Seven bytes instead of 32, written before any token exists. Unlike the test above, no
    // earlier token is lost with this key.
    sdktest::WriteBytes(dataDir() / "keystore" / "device.key", std::string(7, 'k'));
    DiskCacheHandler::getInstance().UpdateData("TW_Login", "access_token", kToken);
    auto file = platform::json::parse(sdktest::ReadBytes(CacheFile()));
    ASSERT_TRUE(file);
    // This check and the next need each other: the first alone would accept a readable token, the
    // second alone a missing one.
    ASSERT_TRUE(file->at("TW_Login").contains("access_token")) << "the token must not be dropped from the file";
    EXPECT_EQ(sdktest::ReadBytes(CacheFile()).find(kToken), std::string::npos);
    Restart();
    EXPECT_EQ(DiskCacheHandler::getInstance().Value("TW_Login", "access_token"), kToken);
}

TEST_F(DiskCacheHandlerTest, ADamagedFileIsSetAsideWithItsBytesAndTheCacheStartsEmpty) {
    // The last item needs its explicit length because it starts with a zero byte, which would
    // otherwise end the text at once. The 12 bytes are three odd ones, a space, seven letters and
    // the literal's closing zero.
    const std::vector<std::string> damaged = {
        "{\"TW_Login\": {\"pid\": \"p-1\"",    // cut short
        "[\"not\", \"sections\"]",             // not an object
        R"({"TW_Login": "p-1"})",              // a section that is not an object
        R"({"TW_Login": {"pid": {"a": 1}}})",  // an entry that is not a text
        std::string("\x00\xff\xfe garbage", 12),
    };
    for (const auto& bytes : damaged) {
        DiskCacheHandler::Reset();
        sdktest::WriteBytes(CacheFile(), bytes);
        log().Clear();

        auto& cache = DiskCacheHandler::getInstance();
        // The file is already gone before any value is asked for, so it is read and judged inside
        // getInstance().
        EXPECT_FALSE(std::filesystem::exists(CacheFile()));
        EXPECT_EQ(engine::ReadWholeFile(CacheFile().string() + ".damaged"), bytes);
        // The loop variable is a reference into the vector, so its address identifies the first
        // round and the element before it is the previous round's text. In round two, ".damaged"
        // holds the array and ".damaged.1" the text cut short. A loop by value would break this.
        if (&bytes != &damaged.front())
            EXPECT_EQ(engine::ReadWholeFile(CacheFile().string() + ".damaged.1"), *(&bytes - 1))
                << "the earlier damaged copy is kept";
        // Nothing is salvaged: the first damaged text does contain a readable pid, yet the cache
        // must not offer it.
        EXPECT_THROW(cache.Value("TW_Login", "pid"), TW::TWException);
        EXPECT_TRUE(log().Contains("Unable to configure TKSDK. Error while reading cache file.")) << bytes;
        EXPECT_TRUE(log().Contains("The damaged cache file was moved to"));
        // The cache works normally afterwards.
        cache.UpdateData("TW_Login", "pid", "p-9");
        EXPECT_EQ(cache.Value("TW_Login", "pid"), "p-9");
    }
}

TEST_F(DiskCacheHandlerTest, TheReportOfADamagedFileQuotesNothingOfIt) {
    TWLogger::Init(0);
    // Cut off inside the token and just after it: the parser's own message would quote it.
    for (const std::string& bytes : {std::string(R"({"TW_Login": {"access_token": ")") + kToken,
                                     std::string(R"({"TW_Login": {"access_token": ")") + kToken + "\" x"}) {
        DiskCacheHandler::Reset();
        sdktest::WriteBytes(CacheFile(), bytes);
        log().Clear();
        // The result is not needed; the call is made because it reads the file and writes the
        // report.
        DiskCacheHandler::getInstance();
        EXPECT_TRUE(log().Contains("malformed JSON: parse error at line 1"));
        // Only the start of the token is searched for, so a message quoting a shortened piece of
        // it is caught too.
        ExpectNoLogLineCarries("tok-6f1d");
    }
}

TEST_F(DiskCacheHandlerTest, AnEmptyOrNullFileIsAnEmptyCache) {
    for (const std::string bytes : {"", "\n", "null"}) {
        DiskCacheHandler::Reset();
        sdktest::WriteBytes(CacheFile(), bytes);
        auto& cache = DiskCacheHandler::getInstance();
        // The default comes back because there is no such section, with no exception even though
        // the file held no object at all.
        EXPECT_EQ(cache.Value("TWIAU", "IMMEDIATE", "none"), "none");
        EXPECT_TRUE(std::filesystem::exists(CacheFile())) << "not damaged, so not deleted";
    }
}

TEST_F(DiskCacheHandlerTest, AWriteCutOffMidwayLeavesThePreviousFileWhole) {
    auto& cache = DiskCacheHandler::getInstance();
    cache.UpdateData("TW_Login", "pid", "p-1");
    cache.UpdateData("TW_Login", "access_token", kToken);
    const std::string before = sdktest::ReadBytes(CacheFile());

    // What a process killed during a save leaves behind: a partial temporary file next to the cache.
    sdktest::WriteBytes(dataDir() / ".TWSDKCache.txt.tmp-Xk29Qa", "{\"TW_Login\": {\"pid\": \"p-");
    Restart();
    EXPECT_EQ(sdktest::ReadBytes(CacheFile()), before);
    auto& reopened = DiskCacheHandler::getInstance();
    EXPECT_EQ(reopened.Value("TW_Login", "pid"), "p-1");
    EXPECT_EQ(reopened.Value("TW_Login", "access_token"), kToken);

    reopened.UpdateData("TW_Login", "pid", "p-2");
    // The leftover has the cache's file name with a dot in front and a ".tmp-" ending, which is
    // how the save can tell it from other files in the folder.
    EXPECT_FALSE(std::filesystem::exists(dataDir() / ".TWSDKCache.txt.tmp-Xk29Qa")) << "swept by the next save";
    Restart();
    EXPECT_EQ(DiskCacheHandler::getInstance().Value("TW_Login", "pid"), "p-2");
}

TEST_F(DiskCacheHandlerTest, MissingNamesThrowTheirTextAndDefaultsWaitForTheNextChange) {
    auto& cache = DiskCacheHandler::getInstance();
    // Creates the section TWIAU, so that below one lookup fails at the section and the other at
    // the entry within an existing section.
    cache.UpdateData("TWIAU", "FLEXIBLE", "ustarted");
    auto messageOf = [&](const char* section, const char* entry) {
        try {
            cache.Value(section, entry);
        } catch (const TW::TWException& error) {
            return std::string(error.what());
        }
        // A marker text instead of a test failure, so that a lookup that wrongly succeeds shows up
        // in the comparison of messages.
        return std::string("<no exception>");
    };
    EXPECT_EQ(messageOf("CrossPromo", "ConversionData"), "Key:CrossPromo not found");
    EXPECT_EQ(messageOf("TWIAU", "IMMEDIATE"), "Key:IMMEDIATE not found");

    EXPECT_EQ(cache.Value("TWDownloader", "AssetHist", "[]"), "[]");
    // Asking without a default now succeeds, so the default given one line earlier was stored in
    // memory. It reaches the file only with the next update.
    EXPECT_EQ(cache.Value("TWDownloader", "AssetHist"), "[]");
    EXPECT_EQ(sdktest::ReadBytes(CacheFile()).find("AssetHist"), std::string::npos);
    cache.UpdateData("TWIAU", "FLEXIBLE", "rstarted");
    EXPECT_NE(sdktest::ReadBytes(CacheFile()).find("AssetHist"), std::string::npos);
}

TEST_F(DiskCacheHandlerTest, DeletingSectionsAndEntriesRewritesTheFile) {
    auto& cache = DiskCacheHandler::getInstance();
    cache.UpdateData("TW_Login", "pid", "p-1");
    cache.UpdateData("TW_Login", "access_token", kToken);
    cache.UpdateData("TWIAU", "IMMEDIATE", "started");

    cache.deleteSectionEntry("TWIAU", "IMMEDIATE");
    // Deleting a name that does not exist must pass quietly, for an entry here and for a whole
    // section below.
    cache.deleteSectionEntry("NoSuchSection", "x");
    cache.deleteSection("TW_Login");
    cache.deleteSection("NoSuchSection");
    Restart();
    auto& again = DiskCacheHandler::getInstance();
    EXPECT_THROW(again.Value("TW_Login", "access_token"), TW::TWException);
    EXPECT_THROW(again.Value("TWIAU", "IMMEDIATE"), TW::TWException);
    EXPECT_EQ(again.Value("TWIAU", "FLEXIBLE", "absent"), "absent") << "the emptied section is still there";
}

TEST_F(DiskCacheHandlerTest, WritersOnSeveralThreadsLoseNothing) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            // The instance is fetched inside the threads and not beforehand, so first use may also
            // happen on several threads at once.
            for (int k = 0; k < 10; ++k) {
                // The names never collide: t * 10 + k runs over 0 to 39. Thread 2 with k = 7
                // writes "week_now_p27" as "7", which the check below expects as 27 % 10.
                DiskCacheHandler::getInstance().UpdateData("TWSecurity", "week_now_p" + std::to_string(t * 10 + k),
                                                           std::to_string(k));
            }
        });
    }
    for (auto& w : writers) w.join();
    // Reading back after a restart checks the file, where a save that overwrote another thread's
    // entry would show.
    Restart();
    auto& cache = DiskCacheHandler::getInstance();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(cache.Value("TWSecurity", "week_now_p" + std::to_string(i)), std::to_string(i % 10));
}

}  // namespace
