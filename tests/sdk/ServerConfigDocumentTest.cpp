// Configuration documents kept as sent: the version read, the rest of the document surviving a
// write, and documents of the wrong shape refused.
#include <gtest/gtest.h>

#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"
#include "sdk/ServerConfigDocument.h"

namespace {

using platform::json::Json;
using TW::Utils::JsonConvert;

struct Board : TW::ServerConfigDocument {};

}  // namespace

BRINZEL_SERVER_CONFIG_DOCUMENT(Board)

namespace {

TEST(ServerConfigDocumentTest, VersionIsReadAndTheDocumentSurvivesAWrite) {
    const Json document = Json::parse(R"({"allWorlds":{"1":{"levelRange":[1,20]}},"version":6,"z":[1,2]})");
    auto board = platform::json::fromJson<Board>(document, JsonConvert::kReadOptions);
    ASSERT_TRUE(board) << board.error();
    EXPECT_EQ(board->version, 6);
    EXPECT_EQ(platform::json::toJson(*board), document);

    board->version = 9;
    Json expected = document;
    expected["version"] = 9;
    EXPECT_EQ(platform::json::toJson(*board), expected);
}

TEST(ServerConfigDocumentTest, NewOrVersionlessDocuments) {
    EXPECT_EQ(platform::json::toJson(Board{}), (Json{{"version", 0}}));
    auto versionless = JsonConvert::TryDeserializeObject<Board>(R"({"rewards":[]})");
    ASSERT_TRUE(versionless) << versionless.error();
    EXPECT_EQ(versionless->version, 0);
    EXPECT_EQ(platform::json::toJson(*versionless), (Json{{"rewards", Json::array()}, {"version", 0}}));
}

TEST(ServerConfigDocumentTest, WrongShapesAreRefused) {
    for (const char* json : {"[]", "7", R"("doc")", R"({"version":"new"})", R"({"version":2.5})"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(JsonConvert::TryDeserializeObject<Board>(json));
    }
}

}  // namespace
