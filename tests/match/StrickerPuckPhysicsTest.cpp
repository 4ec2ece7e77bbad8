// The physics configuration document: the zero "default" entries of a new document, a document's
// entries added to them and its own "default" replacing them, the written key order, and documents
// of the wrong shape refused as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/StrickerPuckPhysics.h"
#include "platform/json/JsonRecord.h"
#include "sdk/JsonConvert.h"

namespace {

using platform::json::Json;
using TW::Utils::JsonConvert;

// Feeds JSON texts through the same converter for each test and compares the resulting physics
// document field by field. Read reports a refused text as a test failure with the converter's
// error and then returns a new document, whose "default" entries still let the lookups of
// "default" succeed. Keys lists an object's keys in iteration order, so the order of writing can
// be checked as well as the values. Texts that must be refused go to the converter directly,
// because Read would count the refusal as a failure.
StrickerPuckPhysics Read(const std::string& text) {
    auto read = JsonConvert::TryDeserializeObject<StrickerPuckPhysics>(text);
    EXPECT_TRUE(read) << read.error();
    return read ? *read : StrickerPuckPhysics{};
}

std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(StrickerPuckPhysicsTest, NewDocumentHoldsOnlyZeroDefaults) {
    StrickerPuckPhysics physics;
    EXPECT_EQ(physics.version, 0);
    EXPECT_EQ(physics.spenitrationdepth, 0);
    EXPECT_EQ(physics.cpenitrationdepth, 0);
    EXPECT_EQ(physics.simaccelerationfactor, 0);
    // The sizes are asserted first: at() throws on a missing key, and a further entry would mean
    // that a new document holds more than its defaults.
    ASSERT_EQ(physics.strickerPhysicsMap.size(), 1u);
    ASSERT_EQ(physics.puckPhysicsMap.size(), 1u);
    EXPECT_EQ(physics.strickerPhysicsMap.at("default"), StrickerPhysics{});
    EXPECT_EQ(physics.puckPhysicsMap.at("default"), PuckPhysics{});
}

TEST(StrickerPuckPhysicsTest, DocumentEntriesJoinTheDefaultsAndItsOwnDefaultWins) {
    struct Case {
        const char* name;
        const char* json;
        std::int32_t defaultMass;  // of the striker "default" entry
        std::int32_t defaultCoinMass;
        std::size_t strikers;
    };
    // A document's entries are added to the defaults: "s1" beside the built-in "default" makes 2.
    // A "default" in the text replaces the built-in one, so the second case also has 2 strikers,
    // with mass 5000 instead of 0. Null or absent maps leave the single zero entry in place.
    const Case cases[] = {
        {"no default of its own", R"({"strickerPhysicsMap":{"s1":{"smass":4096}},"puckPhysicsMap":{"p1":{"cmass":2048}}})",
         0, 0, 2},
        {"its own default", R"({"strickerPhysicsMap":{"default":{"smass":5000},"s1":{"smass":4096}},)"
                            R"("puckPhysicsMap":{"default":{"cmass":3000}}})",
         5000, 3000, 2},
        {"null maps", R"({"strickerPhysicsMap":null,"puckPhysicsMap":null})", 0, 0, 1},
        {"no maps", R"({"version":4})", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto physics = Read(c.json);
        EXPECT_EQ(physics.strickerPhysicsMap.size(), c.strikers);
        EXPECT_EQ(physics.strickerPhysicsMap.at("default").smass, c.defaultMass);
        EXPECT_EQ(physics.puckPhysicsMap.at("default").cmass, c.defaultCoinMass);
        // Reading a document adds no entry for a name it does not mention.
        EXPECT_FALSE(physics.strickerPhysicsMap.contains("unknown"));
        EXPECT_FALSE(physics.puckPhysicsMap.contains("unknown"));
    }
}

TEST(StrickerPuckPhysicsTest, EveryValueIsReadIntoItsField) {
    // Within each entry the values differ, so two swapped fields would show up in the comparison
    // below. The flag 134217728 is 0x8000000, a single set bit.
    auto physics = Read(R"({"version":7,"spenitrationdepth":11,"cpenitrationdepth":12,"simaccelerationfactor":13,
        "strickerPhysicsMap":{"s1":{"smass":1,"sfrictionthreshold":2,"sbounce":3,"sstaticfrictionvelocitythreshold":4,
            "sstaticfrictioncoeff":5,"skineticfrictioncoeff":6,"sminpower":7,"smaxpower":8,"flag":134217728}},
        "puckPhysicsMap":{"p1":{"cmass":1,"cfrictionthreshold":2,"cbounce":3,"cstaticfrictionvelocitythreshold":4,
            "cstaticfrictioncoeff":5,"ckineticfrictioncoeff":6,"cmaxvelocity":7}}})");
    EXPECT_EQ(physics.version, 7);
    EXPECT_EQ(physics.spenitrationdepth, 11);
    EXPECT_EQ(physics.cpenitrationdepth, 12);
    EXPECT_EQ(physics.simaccelerationfactor, 13);
    EXPECT_EQ(physics.strickerPhysicsMap.at("s1"), (StrickerPhysics{1, 2, 3, 4, 5, 6, 7, 8, 0x8000000}));
    EXPECT_EQ(physics.puckPhysicsMap.at("p1"), (PuckPhysics{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(physics.strickerPhysicsMap.at("s1").flag & StrickerPhysics::kVelocityChangeFireBit);
}

TEST(StrickerPuckPhysicsTest, WrittenInDeclarationOrderAndReadBackEqual) {
    StrickerPuckPhysics physics;
    physics.version = 3;
    physics.simaccelerationfactor = 4096;
    // The index operator creates "s1" with its other values at zero, while the next line changes
    // the "default" entry that is already there.
    physics.strickerPhysicsMap["s1"].smass = 4096;
    physics.puckPhysicsMap["default"].cbounce = 2000;
    const Json written = platform::json::toJson(physics);
    // The version is assigned first but written last, and the keys are not alphabetical either, so
    // the order can only come from the declaration.
    EXPECT_EQ(Keys(written), (std::vector<std::string>{"spenitrationdepth", "cpenitrationdepth", "simaccelerationfactor",
                                                       "strickerPhysicsMap", "puckPhysicsMap", "version"}));
    EXPECT_EQ(Keys(written["strickerPhysicsMap"]["s1"]),
              (std::vector<std::string>{"smass", "sfrictionthreshold", "sbounce", "sstaticfrictionvelocitythreshold",
                                        "sstaticfrictioncoeff", "skineticfrictioncoeff", "sminpower", "smaxpower",
                                        "flag"}));
    EXPECT_EQ(Keys(written["puckPhysicsMap"]["default"]),
              (std::vector<std::string>{"cmass", "cfrictionthreshold", "cbounce", "cstaticfrictionvelocitythreshold",
                                        "cstaticfrictioncoeff", "ckineticfrictioncoeff", "cmaxvelocity"}));

    // The changed "default" makes this more than a copy of new values: on reading back, cbounce
    // 2000 has to replace the built-in zero entry.
    auto back = Read(written.dump());
    EXPECT_EQ(platform::json::toJson(back), written);
    EXPECT_EQ(back.strickerPhysicsMap, physics.strickerPhysicsMap);
    EXPECT_EQ(back.puckPhysicsMap, physics.puckPhysicsMap);
}

TEST(StrickerPuckPhysicsTest, WrongShapesAreRefused) {
    // Each text breaks one rule: a list for a map, a number for an entry, text for a number,
    // 4294967296, which is 2^32 and one more than 32 bits can hold, a fraction for a whole number,
    // and a list for the document.
    for (const char* json : {R"({"strickerPhysicsMap":[]})", R"({"puckPhysicsMap":{"p1":7}})",
                             R"({"strickerPhysicsMap":{"s1":{"smass":"heavy"}}})",
                             R"({"strickerPhysicsMap":{"s1":{"flag":4294967296}}})", R"({"version":1.5})", "[]"}) {
        SCOPED_TRACE(json);
        // The refusal comes back as an empty result and covers the whole document; no partly
        // filled object is returned.
        EXPECT_FALSE(JsonConvert::TryDeserializeObject<StrickerPuckPhysics>(json));
    }
}

}  // namespace
