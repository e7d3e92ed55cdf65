// The ACRV reader: curves with their channels and points, ids from the chunk, names, and
// damaged chunks refused with the loader's message.
#include <gtest/gtest.h>

#include "chunk_image_support.h"
#include "datafile/chunk_curve.h"
#include "sequence/sequence_test_support.h"
#include "timeline/anim_curve_chunk.h"

namespace acrv_chunk_test {

namespace {

using datafile::CurveChannelEntry;
using datafile::CurveEntry;
using datafile::CurvePointEntry;

class AcrvChunkTest : public seqtest::SequenceTest {
protected:
    bool Load(const ChunkImage& image, std::string* error) {
        return AnimCurve_Load(image.Span(), image.payload, image.payloadSize, error);
    }
};

// Two curves: "fade" with a linear and a bezier channel, and an unnamed one-point curve.
datafile::CurveChunk TwoCurves() {
    CurveChannelEntry alpha{"alpha", 0, 16, {{0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}};
    CurveChannelEntry ease{"ease", 2, 8, {{0, 0, 0, 0, 0.3f, 0}, {1, 1, -0.3f, 0, 0, 0}}};
    CurveChannelEntry flat{std::nullopt, 7, -1, {{0.5f, 2, 1, 2, 3, 4}}};
    return datafile::CurveChunk{{CurveEntry{"fade", {{alpha, ease}}}, CurveEntry{std::nullopt, {{flat}}}}};
}

ChunkImage Image(const datafile::CurveChunk& chunk) {
    datafile::ImageBuilder b;
    datafile::Acrv_Encode(b, chunk);
    return ChunkImage_Build(b, "ACRV");
}

TEST_F(AcrvChunkTest, TwoCurvesLoadIntoTheTable) {
    std::string error;
    ASSERT_TRUE(Load(Image(TwoCurves()), &error)) << error;
    ASSERT_EQ(AnimCurveManager::Count(), 2);
    CAnimCurve* fade = AnimCurveManager::GetCurve(0);
    CAnimCurve* flat = AnimCurveManager::GetCurve(1);
    EXPECT_EQ(fade->id, 0);
    EXPECT_EQ(flat->id, 1);
    EXPECT_TRUE(fade->fromDataFile);
    EXPECT_EQ(AnimCurve_Find("fade"), 0);
    EXPECT_EQ(AnimCurve_Name(1), nullptr);
    ASSERT_EQ(fade->channels.size(), 2u);
    EXPECT_EQ(*fade->channels[1]->name, "ease");
    EXPECT_EQ(fade->channels[1]->type, ANIMCURVE_BEZIER);
    EXPECT_EQ(fade->channels[1]->iterations, 8);
    EXPECT_FLOAT_EQ(fade->channels[0]->Evaluate(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(fade->channels[1]->points[0]->handleOutX, 0.3f);
    const CCurvePoint* p = flat->channels[0]->points[0];
    EXPECT_FLOAT_EQ(p->posx, 0.5f);
    EXPECT_FLOAT_EQ(p->handleOutY, 4.0f);
    // Each object was marked changed after its container, so the first use samples.
    EXPECT_GT(p->changeStamp, flat->channels[0]->changeStamp);
    EXPECT_GT(flat->channels[0]->changeStamp, flat->changeStamp);
    EXPECT_TRUE(fade->channels[1]->NeedsResample());
}

TEST_F(AcrvChunkTest, DamagedChunksAreRefusedAndLeaveTheTableEmpty) {
    const ChunkImage good = Image(TwoCurves());
    const uint32_t entry = good.Entry(1);  // the record of "fade": name, word, channel count
    const uint32_t channel = entry + 12;   // its first channel: name, type, iterations, points
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> patches;
    } cases[] = {
        {"curve count past the chunk", {{good.payload + 4, 1000}}},
        {"entry outside the image", {{good.payload + 8, 0xFFFFFFF0}}},
        {"name outside the image", {{entry, 0xFFFFFFF0}}},
        {"negative channel count", {{entry + 8, 0xFFFFFFFF}}},
        {"channel count past the image", {{entry + 8, 0x00FFFFFF}}},
        {"point count past the image", {{channel + 12, 0x01000000}}},
        {"negative point count", {{channel + 12, 0x80000000}}},
        {"bezier samples above the limit", {{channel + 4, 2}, {channel + 8, 0x40000000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkImage image = good;
        for (const auto& [at, value] : c.patches) image.Patch(at, value);
        std::string error;
        EXPECT_FALSE(Load(image, &error));
        EXPECT_EQ(error.rfind("damaged data file: ACRV: ", 0), 0u) << error;
        EXPECT_EQ(AnimCurveManager::Count(), 0);
    }
    // The same record with linear type reads however many iterations it claims.
    ChunkImage linear = good;
    linear.Patch(channel + 8, 0x40000000);
    std::string error;
    EXPECT_TRUE(Load(linear, &error)) << error;
}

TEST_F(AcrvChunkTest, EmptyEntryAndEmptyPayload) {
    std::string error;
    datafile::CurveChunk chunk = TwoCurves();
    chunk.curves[1] = std::move(chunk.curves[0]);
    chunk.curves[0].reset();
    ASSERT_TRUE(Load(Image(chunk), &error)) << error;
    // The curve of entry 1 keeps its chunk index as id.
    EXPECT_EQ(AnimCurve_Find("fade"), 1);
    const ChunkImage image = Image(TwoCurves());
    EXPECT_TRUE(AnimCurve_Load(image.Span(), image.payload, 0, &error));
}

}  // namespace

}  // namespace acrv_chunk_test
