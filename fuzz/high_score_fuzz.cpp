// Fuzz target for the high-score file reader: arbitrary bytes read as "hiscore.dat". A file
// the reader accepts must give ten rows whose names fit the record limit, and writing those
// rows out again must give a file the reader accepts with the same rows. Any read outside
// the input (the sanitizers) or broken invariant ends the run. The replay test in tests/io
// runs HighScoreFuzz_Run over the seed corpus in fuzz/corpus/high_score.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/high_score.h"

namespace high_score_fuzz {

// Paths of HighScoreFuzz_Run that an input reached.
enum HighScoreFuzzPath : unsigned {
    kHighScoreAccepted = 1,  // the reader took the file
    kHighScoreRefused = 2,   // the reader refused it
    kHighScoreNameless = 4,  // an accepted file had a row without a name
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

void PutWord(std::vector<unsigned char>* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(word >> (8 * i)));
}

// The file for rows, written from the record layout alone (not by the runner's writer).
std::vector<unsigned char> Write(const ScoreEntry (&rows)[HIGH_SCORE_PLACES]) {
    std::vector<unsigned char> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const ScoreEntry& row : rows) {
        const std::string name = row.name.value_or("");
        PutWord(&out, static_cast<uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), (4 - name.size() % 4) % 4, 0xF0);
        PutWord(&out, static_cast<uint32_t>(row.value));
    }
    const auto total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(total >> (8 * i));
    return out;
}

}  // namespace

unsigned HighScoreFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    ScoreEntry rows[HIGH_SCORE_PLACES];
    rows[0].name = "kept";
    rows[0].value = 7;
    if (!Score_Parse(data, size, rows)) {
        Require(rows[0].name == "kept" && rows[0].value == 7);  // untouched
        return kHighScoreRefused;
    }
    unsigned reached = kHighScoreAccepted;
    for (const ScoreEntry& row : rows) {
        if (!row.name) reached |= kHighScoreNameless;
        Require(!row.name || row.name->size() <= HIGH_SCORE_NAME_MAX);
    }
    const std::vector<unsigned char> again = Write(rows);
    ScoreEntry reread[HIGH_SCORE_PLACES];
    Require(Score_Parse(again.data(), again.size(), reread));
    for (int32_t i = 0; i < HIGH_SCORE_PLACES; ++i) {
        Require(reread[i].value == rows[i].value);
        Require(reread[i].name.value_or("") == rows[i].name.value_or(""));
    }
    return reached;
}

#ifndef HIGH_SCORE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { HighScoreFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace high_score_fuzz
