// Controller mappings: the parser's item forms and bounds, the text written back, the
// database's order and lookups, and the mapped values a raw device state gives.
#include "io/gamepad_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/console.h"

namespace gamepad_mapping_test {

namespace {

// 32 lowercase hex digits, two for each of the 16 GUID bytes; the database test builds the same
// text from the raw bytes.
constexpr const char* kGuid = "030000005e0400008e02000010010000";

// Builds the expected entry for whole-entry comparisons. Buttons and axes have no hat mask, which
// is -1, and flags stay 0 unless the value has a sign.
GamepadMappingEntry Entry(int32_t kind, int32_t index, int32_t hatMask = -1, int32_t flags = 0) {
    return GamepadMappingEntry{kind, index, hatMask, flags};
}

TEST(GamepadMappingParse, ItemFormsGiveTheirEntries) {
    struct Case {
        const char* item;
        int32_t key;
        GamepadMappingEntry entry;
    };
    // A sign before the value sets a flag on the entry, while a sign before the key selects
    // another key, as +righty does. Key names ignore case, and a trailing ~ is accepted but leaves
    // no trace. Button 1023 is the last one taken; axis 12 and hat 12 are refused, as are missing
    // digits, trailing characters and numbers too large to hold.
    const std::vector<Case> cases = {
        {"a:b0", GMK_A, Entry(GAMEPAD_ENTRY_BUTTON, 0)},
        {"back:b12", GMK_BACK, Entry(GAMEPAD_ENTRY_BUTTON, 12)},
        {"leftx:a0", GMK_LEFTX, Entry(GAMEPAD_ENTRY_AXIS, 0)},
        {"leftx:a2~", GMK_LEFTX, Entry(GAMEPAD_ENTRY_AXIS, 2)},
        {"leftx:-a3", GMK_LEFTX, Entry(GAMEPAD_ENTRY_AXIS, 3, -1, GAMEPAD_ENTRY_NEGATIVE)},
        {"+righty:+a5", GMK_RIGHTY_POS, Entry(GAMEPAD_ENTRY_AXIS, 5, -1, GAMEPAD_ENTRY_POSITIVE)},
        {"DPUP:h0.1", GMK_DPUP, Entry(GAMEPAD_ENTRY_HAT, 0, 1)},
        {"dpleft:h1.8", GMK_DPLEFT, Entry(GAMEPAD_ENTRY_HAT, 1, 8)},
        {"a:b1023", GMK_A, Entry(GAMEPAD_ENTRY_BUTTON, 1023)},
        // Refused values leave the entry empty (with a message).
        {"a:b1024", GMK_A, GamepadMappingEntry{}},
        {"a:b99999999999999999999", GMK_A, GamepadMappingEntry{}},
        {"a:c3", GMK_A, GamepadMappingEntry{}},
        {"a:b", GMK_A, GamepadMappingEntry{}},
        {"a:b3x", GMK_A, GamepadMappingEntry{}},
        {"leftx:a12~", GMK_LEFTX, GamepadMappingEntry{}},
        {"dpup:h12.1", GMK_DPUP, GamepadMappingEntry{}},
        {"dpup:h0.", GMK_DPUP, GamepadMappingEntry{}},
        {"a:-", GMK_A, GamepadMappingEntry{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Console_BeginCapture();
        auto mapping = GamepadMapping_Parse(std::string(kGuid) + ",Pad," + c.item + ",");
        const std::string printed = Console_EndCapture();
        // A refused value does not fail the whole text: a mapping is still returned, with that one
        // entry empty.
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->entries[static_cast<size_t>(c.key)], c.entry);
        // The other keys must stay empty, so an item that also wrote to a neighbouring key would
        // be caught.
        for (int32_t k = 0; k < kGamepadMappingKeyCount; ++k) {
            if (k == c.key) continue;
            EXPECT_EQ(mapping->entries[static_cast<size_t>(k)], GamepadMappingEntry{}) << k;
        }
        // The expected message follows from the table: an empty expected entry means the value was
        // refused, so the message must appear for those rows and for no others.
        const bool refused = c.entry.kind == GAMEPAD_ENTRY_NONE;
        EXPECT_EQ(printed.find("Unable to parse gamepad mapping value") != std::string::npos, refused)
            << printed;
    }
}

TEST(GamepadMappingParse, GuidNamePlatformAndItemRules) {
    EXPECT_EQ(GamepadMapping_Parse("no commas"), nullptr);
    EXPECT_EQ(GamepadMapping_Parse("guid,name-without-second-comma"), nullptr);
    // A GUID of 600 characters is refused even though both commas are there.
    EXPECT_EQ(GamepadMapping_Parse(std::string(600, 'g') + ",name,"), nullptr);

    // Unknown keys are skipped and an empty value leaves its entry empty, so x after them is still
    // read. An item without a colon ends the parsing, which is why y stays empty.
    auto mapping = GamepadMapping_Parse("ABC,My Pad,platform:Mac OS X,unknown:b1,b:,x:b2,stop,y:b3,");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->guid, "ABC");
    EXPECT_EQ(mapping->name, "My Pad");
    EXPECT_EQ(mapping->platform, GAMEPAD_PLATFORM_MACOSX);
    EXPECT_EQ(mapping->entries[GMK_B], GamepadMappingEntry{});  // empty value
    EXPECT_EQ(mapping->entries[GMK_X], Entry(GAMEPAD_ENTRY_BUTTON, 2));
    EXPECT_EQ(mapping->entries[GMK_Y], GamepadMappingEntry{});  // after an item without ':'

    struct Platform {
        const char* value;
        int32_t platform;
    };
    // Platform names ignore case. An unknown name such as plan9 gives 0, the same value as
    // windows.
    for (const Platform& p :
         std::vector<Platform>{{"windows", 0}, {"LINUX", 6}, {"android", 4}, {"plan9", 0}}) {
        auto m = GamepadMapping_Parse(std::string("g,n,platform:") + p.value);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->platform, p.platform) << p.value;
    }
    EXPECT_EQ(GamepadMapping_Parse("g,n,")->platform, kGamepadRunningPlatform);
}

TEST(GamepadMappingParse, TextWrittenBackInKeyOrderWithoutSigns) {
    auto mapping = GamepadMapping_Parse("g,Pad,back:b6,leftx:a2~,-lefty:-a1,dpup:h0.1,a:b0,platform:linux");
    ASSERT_NE(mapping, nullptr);
    // The platform comes first although it was last in the input, and the items follow in key
    // order. The ~ of a2~ and the sign of the value -a1 are gone, but the sign of the key -lefty
    // stays because it is part of the key's name.
    EXPECT_EQ(GamepadMapping_ToText(*mapping),
              "g,Pad,platform:linux,a:b0,dpup:h0.1,leftx:a2,-lefty:a1,back:b6,");
    // Parsing the written text and writing it again must change nothing, so one pass is enough to
    // reach the final form.
    auto again = GamepadMapping_Parse(GamepadMapping_ToText(*mapping));
    EXPECT_EQ(GamepadMapping_ToText(*again), GamepadMapping_ToText(*mapping));
}

// The mapping database is shared by the whole process. It is cleared on both sides of each test so
// that neither rows nor a waiting loader carry over.
class GamepadDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { GamepadMapping_ClearDatabase(); }
    void TearDown() override { GamepadMapping_ClearDatabase(); }
};

TEST_F(GamepadDatabaseTest, LinesCommentsNewestFirstAndPlatformLookup) {
    Console_BeginCapture();
    // The comment and the empty lines are skipped silently, while the broken line is reported and
    // not counted, leaving 3 rows. A lone \r ends the "New" row just as \n ends the others.
    const int32_t added = GamepadMapping_ParseDatabase(
        "# a comment\r\n\r\n"
        "00aa,Old,a:b1,platform:Linux\n"
        "broken line\n"
        "00AA,New,a:b2,platform:Linux\r"
        "00bb,Windows only,a:b0,platform:Windows\n");
    const std::string printed = Console_EndCapture();
    EXPECT_EQ(added, 3);
    EXPECT_NE(printed.find("Unable to parse mapping string - broken line\n"), std::string::npos);

    // The two rows differ only in the case of their GUID. The lookup ignores case and meets the
    // newest row first, so it finds "New".
    const GamepadMapping* found = GamepadMapping_FindByGUID("00aa");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "New");
    EXPECT_TRUE(found->ownedByDatabase);
    EXPECT_EQ(GamepadMapping_FindByGUID("00bb"), nullptr);  // another platform's mapping
    EXPECT_EQ(GamepadMapping_FindByGUID("00cc"), nullptr);
    EXPECT_EQ(GamepadMapping_DatabaseText(),
              "00bb,Windows only,platform:Windows,a:b0,\n00AA,New,platform:linux,a:b2,\n"
              "00aa,Old,platform:linux,a:b1,\n");

    EXPECT_TRUE(GamepadMapping_AddFromString("00aa,Newest,platform:linux"));
    EXPECT_EQ(GamepadMapping_FindByGUID("00AA")->name, "Newest");
    EXPECT_FALSE(GamepadMapping_AddFromString("nothing"));

    const uint8_t guid[16] = {0x03, 0, 0, 0, 0x5e, 0x04, 0, 0, 0x8e, 0x02, 0, 0, 0x10, 0x01, 0, 0};
    // The bytes are written in array order, two digits each: 0x03 gives "03" and 0x5e gives "5e".
    EXPECT_EQ(GamepadMapping_GUIDText(guid), kGuid);
}

// Rows parsed by a deferred loader, and how often it ran.
int g_deferredLoads = 0;
// Adds its row through the ordinary database call, so running it counts as a use of the database
// from inside the deferred load. The counter shows that this does not start the loader again.
void LoadOldRow() {
    ++g_deferredLoads;
    GamepadMapping_ParseDatabase("00aa,Deferred,a:b1,platform:Linux\n");
}

// Deferred rows are parsed at the database's first use, whichever call it is, once, and
// beneath every row added after the deferral; clearing drops them unparsed.
TEST_F(GamepadDatabaseTest, DeferredRowsLoadAtFirstUseBeneathLaterRows) {
    struct Use {
        const char* name;
        void (*call)();
        const char* newest;  // the name the GUID finds afterwards
    };
    const Use uses[] = {
        {"find", [] { (void)GamepadMapping_FindByGUID("00aa"); }, "Deferred"},
        {"size", [] { (void)GamepadMapping_DatabaseSize(); }, "Deferred"},
        {"text", [] { (void)GamepadMapping_DatabaseText(); }, "Deferred"},
        {"parse", [] { GamepadMapping_ParseDatabase("00aa,Later,a:b2,platform:Linux\n"); }, "Later"},
        {"add", [] { GamepadMapping_AddFromString("00aa,Later,a:b2,platform:Linux"); }, "Later"},
    };
    for (const Use& use : uses) {
        GamepadMapping_ClearDatabase();
        g_deferredLoads = 0;
        GamepadMapping_DeferRows(LoadOldRow);
        // Asking whether the database is empty counts the waiting rows but does not parse them, as
        // the counter still at 0 shows.
        EXPECT_FALSE(GamepadMapping_DatabaseEmpty()) << use.name;
        EXPECT_EQ(g_deferredLoads, 0) << use.name;
        use.call();
        // The count is checked before the lookups below, because a lookup is itself a first use
        // and would hide a call that had not loaded the rows.
        EXPECT_EQ(g_deferredLoads, 1) << use.name;
        ASSERT_NE(GamepadMapping_FindByGUID("00aa"), nullptr) << use.name;
        EXPECT_EQ(GamepadMapping_FindByGUID("00aa")->name, use.newest) << use.name;
        EXPECT_EQ(g_deferredLoads, 1) << use.name;
    }
    // A text that is no mapping adds nothing and leaves the rows waiting.
    GamepadMapping_ClearDatabase();
    g_deferredLoads = 0;
    GamepadMapping_DeferRows(LoadOldRow);
    EXPECT_FALSE(GamepadMapping_AddFromString("nothing"));
    EXPECT_EQ(g_deferredLoads, 0);
    // Writing the database text is the first use here, so the row that was still waiting appears
    // in it.
    EXPECT_EQ(GamepadMapping_DatabaseText(), "00aa,Deferred,platform:linux,a:b1,\n");

    GamepadMapping_ClearDatabase();
    g_deferredLoads = 0;
    GamepadMapping_DeferRows(LoadOldRow);
    // After this clear the size must be 0 with the loader never run; a loader still waiting would
    // be started by the size call.
    GamepadMapping_ClearDatabase();
    EXPECT_TRUE(GamepadMapping_DatabaseEmpty());
    EXPECT_EQ(GamepadMapping_DatabaseSize(), 0u);
    EXPECT_EQ(g_deferredLoads, 0);

    // On a database with rows the loader runs at once, after them.
    GamepadMapping_ParseDatabase("00aa,First,a:b0,platform:Linux\n");
    g_deferredLoads = 0;
    // The loader adds its row after "First", which makes it the newest, so the lookup finds
    // "Deferred".
    GamepadMapping_DeferRows(LoadOldRow);
    EXPECT_EQ(g_deferredLoads, 1);
    EXPECT_EQ(GamepadMapping_FindByGUID("00aa")->name, "Deferred");
}

TEST(GamepadMappedValue, EntriesGiveTheirRangesAndTheFirstKeyDecides) {
    const float axes[4] = {0.5f, -1.0f, 0.0f, -0.5f};
    const float buttons[4] = {0, 0, 1, 0.25f};
    const uint32_t hats[1] = {3};  // up and right
    // Each array goes with its count, which bounds the indexes: button 9, axis 9 and hat 3 in the
    // table fall outside and give 0.
    GamepadRawState raw{axes, 4, buttons, 4, hats, 1};
    struct Case {
        const char* items;
        int32_t key;
        float expected;
    };
    // A half axis is stretched over the key's range: -a1 reads -1, so 2 * -1 + 1 gives -1, and +a0
    // reads 0.5, so 2 * 0.5 - 1 gives 0. With both halves mapped, b3's 0.25 is used although b2 is
    // fully pressed. A hat gives 1 when its mask shares a bit with the state: 3 & 1 is set, 3 & 4
    // is not.
    const std::vector<Case> cases = {
        {"leftx:a0", GMK_LEFTX, 0.5f},
        {"leftx:-a3", GMK_LEFTX, 0.0f},  // 2 * -0.5 + 1 over [-1, 1]
        {"leftx:-a1", GMK_LEFTX, -1.0f},
        {"leftx:-a0", GMK_LEFTX, 0.0f},             // positive raw value: no key gives a value
        {"leftx:+a0", GMK_LEFTX, 0.0f},             // 0.5 over [-1, 1]
        {"+leftx:b3,-leftx:b2", GMK_LEFTX, 0.25f},  // the positive half decides
        {"-lefty:-a3", GMK_LEFTY, -0.5f},           // v + 1 = 0.5 over [-1, 0]
        {"a:b2", GMK_A, 1.0f},
        {"a:b9", GMK_A, 0.0f},                      // outside the device's buttons
        {"lefttrigger:a1", GMK_LEFTTRIGGER, 0.0f},  // (v + 1) / 2 over [0, 1]
        {"lefttrigger:a9", GMK_LEFTTRIGGER, 0.0f},
        {"dpup:h0.1", GMK_DPUP, 1.0f},
        {"dpdown:h0.4", GMK_DPDOWN, 0.0f},
        {"dpup:h3.1", GMK_DPUP, 0.0f},  // outside the device's hats
        {"b:b0", GMK_A, 0.0f},          // no entry for the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        auto mapping = GamepadMapping_Parse(std::string("g,n,") + c.items);
        ASSERT_NE(mapping, nullptr);
        EXPECT_FLOAT_EQ(getMappedPadValueForMappingInput(*mapping, c.key, raw), c.expected);
    }
}

}  // namespace

}  // namespace gamepad_mapping_test
