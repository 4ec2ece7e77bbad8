// Reading the content manifests: the server's document with its rows, names and versions that
// cannot be file names refused, and the local manifest built from the archives already held.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "sdk/Manifest.h"
#include "sdk/ManifestMgr.h"
#include "sdk/TWException.h"

namespace {

using TW::Manifest;

class ManifestTest : public sdktest::SdkTest {
  protected:
    ManifestTest() { TWLogger::Init(0); }
    ~ManifestTest() override { TW::DownLoadMgr::Reset(); }
    std::string temp() { return TW::Global::GetTempPath(); }
    bool Logged(const std::string& text) {
        for (const auto& line : log().texts(engine::LogLevel::Info))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ManifestTest, RowsBecomeAssetsByName) {
    auto manifest = Manifest::FromJson(R"({"version": "12", "assets": [
        ["cards", "http://127.0.0.1/cards.gz", "3"], ["deck", "http://127.0.0.1/deck.gz", "1.2"]]})");
    EXPECT_EQ(manifest.version, "12");
    ASSERT_EQ(manifest.assets.size(), 2u);
    ASSERT_EQ(manifest.assetDict.size(), 2u);
    const auto& cards = manifest.assetDict.at("cards");
    EXPECT_EQ(cards.ver, "3");
    EXPECT_EQ(cards.path, "http://127.0.0.1/cards.gz");
    EXPECT_EQ(cards.retry, 0);
    EXPECT_EQ(manifest.assetDict.at("deck").ver, "1.2");
    EXPECT_TRUE(Manifest::FromJson(R"({"version": "1"})").assetDict.empty());
}

TEST_F(ManifestTest, MalformedDocumentsFail) {
    const char* bad[] = {
        R"({"version": "1", "assets": [["cards", "http://h/c.gz"]]})",            // two entries
        R"({"version": "1", "assets": [["cards", "http://h/c.gz", "3", "x"]]})",  // four entries
        R"({"version": "1", "assets": [["c", "u", "1"], ["c", "u", "2"]]})",      // a name twice
        R"({"version": "1", "assets": [["cards", "http://h/c.gz", {}]]})",        // an object, not a text
        R"({"version": "1", "assets": "cards"})",
        R"({"version": "1", "assets": [)",
        "[]",
    };
    for (const char* text : bad) EXPECT_THROW(Manifest::FromJson(text), TW::TWException) << text;
    try {
        Manifest::FromJson(bad[0]);
    } catch (const TW::TWException& error) {
        EXPECT_STREQ(error.what(), "Parsing error Json");
    }
}

TEST_F(ManifestTest, NamesAndVersionsThatCannotBeFileNamesAreLeftOut) {
    const std::pair<const char*, const char*> refused[] = {
        {"../evil", "1"}, {"a/b", "1"},       {"/abs", "1"},  {"a-b", "1"},   {"..", "1"}, {"", "1"},
        {"x\\y", "1"},    {"ok1", "../../1"}, {"ok2", "1/2"}, {"ok3", "1-2"}, {"ok4", ""}, {"ok5", ".."},
    };
    nlohmann::json rows = nlohmann::json::array({nlohmann::json::array({"good", "http://h/g.gz", "2"})});
    for (const auto& [name, version] : refused) rows.push_back({name, "http://h/x.gz", version});
    auto manifest = Manifest::FromJson(nlohmann::json{{"version", "1"}, {"assets", rows}}.dump());
    ASSERT_EQ(manifest.assetDict.size(), 1u);
    EXPECT_EQ(manifest.assetDict.count("good"), 1u);
    EXPECT_TRUE(Logged("Refused the manifest asset \"../evil\" version \"1\""));
    EXPECT_TRUE(Logged("Refused the manifest asset \"ok1\" version \"../../1\""));
}

TEST_F(ManifestTest, TheLocalManifestComesFromTheArchivesInTemp) {
    sdktest::WriteBytes(temp() + "cards-ver3.gz", "x");
    sdktest::WriteBytes(temp() + "deck-ver1.2.gz", "x");
    sdktest::WriteBytes(temp() + "notes.txt", "not an archive");
    std::filesystem::create_directories(temp() + "cards-ver3");
    auto local = TW::ManifestMgr::GetInstance().localManifest();
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local.at("cards").ver, "3");
    EXPECT_EQ(local.at("cards").path, temp() + "cards-ver3.gz");
    EXPECT_EQ(local.at("deck").ver, "1.2");
}

TEST_F(ManifestTest, AnArchiveNameOfAnotherFormFailsTheLocalManifest) {
    for (const char* name : {"cards.gz", "cards-v.gz", "cards-ver3.gz|cards-ver4.gz"}) {
        std::filesystem::remove_all(temp());
        std::string names = name;
        std::string first = names.substr(0, names.find('|'));
        sdktest::WriteBytes(temp() + first, "x");
        if (names.find('|') != std::string::npos) sdktest::WriteBytes(temp() + names.substr(names.find('|') + 1), "x");
        TW::ManifestMgr::Reset();
        try {
            TW::ManifestMgr::GetInstance();
            ADD_FAILURE() << name << " was accepted";
        } catch (const TW::TWException& error) {
            EXPECT_NE(std::string(error.what()).find("Error while reading file" + temp()), std::string::npos) << name;
            EXPECT_NE(std::string(error.what()).find(" from  path " + temp()), std::string::npos) << name;
        }
    }
}

TEST_F(ManifestTest, AMissingTempFolderIsMadeAndGivesAnEmptyManifest) {
    std::filesystem::remove_all(temp());
    EXPECT_TRUE(TW::ManifestMgr::GetInstance().localManifest().empty());
    EXPECT_TRUE(std::filesystem::is_directory(temp()));
}

TEST_F(ManifestTest, AFailedRemoteParseKeepsThePreviousManifestAndRaisesTheEvent) {
    sdktest::DownloaderEvents events;
    auto& manager = TW::ManifestMgr::GetInstance();
    ASSERT_TRUE(manager.ParseRemoteManifest(R"({"version": "1", "assets": [["cards", "u", "3"]]})"));
    EXPECT_FALSE(manager.ParseRemoteManifest(R"({"version": "2", "assets": [["cards", "u"]]})"));
    EXPECT_EQ(events.all(), (std::vector<std::string>{"event 2 manifest"}));
    EXPECT_EQ(manager.remoteManifest()->version, "1");
    EXPECT_TRUE(Logged("Parsing error Json"));
}

}  // namespace
