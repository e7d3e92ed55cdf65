// The loader hands the SEQN and ACRV chunks of a data file to their readers: a game with
// sequences and curves loads with both tables filled; a damaged SEQN refuses the file.
#include <gtest/gtest.h>

#include "../loader/loader_test_support.h"
#include "datafile/chunk_curve.h"
#include "datafile/chunk_sequence.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence.h"

namespace sequence_load_game_test {

namespace {

class SequenceLoadGameTest : public loadtest::LoaderTest {
protected:
    void TearDown() override {
        Sequence_ResetTable();
        AnimCurve_ResetTable();
        loadtest::LoaderTest::TearDown();
    }
};

// A sequence with one graphic track, and a curve named "fade".
void AddChunks(datafile::ImageBuilder& b, int32_t trackCountWord) {
    datafile::SequenceEntry s;
    s.name = "seq_walk";
    s.length = 8.0f;
    datafile::SeqTrack track;
    track.typeName = "KWGraphicTrack";
    track.keyframes = std::vector<datafile::SeqKeyframe>{};
    s.tracks.push_back(track);
    datafile::ChunkWriter& c = datafile::Seqn_Encode(b, {{s}});
    // The track count word: after the version, count, one entry and the eight fields and the
    // message count of the record.
    c.PatchAt(12 + 36, datafile::LeU32(static_cast<uint32_t>(trackCountWord)));
    datafile::CurveChunk curves;
    curves.curves.push_back(datafile::CurveEntry{"fade", {}});
    datafile::Acrv_Encode(b, curves);
}

TEST_F(SequenceLoadGameTest, SequencesAndCurvesLoadWithTheGame) {
    ASSERT_TRUE(LoadBoth(loadtest::MinimalFile([](datafile::ImageBuilder& b) { AddChunks(b, 1); })));
    EXPECT_EQ(Sequence_FindByName("seq_walk"), 0);
    ASSERT_NE(Sequence_Get(0), nullptr);
    ASSERT_NE(Sequence_Get(0)->lastTrack, nullptr);
    EXPECT_EQ(Sequence_Get(0)->lastTrack->type, 1);
    EXPECT_EQ(AnimCurve_Find("fade"), 0);
}

TEST_F(SequenceLoadGameTest, DamagedSequenceChunkRefusesTheFile) {
    EXPECT_FALSE(LoadBoth(loadtest::MinimalFile([](datafile::ImageBuilder& b) { AddChunks(b, 5000); })));
    EXPECT_EQ(Sequence_TableCapacity(), 0);
}

}  // namespace

}  // namespace sequence_load_game_test
