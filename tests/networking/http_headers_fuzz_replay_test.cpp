// Replays the response-header fuzz target over its seed corpus: every seed runs clean, and
// the seeds reach blocks with entries and blocks without any.
#include "fuzz_replay.h"
#include "support/ds_registry.h"

#define HTTP_HEADERS_FUZZ_NO_ENTRY
#include "../../fuzz/http_headers_fuzz.cpp"

namespace http_headers_fuzz_replay_test {
using namespace http_headers_fuzz;

namespace {

TEST(HttpHeadersFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    DsTables_ResetForTest();
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus("http_headers", HttpHeadersFuzz_Run, &seeds);
    EXPECT_GE(seeds, 8);
    EXPECT_EQ(reached, unsigned{kHttpHeadersFuzzEntries | kHttpHeadersFuzzNone});
    DsTables_ResetForTest();
}

}  // namespace

}  // namespace http_headers_fuzz_replay_test
