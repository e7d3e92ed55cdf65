/*
 * Builds small data files in memory with the chunk encoders, hands the bytes to Datafile_Dump and
 * checks the returned flag together with the text. Intact images must give true and the decoded
 * records, damaged ones false and a message naming the damage. Expected file offsets are taken
 * from the builder's layout after Build, once labels have been resolved. The last test mangles a
 * whole game at random and checks that flag and text still agree.
 */
#include "datafile/datafile_dump.h"

#include <gtest/gtest.h>

#include <random>

#include "datafile/chunk_code.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_object.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_script.h"
#include "datafile/chunk_texture.h"
#include "golden_bytes.h"

namespace datafile_dump_test {

using namespace datafile;

namespace {

// A small whole game: one object whose Step handler is code 0, one room placing it, a script,
// a variable with a two-place occurrence chain in the bytecode, textures and an extension.
// Returns the label of the Step handler's bytecode.
Label AddSmallGame(ImageBuilder& b) {
    Gen8Chunk header;
    header.gameName = "Small";
    header.roomOrder = {0};
    Gen8_Encode(b, header);
    OptnChunk options;
    options.constants = {{"VersionMajor", "2"}};
    Optn_Encode(b, options);
    Extn_Encode(
        b, {ExtensionPackage{.idText = "pkg", .name = "Pkg", .files = {ExtensionFile{.fileName = "a.so"}}}});
    // The chain and the label must be set before Code_Encode, because the entry list there takes a
    // copy of step. Sixteen bytes just hold the chain: the occurrence at 8 keeps its distance word
    // at 12 to 15.
    CodeEntry step{.name = "qvl_Object_obj_Step_0", .bytecode = std::vector<uint8_t>(16, 0)};
    step.bytecodeAt = b.NewLabel();
    Chain_Write(step.bytecode, {0, 8}, ChainKind::VariNew);
    Code_Encode(b, CodeChunk{.entries = {step, CodeEntry{.name = "qvl_Script_go"}}});
    Vari_Encode(b,
                VariChunk{.globalCount = 1, .entries = {{"count", -1, 0, 2, Target::At(step.bytecodeAt)}}});
    Func_Encode(b, FuncChunk{.codeLocals = {{"qvl_Script_go", {"i"}}}});
    Glob_Encode(b, {1});
    // Code ids are positions in the CODE list, so 1 here and in GLOB means qvl_Script_go, the
    // second entry.
    Scpt_Encode(b, {ScriptEntry{"qvl_Script_go", 1, false}});
    Tpag_Encode(b, {TexturePageItem{.sourceWidth = 16, .sourceHeight = 16}});
    Txtr_Encode(b, {TexturePage{.width = 256, .height = 256}});
    ObjectEntry obj{.name = "obj"};
    // The index into events is the event type and the first ObjectEvent field the subtype, so this
    // one is dumped as "event 3/0" with code 0.
    obj.events.resize(4);
    obj.events[3] = {ObjectEvent{0, 0}};
    Objt_Encode(b, ObjtChunk{15, {obj}});
    // The instance id stands both in the room's own list and in the layer's list, and the dump
    // prints each.
    RoomEntry room{.name = "room0", .instances = {RoomInstance{.x = 5, .y = 6, .instanceId = 100001}}};
    room.layers = {RoomLayer{.name = "Instances", .id = 1, .instanceIds = {100001}}};
    Room_Encode(b, {room});
    // A label is returned rather than an offset, since the file offset exists only after the
    // caller has run Build.
    return step.bytecodeAt;
}

std::string Dump(const std::vector<uint8_t>& image, bool* ok, DumpOptions options = {}) {
    std::string text;
    *ok = Datafile_Dump(image, options, &text);
    return text;
}

}  // namespace

TEST(DatafileDump, DecodesEveryKnownChunkOfAWholeGame) {
    ImageBuilder b;
    const Label step = AddSmallGame(b);
    const std::vector<uint8_t> image = b.Build();
    bool ok = false;
    const std::string text = Dump(image, &ok);
    EXPECT_TRUE(ok) << text;
    const char* expected[] = {
        "size word",           // container head, size ok
        "gameName \"Small\"",  // GEN8
        "roomOrder [0]",
        "\"VersionMajor\" = \"2\"",  // OPTN
        "id \"pkg\" name \"Pkg\"",   // EXTN
        "file \"a.so\"",
        "[0] \"qvl_Object_obj_Step_0\" length 16",  // CODE
        "\"count\" kind -1 id 0 occurrences 2",     // VARI with its chain
        "qvl_Script_go\": \"i\"",                   // FUNC code locals
        "code ids [1]",                             // GLOB
        "[0] \"qvl_Script_go\" code 1",             // SCPT
        "size 256x256",                             // TXTR
        "event 3/0 actions 1 code 0",               // OBJT
        "instance id 100001 object 0 at 5,6",       // ROOM
        "layer \"Instances\" id 1 type 2 depth 0 instances [100001]",
    };
    // Each text is searched for in the whole dump, so the order of the lines is not checked.
    for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
    // The dump prints occurrences as file offsets. VARI names the first at the bytecode's start,
    // and the distance of 8 stored there leads to the second at code + 8.
    const uint32_t code = b.Layout().labels.at(step.id);
    EXPECT_NE(text.find("occurrences: " + std::to_string(code) + " " + std::to_string(code + 8)),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("DAMAGED"), std::string::npos);
}

TEST(DatafileDump, ChunkListOnlyWhenRecordsAreOff) {
    ImageBuilder b;
    AddSmallGame(b);
    bool ok = false;
    const std::string text = Dump(b.Build(), &ok, DumpOptions{.records = false});
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("chunk ROOM at "), std::string::npos);
    EXPECT_EQ(text.find("room0"), std::string::npos);
}

// The header's format version selects the layouts the dump reads: old CODE, VARI and FUNC
// below 15, and the object physics block by version.
TEST(DatafileDump, LayoutsFollowTheHeaderVersion) {
    // 14 and 15 stand on either side of the switch from the old CODE, VARI and FUNC layouts to the
    // new ones.
    for (uint8_t version : {uint8_t{5}, uint8_t{8}, uint8_t{14}, uint8_t{15}}) {
        SCOPED_TRACE(int{version});
        const bool newLayout = version >= 15;
        ImageBuilder b;
        Gen8Chunk header;
        header.formatVersion = version;
        Gen8_Encode(b, header);
        CodeEntry code{.name = "c0", .bytecode = std::vector<uint8_t>(24, 0)};
        code.bytecodeAt = b.NewLabel();
        // The two chains share the bytecode without overlapping. In the old layout the last FUNC
        // word fills bytes 16 to 19 and the last VARI word bytes 20 to 23, which is why the
        // bytecode is 24 bytes long.
        Chain_Write(code.bytecode, {0, 16}, newLayout ? ChainKind::VariNew : ChainKind::VariOld);
        // Distance words: VARI at 4 and 20; FUNC at 8 and 12 (new) or 12 and 16 (old).
        Chain_Write(code.bytecode, {8, 12}, newLayout ? ChainKind::FuncNew : ChainKind::FuncOld);
        Code_Encode(b, CodeChunk{.newLayout = newLayout, .entries = {code}});
        Vari_Encode(
            b, VariChunk{.newLayout = newLayout, .entries = {{"v", -1, 0, 2, Target::At(code.bytecodeAt)}}});
        Func_Encode(b,
                    FuncChunk{.newLayout = newLayout, .entries = {{"f", 2, Target::At(code.bytecodeAt, 8)}}});
        ObjectEntry obj{.name = "o", .physicsPoints = {{1.0f, 2.0f}, {3.0f, 4.0f}}};
        // CODE has a single entry here, so the expected "code 2" shows that the event's index is
        // printed as stored.
        obj.events = {{}, {}, {}, {ObjectEvent{0, 2}}};
        Objt_Encode(b, ObjtChunk{version, {obj}});
        const std::vector<uint8_t> image = b.Build();
        const uint32_t at = b.Layout().labels.at(code.bytecodeAt.id);
        bool ok = false;
        const std::string text = Dump(image, &ok);
        EXPECT_TRUE(ok) << text;
        const std::string expected[] = {
            std::string("(") + (newLayout ? "new" : "old") + " layout)",
            "[0] \"c0\" length 24",
            "bytecode at " + std::to_string(at),
            "occurrences: " + std::to_string(at) + " " + std::to_string(at + 16),
            "occurrences: " + std::to_string(at + 8) + " " + std::to_string(at + 12),
            "event 3/0 actions 1 code 2",
        };
        for (const std::string& e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
    }
}

// Each damaged file is described, not read past: the message names what is wrong.
TEST(DatafileDump, DamagedFilesAreDescribed) {
    struct Case {
        const char* name;
        void (*damage)(ImageBuilder&);
        const char* message;
    };
    const Case cases[] = {
        {"wrong FORM size", [](ImageBuilder& b) { b.OverrideFormSize(3); }, "is not the file size - 8"},
        {"chunk past end", [](ImageBuilder& b) { b.AddChunk("BIGG").U32(1).OverrideSizeWord(0x7FFFFFFF); },
         "runs past the end of the file"},
        {"short chunk header",
         [](ImageBuilder& b) {
             // The builder counts trailing bytes in the FORM size, so that word stays right and
             // the dump gets as far as a chunk header with three of its eight bytes.
             b.AppendTrailing({'X', 'Y', 'Z'});
         },
         "cut short"},
        {"script offset outside", [](ImageBuilder& b) { b.AddChunk("SCPT").U32(1).U32(0xFFFFFF00); },
         "lies outside the file"},
        {"list count too large", [](ImageBuilder& b) { b.AddChunk("OBJT").U32(0x40000000); },
         "run past the payload"},
        {"room list count too large",
         [](ImageBuilder& b) {
             ChunkWriter& c = b.AddChunk("ROOM");
             Label entry = b.NewLabel(), list = b.NewLabel();
             // The list offset sits 48 bytes into the room entry and is itself valid; the damage
             // is in the count it leads to, so large that four bytes per entry overflow 32 bits.
             c.U32(1).Offset(Target::At(entry)).Mark(entry).Zeros(48).Offset(Target::At(list)).Zeros(44);
             c.Mark(list).U32(0xFFFFFFF0);  // the instance list's count
         },
         "do not fit in the file"},
        {"unterminated text at end",
         [](ImageBuilder& b) {
             // No string is interned here, so the builder appends no string table and these four
             // letters, without a NUL, are the last bytes of the file.
             Label text = b.NewLabel();
             b.AddChunk("FEAT").U32(1).Offset(Target::At(text)).Mark(text).Bytes({'a', 'b', 'c', 'd'});
         },
         "runs to the end of the file"},
        {"records revisited again and again",
         [](ImageBuilder& b) {
             // 500 object slots naming one entry whose 500 event types all name one list.
             ChunkWriter& c = b.AddChunk("OBJT");
             // Every offset is in range, so bounds checks alone would let this through. The file
             // has 4124 bytes, or 1031 words, yet following the offsets would visit the list 500 *
             // 500 = 250000 times.
             Label entry = b.NewLabel(), list = b.NewLabel();
             c.U32(500);
             for (int i = 0; i < 500; ++i) c.Offset(Target::At(entry));
             c.Mark(entry).Zeros(84).U32(500);
             for (int i = 0; i < 500; ++i) c.Offset(Target::At(list));
             c.Mark(list).U32(0);
         },
         "walk more entries than the file has words"},
        {"header too short", [](ImageBuilder& b) { b.AddChunk("GEN8").U32(0); },
         "shorter than its 44-byte head"},
        // A table payload shorter than its count word once made (size - 4) / 4 wrap round.
        {"table payload without room for its count", [](ImageBuilder& b) { b.AddChunk("SCPT").U8(5).U8(0); },
         "no room for its count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuilder b;
        // An intact chunk comes first, so the dump has something good to read before the damage.
        // For the wrong FORM size it makes a 20-byte file whose true size word would be 12, not 3.
        b.AddChunk("GLOB").U32(0);
        c.damage(b);
        bool ok = true;
        const std::string text = Dump(b.Build(), &ok);
        EXPECT_FALSE(ok) << text;
        EXPECT_NE(text.find(std::string("DAMAGED: ")), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    // These sizes cannot come from the builder, which writes the 8-byte head itself, so the bytes
    // are made directly; size 0 covers the empty file.
    for (size_t size : {0u, 5u}) {
        bool ok = true;
        const std::string text = Dump(std::vector<uint8_t>(size, 'F'), &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(text.find("shorter than its 8-byte container head"), std::string::npos);
    }
}

// Mangled copies of a whole game: the dump must stay inside the image (the sanitizers watch)
// and say DAMAGED exactly when it reports failure.
TEST(DatafileDump, MangledImagesNeverReadOutside) {
    ImageBuilder b;
    AddSmallGame(b);
    const std::vector<uint8_t> original = b.Build();
    // The fixed seed, used without a distribution, gives the same edits on each run, so a reported
    // round number can be replayed.
    std::mt19937 random(1234);
    int damaged = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> image = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // Taken from the current size, as an earlier edit may have shortened the image.
            const size_t at = random() % image.size();
            switch (random() % 3) {
                case 0:
                    image[at] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    // 0xFF in the high byte of a count or offset makes it huge, which aims at the
                    // range checks.
                    image[at] = 0xFF;
                    break;
                default:
                    image.resize(at);
                    break;
            }
            // A cut at 0 leaves nothing to edit, and the next random() % image.size() would divide
            // by zero.
            if (image.empty()) break;
        }
        bool ok = false;
        const std::string text = Dump(image, &ok);
        // Stops at the first disagreement, so that 3000 rounds do not flood the log.
        ASSERT_EQ(ok, text.find("DAMAGED: ") == std::string::npos) << "round " << round;
        damaged += ok ? 0 : 1;
    }
    // A cut makes the FORM size wrong, while a changed byte may just alter a value and go
    // unnoticed. With one to four edits, a third of them cuts, about 60% of the rounds are cut,
    // some 1800, so 1000 leaves a wide margin.
    EXPECT_GT(damaged, 1000);  // the mangling really did damage most copies
}

}  // namespace datafile_dump_test
