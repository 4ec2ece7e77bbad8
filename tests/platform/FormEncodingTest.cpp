// Form fields both ways: what the client posts, the stand-ins read back byte for byte; malformed
// escapes stay as they are; the pair rules of a body or query; splitting keeps empty parts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/http/FormEncoding.h"

namespace {

TEST(FormEncoding, EncodesAllButUnreservedAndDecodesBack) {
    EXPECT_EQ(platform::FormEncode("p", "a-b._~Z9"), "p=a-b._~Z9");
    EXPECT_EQ(platform::FormEncode("p", "a b+c&d=e|f,\n"), "p=a%20b%2Bc%26d%3De%7Cf%2C%0A");
    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    auto fields = platform::FormFields(platform::FormEncode("o", everyByte));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields["o"], everyByte);
}

TEST(FormEncoding, DecodesPlusAndKeepsMalformedEscapes) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"a+b", "a b"},   {"%41%62", "Ab"}, {"%4", "%4"}, {"%", "%"},
        {"%zz1", "%zz1"}, {"100%", "100%"}, {"%2b", "+"}, {"%%41", "%A"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::FormDecode(c.text), c.decoded) << c.text;
}

TEST(FormEncoding, FieldsOfABody) {
    using Fields = std::map<std::string, std::string>;
    EXPECT_EQ(platform::FormFields(""), Fields{});
    EXPECT_EQ(platform::FormFields("a=1&&b=&c&"), (Fields{{"a", "1"}, {"b", ""}, {"c", ""}}));
    EXPECT_EQ(platform::FormFields("a=1&a=2"), (Fields{{"a", "2"}}));
    EXPECT_EQ(platform::FormFields("k%20y=v=w"), (Fields{{"k y", "v=w"}}));
}

TEST(TextSplit, KeepsEmptyParts) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(platform::Split("", ','), Parts{""});
    EXPECT_EQ(platform::Split("a,,b", ','), (Parts{"a", "", "b"}));
    EXPECT_EQ(platform::Split(",a,", ','), (Parts{"", "a", ""}));
    EXPECT_EQ(platform::Split("abc", '|'), Parts{"abc"});
}

}  // namespace
