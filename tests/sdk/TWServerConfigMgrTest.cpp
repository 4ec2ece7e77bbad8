// The server configuration cache with real files in a temporary data folder: the first start, the
// versions sent at login, taking a reply's documents (all, some, none), the file's cipher, files
// in clear or damaged, failed saves, copies handed to readers, and a reply thread writing while the
// main thread reads.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SdkTestSupport.h"
#include "platform/device/CrashReporter.h"
#include "sdk/StringCipher.h"
#include "sdk/TWException.h"
#include "sdk/TWSecurity.h"
#include "sdk/TWServerConfigMgr.h"

namespace cfgtest {

// A record of the kind owners derive from the base.
struct StoreConfig : TW::ServerConfig {
    std::string name;
    std::vector<std::int32_t> prices;
};
BRINZEL_JSON_RECORD_DERIVED(StoreConfig, TW::ServerConfig, name, prices)

}  // namespace cfgtest

namespace {

using cfgtest::StoreConfig;
using platform::json::Json;
using TW::TWServerConfigMgr;
using Versions = std::map<std::string, std::int32_t>;

Json J(const char* text) { return Json::parse(text); }

// The seven keys the app registers at start: two SDK documents without a packaged copy, five game
// documents with one.
struct Packaged {
    const char* key;
    std::int32_t version;
};
constexpr Packaged kGameDocuments[] = {{"equipmentStoreV2", 3},
                                       {"physicsConfigs.10041", 5},
                                       {"clientChestRewardConfigs", 2},
                                       {"deepeningBoardConfigsV2", 4},
                                       {"leaderboardConfig", 1}};

class TWServerConfigMgrTest : public sdktest::SdkTest {
  protected:
    TWServerConfigMgrTest() {
        ResetHolders();
        TWLogger::Init(0);
        crashes_ = std::make_shared<platform::RecordingCrashSink>();
        auto reporter = std::make_shared<platform::LocalCrashReporter>(platform::LocalCrashReporterSettings{});
        reporter->addSink(crashes_);
        TWLogger::SetCrashReporter(reporter);
        TWLogger::InitCrashReporting(true);
    }
    ~TWServerConfigMgrTest() override { ResetHolders(); }

    void ResetHolders() {
        TWServerConfigMgr::Reset();
        TW::TWSecurity::Reset();
        TW::TWSecurity::SetPlayerSource({nullptr, [] { return std::string("d-cafe01"); }});
    }

    std::filesystem::path File() { return dataDir() / "TWSDKGameConfigs.txt"; }

    static void RegisterLikeTheApp(TWServerConfigMgr& mgr) {
        mgr.registerConfigForVersionUpdateCheck("PaymentConfig", 0);
        mgr.registerConfigForVersionUpdateCheck("AdConfig", 0);
        for (const auto& doc : kGameDocuments) {
            StoreConfig packaged;
            packaged.version = doc.version;
            packaged.name = std::string("packaged ") + doc.key;
            mgr.registerConfigForVersionUpdateCheck(doc.key, doc.version, &packaged);
        }
    }

    std::string GameKey() { return TW::TWSecurity::GetInstance()->gameCryptoKey; }

    // The file's content deciphered with the game pass phrase, as an unordered JSON object.
    nlohmann::json FileDocuments() {
        const std::string text = sdktest::ReadBytes(File());
        return nlohmann::json::parse(TW::StringCipher::Decrypt(text, GameKey()));
    }

    void WriteEnciphered(const std::string& json) {
        sdktest::WriteBytes(File(), TW::StringCipher::Encrypt(json, GameKey()));
    }

    std::vector<std::string> Breadcrumbs() {
        std::vector<std::string> texts;
        for (const auto& event : crashes_->events()) {
            if (event.kind == platform::CrashEvent::Kind::Breadcrumb) texts.push_back(event.message);
        }
        return texts;
    }
    bool HasBreadcrumb(const std::string& prefix) {
        for (const auto& text : Breadcrumbs()) {
            if (text.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    std::vector<std::string> FallbackLines() {
        std::vector<std::string> lines;
        for (const auto& text : log().texts(engine::LogLevel::Info)) {
            if (text.find("falling back to native version") != std::string::npos) lines.push_back(text);
        }
        return lines;
    }

    std::shared_ptr<platform::RecordingCrashSink> crashes_;
};

TEST_F(TWServerConfigMgrTest, AFirstStartWithoutAFileFallsBackForTheTwoSdkDocumentsOnly) {
    std::filesystem::remove_all(dataDir());
    auto& mgr = TWServerConfigMgr::getInstance();
    EXPECT_EQ(mgr.filePath(), File());
    EXPECT_TRUE(std::filesystem::is_directory(dataDir())) << "the folder is made for the first save";
    const std::string opening = "inside TWServerConfigMgr constructor " + File().string();
    EXPECT_TRUE(HasBreadcrumb(opening));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, opening));

    RegisterLikeTheApp(mgr);
    EXPECT_FALSE(std::filesystem::exists(File())) << "registrations never write the file";
    EXPECT_FALSE(mgr.keyExists("PaymentConfig"));
    EXPECT_TRUE(mgr.keyExists("equipmentStoreV2"));

    log().Clear();
    EXPECT_EQ(mgr.getCurrentConfigVersions(), (Versions{{"PaymentConfig", 0},
                                                        {"AdConfig", 0},
                                                        {"equipmentStoreV2", 3},
                                                        {"physicsConfigs.10041", 5},
                                                        {"clientChestRewardConfigs", 2},
                                                        {"deepeningBoardConfigsV2", 4},
                                                        {"leaderboardConfig", 1}}));
    EXPECT_EQ(FallbackLines(), (std::vector<std::string>{
                                   "[INFO]: [TWSDK/ServerConfigManager]: PaymentConfig : config not found in server "
                                   "updated configs : falling back to native version : 0",
                                   "[INFO]: [TWSDK/ServerConfigManager]: AdConfig : config not found in server "
                                   "updated configs : falling back to native version : 0"}));
    EXPECT_EQ(mgr.getConfig<StoreConfig>("leaderboardConfig")->name, "packaged leaderboardConfig");
    EXPECT_THROW((void)mgr.getConfig<StoreConfig>("PaymentConfig"), TW::TWException) << "no default is made up";
}

TEST_F(TWServerConfigMgrTest, AFullReplyReplacesEveryDocumentAndTheNextStartReadsItBack) {
    auto& mgr = TWServerConfigMgr::getInstance();
    RegisterLikeTheApp(mgr);
    nlohmann::json reply = nlohmann::json::object();
    reply["PaymentConfig"] = {{"version", 11}, {"config", {{"gplay", {"coins_100"}}}}};
    reply["AdConfig"] = {{"version", 12}, {"config", {{"banner", {{"enabled", "1"}}}}}};
    for (const auto& doc : kGameDocuments) {
        reply[doc.key] = {{"version", doc.version + 10}, {"name", std::string("server ") + doc.key}, {"prices", {5}}};
    }
    reply["strayKey"] = {{"version", 99}};
    mgr.updateConfigs(Json(reply));

    nlohmann::json expected = reply;
    expected.erase("strayKey");
    EXPECT_EQ(FileDocuments(), expected) << "exactly the registered keys";
    EXPECT_EQ(sdktest::ReadBytes(File()).find("version"), std::string::npos) << "the file holds only cipher text";
    EXPECT_TRUE(HasBreadcrumb("inside TWServerConfigMgr saveConfigsToFile 2"));

    // A logout drops the pass phrases, a restart the process: the same device still reads the file.
    TW::TWSecurity::PurgeSecurityData();
    engine().Restart();
    ResetHolders();
    auto& again = TWServerConfigMgr::getInstance();
    RegisterLikeTheApp(again);
    log().Clear();
    const Versions versions = again.getCurrentConfigVersions();
    EXPECT_EQ(versions.at("PaymentConfig"), 11);
    EXPECT_EQ(versions.at("leaderboardConfig"), 11);
    EXPECT_TRUE(FallbackLines().empty());
    auto store = again.getConfig<StoreConfig>("equipmentStoreV2");
    EXPECT_EQ(store->name, "server equipmentStoreV2") << "the server copy wins over the packaged default";
    EXPECT_EQ(store->prices, std::vector<std::int32_t>{5});
    EXPECT_FALSE(again.keyExists("strayKey"));
}

struct ReplyCase {
    const char* name;
    std::optional<Json> configs;
    const char* expectedFile;  // the deciphered file afterwards
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class TWServerConfigMgrReply : public TWServerConfigMgrTest, public ::testing::WithParamInterface<ReplyCase> {};

// The previous run left a cached "AdConfig" and a key this version no longer registers.
TEST_P(TWServerConfigMgrReply, KeepsCachedDocumentsOfKeysItLacksAndDropsUnregisteredOnes) {
    const ReplyCase& c = GetParam();
    WriteEnciphered(R"({"retiredKey": {"version": 7}, "AdConfig": {"version": 1, "config": {}}})");
    auto& mgr = TWServerConfigMgr::getInstance();
    mgr.registerConfigForVersionUpdateCheck("PaymentConfig", 0);
    mgr.registerConfigForVersionUpdateCheck("AdConfig", 0);
    StoreConfig packaged;
    packaged.version = 3;
    mgr.registerConfigForVersionUpdateCheck("equipmentStoreV2", 3, &packaged);
    ASSERT_TRUE(mgr.keyExists("retiredKey"));

    mgr.updateConfigs(c.configs);
    EXPECT_EQ(FileDocuments(), nlohmann::json::parse(c.expectedFile));
    EXPECT_FALSE(mgr.keyExists("retiredKey"));
    EXPECT_THROW((void)mgr.getConfig<StoreConfig>("PaymentConfig"), TW::TWException);
}

constexpr const char* kKept =
    R"({"AdConfig": {"version": 1, "config": {}}, "equipmentStoreV2": {"version": 3, "name": "", "prices": []}})";

INSTANTIATE_TEST_SUITE_P(
    Replies, TWServerConfigMgrReply,
    ::testing::Values(
        ReplyCase{"OnlyAdConfig", J(R"({"AdConfig": {"version": 9}})"),
                  R"({"AdConfig": {"version": 9}, "equipmentStoreV2": {"version": 3, "name": "", "prices": []}})"},
        ReplyCase{"NoConfigs", std::nullopt, kKept}, ReplyCase{"ConfigsNull", Json(nullptr), kKept},
        ReplyCase{"ConfigsEmpty", Json::object(), kKept}, ReplyCase{"ConfigsNotAnObject", J("[1, 2]"), kKept},
        ReplyCase{"UnregisteredKeyOnly", J(R"({"retiredKey": {"version": 8}})"), kKept},
        ReplyCase{"ANullDocumentIsTaken", J(R"({"AdConfig": null})"),
                  R"({"AdConfig": null, "equipmentStoreV2": {"version": 3, "name": "", "prices": []}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TWServerConfigMgrTest, ANullDocumentReadsAsNoRecordAndItsVersionFallsBack) {
    auto& mgr = TWServerConfigMgr::getInstance();
    mgr.registerConfigForVersionUpdateCheck("AdConfig", 4);
    mgr.updateConfigs(J(R"({"AdConfig": null})"));
    EXPECT_TRUE(mgr.keyExists("AdConfig"));
    EXPECT_EQ(mgr.getConfig<StoreConfig>("AdConfig"), nullptr);
    EXPECT_EQ(mgr.getCurrentConfigVersions().at("AdConfig"), 4);
}

struct VersionCase {
    const char* name;
    const char* document;
    std::int32_t expected;
    bool fallbackLine;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class TWServerConfigMgrVersion : public TWServerConfigMgrTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(TWServerConfigMgrVersion, ComesFromTheCachedDocumentWhenItReadsAsARecord) {
    const VersionCase& c = GetParam();
    auto& mgr = TWServerConfigMgr::getInstance();
    mgr.registerConfigForVersionUpdateCheck("leaderboardConfig", 2, J(c.document));
    log().Clear();
    EXPECT_EQ(mgr.getCurrentConfigVersions().at("leaderboardConfig"), c.expected);
    EXPECT_EQ(FallbackLines().size(), c.fallbackLine ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Documents, TWServerConfigMgrVersion,
                         ::testing::Values(VersionCase{"WithVersion", R"({"version": 8})", 8, false},
                                           VersionCase{"WithoutVersionField", R"({"boards": [1]})", 0, false},
                                           VersionCase{"KeyInOtherLetterCase", R"({"Version": 6})", 6, false},
                                           VersionCase{"VersionAsText", R"({"version": "8"})", 8, false},
                                           VersionCase{"VersionAsWholeFloat", R"({"version": 8.0})", 8, false},
                                           VersionCase{"VersionAsWord", R"({"version": "eight"})", 2, true},
                                           VersionCase{"VersionTooLarge", R"({"version": 4294967296})", 2, true},
                                           VersionCase{"NotAnObject", R"([8])", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TWServerConfigMgrTest, ALaterRegistrationOfAKeyGivesItsVersionAndKeepsTheFirstDefault) {
    auto& mgr = TWServerConfigMgr::getInstance();
    mgr.registerConfigForVersionUpdateCheck("PaymentConfig", 1);
    mgr.registerConfigForVersionUpdateCheck("PaymentConfig", 6);
    EXPECT_EQ(mgr.getCurrentConfigVersions().at("PaymentConfig"), 6);

    mgr.registerConfigForVersionUpdateCheck("AdConfig", 1, J(R"({"version": 1, "name": "first"})"));
    mgr.registerConfigForVersionUpdateCheck("AdConfig", 2, J(R"({"version": 2, "name": "second"})"));
    EXPECT_EQ(mgr.getConfig<StoreConfig>("AdConfig")->name, "first") << "a default never replaces a cached one";
    EXPECT_EQ(mgr.configRegistry().size(), 4u);
}

TEST_F(TWServerConfigMgrTest, ReadersGetCopiesAndADocumentOfTheWrongShapeFails) {
    auto& mgr = TWServerConfigMgr::getInstance();
    mgr.registerConfigForVersionUpdateCheck("equipmentStoreV2", 0);
    mgr.registerConfigForVersionUpdateCheck("AdConfig", 0);
    mgr.updateConfigs(J(R"({"equipmentStoreV2": {"version": 2, "prices": [1, 2]}, "AdConfig": {"prices": "x"}})"));

    auto first = mgr.getConfig<StoreConfig>("equipmentStoreV2");
    first->prices.push_back(3);
    EXPECT_EQ(mgr.getConfig<StoreConfig>("equipmentStoreV2")->prices, (std::vector<std::int32_t>{1, 2}));
    EXPECT_THROW((void)mgr.getConfig<StoreConfig>("AdConfig"), TW::TWException);
}

TEST_F(TWServerConfigMgrTest, AFileInClearIsReadAfterTwoErrorLinesAndEncipheredAtTheNextSave) {
    const std::string clear = R"({"AdConfig": {"version": 4}})";
    sdktest::WriteBytes(File(), clear);
    auto& mgr = TWServerConfigMgr::getInstance();
    const auto errors = log().texts(engine::LogLevel::Info);
    auto has = [&](const std::string& prefix) {
        for (const auto& line : errors) {
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("[ERROR]: [TWSDK/TWServerConfigMgr]: Failed to decrypt "));
    EXPECT_TRUE(has("[ERROR]: [TWSDK/TWServerConfigMgr]: Failed to decrypt text\n" + clear));
    EXPECT_TRUE(HasBreadcrumb("TWServerConfigMgr Failed to decrypt: "));

    RegisterLikeTheApp(mgr);
    EXPECT_EQ(mgr.getCurrentConfigVersions().at("AdConfig"), 4);
    mgr.updateConfigs(std::nullopt);
    EXPECT_EQ(sdktest::ReadBytes(File()).find("AdConfig"), std::string::npos);
    EXPECT_EQ(FileDocuments()["AdConfig"], nlohmann::json::parse(R"({"version": 4})"));
    EXPECT_EQ(FileDocuments().size(), 6u) << "AdConfig and the five packaged documents";
}

struct DamagedCase {
    const char* name;
    std::string content;  // "@cipher:" + JSON means: that JSON enciphered with the game pass phrase
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class TWServerConfigMgrDamaged : public TWServerConfigMgrTest, public ::testing::WithParamInterface<DamagedCase> {
  protected:
    void WriteCase() {
        const std::string& content = GetParam().content;
        const std::string marker = "@cipher:";
        if (content.rfind(marker, 0) == 0) {
            WriteEnciphered(content.substr(marker.size()));
        } else {
            sdktest::WriteBytes(File(), content);
        }
    }
};

TEST_P(TWServerConfigMgrDamaged, IsDeletedAndTheNextStartBeginsEmpty) {
    WriteCase();
    try {
        (void)TWServerConfigMgr::getInstance();
        ADD_FAILURE() << "a damaged file was taken";
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), TWServerConfigMgr::kReadFailure);
        EXPECT_TRUE(error.inner()) << "the cause travels with it";
    }
    EXPECT_FALSE(std::filesystem::exists(File()));

    auto& mgr = TWServerConfigMgr::getInstance();
    EXPECT_FALSE(mgr.keyExists("AdConfig"));
    mgr.registerConfigForVersionUpdateCheck("AdConfig", 0);
    mgr.updateConfigs(J(R"({"AdConfig": {"version": 2}})"));
    EXPECT_EQ(FileDocuments(), nlohmann::json::parse(R"({"AdConfig": {"version": 2}})"));
}

INSTANTIATE_TEST_SUITE_P(Files, TWServerConfigMgrDamaged,
                         ::testing::Values(DamagedCase{"NeitherCipherNorJson", "AdConfig: {version: 2"},
                                           DamagedCase{"TruncatedJson", R"({"AdConfig": {"version": )"},
                                           DamagedCase{"JsonArray", "[1, 2]"}, DamagedCase{"JsonNumber", "42"},
                                           DamagedCase{"CipherOfNoJson", "@cipher:AdConfig"},
                                           DamagedCase{"CipherOfAText", R"(@cipher:"AdConfig")"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TWServerConfigMgrTest, AnEmptyOrNullFileStartsAnEmptyCache) {
    for (const char* content : {"", "  \n", "null"}) {
        TWServerConfigMgr::Reset();
        sdktest::WriteBytes(File(), content);
        EXPECT_FALSE(TWServerConfigMgr::getInstance().keyExists("AdConfig")) << content;
        EXPECT_TRUE(std::filesystem::exists(File())) << content;
    }
    TWServerConfigMgr::Reset();
    WriteEnciphered("null");
    EXPECT_FALSE(TWServerConfigMgr::getInstance().keyExists("AdConfig"));
}

TEST_F(TWServerConfigMgrTest, AFailedSaveKeepsTheNewMapAndTheOldFileAndIsReported) {
    auto& mgr = TWServerConfigMgr::getInstance();
    mgr.registerConfigForVersionUpdateCheck("AdConfig", 0);
    mgr.updateConfigs(J(R"({"AdConfig": {"version": 1}})"));
    const std::string before = sdktest::ReadBytes(File());

    // After a logout the pass phrases cannot be made again: a broken separator setting.
    UseSettings(R"({"TWSecurity": {"PassPhraseSeparator": "too long"}})");
    TW::TWSecurity::PurgeSecurityData();
    mgr.updateConfigs(J(R"({"AdConfig": {"version": 2}})"));

    EXPECT_EQ(mgr.getCurrentConfigVersions().at("AdConfig"), 2);
    EXPECT_EQ(sdktest::ReadBytes(File()), before);
    EXPECT_TRUE(HasBreadcrumb("Something wrong happened while encrypting"));
    EXPECT_TRUE(log().Contains("[ERROR]: [TWSDK/TWServerConfigMgr]: Something wrong happened while encrypting"));

    // A file that cannot be replaced: a folder stands in its place.
    UseSettings(R"({"TWSecurity": {}})");
    TW::TWSecurity::PurgeSecurityData();
    std::filesystem::remove(File());
    sdktest::WriteBytes(File() / "occupied", "x");
    log().Clear();
    mgr.updateConfigs(J(R"({"AdConfig": {"version": 3}})"));
    EXPECT_EQ(mgr.getCurrentConfigVersions().at("AdConfig"), 3);
    EXPECT_TRUE(log().Contains("[ERROR]: [TWSDK/TWServerConfigMgr]: Something wrong happened while encrypting"));
}

TEST_F(TWServerConfigMgrTest, AReplyThreadWritingWhileTheMainThreadReadsEndsWithTheLastReplyInTheFile) {
    auto& mgr = TWServerConfigMgr::getInstance();
    mgr.registerConfigForVersionUpdateCheck("AdConfig", 0);
    mgr.registerConfigForVersionUpdateCheck("equipmentStoreV2", 0);
    constexpr int kReplies = 12;
    std::atomic<bool> done{false};
    std::jthread replies([&] {
        for (int i = 1; i <= kReplies; ++i) {
            nlohmann::json configs = {{"AdConfig", {{"version", i}}}};
            if (i % 2 == 0) configs["equipmentStoreV2"] = {{"version", i}, {"prices", {i}}};
            mgr.updateConfigs(Json(configs));
        }
        done = true;
    });
    std::int32_t lastSeen = 0;
    while (!done) {
        const std::int32_t seen = mgr.getCurrentConfigVersions().at("AdConfig");
        EXPECT_GE(seen, lastSeen) << "versions never go back";
        lastSeen = seen;
        if (mgr.keyExists("equipmentStoreV2")) (void)mgr.getConfig<StoreConfig>("equipmentStoreV2");
    }
    replies.join();
    EXPECT_EQ(FileDocuments(), nlohmann::json::parse(R"({"AdConfig": {"version": 12},
                                                         "equipmentStoreV2": {"version": 12, "prices": [12]}})"));
}

}  // namespace
