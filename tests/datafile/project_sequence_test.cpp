// The sequences and curves of a project: the SEQN payload written from the project equals
// the golden bytes written by hand from the chunk tables, and the curves land in ACRV.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datafile/project_build.h"
#include "datafile/project_header.h"
#include "datafile/project_json.h"
#include "project_test_image.h"
#include "sequence/seqn_golden.h"

namespace project_sequence_test {

namespace {

using projtest::ImageView;

// One project, kSequenceGame, feeds the image tests and the header test, while the refusal test
// uses small projects of its own. Build parses and writes in one step, and ImageView then finds
// the chunks in the result. The sequence check compares a whole payload at once, whereas the curve
// check follows offsets to single fields. Editing this JSON therefore means changing the golden
// bytes, the expected offsets or the expected header lines as well.
const char kSequenceGame[] = R"({
  "rooms": [{"name": "r0"}],
  "sequences": [{
    "name": "seq_intro", "loop": 1, "speed": 60, "length": 100, "xorigin": 4, "yorigin": -2, "volume": 0.5,
    "messages": [{"frame": 99.9999, "length": 2, "channels": [{"channel": 0, "messages": ["done"]}]}],
    "tracks": [
      {"type": "GraphicTrack", "name": "body",
       "children": [{"type": "RealTrack", "name": "position", "sub_type": 1, "yielding": true,
                     "curves": [{"channels": [{"name": "x", "type": "linear", "points": [[0, 0], [1, 8]]}]}],
                     "interpolation": 1,
                     "keyframes": [{"frame": 0, "length": 10, "stretch": true, "channels": [
                        {"channel": 0, "value": 1.5, "embedded": {"channels": [
                           {"type": "bezier", "iterations": 4,
                            "points": [[0, 0, 0, 0, 0.25, 0.5], [1, 1, -0.25, 0, 0, 0]]}]}}]}]}],
       "keyframes": [{"frame": 0, "length": 20, "channels": [{"channel": 0, "sprite": 3}]}]},
      {"type": "AudioTrack", "name": "sound",
       "keyframes": [{"frame": 10, "length": 30,
                      "channels": [{"channel": 0, "sound": 2, "emitter": -1, "mode": 1}]}]},
      {"type": "GraphicTrack", "name": "shadow", "tags": [{"link": "body"}],
       "keyframes": [{"frame": 50, "length": 5, "disabled": true, "channels": [{"channel": 0, "sprite": 7}]}]}
    ],
    "events": [{"kind": 3, "function": "qvl_Script_seq_step"}, {"kind": -1, "function": "qvl_Script_seq_step"}],
    "moments": [{"frame": 12, "channels": [{"channel": 0, "function": "qvl_Script_seq_moment"}]}]
  }],
  "curves": [
    {"name": "fade", "channels": [{"name": "alpha", "points": [[0, 1], [1, 0]]},
                                  {"name": "ease", "type": 1, "iterations": 8, "points": [[0, 0], [1, 1]]}]},
    {"name": "pulse", "channels": []}
  ]
})";

// The && stops at the first failing step, so *error describes that step and nothing is built from
// a project that did not parse. The function list is empty, yet the functions named in
// kSequenceGame's events and moment are accepted.
bool Build(const std::string& json, std::vector<uint8_t>* image, std::string* error) {
    datafile::Project project;
    return datafile::Project_ParseJsonWithFunctions(json, "game.json", {}, &project, error) &&
           datafile::Project_BuildImage(project, image, error);
}

// File offset of each text of the string table, read from the table's own records.
std::map<std::string, uint32_t> StringOffsets(const ImageView& image) {
    std::map<std::string, uint32_t> out;
    // Each list entry points at a record with one word in front of its text. The stored offset is
    // record + 4, the position of the text itself, because that is what string references
    // elsewhere in the file hold.
    for (uint32_t record : image.List(image.Chunk("STRG"))) out[image.Text(record + 4)] = record + 4;
    return out;
}

// The payload contains absolute file offsets, both to its own parts and to strings. The golden
// bytes can therefore only be made once the image exists, from the place where the payload landed
// and the string positions found in it. A string absent from the table makes at() throw.
TEST(ProjectSequence, SeqnPayloadEqualsTheGoldenBytes) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Build(kSequenceGame, &bytes, &error)) << error;
    const ImageView image(bytes);
    const uint32_t payload = image.Chunk("SEQN");
    const auto strings = StringOffsets(image);
    // Track ids count from 0 in a data file: the link to "body" names id 0.
    const Golden golden = seqgolden::Payload(
        payload, [&](const std::string& s) { return strings.at(s); }, 0);
    // The word just before a payload is the chunk's size. Stopping on a mismatch also keeps the
    // slice below within the chunk.
    ASSERT_EQ(image.U32(payload - 4), golden.size());
    const std::vector<uint8_t> written(bytes.begin() + payload, bytes.begin() + payload + golden.size());
    EXPECT_EQ(written, golden.bytes);
}

TEST(ProjectSequence, CurvesAreWrittenToAcrv) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Build(kSequenceGame, &bytes, &error)) << error;
    const ImageView image(bytes);
    const uint32_t payload = image.Chunk("ACRV");
    // The list of curves starts after one leading word of the payload, hence the 4.
    const std::vector<uint32_t> entries = image.List(payload + 4);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(image.Text(image.U32(entries[0])), "fade");
    EXPECT_EQ(image.I32(entries[0] + 8), 2);                // channels
    // Walks past the first channel by size: 12 bytes of curve fields, 16 bytes of channel fields
    // and two points of 24 bytes, 76 in total. A point takes 24 bytes even when the JSON gives
    // just two numbers for it, as "alpha" does.
    const uint32_t second = entries[0] + 12 + 16 + 2 * 24;  // after "alpha"'s two points
    EXPECT_EQ(image.Text(image.U32(second)), "ease");
    // The type given as the number 1 and the iteration count of 8 sit directly behind the
    // channel's name reference.
    EXPECT_EQ(image.I32(second + 4), 1);
    EXPECT_EQ(image.I32(second + 8), 8);
    // "pulse" has no channels but still gets an entry, so curve indices keep matching the order in
    // the project.
    EXPECT_EQ(image.I32(entries[1] + 8), 0);
}

// Sequences and curves are numbered separately, each from 0 in project order, which is why
// seq_intro and fade share the number 0.
TEST(ProjectSequence, GeneratedHeaderNamesSequencesAndCurves) {
    datafile::Project project;
    std::string error;
    ASSERT_TRUE(datafile::Project_ParseJsonWithFunctions(kSequenceGame, "game.json", {}, &project, &error))
        << error;
    const std::string header = datafile::Project_GenerateHeader(project, "game", "game.json");
    for (const char* line :
         {"inline constexpr int32_t sequence_seq_intro = 0;\n",
          "inline constexpr int32_t kSequenceCount = 1;\n", "inline constexpr int32_t curve_fade = 0;\n",
          "inline constexpr int32_t curve_pulse = 1;\n", "inline constexpr int32_t kCurveCount = 2;\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
}

// Messages are matched in part only, and for the event of kind 7 just the word "kind" is required.
// The link to "a" fails because a tag can name only a track that comes before it, and this
// sequence has no other. The point [1, 2, 3] fails because it has neither the two numbers of a
// plain point nor the six of a full one.
TEST(ProjectSequence, MistakesAreRefusedWithTheirJsonPath) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"rooms": [{"name": "r0"}], "sequences": [{"name": "s", "tracks": [{"type": "Graphic"}]}]})",
         "unknown track type \"Graphic\""},
        {R"({"rooms": [{"name": "r0"}], "sequences": [{"name": "s", "tracks": [{"type": "GroupTrack", "tags": [{"link": "a"}]}]}]})",
         "no earlier track of the sequence is named \"a\""},
        {R"({"rooms": [{"name": "r0"}], "sequences": [{"name": "s", "tracks": [{"type": "GroupTrack", "keyframes": []}]}]})",
         "a GroupTrack has no keyframes"},
        {R"({"rooms": [{"name": "r0"}], "sequences": [{"name": "s", "events": [{"kind": 7, "function": "f"}]}]})",
         "kind"},
        {R"({"rooms": [{"name": "r0"}], "curves": [{"name": "c", "channels": [{"type": "spline"}]}]})",
         "unknown channel type"},
        {R"({"rooms": [{"name": "r0"}], "curves": [{"name": "c", "channels": [{"points": [[1, 2, 3]]}]}]})",
         "six numbers"},
        {R"({"rooms": [{"name": "r0"}], "sequences": [{"name": "s"}, {"name": "s"}]})",
         "a second sequence named \"s\""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        // Build covers both parsing and writing, so this does not tell which of the two refused
        // the project.
        EXPECT_FALSE(Build(c.json, &bytes, &error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace

}  // namespace project_sequence_test
