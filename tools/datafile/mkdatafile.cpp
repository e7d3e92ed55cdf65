// mkdatafile: the data-file tool.
//   mkdatafile build PROJECT.json -o DIR [--functions LIST] [--name FILE] [--assets DIR]
//       writes DIR/data.win (or DIR/FILE) from a JSON project description; images named
//       "generated:NAME" are read from the --assets folder (where the build's generators
//       wrote them)
//   mkdatafile gen-header PROJECT.json -o HEADER [--functions LIST] [--namespace NAME]
//       writes the asset indices for compiled code as a C++ header
//   mkdatafile dump FILE [--chunks]
//       describes a data file: its chunks and their decoded records
// Exit codes: 0 success, 1 failure (message on standard error), 2 wrong usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datafile/datafile_dump.h"
#include "datafile/project_build.h"
#include "datafile/project_header.h"
#include "datafile/project_json.h"
#include "datafile/project_json_sound.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: mkdatafile build PROJECT.json -o DIR [--functions LIST] [--name FILE] [--assets DIR]\n"
    "       mkdatafile gen-header PROJECT.json -o HEADER [--functions LIST] [--namespace NAME]\n"
    "       mkdatafile dump FILE [--chunks]\n";

// The command line after the command word: one positional argument and named options.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // options that take a value
    std::map<std::string, bool> switches;       // options without one
};

// Splits args into positional arguments and the options the command allows; false (with
// *error) on an unknown option or one missing its value.
bool ParseArguments(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                    const std::vector<std::string>& switches, Arguments* out, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a[0] != '-') {
            out->positional.push_back(a);
        } else if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            out->values[a] = args[++i];
        } else if (std::find(switches.begin(), switches.end(), a) != switches.end()) {
            out->switches[a] = true;
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

std::optional<std::string> Value(const Arguments& a, const std::string& key) {
    auto it = a.values.find(key);
    return it == a.values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

int Fail(const std::string& message) {
    std::cerr << "mkdatafile: " << message << "\n";
    return kExitFailure;
}

int Usage(const std::string& message) {
    std::cerr << "mkdatafile: " << message << "\n" << kUsage;
    return kExitUsage;
}

int Build(const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    if (!ParseArguments(args, {"-o", "--functions", "--name", "--assets"}, {}, &a, &error))
        return Usage(error);
    if (a.positional.size() != 1 || !Value(a, "-o")) return Usage("build needs PROJECT.json and -o DIR");
    datafile::Project project;
    if (!datafile::Project_Load(a.positional[0], Value(a, "--functions"), &project, &error))
        return Fail(error);
    if (auto assets = Value(a, "--assets")) {
        datafile::ProjectSprites_ResolveGenerated(&project.sprites, *assets);
        datafile::ProjectTileSets_ResolveGenerated(&project.tileSets, *assets);
    }
    std::vector<uint8_t> image;
    std::vector<datafile::ProjectPageFile> pageFiles;
    if (!datafile::Project_BuildImage(project, &image, &pageFiles, &error))
        return Fail(a.positional[0] + ": " + error);
    const std::string path = *Value(a, "-o") + "/" + Value(a, "--name").value_or("data.win");
    if (!datafile::Project_WriteFile(image, path, &error)) return Fail(error);
    for (const datafile::ProjectPageFile& page : pageFiles)
        if (!datafile::Project_WriteFile(page.bytes, *Value(a, "-o") + "/" + page.path, &error))
            return Fail(error);
    // Streamed sounds are played from files beside the data file.
    const std::string baseDir = std::filesystem::path(a.positional[0]).parent_path().string();
    if (!datafile::ProjectSounds_CopyStreams(project.sounds, baseDir, *Value(a, "-o"), &error))
        return Fail(error);
    // Extension libraries and their pre-graphics options.ini sit there too.
    if (!datafile::ProjectExtensions_Install(project.extensions, baseDir, *Value(a, "-o"), &error))
        return Fail(error);
    return 0;
}

int GenHeader(const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    if (!ParseArguments(args, {"-o", "--functions", "--namespace"}, {}, &a, &error)) return Usage(error);
    if (a.positional.size() != 1 || !Value(a, "-o"))
        return Usage("gen-header needs PROJECT.json and -o HEADER");
    const std::string nameSpace = Value(a, "--namespace").value_or("asset");
    if (!datafile::ProjectHeader_IsNamespace(nameSpace)) return Usage("bad namespace \"" + nameSpace + "\"");
    datafile::Project project;
    if (!datafile::Project_Load(a.positional[0], Value(a, "--functions"), &project, &error))
        return Fail(error);
    const std::string text = datafile::Project_GenerateHeader(project, nameSpace, a.positional[0]);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (!datafile::Project_WriteFile(bytes, *Value(a, "-o"), &error)) return Fail(error);
    return 0;
}

int Dump(const std::vector<std::string>& args) {
    Arguments a;
    std::string error;
    if (!ParseArguments(args, {}, {"--chunks"}, &a, &error)) return Usage(error);
    if (a.positional.size() != 1) return Usage("dump needs one FILE");
    std::ifstream in(a.positional[0], std::ios::binary);
    if (!in) return Fail(a.positional[0] + ": cannot open the file");
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(a.positional[0] + ": cannot read the file");
    datafile::DumpOptions options;
    options.records = a.switches.count("--chunks") == 0;
    std::string text;
    const bool sound = datafile::Datafile_Dump(image, options, &text);
    std::cout << text;
    if (!sound) return Fail(a.positional[0] + ": the file is damaged (see above)");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "build") return Build(args);
        if (command == "gen-header") return GenHeader(args);
        if (command == "dump") return Dump(args);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return Usage("unknown command \"" + command + "\"");
}
