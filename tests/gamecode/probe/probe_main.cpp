// game_probe: the runner with the compiled game (as game_runner) driven by a probe script.
//
//   game_probe --script FILE [--out FILE] RUNNER_ARGUMENTS...
//       runs the game with the script (probe_script.h); records go to --out, else stdout
//   game_probe --pixel PNG X Y
//       prints the pixel (X, Y) of a PNG as RRGGBBAA in hex (the checks read shots so)
//   game_probe --near-centre PNG RADIUS RRGGBBAA
//       prints how many pixels of that colour lie within RADIUS of the PNG's centre
//   game_probe --recording SCRIPT FILE
//       writes the script's `# playback:` lines as a "-playback" input file (probe_recording.h)
//
// A test tool: game_runner never links it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "code/code.h"
#include "game.h"
#include "probe_recording.h"
#include "probe_run.h"
#include "probe_script.h"
#include "probe_shot.h"
#include "run/startup.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: game_probe --script FILE [--out FILE] RUNNER_ARGUMENTS...\n"
                 "       game_probe --pixel PNG X Y\n"
                 "       game_probe --near-centre PNG RADIUS RRGGBBAA\n"
                 "       game_probe --recording SCRIPT FILE\n");
    return kProbeFailed;
}

int Pixel(const std::string& path, const std::string& xText, const std::string& yText) {
    int32_t x = 0, y = 0;
    try {
        size_t xEnd = 0, yEnd = 0;
        x = std::stoi(xText, &xEnd);
        y = std::stoi(yText, &yEnd);
        if (xEnd != xText.size() || yEnd != yText.size()) return Usage();
    } catch (const std::exception&) {
        return Usage();
    }
    uint32_t rgba = 0;
    std::string error;
    if (!ProbeShot_ReadPixel(path, x, y, &rgba, &error)) {
        std::fprintf(stderr, "game_probe: %s\n", error.c_str());
        return kProbeFailed;
    }
    std::printf("%08x\n", rgba);
    return 0;
}

int NearCentre(const std::string& path, const std::string& radiusText, const std::string& colourText) {
    int32_t radius = 0;
    uint32_t rgba = 0;
    try {
        size_t radiusEnd = 0, colourEnd = 0;
        radius = std::stoi(radiusText, &radiusEnd);
        const unsigned long colour = std::stoul(colourText, &colourEnd, 16);
        if (radiusEnd != radiusText.size() || colourEnd != colourText.size() || colourText.size() != 8)
            return Usage();
        rgba = static_cast<uint32_t>(colour);
    } catch (const std::exception&) {
        return Usage();
    }
    int64_t count = 0;
    std::string error;
    if (!ProbeShot_CountNearCentre(path, radius, rgba, &count, &error)) {
        std::fprintf(stderr, "game_probe: %s\n", error.c_str());
        return kProbeFailed;
    }
    std::printf("%lld\n", static_cast<long long>(count));
    return 0;
}

int Recording(const std::string& scriptPath, const std::string& path) {
    std::ifstream file(scriptPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "game_probe: cannot read %s\n", scriptPath.c_str());
        return kProbeFailed;
    }
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::string error;
    if (!ProbeRecording_Write(text, path, &error)) {
        std::fprintf(stderr, "game_probe: %s: %s\n", scriptPath.c_str(), error.c_str());
        return kProbeFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--pixel") return Pixel(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == "--near-centre") return NearCentre(args[1], args[2], args[3]);
    if (args.size() == 3 && args[0] == "--recording") return Recording(args[1], args[2]);

    std::string scriptPath, outPath;
    std::vector<char*> runnerArgs = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--script" || arg == "--out") && i + 1 < argc) {
            (arg == "--script" ? scriptPath : outPath) = argv[++i];
        } else {
            runnerArgs.push_back(argv[i]);
        }
    }
    if (scriptPath.empty()) return Usage();

    std::ifstream file(scriptPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "game_probe: cannot read %s\n", scriptPath.c_str());
        return kProbeFailed;
    }
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    ProbeScript script;
    std::string error;
    if (!ProbeScript_Parse(text, &script, &error)) {
        std::fprintf(stderr, "game_probe: %s: %s\n", scriptPath.c_str(), error.c_str());
        return kProbeFailed;
    }
    std::ofstream outFile;
    if (!outPath.empty()) {
        outFile.open(outPath, std::ios::trunc);
        if (!outFile) {
            std::fprintf(stderr, "game_probe: cannot write %s\n", outPath.c_str());
            return kProbeFailed;
        }
    }
    ProbeRun_Install(std::move(script), outPath.empty() ? &std::cout : &outFile);
    CompiledCode_SetGame(Game_CompiledCodeInit);
    const int runnerExit = RunnerMain(static_cast<int>(runnerArgs.size()), runnerArgs.data());
    return ProbeRun_Finish(runnerExit);
}
