// Secure map files: the key block derived from the machine identifier (checked against
// texts worked out by hand), round trips through files and buffers, and loads refused for a
// foreign key block, a damaged file and text that is not a JSON object.
#include "support/ds_map_secure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "buffer/buffer_table.h"
#include "code/internal_call_support.h"
#include "io/save_area_fixture.h"
#include "support/digest.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace ds_map_secure_test {

namespace {

std::string g_machineId;
std::optional<std::string> TestMachineId() {
    return g_machineId;
}
std::optional<std::string> UnreadableMachineId() {
    return std::nullopt;
}

// The key block for two hand-made texts: five groups of eight hex digits of SHA-1(s + NUL)
// word i followed by SHA-1(t + NUL) word i.
std::string KeyFor(const std::string& s, const std::string& t) {
    SHA1Context a;
    SHA1Context b;
    SHA1_Init(&a);
    SHA1_Update(&a, s.c_str(), s.size() + 1);
    SHA1_Final(&a);
    SHA1_Init(&b);
    SHA1_Update(&b, t.c_str(), t.size() + 1);
    SHA1_Final(&b);
    std::string key;
    for (int i = 0; i < 5; ++i) {
        char group[17];
        std::snprintf(group, sizeof group, "%08x%08x", a.hash[i], b.hash[i]);
        key += group;
    }
    return key;
}

class DsMapSecureTest : public savetest::SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        DsTables_ResetForTest();
        g_machineId = "0123456789abcdef0123456789abcdef";
        DsSecure_SetMachineIdSource(TestMachineId);
    }
    void TearDown() override {
        DsSecure_SetMachineIdSource(nullptr);
        DsTables_ResetForTest();
        Buffer_FreeAll();
        SaveAreaFixture::TearDown();
    }

    static int32_t SampleMap() {
        return Json_DecodeInto(R"({"name":"Ash","level":7,"flags":[1,2,3],"inner":{"k":"v"}})", -1);
    }
    static std::string JsonOf(int32_t map) {
        std::string text = "<no map>";
        Json_MapToText(map, false, &text);
        return text;
    }
};

TEST_F(DsMapSecureTest, KeyBlockFollowsTheDerivationWorkedOutByHand) {
    struct Case {
        const char* id;
        const char* s;  // identifier with T inserted at the picked position
        const char* t;
    };
    // "0123...": byte 5 is '5' (53), 53 mod 32 = 21, byte 21 is '5', odd: 53 ^ 0x57 = 98.
    // "abcde\xE9fgh": byte 5 is -23 as a signed byte, -23 mod 9 = 4 (never negative),
    // byte 4 is 'e' (101), even: 101 ^ 0x4B = 46.
    // "abc": position 5 mod 3 = 2, 'c' (99) mod 3 = 0, byte 0 is 'a' (97), even: 97 ^ 0x4B = 42.
    const Case cases[] = {
        {"0123456789abcdef0123456789abcdef",
         "0123456789abcdef01234098"
         "56789abcdef",
         "098"},
        {"abcde\xE9"
         "fgh",
         "abcd046e\xE9"
         "fgh",
         "046"},
        {"abc", "042abc", "042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_machineId = c.id;
        const std::string key = DsSecure_BuildKey();
        EXPECT_EQ(key, KeyFor(c.s, c.t));
        EXPECT_EQ(key.size(), DS_SECURE_KEY_LENGTH);
        EXPECT_TRUE(DsSecure_CheckKey(key.c_str()));
    }
}

TEST_F(DsMapSecureTest, SavedMapLoadsBackAsANewEqualMap) {
    const int32_t map = SampleMap();
    ASSERT_GE(map, 0);
    EXPECT_EQ(DsMapSecure_Save(map, "slot/secure.dat"), 0);
    const int32_t loaded = DsMapSecure_Load("slot/secure.dat");
    ASSERT_GE(loaded, 0);
    EXPECT_NE(loaded, map);
    EXPECT_EQ(JsonOf(loaded), JsonOf(map));
    // The file is the key block and then Base64 text, nothing else.
    const std::string file = savetest::ReadFile(save_ / "slot" / "secure.dat").value();
    EXPECT_EQ(file.substr(0, DS_SECURE_KEY_LENGTH), DsSecure_BuildKey());
    EXPECT_EQ(file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=",
                                     DS_SECURE_KEY_LENGTH),
              std::string::npos);
}

TEST_F(DsMapSecureTest, AMissingMapIsSavedAsTheEmptyObjectWithItsZeroByte) {
    DsMapSecure_Save(12345, "empty.dat");
    // "{ }" and its zero byte: 7B 20 7D 00.
    EXPECT_EQ(savetest::ReadFile(save_ / "empty.dat").value(), DsSecure_BuildKey() + "eyB9AA==");
    const int32_t loaded = DsMapSecure_Load("empty.dat");
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(DsMap_Find(loaded)->GetCount(), 0);
}

TEST_F(DsMapSecureTest, ForeignDamagedOrNonObjectFilesLoadAsMinusOne) {
    DsMapSecure_Save(SampleMap(), "good.dat");
    const std::string good = savetest::ReadFile(save_ / "good.dat").value();
    const std::string key = DsSecure_BuildKey();

    std::string keyChanged = good;
    keyChanged[0] = keyChanged[0] == '0' ? '1' : '0';
    std::string bodyChanged = good.substr(0, DS_SECURE_KEY_LENGTH) + "!!!!notbase64";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"key changed", keyChanged},
        {"body not Base64 of JSON", bodyChanged},
        {"array, not an object", key + "WzEsMl0A"},  // "[1,2]" and its zero byte
        {"JSON cut short", key + "eyJrIjo="},        // {"k":
        {"shorter than a key", good.substr(0, 40)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        savetest::WriteFile(save_ / "bad.dat", c.bytes);
        EXPECT_EQ(DsMapSecure_Load("bad.dat"), -1);
    }
    EXPECT_EQ(DsMapSecure_Load("no such file.dat"), -1);

    // The good file on a machine with another identifier.
    g_machineId = "fedcba9876543210fedcba9876543210";
    EXPECT_EQ(DsMapSecure_Load("good.dat"), -1);
}

TEST_F(DsMapSecureTest, MachinesWithoutAReadableIdentifierShareOneKey) {
    DsSecure_SetMachineIdSource(UnreadableMachineId);
    EXPECT_EQ(DsSecure_MachineId(), "NOT SUPPORTED");
    DsMapSecure_Save(SampleMap(), "shared.dat");
    g_machineId = "NOT SUPPORTED";
    DsSecure_SetMachineIdSource(TestMachineId);
    EXPECT_GE(DsMapSecure_Load("shared.dat"), 0);
}

TEST_F(DsMapSecureTest, BufferFormsAppendAtThePositionAndReadFromIt) {
    const int32_t map = SampleMap();
    const int32_t buffer = Buffer_Create(1, BUFFER_GROW, 1);
    ASSERT_EQ(Buffer_WriteRawByIndex(buffer, "xyz", 3), 0);
    EXPECT_EQ(DsMapSecure_SaveBuffer(map, buffer), 0);
    IBuffer* b = Buffer_Get(buffer);
    const std::string form = DsSecure_Encode(map);
    EXPECT_EQ(b->used, 3 + static_cast<int32_t>(form.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data) + 3, form.size()), form);

    b->position = 3;
    const int32_t loaded = DsMapSecure_LoadBuffer(buffer);
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(JsonOf(loaded), JsonOf(map));
    EXPECT_EQ(b->position, b->size);  // the rest of the block was read

    b->position = 0;  // the three stray bytes stand where the key block should
    EXPECT_EQ(DsMapSecure_LoadBuffer(buffer), -1);
    EXPECT_EQ(DsMapSecure_LoadBuffer(4242), -1);
}

TEST_F(DsMapSecureTest, SaveBufferReportsTheWriteResult) {
    const int32_t tooSmall = Buffer_Create(16, BUFFER_FIXED, 1);
    EXPECT_EQ(DsMapSecure_SaveBuffer(SampleMap(), tooSmall), -2);
    EXPECT_EQ(inttest::ErrorOf([] { DsMapSecure_SaveBuffer(0, 4242); }), "Illegal Buffer Index 4242");
}

}  // namespace

}  // namespace ds_map_secure_test
