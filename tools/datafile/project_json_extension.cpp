/*
 * Turns the project's "extensions" array into packages, a list of libraries to copy and
 * pre-graphics sections, then writes these out in two separate ways. ProjectExtensions_Read fills
 * one ProjectExtensions through ReadPackage, passing a single id allocator across all packages so
 * that function ids stay unique in the whole project. The packages go on to
 * ProjectExtensions_Encode for the data file, while ProjectExtensions_Install uses the libraries
 * and sections to fill the output folder. Malformed JSON is reported through Node::Fail, but
 * Install returns false with a message.
 */
#include "datafile/project_json_extension.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace datafile {

namespace {

constexpr int32_t kTypeText = 1;
constexpr int32_t kTypeNumber = 2;
constexpr size_t kMaxArguments = 16;
constexpr int32_t kMaxFunctionId = 1 << 20;

// Shared by every function of every package in one read. next only moves forward and is a starting
// point for the search, not a promise that the id is free.
struct IdAllocator {
    std::set<int32_t> used;
    int32_t next = 0;
};

// Has no return after the last test, so it depends on Fail not returning.
int32_t ReadType(const Node& n) {
    const std::string type = n.Text();
    if (type == "text") return kTypeText;
    if (type == "number") return kTypeNumber;
    n.Fail("a type is \"number\" or \"text\"");
}

ExtensionFunction ReadFunction(const Node& n, IdAllocator* ids) {
    n.ExpectObject({"name", "external", "id", "kind", "args", "result"});
    ExtensionFunction function;
    function.name = n.Require("name").Text();
    // Set before the optional read, so a function without "external" is looked up under its own
    // name.
    function.externalName = function.name;
    ReadText(n, "external", &function.externalName);
    function.kind = 11;
    ReadInt(n, "kind", &function.kind);
    // Ids are handed out in reading order. With no id, then id 1, then no id, the functions get 0,
    // 1 and 2. An explicit id that an earlier function already received automatically is refused,
    // so adding an explicit 0 after an automatic first function fails.
    if (auto id = n.Get("id")) {
        function.id = static_cast<int32_t>(id->Integer(0, kMaxFunctionId));
    } else {
        while (ids->used.count(ids->next) != 0) ++ids->next;
        function.id = ids->next;
    }
    // Both the given and the automatic ids are recorded here; without this the search above could
    // hand out a given id again.
    if (!ids->used.insert(function.id).second)
        n.Fail("function id " + std::to_string(function.id) + " is taken");
    if (auto args = n.Get("args")) {
        for (const Node& a : args->Elements()) function.argumentTypes.push_back(ReadType(a));
        if (function.argumentTypes.size() > kMaxArguments) args->Fail("at most 16 arguments");
    }
    if (auto result = n.Get("result")) function.resultType = ReadType(*result);
    return function;
}

// The kind is stored as a number, but the value is read as text whichever kind it is and stored
// encoded: "true" becomes "dHJ1ZQ==".
ExtensionOption ReadOption(const Node& n) {
    n.ExpectObject({"name", "kind", "value"});
    ExtensionOption option;
    option.name = n.Require("name").Text();
    const Node kind = n.Require("kind");
    const std::string k = kind.Text();
    if (k == "bool") {
        option.kind = 0;
    } else if (k == "number") {
        option.kind = 1;
    } else if (k == "text") {
        option.kind = 2;
    } else {
        kind.Fail("an option kind is \"bool\", \"number\" or \"text\"");
    }
    option.value = ProjectExtensions_Base64(n.Require("value").Text());
    return option;
}

void ReadPackage(const Node& n, IdAllocator* ids, ProjectExtensions* out) {
    n.ExpectObject({"name", "id", "third", "files", "options", "pre_graphics_init"});
    ExtensionPackage package;
    package.name = n.Require("name").Text();
    package.idText = package.name;
    ReadText(n, "id", &package.idText);
    ReadText(n, "third", &package.thirdText);
    if (auto files = n.Get("files")) {
        for (const Node& f : files->Elements()) {
            f.ExpectObject({"file", "source", "init", "final", "kind", "functions"});
            ExtensionFile file;
            file.fileName = f.Require("file").Text();
            ReadText(f, "init", &file.initFunction);
            ReadText(f, "final", &file.finalFunction);
            file.kind = 1;
            ReadInt(f, "kind", &file.kind);
            if (auto functions = f.Get("functions"))
                for (const Node& fn : functions->Elements()) file.functions.push_back(ReadFunction(fn, ids));
            // A file without "source" is still described in the package but nothing is copied for
            // it. The name is taken before the file is moved into the package, since the move may
            // leave it empty.
            if (auto source = f.Get("source")) out->libraries.push_back({*file.fileName, source->Text()});
            package.files.push_back(std::move(file));
        }
    }
    if (auto options = n.Get("options"))
        for (const Node& o : options->Elements()) package.options.push_back(ReadOption(o));
    // The section is copied from the package name here, ahead of the move of the package at the
    // end.
    if (auto pre = n.Get("pre_graphics_init")) {
        pre->ExpectObject({"files", "arg"});
        ProjectPreGraphicsInit init;
        init.section = *package.name;
        init.files = pre->Require("files").Text();
        if (auto arg = pre->Get("arg")) init.argument = arg->Text();
        out->preGraphics.push_back(init);
    }
    out->packages.push_back(std::move(package));
}

bool IsElf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // A file that cannot be opened or holds fewer than four bytes gives false, the same as a wrong
    // signature. The literal is split because E is a hex digit and would otherwise be taken into
    // the \x7F escape.
    return in && in.read(magic, 4) &&
           std::string(magic, 4) ==
               "\x7F"
               "ELF";
}

}  // namespace

ProjectExtensions ProjectExtensions_Read(const Node& n) {
    ProjectExtensions out;
    IdAllocator ids;
    std::set<std::string> names;
    for (const Node& p : n.Elements()) {
        ReadPackage(p, &ids, &out);
        // The name is looked up in the stored package because ReadPackage has already moved it
        // there.
        if (!names.insert(*out.packages.back().name).second)
            p.Fail("duplicate extension name \"" + *out.packages.back().name + "\"");
    }
    return out;
}

void ProjectExtensions_Encode(ImageBuilder& builder, const ProjectExtensions& extensions) {
    // Extn_Encode takes a list whose entries may be absent, so the packages are copied into
    // optionals that all hold a value.
    std::vector<std::optional<ExtensionPackage>> packages(extensions.packages.begin(),
                                                          extensions.packages.end());
    Extn_Encode(builder, packages);
}

std::string ProjectExtensions_Base64(const std::string& text) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Whole groups of three bytes become four characters. The test is written as i + 2 < size
    // because size - 2 would wrap round for texts shorter than two bytes.
    for (; i + 2 < text.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte above 0x7F would otherwise
        // spread its sign over the higher bits.
        const uint32_t v =
            uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8 | uint8_t(text[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    // One or two bytes are left over and are padded to four characters: "M" gives "TQ==" and "Ma"
    // gives "TWE=". An empty text or a multiple of three gets no padding.
    const size_t rest = text.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(text[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(text[i + 1])) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string ProjectExtensions_OptionsIni(const ProjectExtensions& extensions) {
    std::string text;
    for (const ProjectPreGraphicsInit& init : extensions.preGraphics) {
        text += "[" + init.section + "]\r\n";
        text += "PreGraphicsInitFile=" + init.files + "\r\n";
        // The argument line is left out when there is no argument, so a section may have only its
        // file line.
        if (!init.argument.empty()) text += "PreGraphicsInitArg=" + init.argument + "\r\n";
    }
    return text;
}

bool ProjectExtensions_Install(const ProjectExtensions& extensions, const std::string& baseDir,
                               const std::string& outDir, std::string* error) {
    namespace fs = std::filesystem;
    // Stops at the first failure; libraries copied before it stay in outDir.
    std::set<std::string> written;
    std::error_code failed;
    fs::create_directories(outDir, failed);
    for (const ProjectExtensionLibrary& library : extensions.libraries) {
        const fs::path from = fs::path(baseDir) / library.source;
        // The name must have no folder part: "lib/a.so" differs from its last component "a.so" and
        // is refused. The insert then catches a second library that would overwrite the first.
        if (fs::path(library.fileName).filename() != fs::path(library.fileName) ||
            !written.insert(library.fileName).second) {
            *error = "extension library \"" + library.fileName + "\": not one file name of its own";
            return false;
        }
        // Also the check that catches a missing source, since IsElf is false for a file it cannot
        // open.
        if (!IsElf(from)) {
            *error =
                "extension library \"" + library.fileName + "\": " + from.string() + " is not an ELF file";
            return false;
        }
        fs::copy_file(from, fs::path(outDir) / library.fileName, fs::copy_options::overwrite_existing,
                      failed);
        if (failed) {
            *error = "extension library \"" + library.fileName + "\": cannot copy " + from.string() + ": " +
                     failed.message();
            return false;
        }
    }
    const std::string ini = ProjectExtensions_OptionsIni(extensions);
    // With no pre-graphics sections nothing is written, and an options.ini already in the folder
    // is left as it is.
    if (ini.empty()) return true;
    // Binary mode keeps the \r\n endings as built; text mode on Windows would turn them into
    // \r\r\n.
    std::ofstream out(fs::path(outDir) / "options.ini", std::ios::binary | std::ios::trunc);
    out << ini;
    if (!out) {
        *error = outDir + "/options.ini: cannot write the file";
        return false;
    }
    return true;
}

}  // namespace datafile
