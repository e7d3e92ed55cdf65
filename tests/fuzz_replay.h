// Replays a fuzz target's seed corpus as an ordinary test, so every target builds and its
// seeds run clean in each test run (the libFuzzer build itself is made by hand).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const uint8_t empty = 0;
        reached |= run(bytes.empty() ? &empty : reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++*seeds;
    }
    return reached;
}
