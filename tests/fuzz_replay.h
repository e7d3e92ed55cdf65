// Replays a fuzz target's seed corpus as an ordinary test, so every target builds and its
// seeds run clean in each test run (the libFuzzer build itself is made by hand).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The whole content of a file (empty when it cannot be read).
inline std::vector<uint8_t> FuzzReplay_ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs run(data, size) over every file of fuzz/corpus/<name> and returns the OR of the
// path bits it answers; seeds counts the files run.
template <class Run>
unsigned FuzzReplay_Corpus(const char* name, Run run, int* seeds) {
    const std::filesystem::path corpus =
        std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz" / "corpus" / name;
    EXPECT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    unsigned reached = 0;
    *seeds = 0;
    if (!std::filesystem::is_directory(corpus)) return reached;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> bytes = FuzzReplay_ReadFile(entry.path());
        const uint8_t empty = 0;
        reached |= run(bytes.empty() ? &empty : bytes.data(), bytes.size());
        ++*seeds;
    }
    return reached;
}

// The replay test's check: every seed of fuzz/corpus/<name> runs clean, there are at least
// minSeeds of them, and together they reach exactly the expected path bits (a path no seed
// reaches any more, or a new one, shows as a difference of bits).
template <class Run>
void FuzzReplay_Check(const char* name, Run run, int minSeeds, unsigned expected) {
    SCOPED_TRACE(name);
    int seeds = 0;
    const unsigned reached = FuzzReplay_Corpus(name, run, &seeds);
    EXPECT_GE(seeds, minSeeds);
    EXPECT_EQ(reached, expected);
}
