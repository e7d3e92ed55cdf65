// Replays the GL program record fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define GL_PROGRAM_RECORD_FUZZ_NO_ENTRY
#include "../../fuzz/gl_program_record_fuzz.cpp"

namespace gl_program_record_fuzz_replay_test {
using namespace gl_program_record_fuzz;

namespace {

TEST(GlProgramRecordFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("gl_program_record", GlProgramRecordFuzz_Run, 5,
                     kGlProgramRecordFound | kGlProgramRecordRefused | kGlProgramRecordInputs);
    std::filesystem::remove_all(Folder());
}

}  // namespace

}  // namespace gl_program_record_fuzz_replay_test
