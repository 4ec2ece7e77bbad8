// Reading the social-network profile text: a full profile, and texts that are no profile.
#include <gtest/gtest.h>

#include "sdk/FBUserData.h"

namespace {

using TW::FBUserData;

// Parses profile texts and checks the resulting object, including the nested picture data. A text
// that cannot be read as a profile gives null instead of an exception.
TEST(FBUserDataTest, ReadsAProfileWithItsPicture) {
    auto profile = FBUserData::CreateFromJSON(
        R"({"first_name":"Zoë","last_name":"Ångström","email":"z@example.org","id":"42",)"
        R"("picture":{"data":{"height":50,"is_silhouette":false,"url":"https://example.org/p.png","width":50}}})");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->first_name, "Zoë");
    EXPECT_EQ(profile->id, "42");
    ASSERT_TRUE(profile->picture && profile->picture->data);
    EXPECT_EQ(profile->picture->data->width, 50);
}

TEST(FBUserDataTest, TextsThatAreNoProfileGiveNull) {
    // The last two are valid JSON of the wrong shape: an object where a text belongs, and a word
    // where a number belongs. One bad nested member is enough to reject the whole profile.
    for (const char* text : {"", "{", "[]", "null", R"({"id":{}})", R"({"picture":{"data":{"height":"tall"}}})"})
        EXPECT_EQ(FBUserData::CreateFromJSON(text), nullptr) << text;
}

TEST(FBUserDataTest, NumbersAndNumericTextsConvertAsTheStandardConverterConvertsThem) {
    auto profile = FBUserData::CreateFromJSON(R"({"id":42,"picture":{"data":{"height":"50","width":50.0}}})");
    ASSERT_NE(profile, nullptr);
    // Conversion runs both ways: the number 42 becomes "42", while "50" and 50.0 both become 50.
    EXPECT_EQ(profile->id, "42");
    EXPECT_EQ(profile->picture->data->height, 50);
    EXPECT_EQ(profile->picture->data->width, 50);
}

}  // namespace
