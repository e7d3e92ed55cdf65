// Golden bytes of the chunk encoders, written by hand from the chunk tables. Each fixture puts
// the chunk under test first, so its payload starts at file offset 16 and every offset in it is
// counted by hand; string references come from the builder's layout (the string table's own
// bytes are checked in image_builder_test).
#include <gtest/gtest.h>

#include "datafile/chunk_code.h"
#include "datafile/chunk_debug.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_object.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_script.h"
#include "datafile/chunk_texture.h"
#include "golden_bytes.h"

namespace chunk_golden_test {

using namespace datafile;

namespace {

struct Built {
    std::vector<uint8_t> image;
    ImageLayout layout;
    // The payload of the first chunk with this identifier.
    std::vector<uint8_t> Payload(const std::string& id) const {
        const ImageLayout::ChunkPlace* c = layout.Find(id);
        // A chunk that is not there yields an empty payload, so the comparison in the test fails
        // instead of a null pointer being read.
        if (c == nullptr) return {};
        return {image.begin() + c->payloadOffset, image.begin() + c->payloadOffset + c->payloadSize};
    }
    // at() throws for a string the layout does not hold, so a text an encoder left out fails the
    // test instead of comparing as 0.
    uint32_t S(const std::string& text) const { return layout.strings.at(text); }
};

Built BuildImage(ImageBuilder& b) {
    Built out;
    out.image = b.Build();
    out.layout = b.Layout();
    return out;
}

}  // namespace

TEST(ChunkGolden, HeaderVersion15AllFields) {
    ImageBuilder b;
    Gen8Chunk h;
    h.debuggerOff = 0;
    h.configName = "Cfg";
    h.lastInstanceId = 100500;
    h.lastTileId = 10000100;
    h.gameId = 77;
    for (int i = 0; i < 16; ++i) h.guid[i] = static_cast<uint8_t>(i + 1);
    h.gameName = "Game";
    h.windowWidth = 1024;
    h.windowHeight = 768;
    h.windowFlags = 0x30;
    h.displayName = "Disp";
    // The mask's two halves differ so that their order shows: low word 4 at +112, high word 1 at
    // +116.
    h.featureMask = 0x0000000100000004ull;
    h.roomOrder = {2, 0};
    h.gameSpeed = 30.0f;
    Gen8_Encode(b, h);
    const Built built = BuildImage(b);

    Golden g;
    g.u8(0).u8(15).u16(0).u32(0).u32(built.S("Cfg")).u32(100500).u32(10000100).u32(77);
    for (int i = 1; i <= 16; ++i) g.u8(static_cast<uint8_t>(i));
    g.u32(built.S("Game")).i32(2).zeros(12);                      // +40 name, +44 generation, +48
    g.u32(1024).u32(768).u32(0x30).zeros(28);                     // +60 window
    g.u32(built.S("Disp")).zeros(8).u32(4).u32(1).u32(0).u32(0);  // +100, +104, +112 mask, +120, +124
    ASSERT_EQ(g.size(), 128u);
    // Room count 2, then the rooms in the given order, 2 before 0; 40 zero bytes and the speed
    // follow, which makes the payload 184 bytes.
    g.u32(2).u32(2).u32(0).zeros(40).f32(30.0f);
    EXPECT_EQ(built.Payload("GEN8"), g.bytes);
}

// Where each format version puts the room order, and how long its header is (one room).
TEST(ChunkGolden, HeaderRoomOrderPlacedByVersion) {
    struct Case {
        uint8_t version;
        uint32_t countAt;
        uint32_t payloadSize;
    };
    // Each row is version, offset of the room count, payload size. Up to version 13 the payload
    // ends with the room order: version 7 gives 44 + 4 + 4 = 52. Version 14 carries 44 bytes more
    // after it: 128 + 8 + 44 = 180.
    const Case cases[] = {{7, 44, 52},    {8, 100, 108},  {9, 100, 108},  {10, 104, 112},
                          {11, 112, 120}, {12, 120, 128}, {13, 124, 132}, {14, 128, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.version});
        ImageBuilder b;
        Gen8Chunk h;
        h.formatVersion = c.version;
        h.roomOrder = {5};
        Gen8_Encode(b, h);
        const Built built = BuildImage(b);
        const std::vector<uint8_t> p = built.Payload("GEN8");
        // Has to be fatal: the reads below rely on the payload reaching countAt + 8.
        ASSERT_EQ(p.size(), c.payloadSize);
        EXPECT_EQ(Gen8_RoomOrderOffset(c.version), c.countAt);
        EXPECT_EQ(WordAt(p, c.countAt), 1u);
        EXPECT_EQ(WordAt(p, c.countAt + 4), 5u);
        // 640 is the window width when the fixture sets none. A version 7 payload is 52 bytes
        // long, so it has nothing at +60 to read.
        if (c.version >= 8) {
            EXPECT_EQ(WordAt(p, 60), 640u);
        }
    }
}

TEST(ChunkGolden, HeaderUnderOtherIdentifier) {
    ImageBuilder b;
    Gen8_EncodeAs(b, Gen8Chunk{}, "GEN7");
    const Built built = BuildImage(b);
    EXPECT_EQ(built.layout.chunks.at(0).id, "GEN7");
}

TEST(ChunkGolden, OptionsNewLayout) {
    ImageBuilder b;
    OptnChunk o;
    o.flags = 0x20000204;
    o.scale = 150;
    o.windowColour = 0x123456;
    o.valueA = 7;
    o.valueB = 8;
    o.optionString = "opt";
    o.countC = 0;
    o.constants = {{"@@SleepMargin", "-5"}, {"VersionMajor", "3"}};
    Optn_Encode(b, o);
    const Built built = BuildImage(b);
    Golden g;
    g.i32(-1).i32(2).u32(0x20000204).u32(0).u32(150).u32(0x123456).zeros(12);
    g.u32(7).u32(8).zeros(8).u32(built.S("opt")).u32(0);
    // The constants close the chunk as a count and pairs of string references; a value such as
    // "-5" is stored as text, too.
    g.u32(2).u32(built.S("@@SleepMargin")).u32(built.S("-5")).u32(built.S("VersionMajor")).u32(built.S("3"));
    EXPECT_EQ(built.Payload("OPTN"), g.bytes);
}

// Old layout: every option at the offset the table gives it (each set to a distinct value).
TEST(ChunkGolden, OptionsOldLayoutOffsets) {
    ImageBuilder b;
    OptnOldChunk o;
    uint32_t v = 1000;
    // The order must match offsets below entry by entry: the field at index i gets 1000 + i and is
    // looked for at offsets[i]. For example windowColour, index 8, holds 1008 and belongs at +32.
    uint32_t* fields[] = {&o.fullScreen,
                          &o.flag1,
                          &o.audioEnabled,
                          &o.flag3,
                          &o.showCursor,
                          &o.scale,
                          &o.flag5,
                          &o.flag6,
                          &o.windowColour,
                          &o.flag8,
                          &o.valueA,
                          &o.altEnterSwitching,
                          &o.flag10to14[0],
                          &o.flag10to14[1],
                          &o.flag10to14[2],
                          &o.flag10to14[3],
                          &o.flag10to14[4],
                          &o.valueB,
                          &o.noTickWhileInactive,
                          &o.flag16,
                          &o.flag17,
                          &o.countC,
                          &o.flag18,
                          &o.flag20,
                          &o.errorsFatal,
                          &o.flag22,
                          &o.flag23};
    for (uint32_t* f : fields) *f = v++;
    o.optionString = "s";
    o.constants = {{"k", "v"}};
    OptnOld_Encode(b, o);
    const Built built = BuildImage(b);
    const std::vector<uint8_t> p = built.Payload("OPTN");
    const uint32_t offsets[] = {0,  4,  8,  12, 16, 20, 24,  28,  32,  52,  56,  60,  64, 68,
                                72, 76, 80, 84, 88, 92, 108, 112, 116, 124, 128, 132, 136};
    for (size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(WordAt(p, offsets[i]), 1000 + i) << offsets[i];
    // These words belong to none of the fields above and must be zero. Together with the other
    // checks they cover all 38 words of the 152-byte payload, leaving no word unchecked.
    for (uint32_t unread : {36u, 40u, 44u, 48u, 96u, 100u, 120u}) EXPECT_EQ(WordAt(p, unread), 0u) << unread;
    EXPECT_EQ(WordAt(p, 104), built.S("s"));
    EXPECT_EQ(WordAt(p, 140), 1u);
    EXPECT_EQ(WordAt(p, 144), built.S("k"));
    EXPECT_EQ(WordAt(p, 148), built.S("v"));
    EXPECT_EQ(p.size(), 152u);
}

TEST(ChunkGolden, CodeNewLayout) {
    ImageBuilder b;
    CodeChunk code;
    code.entries.push_back({.name = "f",
                            .bytecode = {1, 2, 3, 4, 5, 6, 7, 8},
                            .localCount = 3,
                            .argumentCount = 2,
                            .argumentFlags = 1});
    Code_Encode(b, code);
    const Built built = BuildImage(b);
    Golden g;
    g.u32(1).u32(24);                               // count, entry at file 16 + 8
    g.u32(built.S("f")).u32(8).u16(3).u16(0x2002);  // name, length, locals, args | flags << 13
    // The bytecode offset counts from its own field: 36 + 8 = 44, the file offset where the
    // bytecode starts.
    g.i32(8).u32(0);                                // field at file 36, bytecode at file 44
    for (uint8_t i = 1; i <= 8; ++i) g.u8(i);
    EXPECT_EQ(built.Payload("CODE"), g.bytes);
}

TEST(ChunkGolden, CodeOldLayoutKeepsBytecodeInline) {
    ImageBuilder b;
    CodeChunk code;
    code.newLayout = false;
    code.entries.push_back({.name = "a", .bytecode = {0xA1, 0xA2, 0xA3, 0xA4}});
    code.entries.push_back({.name = "b", .bytecode = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6}});
    Code_Encode(b, code);
    const Built built = BuildImage(b);
    Golden g;
    // Count and two offsets take 12 bytes, so the first entry is at 16 + 12 = 28; it is 12 bytes
    // long, so the second is at 40.
    g.u32(2).u32(28).u32(40);
    g.u32(built.S("a")).u32(4).u32(0xA4A3A2A1);
    // The length stays 6 although two zero bytes pad the entry to a multiple of four.
    g.u32(built.S("b")).u32(6).u32(0xB4B3B2B1).u8(0xB5).u8(0xB6).u8(0).u8(0);
    EXPECT_EQ(built.Payload("CODE"), g.bytes);
}

TEST(ChunkGolden, VariablesBothLayouts) {
    {
        ImageBuilder b;
        VariChunk v;
        v.globalCount = 2;
        v.instanceCount = 3;
        v.localsSlotCount = 4;
        v.entries = {{"x", 0, 5, 2, Target::Absolute(0x100)}, {"y", -6, -6, 0, Target::None()}};
        Vari_Encode(b, v);
        const Built built = BuildImage(b);
        Golden g;
        g.u32(2).u32(3).u32(4);
        g.u32(built.S("x")).i32(0).i32(5).i32(2).u32(0x100);
        g.u32(built.S("y")).i32(-6).i32(-6).i32(0).u32(0);
        EXPECT_EQ(built.Payload("VARI"), g.bytes);
    }
    {
        ImageBuilder b;
        VariChunk v;
        v.newLayout = false;
        v.entries = {{"x", 0, 5, 2, Target::Absolute(0x100)}};
        Vari_Encode(b, v);
        const Built built = BuildImage(b);
        // The old layout has neither the three counts nor the 0 and 5 of the entry: name, 2 and
        // target remain.
        EXPECT_EQ(built.Payload("VARI"), Golden().u32(built.S("x")).i32(2).u32(0x100).bytes);
    }
}

TEST(ChunkGolden, FunctionsWithCodeLocals) {
    {
        ImageBuilder b;
        FuncChunk f;
        f.entries = {{"fn", 3, Target::Absolute(0x200)}};
        f.codeLocals = {{"code0", {"a", "b"}}};
        Func_Encode(b, f);
        const Built built = BuildImage(b);
        Golden g;
        g.u32(1).u32(built.S("fn")).i32(3).u32(0x200);
        // One code entry with 2 locals: the number of locals stands before the code's name, and
        // each local is its index followed by its name.
        g.u32(1).u32(2).u32(built.S("code0")).u32(0).u32(built.S("a")).u32(1).u32(built.S("b"));
        EXPECT_EQ(built.Payload("FUNC"), g.bytes);
    }
    {
        ImageBuilder b;
        FuncChunk f;
        f.newLayout = false;
        f.entries = {{"fn", 3, Target::Absolute(0x200)}};
        // Set although the old layout has no place for it: it must not reach the payload, and
        // neither must a count of the entries.
        f.codeLocals = {{"ignored", {}}};
        Func_Encode(b, f);
        const Built built = BuildImage(b);
        EXPECT_EQ(built.Payload("FUNC"), Golden().u32(built.S("fn")).i32(3).u32(0x200).bytes);
    }
}

TEST(ChunkGolden, GlobalAndGameEndScriptIds) {
    ImageBuilder b;
    Glob_Encode(b, {4, -1});
    Kwen_Encode(b, {});
    const Built built = BuildImage(b);
    EXPECT_EQ(built.Payload("GLOB"), Golden().u32(2).i32(4).i32(-1).bytes);
    // An empty list still writes its count. Four zero bytes also tell the chunk apart from an
    // absent one, whose payload would be empty.
    EXPECT_EQ(built.Payload("KWEN"), Golden().u32(0).bytes);
}

TEST(ChunkGolden, TexturePageItems) {
    ImageBuilder b;
    TexturePageItem a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0};
    TexturePageItem c{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    // The label marks where this item is written; after the build the layout resolves it to file
    // offset 50.
    c.at = b.NewLabel();
    Tpag_Encode(b, {a, c});
    const Built built = BuildImage(b);
    Golden g;
    // Count and two offsets end at 28; an item is 11 half-words, 22 bytes, so the second begins at
    // 50.
    g.u32(2).u32(28).u32(50);
    for (uint16_t v = 1; v <= 10; ++v) g.u16(v);
    g.u16(0).u16(0xFFFF).zeros(18).u16(3);
    EXPECT_EQ(built.Payload("TPAG"), g.bytes);
    EXPECT_EQ(built.layout.labels.at(c.at.id), 50u);
}

TEST(ChunkGolden, TexturePagesWithAndWithoutEmbeddedImage) {
    ImageBuilder b;
    TexturePage p0{.flags = 1,
                   .keptValue = 9,
                   .width = 256,
                   .height = 128,
                   .groupIndex = 2,
                   .image = std::vector<uint8_t>{1, 2, 3}};
    TexturePage p1{.width = 64, .height = 32};
    Txtr_Encode(b, {p0, p1});
    const Built built = BuildImage(b);
    Golden g;
    // Entries are seven words, 28 bytes: they start at 28 and 56 and end at 84, where the image
    // begins. The second page has no image, so its length and offset are both 0.
    g.u32(2).u32(28).u32(56);
    g.u32(1).u32(9).u32(3).u32(256).u32(128).u32(2).u32(84);  // image after the entries
    g.u32(0).u32(0).u32(0).u32(64).u32(32).u32(0).u32(0);
    // The padding byte is not counted in the length, which stays 3.
    g.u8(1).u8(2).u8(3).u8(0);
    EXPECT_EQ(built.Payload("TXTR"), g.bytes);
}

TEST(ChunkGolden, ScriptsWithEmptySlotAndConstructor) {
    ImageBuilder b;
    Scpt_Encode(b,
                {ScriptEntry{"qvl_Script_a", 3, false}, std::nullopt, ScriptEntry{"qvl_Script_b", 5, true}});
    const Built built = BuildImage(b);
    Golden g;
    // The empty slot keeps its place with offset 0, so the third script is still index 2; entries
    // take 8 bytes and stand at 32 and 40.
    g.u32(3).u32(32).u32(0).u32(40);
    g.u32(built.S("qvl_Script_a")).u32(3);
    // A constructor is marked by the top bit set over its number: 0x80000000 | 5.
    g.u32(built.S("qvl_Script_b")).u32(0x80000005u);
    EXPECT_EQ(built.Payload("SCPT"), g.bytes);
}

TEST(ChunkGolden, ExtensionPackageFileFunctionOption) {
    ImageBuilder b;
    ExtensionPackage pkg;
    pkg.idText = "pkg";
    pkg.name = "Pkg";
    pkg.thirdText = "third";
    ExtensionFile file;
    file.fileName = "lib.so";
    file.finalFunction = "fin";
    file.initFunction = "ini";
    ExtensionFunction fn;
    fn.name = "ext_add";
    fn.id = 0;
    fn.kind = 1;
    fn.resultType = 2;
    fn.externalName = "add";
    fn.argumentTypes = {1, 2};
    file.functions = {fn};
    pkg.files = {file};
    pkg.options = {ExtensionOption{"opt", "MQ==", 1}};
    Extn_Encode(b, {pkg});
    const Built built = BuildImage(b);
    Golden g;
    g.u32(1).u32(24);
    // Nested lists follow one another: the package's five words run from 24 to 44, where its file
    // list starts; the option list at 108 comes after all of the file's data.
    g.u32(built.S("pkg")).u32(built.S("Pkg")).u32(built.S("third")).u32(44).u32(108);
    g.u32(1).u32(52);  // file list at 44
    // The file entry's six words start at 52, which puts its first function at 52 + 24 = 76. That
    // function's eight words fill 76 to 108.
    g.u32(built.S("lib.so")).u32(built.S("fin")).u32(built.S("ini")).i32(0).u32(1).u32(76);
    g.u32(built.S("ext_add")).i32(0).i32(1).i32(2).u32(built.S("add")).u32(2).i32(1).i32(2);
    g.u32(1).u32(116);  // option list at 108
    g.u32(built.S("opt")).u32(built.S("MQ==")).i32(1);
    EXPECT_EQ(built.Payload("EXTN"), g.bytes);
}

TEST(ChunkGolden, FeatureNames) {
    ImageBuilder b;
    Feat_Encode(b, {"left", std::nullopt});
    const Built built = BuildImage(b);
    EXPECT_EQ(built.Payload("FEAT"), Golden().u32(2).u32(built.S("left")).u32(0).bytes);
}

TEST(ChunkGolden, ObjectWithPhysicsBlockAndOneEvent) {
    ImageBuilder b;
    ObjectEntry o;
    o.name = "obj";
    o.spriteIndex = 3;
    o.solid = true;
    o.depth = -10;
    // The position in the outer list is the event type: type 0 has one event with subtype 0 and
    // code index 4, type 1 has none.
    o.events = {{ObjectEvent{0, 4}}, {}};
    Objt_Encode(b, ObjtChunk{15, {o}});
    const Built built = BuildImage(b);
    Golden g;
    g.u32(1).u32(24);
    g.u32(built.S("obj")).i32(3).u32(1).u32(0).u32(1).i32(-10).u32(0).i32(-1).i32(-1);
    g.u32(0).u32(0).i32(0).f32(0.5f).f32(0.1f).i32(0).f32(0.1f).f32(0.1f).u32(0);  // +36 .. +68
    g.f32(0.2f).u32(1).u32(0);                                                     // +72 .. +80
    // The entry is 84 bytes, from 24 to 108. A type without events still gets an offset and a list
    // with count 0, as type 1 does at 140 + 36 = 176.
    g.u32(2).u32(120).u32(176);  // event table at file 108: two type lists
    g.u32(1).u32(128);           // type 0 list at 120
    g.i32(0).u32(1).u32(140);    // event entry at 128: subtype, actions, action record
    g.zeros(32).i32(4);          // action record at 140: code index at +32
    g.u32(0);                    // type 1 list at 176
    EXPECT_EQ(built.Payload("OBJT"), g.bytes);
}

TEST(ChunkGolden, ObjectOldFormatsHaveShorterPhysicsBlocks) {
    for (uint8_t version : {5, 8, 9}) {
        ImageBuilder b;
        ObjectEntry o;
        o.name = "o";
        Objt_Encode(b, ObjtChunk{version, {o, std::nullopt}});
        const Built built = BuildImage(b);
        const std::vector<uint8_t> p = built.Payload("OBJT");
        const uint32_t entry = 12;  // count, two offsets
        // Bytes from the start of an entry to its event table: 36 before version 6, 72 before 9,
        // 84 from there on. The payload for version 8 is thus 12 + 72 + 4 = 88 bytes.
        const uint32_t table = version < 6 ? 36 : version < 9 ? 72 : 84;
        EXPECT_EQ(WordAt(p, 8), 0u);                             // the absent object
        EXPECT_EQ(p.size(), entry + table + 4) << int{version};  // an empty event table
    }
}

TEST(ChunkGolden, RoomWithPlacedInstanceOnInstanceLayer) {
    ImageBuilder b;
    RoomEntry r;
    r.name = "room0";
    r.width = 320;
    r.height = 240;
    r.speed = 60;
    r.colour = 0x102030;
    r.creationCodeId = 9;
    r.flags = 1;
    r.instances = {RoomInstance{.x = 32, .y = 48, .objectIndex = 0, .instanceId = 100001}};
    RoomLayer layer;
    layer.name = "Instances";
    layer.id = 7;
    layer.depth = 100;
    // Repeats the id of the room's instance: the layer names it by id, while the full record
    // stands once, in the room's instance list.
    layer.instanceIds = {100001};
    r.layers = {layer};
    Room_Encode(b, {r});
    const Built built = BuildImage(b);
    Golden g;
    g.u32(1).u32(24);
    g.u32(built.S("room0")).u32(0).i32(320).i32(240).i32(60).u32(0).u32(0x102030).u32(1).i32(9);
    // The lists follow the 92-byte entry: 24 + 92 = 116. Empty lists take 4 bytes each; the
    // instance list takes 8 and a 48-byte record, so the tiles start at 124 + 56 = 180.
    g.u16(1).u16(2).u32(116).u32(120).u32(124).u32(180);         // +36 flags, level; +40 lists
    g.u32(0).zeros(16).f32(0.0f).f32(10.0f).f32(0.1f).u32(184);  // +56 physics .. +88 layers
    g.u32(0);                                                    // backgrounds at 116
    g.u32(0);                                                    // views at 120
    g.u32(1).u32(132);                                           // instances at 124
    g.i32(32).i32(48).i32(0).i32(100001).i32(-1).f32(1).f32(1).f32(1).i32(0).u32(0xFFFFFFFF).f32(0).i32(-1);
    g.u32(0);           // tiles at 180
    g.u32(1).u32(192);  // layers at 184
    g.u32(built.S("Instances"))
        .i32(7)
        .i32(2)
        .i32(100)
        .f32(0)
        .f32(0)
        .f32(0)
        .f32(0)
        .u32(1)
        .u32(0)
        .u32(0)
        .u32(0);
    g.u32(1).i32(100001);  // instance block
    EXPECT_EQ(built.Payload("ROOM"), g.bytes);
}

// Debug side file: table A maps code indices to records of table B; a record is a word count
// and its words.
TEST(ChunkGolden, DebugInfoTablesAndRecords) {
    ImageBuilder b;
    Dbgi_Encode(
        b, DebugInfoChunk{{1, 0, 5}, {std::vector<uint32_t>{7}, std::nullopt, std::vector<uint32_t>{8, 9}}});
    DebugScpt_Encode(b, {std::string("x = 1;"), std::nullopt});
    Inst_Encode(b, {Target::Absolute(12)});
    const Built built = BuildImage(b);
    Golden g;
    g.u32(3).u32(1).u32(0).u32(5);    // table A
    // Table A ends at 16 + 16 = 32. Table B takes 16 bytes more, so the first record is at 48; it
    // is two words long, which puts the next at 56.
    g.u32(3).u32(48).u32(0).u32(56);  // table B: records at 16 + 32 and 16 + 40
    g.u32(1).u32(7).u32(2).u32(8).u32(9);
    EXPECT_EQ(built.Payload("DBGI"), g.bytes);
    // SCPT is not the first chunk here, so its offset comes from the layout. The string reference
    // sits 12 bytes in, after the count and two offsets.
    const uint32_t scpt = built.layout.Find("SCPT")->payloadOffset;
    EXPECT_EQ(built.Payload("SCPT"), Golden().u32(2).u32(scpt + 12).u32(0).u32(built.S("x = 1;")).bytes);
    EXPECT_EQ(built.Payload("INST"), Golden().u32(1).u32(12).bytes);
}

}  // namespace chunk_golden_test
