// The TMLN reader over hand-written bytes: names used in place, moments with their times
// and handlers, empty slots, and damaged entries refused with the table left empty.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "code/code.h"
#include "timeline/timeline.h"
#include "timeline/timeline_chunk.h"

namespace timeline_chunk_test {

namespace {

// A data image written word by word: "TMLN", the size word, then the payload.
class Image {
public:
    // The eight header bytes put the payload at offset 8, which is the offset Load() passes on and
    // the first one the random test may damage.
    Image() {
        Word(0x4E4C4D54);  // "TMLN"
        Word(0);           // size, patched by Payload()
    }
    uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }
    // Returns an offset rather than a pointer because the resize may move the buffer, while an
    // offset stays good for a later Patch(). The copy uses host byte order, so 0x4E4C4D54 reads T,
    // M, L, N on a little-endian machine.
    uint32_t Word(uint32_t w) {
        const uint32_t at = Here();
        bytes.resize(bytes.size() + 4);
        std::memcpy(bytes.data() + at, &w, 4);
        return at;
    }
    // Overwrites without growing: the four bytes at this offset must already be written.
    void Patch(uint32_t at, uint32_t w) { std::memcpy(bytes.data() + at, &w, 4); }
    uint32_t Text(const char* text) {
        const uint32_t at = Here();
        // The + 1 takes the terminating zero along. "tl_door" fills exactly eight bytes; other
        // lengths are padded so that the next word starts on a multiple of four.
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        return at;
    }
    bool Load(std::string* error) {
        Patch(4, payloadSize);
        return TMLN_Load(ImageSpan{bytes.data(), bytes.size()}, 8, payloadSize, error);
    }

    std::vector<uint8_t> bytes;
    // Covers the table words alone. Names, event records and entries follow the chunk and are
    // reached by offsets from the start of the image.
    uint32_t payloadSize = 0;
};

// An event record as object event tables hold it, its action record running code.
uint32_t EventRecord(Image& image, uint32_t code) {
    // Eight filler words place the code index at byte 32 of the action record.
    const uint32_t action = image.Here();
    for (uint32_t i = 0; i < 8; ++i) image.Word(0);
    image.Word(code);
    // The record's offset is that of this word, so the action count sits at record + 4 and the
    // action offset at record + 8, the word one damage case overwrites.
    const uint32_t record = image.Word(0);  // subtype
    image.Word(1);                          // one action
    image.Word(action);
    return record;
}

// Three slots: "tl_door" with moments 0 and 30 (codes 0 and 1), an empty slot, and a
// nameless time line without moments. Returns the offsets of the table's words.
struct Layout {
    uint32_t countWord = 0;
    uint32_t slotWords[3] = {};
    uint32_t doorEntry = 0;
};

Layout WriteThree(Image& image) {
    Layout l;
    l.countWord = image.Word(3);
    for (uint32_t& w : l.slotWords) w = image.Word(0);
    // Taken before anything else is appended: one count word and three slots end at offset 24, so
    // the payload is 16 bytes.
    image.payloadSize = image.Here() - 8;
    const uint32_t name = image.Text("tl_door");
    const uint32_t e0 = EventRecord(image, 0);
    const uint32_t e1 = EventRecord(image, 1);
    l.doorEntry = image.Word(name);
    image.Word(2);
    // Moments follow the name and the count as pairs of time and event record offset, so the first
    // record offset is at doorEntry + 12.
    image.Word(0);
    image.Word(e0);
    image.Word(30);
    image.Word(e1);
    const uint32_t bare = image.Word(0);
    image.Word(0);
    // Slots can be filled only now that the entries have offsets. Slot 1 keeps its 0, which is
    // what makes it empty.
    image.Patch(l.slotWords[0], l.doorEntry);
    image.Patch(l.slotWords[2], bare);
    return l;
}

class TimeLineChunkTest : public ::testing::Test {
protected:
    void SetUp() override { TimeLine_Init(); }
    // The loaded events point at code entries, so the table is freed before the code is shut down.
    // Unsetting the game keeps the one-body game of the last test out of other tests.
    void TearDown() override {
        TimeLine_FreeTables();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
    }
};

TEST_F(TimeLineChunkTest, ReadsNamesMomentsAndEmptySlots) {
    Image image;
    WriteThree(image);
    std::string error;
    ASSERT_TRUE(image.Load(&error)) << error;

    EXPECT_EQ(TimeLine_TableSize(), 3);
    // The table size includes the empty slot 1, the count does not.
    EXPECT_EQ(TimeLine_Count(), 2);
    EXPECT_STREQ(TimeLine_Name(0), "tl_door");
    EXPECT_EQ(TimeLine_Find("tl_door"), 0);
    EXPECT_FALSE(TimeLine_Exists(1));
    // Name offset 0 is no damage: the time line exists and only its name reads as undefined, the
    // same text an empty slot gives.
    EXPECT_STREQ(TimeLine_Name(2), "<undefined>");
    EXPECT_EQ(TimeLine_Data(2)->GetCount(), 0);

    const CTimeLine* door = TimeLine_Data(0);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->GetCount(), 2);
    EXPECT_EQ(door->GetMomentTime(0), 0);
    EXPECT_EQ(door->GetMomentTime(1), 30);
    for (int32_t i = 0; i < 2; ++i) {
        const TimeLineEntry* entry = door->GetMomentEvent(i);
        ASSERT_NE(entry->event, nullptr);
        EXPECT_FALSE(entry->isScript);
        ASSERT_NE(entry->event->code, nullptr);
        EXPECT_EQ(entry->event->code->index, i);
    }
    EXPECT_TRUE(TimeLine_Prepare());

    // An empty chunk holds no time lines; a second load replaces the table.
    Image none;
    // payloadSize is still 0 here, so the chunk lacks even a count word and must still load.
    ASSERT_TRUE(none.Load(&error)) << error;
    EXPECT_EQ(TimeLine_TableSize(), 0);
}

TEST_F(TimeLineChunkTest, DamagedEntriesAreRefusedAndLeaveNoTable) {
    struct Case {
        const char* what;
        void (*damage)(Image&, const Layout&);
        const char* message;
    };
    // Each case changes one word of a good image. A count of 4 needs 20 bytes where the payload
    // has 16; 0x40000000 moments of 8 bytes each come to 0 in 32-bit arithmetic, so a wrapped
    // product would look harmless.
    const Case cases[] = {
        {"count beyond the chunk", [](Image& i, const Layout& l) { i.Patch(l.countWord, 4); },
         "time line count"},
        {"entry outside the image",
         [](Image& i, const Layout& l) { i.Patch(l.slotWords[0], static_cast<uint32_t>(i.bytes.size())); },
         "time line 0"},
        {"name outside the image", [](Image& i, const Layout& l) { i.Patch(l.doorEntry, 0x7FFFFFF0); },
         "name"},
        {"moment count past the end", [](Image& i, const Layout& l) { i.Patch(l.doorEntry + 4, 0x40000000); },
         "moments"},
        {"moment without event record", [](Image& i, const Layout& l) { i.Patch(l.doorEntry + 12, 0); },
         "event record offset"},
        {"action record outside the image",
         [](Image& i, const Layout& l) {
             uint32_t record = 0;
             std::memcpy(&record, i.bytes.data() + l.doorEntry + 12, 4);
             // Adding the code index's 32 bytes to 0xFFFFFFF0 wraps to 16 in 32 bits, an offset
             // inside the image, so the check must not rely on a wrapped sum.
             i.Patch(record + 8, 0xFFFFFFF0);
         },
         "code index"},
    };
    for (const Case& c : cases) {
        Image image;
        const Layout layout = WriteThree(image);
        c.damage(image, layout);
        std::string error;
        EXPECT_FALSE(image.Load(&error)) << c.what;
        // rfind with position 0 matches only at the start, so this tests the prefix.
        EXPECT_EQ(error.rfind("damaged data file: TMLN: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(TimeLine_TableSize(), 0) << c.what;
    }
    Image outside;
    std::string error;
    // A chunk said to span bytes 4 to 68 of an image holding only 8.
    EXPECT_FALSE(TMLN_Load(ImageSpan{outside.bytes.data(), outside.bytes.size()}, 4, 64, &error));
    EXPECT_EQ(TimeLine_TableSize(), 0);
}

TEST_F(TimeLineChunkTest, RandomlyDamagedImagesLoadOrAreRefusedButNeverReadOutside) {
    std::mt19937 engine(12345);
    auto random = [&engine] { return static_cast<uint32_t>(engine()); };
    int32_t refused = 0;
    for (int32_t round = 0; round < 500; ++round) {
        Image image;
        WriteThree(image);
        const auto words = static_cast<uint32_t>(image.bytes.size() / 4);
        for (int32_t n = 0; n < 3; ++n) {
            // Skips the two header words: with 40 words in the image the offsets run from 8 to
            // 156.
            const uint32_t at = 8 + 4 * (random() % (words - 2));
            // Mixes arbitrary words, small numbers, offsets from 15 bytes before the end to the
            // end itself, and zero. The fixed seed repeats the same damage in each run.
            const uint32_t values[] = {random(), random() % 256,
                                       static_cast<uint32_t>(image.bytes.size()) - random() % 16, 0};
            image.Patch(at, values[random() % 4]);
        }
        std::string error;
        if (!image.Load(&error)) {
            ++refused;
            ASSERT_EQ(error.rfind("damaged data file: TMLN", 0), 0u) << error;
            ASSERT_EQ(TimeLine_TableSize(), 0);
        }
    }
    // Without a single refusal the damage would have tested nothing.
    EXPECT_GT(refused, 0);
}

RValue* NoBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}
CompiledFunctionEntry g_OneBody[] = {{"qvl_Timeline_tl_door_0", NoBody, nullptr}};
void OneBodyInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_OneBody;
}

TEST_F(TimeLineChunkTest, AMomentNamingCodeTheGameLacksIsRefused) {
    // The game has to be loaded before the image, since its code count is what index 1 is measured
    // against. Code 0 passes, so the second moment causes the refusal.
    CompiledCode_SetGame(OneBodyInit);
    ASSERT_NE(CompiledCode_Load(), nullptr);
    Image image;
    WriteThree(image);
    std::string error;
    EXPECT_FALSE(image.Load(&error));
    EXPECT_NE(error.find("time line 0: code index 1 names no code (the game has 1)"), std::string::npos)
        << error;
}

}  // namespace

}  // namespace timeline_chunk_test
