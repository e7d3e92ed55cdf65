// Starting a small game through the runner's own entry, as its main() does: the game's data
// file is written to disk and handed over with "-game", and what the consoles print is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/console.h"
#include "datafile/chunk_header.h"
#include "loader/loader_test_support.h"
#include "run/startup.h"

// The one-object, two-room game of the loader tests named name, with the test's chunks after
// its header, of runtime generation 2 (the newer timing model) or 1 (the older); the second
// room stays unvisited.
inline std::vector<uint8_t> RunnerEntry_Game(const char* name, const loadtest::Extra& extra = {},
                                             int32_t runtimeGeneration = 2) {
    datafile::Gen8Chunk header;
    header.runtimeGeneration = runtimeGeneration;
    header.roomOrder = {0, 1};
    header.displayName = name;
    header.gameName = name;
    return loadtest::MinimalFile(extra, header);
}

// Writes bytes to file and runs the entry on it with the extra arguments; the exit code, with
// what the consoles printed in *printed.
inline int RunnerEntry_Run(const std::filesystem::path& file, const std::vector<uint8_t>& bytes,
                           const std::vector<std::string>& extra, std::string* printed) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::string> args = {"runner", "-game", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    Console_BeginCapture();
    const int code = RunnerMain(static_cast<int>(argv.size()), argv.data());
    *printed = Console_EndCapture();
    return code;
}
