// Tests of the record <-> JSON mapping: both directions from one field list, the defaults and null
// rules, exact 64-bit integers, the case-insensitive option, the peer reading mode's conversions and
// the error results for bad input.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonRecord.h"

namespace recordtest {

// The fixed int32_t base makes every 32-bit value a valid Kind, so a number without an enumerator
// can be stored.
enum class Kind : int32_t { None = 0, Coin = 1, Gem = 2 };

struct Reward {
    std::string id;
    int32_t amount = 0;
};
BRINZEL_JSON_RECORD(Reward, id, amount)

struct Profile {
    // The non-empty and non-zero defaults in this record let a key that was missing be told from
    // one that was reset: name stays "guest" when absent but becomes empty on null.
    std::string name = "guest";
    int64_t score = 0;
    uint64_t bits = 0;
    int32_t level = 1;
    double ratio = 0.5;
    bool active = true;
    Kind kind = Kind::Coin;
    std::optional<std::string> nickname;
    // Compared by address, so a round trip has to be checked through the pointed-to values or the
    // written text.
    std::shared_ptr<Reward> pending;
    std::vector<Reward> rewards;
    std::map<std::string, int32_t> counters;
    nlohmann::ordered_json extra;
};
// The order of this list is the order of the written keys; a field left out would be neither
// written nor read.
BRINZEL_JSON_RECORD(Profile, name, score, bits, level, ratio, active, kind, nickname, pending, rewards, counters, extra)

struct Base {
    int32_t version = 0;
};
BRINZEL_JSON_RECORD(Base, version)

struct Derived : Base {
    std::string key;
};
BRINZEL_JSON_RECORD_DERIVED(Derived, Base, key)

struct Rooms {
    // JSON object keys are texts, so these integer keys need converting in both directions.
    std::map<int32_t, std::string> byId;
    std::map<std::string, std::vector<std::string>> assets;
};
BRINZEL_JSON_RECORD(Rooms, byId, assets)

struct Friction {
    float coin = 0.5f;
};
BRINZEL_JSON_RECORD(Friction, coin)

struct Stat {
    std::string clazz;
    int32_t count = 0;
};
// Written by hand because "class" is a C++ keyword and no member can carry that name. The unnamed
// pointer parameter only selects the overload by type, and the function stands in Stat's own
// namespace, where argument-dependent lookup finds it.
inline auto brinzelJsonFields(const Stat*) {
    return std::make_tuple(platform::json::field("class", &Stat::clazz), platform::json::field("count", &Stat::count));
}

}  // namespace recordtest

namespace {

using namespace recordtest;
using platform::json::fromText;
using platform::json::KeyMatch;
using platform::json::ReadOptions;
using platform::json::toText;
using platform::json::Types;

// Pins the exact text, so reordering the field list or dropping nulls shows up here. An empty
// optional, an empty pointer and an unset JSON value are all written as null, while an empty
// vector is written as [].
TEST(JsonRecordWrite, WritesFieldsInDeclarationOrderWithNullsAndEnumIntegers) {
    Profile p;
    p.counters = {{"a", 1}};
    EXPECT_EQ(toText(p), R"({"name":"guest","score":0,"bits":0,"level":1,"ratio":0.5,"active":true,"kind":1,)"
                         R"("nickname":null,"pending":null,"rewards":[],"counters":{"a":1},"extra":null})");
}

TEST(JsonRecordWrite, DerivedRecordsWriteOwnFieldsThenBase) {
    Derived d;
    d.version = 3;
    d.key = "k";
    EXPECT_EQ(toText(d), R"({"key":"k","version":3})");
    // The base key comes first here, the reverse of the written order: reading goes by key and not
    // by position.
    auto back = fromText<Derived>(R"({"version":7,"key":"x"})");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->version, 7);
    EXPECT_EQ(back->key, "x");
}

TEST(JsonRecordWrite, HandDeclaredKeysNeedNotBeCppNames) {
    Stat s{"popup", 2};
    EXPECT_EQ(toText(s), R"({"class":"popup","count":2})");
    auto back = fromText<Stat>(R"({"class":"button"})");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->clazz, "button");
}

// The byte 0xFF cannot occur in valid UTF-8. It is written as U+FFFD, the bytes EF BF BD, and its
// neighbours "a" and "b" survive. The literals are split because a hex escape takes every hex
// digit that follows, so "\xffb" would be read as one escape.
TEST(JsonRecordWrite, InvalidUtf8InATextIsReplacedNotThrown) {
    Reward r{
        "a\xff"
        "b",
        1};
    EXPECT_NO_THROW({
        EXPECT_EQ(toText(r),
                  "{\"id\":\"a\xEF\xBF\xBD"
                  "b\",\"amount\":1}");
    });
}

TEST(JsonRecordRead, RoundTripKeepsEveryValue) {
    Profile p;
    p.name = "Zoë";
    p.score = -9007199254740993LL;  // not representable as a double
    // Above the largest int64_t, so it survives only if unsigned values keep their own path
    // through the mapping.
    p.bits = UINT64_MAX;
    p.kind = Kind::Gem;
    p.nickname = "z";
    p.pending = std::make_shared<Reward>(Reward{"chest", 3});
    p.rewards = {{"a", 1}, {"b", 2}};
    p.counters = {{"x", 5}};
    p.extra = nlohmann::ordered_json{{"free", {1, 2}}};
    auto back = fromText<Profile>(toText(p));
    ASSERT_TRUE(back.ok()) << back.error();
    // Profile has no equality operator, so the written texts are compared; this covers every
    // listed field at once, and the checks after it pin the values most easily lost.
    EXPECT_EQ(toText(*back), toText(p));
    EXPECT_EQ(back->score, -9007199254740993LL);
    EXPECT_EQ(back->bits, UINT64_MAX);
    ASSERT_TRUE(back->pending);
    EXPECT_EQ(back->pending->id, "chest");
}

// An unknown key is skipped together with its whole value, here a nested object, and also when its
// value is null.
TEST(JsonRecordRead, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
    auto p = fromText<Profile>(R"({"level":4,"unknown":{"deep":[1,2]},"alsoUnknown":null})");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->level, 4);
    EXPECT_EQ(p->name, "guest");
    EXPECT_EQ(p->ratio, 0.5);
    EXPECT_TRUE(p->active);
    EXPECT_EQ(p->kind, Kind::Coin);
}

// Null is not the same as a missing key: name becomes empty instead of keeping "guest". Plain
// numbers and booleans have no such empty state, and for them null is an error, as the bad input
// table shows.
TEST(JsonRecordRead, NullsResetNullableAndReferenceLikeFields) {
    auto p = fromText<Profile>(
        R"({"name":null,"nickname":null,"pending":null,"rewards":null,"counters":null,"extra":null})");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->name, "");
    EXPECT_FALSE(p->nickname);
    EXPECT_FALSE(p->pending);
    EXPECT_TRUE(p->rewards.empty());
}

TEST(JsonRecordRead, IntegerMapKeysTravelAsDecimalTexts) {
    Rooms r;
    r.byId = {{-1, "none"}, {2, "classic"}};
    r.assets = {{"cards", {"a", "b"}}};
    EXPECT_EQ(toText(r), R"({"byId":{"-1":"none","2":"classic"},"assets":{"cards":["a","b"]}})");
    auto back = fromText<Rooms>(toText(r));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->byId, r.byId);
    // A key has to be a whole decimal number in range: a word, trailing characters, an empty key
    // and 4294967296 are refused. The last is 2^32, which would turn into 0 if it were cut to 32
    // bits and could then collide with a real key.
    for (const char* bad : {R"({"byId":{"x":"a"}})", R"({"byId":{"2x":"a"}})", R"({"byId":{"":"a"}})",
                            R"({"byId":{"4294967296":"a"}})"}) {
        auto failed = fromText<Rooms>(bad);
        ASSERT_FALSE(failed.ok()) << bad;
        EXPECT_NE(failed.error().find("map key is not an integer"), std::string::npos) << failed.error();
    }
}

// Kind ends at 2, yet 7 is stored as it is, so values added by a newer sender do not make the
// whole record unreadable. Code that switches on such a field must expect unnamed values.
TEST(JsonRecordRead, EnumerationsReadTheirIntegerEvenWhenUnnamed) {
    auto p = fromText<Profile>(R"({"kind":7})");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(static_cast<int>(p->kind), 7);
}

// 3.0 has no fraction and converts without loss; 4.5 for the same field is refused in the bad
// input table.
TEST(JsonRecordRead, IntegralFloatsAreAcceptedWhileExact) {
    auto p = fromText<Profile>(R"({"level":3.0,"score":-12.0})");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->level, 3);
    EXPECT_EQ(p->score, -12);
}

TEST(JsonRecordRead, AFloatFieldTakesWhatFitsAndRefusesWhatDoesNot) {
    // Close to the top of the range: the largest float is about 3.4e38.
    auto fits = fromText<Friction>(R"({"coin":3.0e38})");
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_FLOAT_EQ(fits->coin, 3.0e38f);
    // A JSON integer is also accepted for a floating-point field.
    EXPECT_EQ(fromText<Friction>(R"({"coin":-12})")->coin, -12.0f);

    // Both numbers are ordinary doubles but exceed the float range, so the range check has to
    // happen against the field's type and not only while parsing.
    for (const char* text : {R"({"coin":1e39})", R"({"coin":-1e300})"}) {
        auto tooBig = fromText<Friction>(text);
        ASSERT_FALSE(tooBig.ok()) << text;
        EXPECT_NE(tooBig.error().find("at 'coin': number"), std::string::npos) << tooBig.error();
        EXPECT_NE(tooBig.error().find("is out of range for the field"), std::string::npos) << tooBig.error();
    }
}

// Unlike fromText, which starts from a default record, readInto starts from the caller's values,
// so name stays "kept" when its key is missing.
TEST(JsonRecordRead, ReadIntoKeepsCurrentValuesAndChangesNothingOnFailure) {
    Profile p;
    p.name = "kept";
    p.level = 9;
    auto j = platform::json::parse(R"({"level":10})");
    ASSERT_TRUE(j.ok());
    ASSERT_TRUE(platform::json::readInto(*j, p).ok());
    EXPECT_EQ(p.name, "kept");
    EXPECT_EQ(p.level, 10);

    // The valid name stands before the bad level on purpose. A reader that stored fields directly
    // as it went would leave "changed" behind when level fails.
    auto bad = platform::json::parse(R"({"name":"changed","level":"eleven"})");
    ASSERT_TRUE(bad.ok());
    EXPECT_FALSE(platform::json::readInto(*bad, p).ok());
    EXPECT_EQ(p.name, "kept");
    EXPECT_EQ(p.level, 10);
}

TEST(JsonRecordRead, CaseInsensitiveMatchIsAnOptionAndExactKeysWin) {
    const char* text = R"({"LEVEL":5,"Name":"x"})";
    // Under exact matching, LEVEL is just an unknown key, so the read succeeds and level keeps its
    // default of 1.
    auto strict = fromText<Profile>(text);
    ASSERT_TRUE(strict.ok());
    EXPECT_EQ(strict->level, 1);

    ReadOptions caseless;
    caseless.keys = KeyMatch::CaseInsensitiveFallback;
    auto loose = fromText<Profile>(text, caseless);
    ASSERT_TRUE(loose.ok());
    EXPECT_EQ(loose->level, 5);
    EXPECT_EQ(loose->name, "x");

    // The differently cased key comes first in the text and still loses, so the result does not
    // depend on the order of the keys.
    auto both = fromText<Derived>(R"({"KEY":"upper","key":"exact"})", caseless);
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(both->key, "exact");
}

// One row of a refusal table, shared by the strict and the peer suites. The text is a std::string
// because the deep nesting row is built at run time, and errorPart is a substring of the message,
// not all of it.
struct BadInput {
    const char* name;
    std::string text;
    const char* errorPart;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class JsonRecordBadInput : public ::testing::TestWithParam<BadInput> {};

// Bad input has to come back as an error result; an exception escaping from fromText would fail
// the row too.
TEST_P(JsonRecordBadInput, IsAnErrorResultNamingTheField) {
    const auto& c = GetParam();
    auto p = fromText<Profile>(c.text);
    ASSERT_FALSE(p.ok());
    EXPECT_NE(p.error().find(c.errorPart), std::string::npos) << p.error();
}

// Several rows sit at a limit. 2147483648 is one more than the largest int32_t.
// 99999999999999999999 exceeds even uint64_t, so the parser turns it into a floating-point number,
// and the message is "expected an integer" instead of an out of range one. Nested failures carry
// their path, as in rewards[1].amount with a zero-based index. The closing lambda makes the row
// name part of the test name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRecordBadInput,
    ::testing::Values(BadInput{"NotJson", "{\"level\":", "malformed JSON"},
                      BadInput{"TrailingGarbage", "{} x", "malformed JSON"}, BadInput{"Empty", "", "malformed JSON"},
                      BadInput{"TopLevelArray", "[1]", "expected an object, got array"},
                      BadInput{"TextForInteger", R"({"level":"4"})", "at 'level': expected an integer, got string"},
                      BadInput{"FractionForInteger", R"({"level":4.5})", "at 'level': expected an integer"},
                      BadInput{"Int32Overflow", R"({"level":2147483648})", "at 'level': integer 2147483648 is out"},
                      BadInput{"NegativeUnsigned", R"({"bits":-1})", "at 'bits': integer -1 is out of range"},
                      BadInput{"HugeInteger", R"({"score":99999999999999999999})", "at 'score': expected an integer"},
                      BadInput{"NullForNumber", R"({"score":null})", "at 'score': expected an integer, got null"},
                      BadInput{"NullForBool", R"({"active":null})", "at 'active': expected a boolean, got null"},
                      BadInput{"NumberForBool", R"({"active":1})", "expected a boolean, got number"},
                      BadInput{"NumberForText", R"({"name":5})", "at 'name': expected a string, got number"},
                      BadInput{"TextForEnum", R"({"kind":"Gem"})", "at 'kind': expected an enumeration integer"},
                      BadInput{"ObjectForList", R"({"rewards":{}})", "at 'rewards': expected an array"},
                      BadInput{"BadNestedItem", R"({"rewards":[{"id":"a"},{"amount":"x"}]})",
                               "at 'rewards[1].amount': expected an integer"},
                      BadInput{"BadMapValue", R"({"counters":{"a":true}})", "at 'counters.a': expected an integer"},
                      BadInput{"ArrayForRecord", R"({"pending":[]})", "at 'pending': expected an object"},
                      BadInput{"TooDeep", "{\"extra\":" + std::string(300, '[') + std::string(300, ']') + "}",
                               "nested deeper"}),
    [](const auto& info) { return std::string(info.param.name); });

// The input breaks off inside a string, so the parser fails while holding the token. The message
// may end up in a log, so it must not quote what was read.
TEST(JsonRecordRead, ParseErrorsGiveThePositionButNoPieceOfTheInput) {
    auto p = fromText<Profile>(R"({"accessToken":"s3cr3t-token-value)");
    ASSERT_FALSE(p.ok());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(p.error().rfind("malformed JSON: parse error at line 1, column ", 0), 0u) << p.error();
    EXPECT_EQ(p.error().find("s3cr3t"), std::string::npos) << p.error();
}

// Together with the outer object this is 201 levels, which pass, while the 301 of the TooDeep row
// do not; the limit lies between them.
TEST(JsonRecordRead, DeepDocumentsWithinTheLimitStillParse) {
    std::string text = "{\"extra\":" + std::string(200, '[') + std::string(200, ']') + "}";
    auto p = fromText<Profile>(text);
    EXPECT_TRUE(p.ok()) << p.error();
}

TEST(JsonRecordRead, BracketsInsideStringsDoNotCountAsDepth) {
    // The name holds 1000 opening brackets, an escaped quote and a brace, 1002 characters once
    // unescaped. A depth count that took the escaped quote for the end of the string would count
    // the brace as well, and one that ignored strings would go past the limit at once.
    std::string text = R"({"name":")" + std::string(1000, '[') + R"(\"{"})";
    auto p = fromText<Profile>(text);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->name.size(), 1002u);
}

// The peer mode: replies of other programs read as the standard converter reads them.
struct PeerRecord {
    std::string text;
    int32_t small = 0;
    int64_t wide = 0;
    uint64_t bits = 0;
    double ratio = 0;
    float friction = 0;
    Kind kind = Kind::None;
    // Optional, so an empty text can become "no value"; the plain integers have no such state and
    // refuse it.
    std::optional<int32_t> maybe;
    std::map<std::string, std::string> status;
    std::vector<int32_t> ids;
};
BRINZEL_JSON_RECORD(PeerRecord, text, small, wide, bits, ratio, friction, kind, maybe, status, ids)

ReadOptions Peer() {
    ReadOptions options;
    options.types = Types::Peer;
    return options;
}

// One row of the conversion table. It compares JSON with JSON, so a single test body can check
// fields of different types.
struct Conversion {
    const char* name;
    const char* text;
    const char* expectedJson;  // the record written back: what the reading stored
};
// GoogleTest finds this overload through the argument's namespace and uses it to print a failing
// row by name.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class JsonRecordPeerConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(JsonRecordPeerConversion, FillsTheFieldAsTheStandardConverterDoes) {
    const auto& c = GetParam();
    auto r = fromText<PeerRecord>(c.text, Peer());
    ASSERT_TRUE(r.ok()) << r.error();
    auto written = platform::json::toJson(*r);
    auto expected = nlohmann::ordered_json::parse(c.expectedJson);
    // Goes through the expected keys only, so a row names just the fields it is about, and the
    // remaining defaults are not compared.
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(written[it.key()], *it) << it.key();
}

// The expected values show what must not be lost. 9007199254740993 is 2^53 + 1, which would end in
// 992 after a detour through double, so integer texts have to be parsed as integers. Blanks and a
// plus sign around a number are accepted: " +42 " gives 42. The status row expects amount before
// status because std::map iterates in key order. An exponent is fine for floating-point fields,
// where "1e2" gives 100.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRecordPeerConversion,
    ::testing::Values(
        Conversion{"IntegerIntoText", R"({"text":1700000000123})", R"({"text":"1700000000123"})"},
        Conversion{"NegativeIntoText", R"({"text":-7})", R"({"text":"-7"})"},
        Conversion{"FloatIntoText", R"({"text":2.5})", R"({"text":"2.5"})"},
        Conversion{"NumberIntoMapOfTexts", R"({"status":{"status":"success","amount":100}})",
                   R"({"status":{"amount":"100","status":"success"}})"},
        Conversion{"NumericTextIntoInt32", R"({"small":"8"})", R"({"small":8})"},
        Conversion{"BlanksAndSignAroundNumericText", R"({"small":" +42 ","wide":"-9"})", R"({"small":42,"wide":-9})"},
        Conversion{"TextKeepsAll64Bits", R"({"wide":"9007199254740993"})", R"({"wide":9007199254740993})"},
        Conversion{"TextIntoUnsigned", R"({"bits":"18446744073709551615"})", R"({"bits":18446744073709551615})"},
        Conversion{"NumericTextIntoDouble", R"({"ratio":"0.25","friction":"1e2"})",
                   R"({"ratio":0.25,"friction":100.0})"},
        Conversion{"NumericTextIntoEnum", R"({"kind":"2"})", R"({"kind":2})"},
        Conversion{"WholeFloatIntoInteger", R"({"small":3.0,"wide":-12.0})", R"({"small":3,"wide":-12})"},
        Conversion{"EmptyTextIntoOptionalNumber", R"({"maybe":""})", R"({"maybe":null})"},
        Conversion{"NumericTextsInAList", R"({"ids":["1",2,"3"]})", R"({"ids":[1,2,3]})"},
        Conversion{"TextsStayTexts", R"({"text":"abc","small":1})", R"({"text":"abc","small":1})"}),
    [](const auto& info) { return std::string(info.param.name); });

class JsonRecordPeerRefusal : public ::testing::TestWithParam<BadInput> {};

// Every row is also checked for the word "secret", which some of them carry as their bad value:
// the message may name the path and the kind of value but not repeat the text.
TEST_P(JsonRecordPeerRefusal, IsStillAnErrorNamingTheFieldPathButNotTheText) {
    const auto& c = GetParam();
    auto r = fromText<PeerRecord>(c.text, Peer());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(c.errorPart), std::string::npos) << r.error();
    EXPECT_EQ(r.error().find("secret"), std::string::npos) << r.error();
}

// Two kinds of refusal are kept apart. Text that is no integer at all, such as "2.5", "1e3", "-"
// or an empty text, reads "expected an integer, got a text"; a well-formed integer that does not
// fit, such as "-1" for an unsigned field or "2147483648" for int32_t, reads "out of range".
// Leniency covers texts and numbers only: booleans, objects and arrays are still refused. "inf"
// needs its own row because the C library's number parsing would accept it.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRecordPeerRefusal,
    ::testing::Values(
        BadInput{"WordIntoInteger", R"({"small":"secret"})", "at 'small': expected an integer, got a text"},
        BadInput{"FractionTextIntoInteger", R"({"small":"2.5"})", "at 'small': expected an integer, got a text"},
        BadInput{"ExponentTextIntoInteger", R"({"wide":"1e3"})", "at 'wide': expected an integer, got a text"},
        BadInput{"EmptyTextIntoInteger", R"({"small":""})", "at 'small': expected an integer, got a text"},
        BadInput{"SignAloneIntoInteger", R"({"small":"-"})", "at 'small': expected an integer, got a text"},
        BadInput{"TextOutOfRange", R"({"small":"2147483648"})", "at 'small': integer text is out of range"},
        BadInput{"NegativeTextIntoUnsigned", R"({"bits":"-1"})", "at 'bits': integer text is out of range"},
        BadInput{"HugeText", R"({"wide":"99999999999999999999"})", "at 'wide': integer text is out of range"},
        BadInput{"NumberOutOfRange", R"({"small":4294967296})", "at 'small': integer 4294967296 is out of range"},
        BadInput{"FractionIntoInteger", R"({"small":4.5})", "at 'small': expected an integer"},
        BadInput{"WordIntoDouble", R"({"ratio":"secret"})", "at 'ratio': expected a number, got a text"},
        BadInput{"InfinityTextIntoDouble", R"({"ratio":"inf"})", "at 'ratio': expected a number, got a text"},
        BadInput{"FloatTextOutOfRange", R"({"friction":"1e39"})", "at 'friction': number text is out of range"},
        BadInput{"ObjectIntoNumber", R"({"small":{"a":1}})", "at 'small': expected an integer, got object"},
        BadInput{"ObjectIntoText", R"({"text":{"a":"secret"}})", "at 'text': expected a string, got object"},
        BadInput{"BooleanIntoText", R"({"text":true})", "at 'text': expected a string, got boolean"},
        BadInput{"WordIntoEnum", R"({"kind":"Gem"})", "at 'kind': expected an integer, got a text"},
        BadInput{"NestedPath", R"({"status":{"a":[1]}})", "at 'status.a': expected a string, got array"},
        BadInput{"ListItemPath", R"({"ids":["1","secret"]})", "at 'ids[1]': expected an integer, got a text"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both inputs are of a kind that the peer mode converts, so they fail here just because no options
// are passed.
TEST(JsonRecordRead, StrictModeStaysTheDefault) {
    EXPECT_FALSE(fromText<PeerRecord>(R"({"text":5})").ok());
    EXPECT_FALSE(fromText<PeerRecord>(R"({"small":"5"})").ok());
}

}  // namespace
