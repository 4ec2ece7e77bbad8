// Tests of the stand-in content server: the default content folder offers a manifest whose rows
// name archives on the same server, any folder is served byte for byte below its prefix, and the
// prefix follows the settings' manifest address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/gzip/GzipReader.h"
#include "platform/http/HttpClient.h"
#include "tools/devserver/ContentRoutes.h"
#include "tools/devserver/DevServer.h"

namespace {

using namespace std::chrono_literals;
using devserver::ContentRoutes;

platform::HttpSettings quick() {
    platform::HttpSettings s;
    s.timeoutBound = 5s;
    return s;
}

// Members are built top to bottom and destroyed in reverse, so the client goes before the server.
// The server is already started when a test body runs, which gives baseUrl() a real port before
// any ContentRoutes is made. Each ContentRoutes is a local of the test body, so it is gone before
// TearDown stops the server.
class ContentRoutesTest : public ::testing::Test {
  protected:
    void SetUp() override { server.start(); }
    void TearDown() override {
        server.stop();
        // The overload with an error code does not throw on filesystem errors. A folder that was
        // never created counts as nothing removed, which is the case for tests that write no
        // files.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    platform::HttpResponse get(const std::string& url) { return client.send(platform::HttpRequest::get(url)); }

    devserver::DevServer server;
    platform::HttpClient client{quick()};
    // The process id keeps test processes that run at once apart. Tests within one process share
    // the path, so each must leave it removed for the next.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brinzel-content-" + std::to_string(::getpid()));
};

TEST_F(ContentRoutesTest, TheDefaultManifestNamesArchivesOnThisServer) {
    ContentRoutes routes(server);
    auto reply = get(server.baseUrl() + "/dlc/manifest.json");
    ASSERT_TRUE(reply.ok()) << reply.error << reply.status;
    EXPECT_EQ(reply.header("Content-Type").value_or(""), "application/json");
    auto manifest = nlohmann::json::parse(reply.body);
    ASSERT_TRUE(manifest["version"].is_string());
    ASSERT_TRUE(manifest["assets"].is_array());
    ASSERT_FALSE(manifest["assets"].empty());
    for (const auto& row : manifest["assets"]) {
        ASSERT_EQ(row.size(), 3u);
        for (const auto& text : row) ASSERT_TRUE(text.is_string());
        const std::string address = row[1];
        // rfind with position 0 can match only at the very start, so this is a "starts with"
        // check.
        ASSERT_EQ(address.rfind(server.baseUrl() + "/dlc/", 0), 0u) << address;
        auto archive = get(address);
        ASSERT_TRUE(archive.ok()) << address;
        auto tar = platform::GzipReader::decompressBytes(platform::asBytes(archive.body), 1 << 20);
        ASSERT_TRUE(tar) << tar.error();
        // A tar archive ends with two zero blocks of 512 bytes, hence at least 1024. The check
        // also has to come before the name is read from the first bytes, where the entry's header
        // begins with its NUL-terminated name.
        ASSERT_GE(tar->size(), 1024u);
        // The first entry's name starts with the asset's name (its first part becomes the unpack folder).
        const std::string firstName(reinterpret_cast<const char*>(tar->data()));
        EXPECT_EQ(firstName.rfind(row[0].get<std::string>() + "/", 0), 0u) << firstName;
    }
}

TEST_F(ContentRoutesTest, AFolderIsServedByteForByteBelowItsPrefix) {
    std::filesystem::create_directories(folder / "deep");
    // The length 7 must be given: without it the string would stop at the first NUL and hold 2
    // bytes. The bytes are 1f, 8b, 00, ff, 00 and two letters z.
    const std::string binary("\x1f\x8b\0\xff\x00zz", 7);
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the request.
    std::ofstream(folder / "deep/a.tar.gz", std::ios::binary) << binary;
    // Unlike the archive, this JSON file comes back with its host and port placeholders filled in
    // from the running server.
    std::ofstream(folder / "m.json") << R"({"at": "http://{{host}}:{{port}}/x"})";
    ContentRoutes routes(server, {folder, "/content/v1"});
    auto archive = get(server.baseUrl() + "/content/v1/deep/a.tar.gz");
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(archive.body, binary);
    EXPECT_EQ(archive.header("Content-Type").value_or(""), "application/gzip");
    EXPECT_EQ(get(server.baseUrl() + "/content/v1/m.json").body,
              R"({"at": "http://127.0.0.1:)" + std::to_string(server.port()) + R"(/x"})");
    // Files are read at each request.
    std::ofstream(folder / "deep/a.tar.gz", std::ios::binary | std::ios::trunc) << "changed";
    EXPECT_EQ(get(server.baseUrl() + "/content/v1/deep/a.tar.gz").body, "changed");
    EXPECT_EQ(get(server.baseUrl() + "/content/v1/missing").status, 404);
    EXPECT_THROW(ContentRoutes(server, {folder / "none"}), std::runtime_error);
}

TEST_F(ContentRoutesTest, ThePrefixIsTheFolderOfTheManifestAddress) {
    // The query is dropped and the path is cut at its last slash, so /a/b/remote.json?x=1 gives
    // /a/b. A manifest at the root, an address without a path and an empty address leave no
    // folder, and fall back to /dlc.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:18080/dlc/manifest.json", "/dlc"},
        {"http://h/a/b/remote.json?x=1", "/a/b"},
        {"http://h/manifest.json", "/dlc"},
        {"http://h", "/dlc"},
        {"", "/dlc"},
    };
    for (const auto& [url, prefix] : cases) EXPECT_EQ(ContentRoutes::PrefixOf(url), prefix) << url;
}

}  // namespace
