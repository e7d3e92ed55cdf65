/*
 * Tests how JSON effect descriptions become definitions in one shared table, and what a lookup
 * does for a name the table lacks. Descriptions arrive two ways: FedsImage lays out a chunk in
 * memory for Effects_Load, and a script global named after the effect plus "_info" holds a text
 * that EffectDefinition_Find reads. Find enters what it makes into the table, while
 * EffectDefinitions_Get only looks there, so Get shows what a load or a Find left behind. The
 * table outlives a single test, so the fixtures clear it on both sides of each one.
 */
#include "graphics/layer_effect_defs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../object/instance_test_support.h"
#include "../option/test_image.h"
#include "../script_error_support.h"
#include "code/global_struct.h"
#include "code/value.h"
#include "code/variable_names.h"
#include "function/function_variable_support.h"

namespace layer_effect_defs_test {

namespace {

// An effect chunk of (name, description) entries; the chunk's offsets are absolute.
struct FedsImage {
    TestImage image;
    ImageSpan span{};
    // A count of zero means the real number of entries; any other value is written as the chunk's
    // count while the table still holds only the given entries, which makes a chunk that lies
    // about its size.
    explicit FedsImage(const std::vector<std::pair<std::string, std::string>>& entries, uint32_t count = 0) {
        std::vector<std::pair<uint32_t, uint32_t>> texts;
        // The strings go into the image first, since the records below store the offsets that
        // String returns.
        for (const auto& [name, text] : entries) texts.emplace_back(image.String(name), image.String(text));
        const uint32_t base = image.PayloadStart();
        const auto n = static_cast<uint32_t>(entries.size());
        image.Word(4, count != 0 ? count : n);
        for (uint32_t i = 0; i < n; ++i) {
            // Payload layout: the count at 4, one offset word per entry from 8, then the 8-byte
            // records of name and text offsets. With two entries the offsets sit at 8 and 12 and
            // the records at 16 and 24.
            const uint32_t record = 8 + 4 * n + 8 * i;
            // Only the stored offset gets the base added; Word itself takes a position relative to
            // the payload.
            image.Word(8 + 4 * i, base + record);
            image.Word(record, texts[i].first);
            image.Word(record + 4, texts[i].second);
        }
        span = image.Build();
    }
    bool Load(std::string* error) const {
        // The whole image is passed along with the payload's range, because the offsets in the
        // chunk count from the image's start and not from the payload's.
        return Effects_Load(span, image.PayloadOffset(), image.PayloadSize(), error);
    }
};

class EffectDefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override { EffectDefinitions_Clear(); }
    void TearDown() override { EffectDefinitions_Clear(); }
};

TEST_F(EffectDefinitionsTest, ChunkDescriptionsBecomeDefinitionsWithTypedDefaults) {
    // Eight array items go in and six parameters come out: the bare 7 and g_Huge with its 100000
    // elements are dropped, so g_Steps moves from item 3 to index 2.
    const std::string blur = R"({"name":"_filter_blur","type":"filter","parameters":[
        {"name":"g_Offset","type":"float","elements":2,"arraysize":0,"defaults":[1,2]},
        {"name":"g_Amount","type":"float","elements":1,"default":0.5,"min":[0],"max":[1]},
        7,
        {"name":"g_Steps","type":"int","elements":2,"arraysize":3,"defaults":[4,5,6]},
        {"name":"g_Huge","type":"float","elements":100000},
        {"name":"g_On","type":"bool","elements":1,"default":true,"min":[1]},
        {"name":"g_Tex","type":"sampler","elements":1,"default":"spr_noise","options":"repeat|filter"},
        {"name":"g_What","type":"double","elements":1}]})";
    const std::string script = R"({"name":"effect_wave","type":"effect"})";
    FedsImage feds({{"_filter_blur", blur}, {"effect_wave", script}});
    std::string error;
    ASSERT_TRUE(feds.Load(&error)) << error;
    EXPECT_EQ(EffectDefinitions_Count(), 2);

    const EffectDefinition* def = EffectDefinitions_Get("_filter_blur");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->kind, EFFECT_KIND_FILTER);
    EXPECT_EQ(def->targetName, "_filter_blur_shader");
    // The number and the over-sized parameter are skipped; the rest keep their order.
    ASSERT_EQ(def->parameters.size(), 6u);
    const EffectParameter& offset = def->parameters[0];
    // An arraysize of 0 still leaves room for one set of elements, so both defaults are kept.
    EXPECT_EQ(offset.defaults.floats, (std::vector<float>{1, 2}));
    const EffectParameter& amount = def->parameters[1];
    // A single value may be given under "default" instead of an array under "defaults".
    EXPECT_EQ(amount.defaults.floats, (std::vector<float>{0.5f}));
    EXPECT_EQ(amount.max.floats, (std::vector<float>{1}));
    const EffectParameter& steps = def->parameters[2];
    // Two elements times an array size of 3 make 6 values; the three defaults given fill the front
    // and zeros pad the rest.
    EXPECT_EQ(steps.ValueCount(), 6);
    EXPECT_EQ(steps.defaults.ints, (std::vector<int32_t>{4, 5, 6, 0, 0, 0}));
    const EffectParameter& on = def->parameters[3];
    EXPECT_EQ(on.defaults.bools, (std::vector<uint8_t>{1}));
    EXPECT_FALSE(on.min.present) << "min and max are read for float and int only";
    const EffectParameter& tex = def->parameters[4];
    EXPECT_EQ(tex.type, EFFECT_PARAM_SAMPLER);
    EXPECT_EQ(tex.defaults.samplers, (std::vector<std::string>{"spr_noise"}));
    EXPECT_TRUE(tex.repeat);
    EXPECT_TRUE(tex.filter);
    // An unknown type name does not drop the parameter: it stays in the list with no type, so
    // later indices do not shift.
    EXPECT_EQ(def->parameters[5].type, EFFECT_PARAM_NONE);

    const EffectDefinition* wave = EffectDefinitions_Get("effect_wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->kind, EFFECT_KIND_EFFECT);
    EXPECT_EQ(wave->targetName, "effect_wave");
}

TEST_F(EffectDefinitionsTest, BadChunksAreRefusedWithTheLoadersMessage) {
    std::string error;
    // The first entry is well formed, so the failure comes from the second one alone and still
    // fails the whole load.
    FedsImage broken({{"a", R"({"name":"a","type":"filter"})"}, {"b", "{not json"}});
    EXPECT_FALSE(broken.Load(&error));
    EXPECT_NE(error.find("FEDS"), std::string::npos) << error;
    EXPECT_NE(error.find("JSON parse error"), std::string::npos) << error;

    // Four bytes per offset times 0x40000000 is exactly 2^32, which wraps to 0 in 32-bit
    // arithmetic, so a size check done in 32 bits would let this count through.
    FedsImage counted({{"a", R"({"name":"a","type":"filter"})"}}, 0x40000000u);
    // Emptied so that the message of the previous failure cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(counted.Load(&error)) << "a count past the chunk";
    EXPECT_FALSE(error.empty());

    // A later entry of the same name replaces the first; a description without a type is
    // ignored.
    EffectDefinitions_Clear();
    FedsImage twice({{"a", R"({"name":"a","type":"filter"})"},
                     {"a", R"({"name":"a","type":"effect"})"},
                     {"c", R"({"name":"c"})"}});
    ASSERT_TRUE(twice.Load(&error)) << error;
    EXPECT_EQ(EffectDefinitions_Get("a")->kind, EFFECT_KIND_EFFECT);
    EXPECT_EQ(EffectDefinitions_Get("c"), nullptr);
}

// With no chunk entry and no info global, the name alone decides: a leading "effect_" or
// "_effect_" gives an effect whose target is the name itself, and the other names here become
// filters whose target is the name plus "_shader". "myeffect_" contains "effect_" but does not
// start with it, hence the filter and the doubled underscore.
TEST_F(EffectDefinitionsTest, UnknownNamesFollowTheNamingConvention) {
    const struct {
        const char* name;
        uint32_t kind;
        const char* target;
    } cases[] = {
        {"_filter_x", EFFECT_KIND_FILTER, "_filter_x_shader"},
        {"effect_ripple", EFFECT_KIND_EFFECT, "effect_ripple"},
        {"_effect_glow", EFFECT_KIND_EFFECT, "_effect_glow"},
        {"myeffect_", EFFECT_KIND_FILTER, "myeffect__shader"},
    };
    for (const auto& c : cases) {
        const EffectDefinition* def = EffectDefinition_Find(c.name);
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->kind, c.kind) << c.name;
        EXPECT_EQ(def->targetName, c.target) << c.name;
        EXPECT_TRUE(def->parameters.empty());
        EXPECT_EQ(EffectDefinition_Find(c.name), def) << "made once, then found in the table";
    }
}

// Adds a global struct to the instance fixture so that info globals can be set by name. It is
// created after the variable name table and cleared before that table is reset.
class EffectInfoGlobalTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        EffectDefinitions_Clear();
        VariableNames_Init(1, 0, 0);
        GlobalStruct_Create(1, 0);
    }
    void TearDown() override {
        GlobalStruct_Clear();
        VariableNames_Init(0, 0, 0);
        EffectDefinitions_Clear();
        insttest::InstanceTest::TearDown();
    }
};

TEST_F(EffectInfoGlobalTest, AnInfoGlobalDescribesTheDefinition) {
    LocalValue text;
    Value_MakeString(
        &text.value,
        R"({"name":"_filter_x","type":"filter","parameters":[{"name":"g_K","type":"int","elements":1,"default":3}]})");
    // Set before the first Find, because Find keeps its result in the table and later calls return
    // that entry.
    GlobalByName_Set("_filter_x_info", &text.value);
    const EffectDefinition* def = EffectDefinition_Find("_filter_x");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->targetName, "_filter_x_shader");
    ASSERT_EQ(def->parameters.size(), 1u);
    EXPECT_EQ(def->parameters[0].defaults.ints, (std::vector<int32_t>{3}));
}

// A broken description text from a script is that script's error; a text that parses but
// describes nothing, or a value that is no text, leaves the naming convention's default.
TEST_F(EffectInfoGlobalTest, ABrokenInfoTextIsAScriptError) {
    struct Case {
        const char* name;
        const char* text;  // null: a number instead of a text
        const char* error;
    };
    // Each case has its own name, so none can pick up a definition that an earlier case entered.
    const Case cases[] = {
        {"_filter_broken", "{\"name\": \"_filter_broken\",", "JSON parse error"},
        {"_filter_list", "[1, 2]", "<no error>"},
        {"_filter_number", nullptr, "<no error>"},
    };
    for (const Case& c : cases) {
        LocalValue value;
        if (c.text != nullptr) {
            Value_MakeString(&value.value, c.text);
        } else {
            Value_InitReal(&value.value, 3);
        }
        GlobalByName_Set((std::string(c.name) + "_info").c_str(), &value.value);
        // Find runs inside ErrorOf, which yields "<no error>" when nothing is raised. The
        // comparison is exact: here the message is the bare parse error, without the chunk name
        // that a failed load adds.
        EXPECT_EQ(errortest::ErrorOf([&] { EffectDefinition_Find(c.name); }), c.error) << c.name;
        if (c.error == std::string("<no error>")) {
            // Get, not Find: a second Find could create the default itself and hide that the first
            // one had not entered it.
            const EffectDefinition* def = EffectDefinitions_Get(c.name);
            ASSERT_NE(def, nullptr) << c.name;
            EXPECT_EQ(def->kind, EFFECT_KIND_FILTER);
            EXPECT_EQ(def->targetName, std::string(c.name) + "_shader");
        } else {
            EXPECT_EQ(EffectDefinitions_Get(c.name), nullptr) << "nothing entered for a refused text";
        }
    }
}

}  // namespace

}  // namespace layer_effect_defs_test
