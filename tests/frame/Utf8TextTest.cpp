// Lengths and cuts of text in characters: well-formed text of every width, and bytes that are not
// UTF-8 (each one character, each replaced), so no result is ever broken text.
#include <gtest/gtest.h>

#include <string>

#include "frame/Utf8Text.h"

namespace {

// Runs tables of text through the counting, cutting, checking and repairing of characters.
// Well-formed text must come back from repair unchanged, while each malformed byte counts as one
// character and comes out as the replacement. The expected results are built from the header's own
// replacement constant, so they follow it if it changes.
const std::string kR(Utf8Text::kReplacement);

TEST(Utf8Text, CountsAndCutsCharactersOfEveryWidth) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t length;
        std::size_t cut;
        std::string prefix;
    };
    // Both length and cut count characters, not bytes: "aé王😀" takes 1 + 2 + 3 + 4 = 10 bytes but
    // has length 4, and a cut at 3 keeps the first 6 bytes.
    const Case cases[] = {
        {"ascii", "Lovelace", 8, 4, "Love"},
        {"accented latin", "Zoë Jürgen", 10, 3, "Zoë"},
        {"cut right after a two-byte character", "éé", 2, 1, "é"},
        {"cjk", "王小明", 3, 2, "王小"},
        {"emoji beyond the basic plane", "😀😎x", 3, 2, "😀😎"},
        {"mixed widths", "aé王😀", 4, 3, "aé王"},
        {"a cut longer than the text", "王😀", 2, 9, "王😀"},
        {"zero characters", "王", 1, 0, ""},
        {"empty", "", 0, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8Text::Length(c.text), c.length);
        EXPECT_EQ(Utf8Text::Prefix(c.text, c.cut), c.prefix);
        EXPECT_TRUE(Utf8Text::IsValid(c.text));
        EXPECT_EQ(Utf8Text::Repaired(c.text), c.text);
    }
}

TEST(Utf8Text, EachByteThatIsNotUtf8CountsOnceAndComesOutReplaced) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t length;
        std::string repaired;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\x80b"
    // would be one escape, not a byte and a letter.
    const Case cases[] = {
        {"a stray continuation byte",
         "a\x80"
         "b",
         3, "a" + kR + "b"},
        {"a character cut at the end", "ab\xE7\x8E", 4, "ab" + kR + kR},
        {"a lead byte followed by ascii",
         "\xC3"
         "A",
         2, kR + "A"},
        {"an overlong slash", "\xC0\xAF", 2, kR + kR},
        {"an overlong three-byte form", "\xE0\x80\xAF", 3, kR + kR + kR},
        {"a surrogate half", "\xED\xA0\x80", 3, kR + kR + kR},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4, kR + kR + kR + kR},
        {"a byte that never starts a character",
         "\xFF"
         "x",
         2, kR + "x"},
        {"the highest character is kept", "\xF4\x8F\xBF\xBF", 1, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8Text::Length(c.text), c.length);
        EXPECT_EQ(Utf8Text::Repaired(c.text), c.repaired);
        EXPECT_TRUE(Utf8Text::IsValid(Utf8Text::Repaired(c.text)));
        // Every cut is tried, those inside a malformed run included; the prefix must be valid and
        // exactly that many characters long, so a replacement counts as one character too.
        for (std::size_t cut = 0; cut <= c.length; ++cut) {
            const std::string prefix = Utf8Text::Prefix(c.text, cut);
            EXPECT_TRUE(Utf8Text::IsValid(prefix)) << cut;
            EXPECT_EQ(Utf8Text::Length(prefix), cut);
        }
    }
    // Validity is judged on the raw bytes, without repairing them first.
    EXPECT_FALSE(Utf8Text::IsValid("ab\xE7\x8E"));
}

}  // namespace
