// The PSEM and PSYS readers: template regions and types from the entry words, systems made
// from assets (emitters in reverse, bursts once, streams), and damaged chunks refused.
#include <optional>

#include "../chunk_image_support.h"
#include "datafile/chunk_particle.h"
#include "function/function_asset.h"
#include "particle_test_support.h"

namespace particle_chunk_test {

namespace {

using datafile::ParticleEmitterEntry;
using datafile::ParticleSystemEntry;
using parttest::ParticleTest;

// Three emitters: a burst of 5 at (10, 20) size 4 x 6, a stream of 2, an absent entry, and a
// stream of 3 in a blue half-transparent colour.
std::vector<std::optional<ParticleEmitterEntry>> ThreeEmitters() {
    ParticleEmitterEntry burst;
    burst.mode = 1;
    burst.number = 5;
    burst.regionShape = 1;
    burst.distribution = 2;
    // The region is stored as a centre and a full size, so the template should span x 10 ± 2 (8 to
    // 12) and y 20 ± 3 (17 to 23).
    burst.centreX = 10, burst.centreY = 20, burst.width = 4, burst.height = 6;
    // The fractions here and in the frame below show that the loader truncates: 12.9 must become
    // 12, not 13, and 2.7 must become 2.
    burst.lifeMin = 12.9f, burst.lifeMax = 30;
    burst.frame = 2.7f;
    burst.additive = true;
    burst.gravDir = 90;
    // These are particle type indices, not entry indices. Step type 2 is the type made from the
    // blue entry, because the absent entry takes no type.
    burst.deathType = 1, burst.deathNumber = -4, burst.stepType = 2, burst.stepNumber = 3;
    ParticleEmitterEntry stream;
    stream.number = 2;
    // Copied before its own fields are set, so it differs from the plain stream only in number,
    // colour and relative angle.
    ParticleEmitterEntry blue = stream;
    blue.number = 3;
    blue.colour1 = 0x80FF0000u;
    blue.angRelative = true;
    // The position in this list is the template index, so the empty slot must stay for the blue
    // stream to be template 3. Other tests rely on these indices.
    return {burst, stream, std::nullopt, blue};
}

// Keeps the built image after loading, so that a test can damage copies of it and load them again.
class ParticleChunkTest : public ParticleTest {
protected:
    // Puts the three emitters and the given systems into one image, then loads PSEM before PSYS.
    // The second load is skipped if the first fails, so the error text belongs to the chunk that
    // was refused.
    bool Load(std::vector<std::optional<ParticleSystemEntry>> systems, std::string* error) {
        datafile::ImageBuilder b;
        datafile::Psem_Encode(b, ThreeEmitters());
        datafile::Psys_Encode(b, systems);
        image = ChunkImage_Build(b, "PSEM");
        const auto* psys = b.Layout().Find("PSYS");
        return ParticleEmitter_Load(image.Span(), image.payload, image.payloadSize, error) &&
               ParticleSystem_Load(image.Span(), psys->payloadOffset, psys->payloadSize, error);
    }
    ChunkImage image;
};

TEST_F(ParticleChunkTest, EmitterEntriesMakeTemplatesAndTypes) {
    std::string error;
    ASSERT_TRUE(Load({}, &error)) << error;
    const CParticleEmitter* burst = ParticleEmitterTemplate_Get(0);
    ASSERT_NE(burst, nullptr);
    // The absent entry leaves a null template, and the entries after it keep their own indices.
    EXPECT_EQ(ParticleEmitterTemplate_Get(2), nullptr);
    EXPECT_EQ(burst->mode, 1);
    EXPECT_EQ(burst->regionShape, 1);
    EXPECT_EQ(burst->distribution, 2);
    EXPECT_FLOAT_EQ(burst->xMin, 8);
    EXPECT_FLOAT_EQ(burst->xMax, 12);
    EXPECT_FLOAT_EQ(burst->yMin, 17);
    EXPECT_FLOAT_EQ(burst->yMax, 23);
    EXPECT_EQ(burst->exists, 0);
    const CParticleType* t = ParticleType_Get(burst->streamType);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(burst->streamType, 0);
    EXPECT_EQ(t->colourMode, 2);
    EXPECT_FALSE(t->animate);
    EXPECT_EQ(t->lifeMin, 12);
    EXPECT_EQ(t->frame, 2);
    EXPECT_TRUE(t->additive);
    EXPECT_EQ(t->gravDir, 90.0f);
    EXPECT_EQ(t->deathNumber, -4);
    EXPECT_EQ(t->stepType, 2);
    EXPECT_EQ(t->stepNumber, 3);
    // The whole colour word is kept; its top byte is the alpha.
    const CParticleType* blue = ParticleType_Get(ParticleEmitterTemplate_Get(3)->streamType);
    // Types are numbered by the entries present: 0 for the burst, 1 for the stream and 2 for blue,
    // although blue is template 3.
    EXPECT_EQ(ParticleEmitterTemplate_Get(3)->streamType, 2);
    EXPECT_EQ(static_cast<uint32_t>(blue->colour1), 0x80FF0000u);
    EXPECT_FLOAT_EQ(blue->alpha1, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(blue->alpha2, 1.0f);
    EXPECT_TRUE(blue->angRelative);
}

TEST_F(ParticleChunkTest, ASystemFromAnAssetTakesItsEmittersLastFirstAndBurstsOnce) {
    // The indices skip the absent entry 2. Taken last first, entries 3, 1 and 0 become emitters 0,
    // 1 and 2.
    ParticleSystemEntry fountain{"ps_fountain", {7, 8, 9}, {0, 1, 3}};
    std::string error;
    ASSERT_TRUE(Load({std::nullopt, fountain}, &error)) << error;
    // The empty slot counts too, which is why the fountain is asset 1 of 2.
    EXPECT_EQ(ParticleSystemAsset_Count(), 2);
    EXPECT_EQ(ParticleSystemAsset_Find("ps_fountain"), 1);
    EXPECT_EQ(ParticleSystemAsset_Find("ps_other"), -1);
    EXPECT_EQ(ParticleSystemAsset_Get(1)->storedValues[2], 9u);
    // The asset registry finds it by name, last of all the tables, and names it back.
    int32_t type = -1;
    EXPECT_EQ(Asset_FindByName("ps_fountain", &type), 1);
    EXPECT_EQ(type, ASSET_PARTICLE_SYSTEM);
    EXPECT_STREQ(Asset_GetName(1, ASSET_PARTICLE_SYSTEM), "ps_fountain");
    EXPECT_EQ(Asset_GetName(0, ASSET_PARTICLE_SYSTEM), nullptr) << "an empty slot has no name";

    const int32_t s = ParticleSystem_Create(1, -1, true, nullptr);
    ASSERT_GE(s, 0);
    ASSERT_EQ(ParticleSystem_Get(s)->EmitterCount(), 3);
    const CParticleEmitter* e0 = ParticleEmitter_Get(s, 0);
    const CParticleEmitter* e2 = ParticleEmitter_Get(s, 2);
    EXPECT_EQ(e0->number, 3);  // from entry 3, the asset's last
    EXPECT_EQ(e0->streamType, 2);
    EXPECT_EQ(e2->mode, 1);  // from entry 0, the burst
    // No update has run yet, so these five particles come from the creation itself.
    EXPECT_EQ(e2->count, 5);
    for (const CParticle& p : e2->particles) {
        EXPECT_GE(p.x, 8.0f);
        EXPECT_LE(p.x, 12.0f);
    }
    ParticleType_SetLife(0, 100, 100);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleEmitter_Get(s, 2)->count, 5);  // the burst never streams
    EXPECT_EQ(ParticleEmitter_Get(s, 1)->count, 2);
    // Emitter 0 streamed 3, and took the 3 step spawns of each of the 5 burst particles.
    EXPECT_EQ(ParticleEmitter_Get(s, 0)->count, 3 + 15);
    const int32_t empty = ParticleSystem_Create(0, -1, true, nullptr);  // an asset without entry
    EXPECT_EQ(empty, s + 1);
    EXPECT_EQ(ParticleSystem_Get(empty)->EmitterCount(), 0);
    // Index 5 is past the two slots and fails, unlike the empty slot 0 above, which still gives a
    // system.
    EXPECT_EQ(ParticleSystem_Create(5, -1, true, nullptr), -1);
}

// Starts from a good image and changes one word per case, so each refusal has a single cause.
TEST_F(ParticleChunkTest, DamagedChunksAreRefusedAndLeaveNothing) {
    ParticleSystemEntry one{"ps", {0, 0, 0}, {0}};
    std::string error;
    ASSERT_TRUE(Load({one}, &error)) << error;
    const uint32_t psem = image.payload;
    struct Case {
        // Doubles as the text that the error message must contain.
        const char* what;
        uint32_t at;  // file offset of the damaged word
        uint32_t value;
    };
    // The word at payload + 4 is the entry count, and the one at + 8 is the first entry's offset.
    // One bad offset is far beyond the file; the other starts 8 bytes before its end, so only the
    // entry's length puts it outside.
    const Case cases[] = {
        {"entry count", psem + 4, 0xFFFFFFFF},
        {"lies outside", psem + 8, 0xFFFFFFF0},
        {"lies outside", psem + 8, static_cast<uint32_t>(image.bytes.size()) - 8},  // runs past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good load above filled the tables, and without this the checks for empty tables
        // below would find its entries.
        ResetTables();
        ChunkImage damaged = image;
        damaged.Patch(c.at, c.value);
        error.clear();
        EXPECT_FALSE(ParticleEmitter_Load(damaged.Span(), damaged.payload, damaged.payloadSize, &error));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(error.rfind("damaged data file: PSEM: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        EXPECT_EQ(ParticleEmitterTemplate_Get(0), nullptr);
        EXPECT_EQ(ParticleType_CountLive(nullptr, nullptr), 0);
    }
}

TEST_F(ParticleChunkTest, ADamagedSystemEntryIsRefused) {
    datafile::ImageBuilder b;
    ParticleSystemEntry a{"a", {0, 0, 0}, {0, 1}};
    datafile::Psys_Encode(b, {a, a});
    ChunkImage image = ChunkImage_Build(b, "PSYS");
    // The entry offsets start at payload + 8, four bytes each, so + 12 holds the second one.
    const uint32_t second = image.Word(image.payload + 12);
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    // An entry holds its name offset, three stored values, then the emitter count at + 16. A count
    // of 1000 is refused with a different message from 0x7FFFFFFF, as its list runs past this
    // small image.
    const Case cases[] = {
        {"emitter count", second + 16, 0x7FFFFFFF},
        {"emitters", second + 16, 1000},
        {"name", second, 0xFFFFFF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleAssets_Clear();
        ChunkImage damaged = image;
        damaged.Patch(c.at, c.value);
        std::string error;
        EXPECT_FALSE(ParticleSystem_Load(damaged.Span(), damaged.payload, damaged.payloadSize, &error));
        EXPECT_NE(error.find("PSYS: particle system 1"), std::string::npos) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        // Entry 0 is undamaged, yet it must not remain once entry 1 is refused.
        EXPECT_EQ(ParticleSystemAsset_Count(), 0);
    }
    std::string error;
    // A payload size of 0 is accepted as a chunk with nothing to read.
    EXPECT_TRUE(ParticleSystem_Load(image.Span(), image.payload, 0, &error));
    EXPECT_TRUE(ParticleSystem_Load(image.Span(), image.payload, image.payloadSize, &error)) << error;
    // No PSEM chunk is loaded in this test, so the indices are kept as read, without needing their
    // templates.
    EXPECT_EQ(ParticleSystemAsset_Get(1)->emitterIndices, (std::vector<int32_t>{0, 1}));
}

}  // namespace

namespace {

TEST_F(ParticleChunkTest, ARoomsParticleElementGetsItsSystemWhichEndsWithTheRoom) {
    ParticleSystemEntry fountain{"ps_fountain", {0, 0, 0}, {1}};
    std::string error;
    ASSERT_TRUE(Load({fountain}, &error)) << error;
    CLayer* layer = Layer_Create(g_CurrentRoom, 10, "Water");
    CLayerElement* e = LayerElement_New(LAYER_ELEMENT_PARTICLE_SYSTEM);
    e->particleAsset = 0;
    // Adding the element is what makes its system, so the element's system index is read only
    // afterwards.
    ASSERT_NE(Layer_AddElement(g_CurrentRoom, layer, e, true), -1);
    const int32_t s = e->particleSystem;
    ASSERT_TRUE(ParticleSystem_Exists(s));
    EXPECT_EQ(ParticleSystem_Get(s)->elementId, e->id);
    EXPECT_TRUE(ParticleSystem_Get(s)->destroyAtRoomEnd);
    EXPECT_EQ(LayerOf(s), layer);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);  // the stream of template 1
    // The system goes because its flag for ending with the room, checked above, was set when the
    // element made it.
    ParticleSystem_RoomEnd();
    EXPECT_FALSE(ParticleSystem_Exists(s));
}

}  // namespace

}  // namespace particle_chunk_test
