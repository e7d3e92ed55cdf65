// Fuzz target for the INI parser and writer. The bytes are cut at the first NUL into a
// file text and a section/key/value triple (cut at the next NULs). The text is parsed, the
// triple written, and the model turned into text and parsed again: the second model must
// equal the first one with its lists reversed (the writer quotes and escapes so that every
// name and value reads back whole). Any difference ends the run (abort). The libFuzzer build
// is made by hand (clang -fsanitize=fuzzer,address with runner_core); the replay test in
// tests/base runs IniFuzz_Run over the seed corpus in fuzz/corpus/ini.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ini_file.h"
#include "fuzz_support.h"

namespace ini_fuzz {

// Paths of IniFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum IniFuzzPath : unsigned {
    kIniFuzzSection = 1,   // the text held a section
    kIniFuzzEscaped = 2,   // a value needed the escaped single-quoted form
    kIniFuzzLongName = 4,  // a key name ran over a line end
    kIniFuzzWritten = 8,   // the triple was stored
};

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

using Keys = std::vector<std::pair<std::string, std::string>>;
using Model = std::vector<std::pair<std::string, Keys>>;

// The model in list order (newest first).
Model Snapshot(const CIniFile& ini) {
    Model model;
    for (const IniSection* s = ini.Sections(); s != nullptr; s = s->next.get()) {
        Keys keys;
        for (const IniKey* k = s->keys.get(); k != nullptr; k = k->next.get())
            keys.emplace_back(k->name, k->value);
        model.emplace_back(s->name, std::move(keys));
    }
    return model;
}

// The model with its sections and each section's keys in the other order.
Model Reversed(Model model) {
    std::reverse(model.begin(), model.end());
    for (auto& section : model) std::reverse(section.second.begin(), section.second.end());
    return model;
}

std::string_view NextField(std::string_view* rest) {
    const size_t end = rest->find('\0');
    const std::string_view field = rest->substr(0, end);
    rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
    return field;
}

unsigned PathsOf(const Model& model) {
    unsigned reached = model.empty() ? 0u : kIniFuzzSection;
    for (const auto& section : model) {
        for (const auto& key : section.second) {
            if (key.second.find_first_of("\"\r\n") != std::string::npos) reached |= kIniFuzzEscaped;
            if (key.first.find_first_of("\r\n") != std::string::npos) reached |= kIniFuzzLongName;
        }
    }
    return reached;
}

}  // namespace

unsigned IniFuzz_Run(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string text(NextField(&rest));
    const std::string section(NextField(&rest));
    const std::string key(NextField(&rest));
    const std::string value(rest);
    CIniFile ini;
    Require(ini.FromString(text));
    unsigned reached = 0;
    if (!text.empty() && rest.data() != nullptr && size > text.size()) {
        const bool stored = ini.SetValue(section.c_str(), key.c_str(), value.c_str());
        Require(stored == IniFile_IsWritableName(section.c_str(), key.c_str()));
        if (stored && section != "SYSTEM_COMMAND") {
            const IniKey* found = ini.FindValue(section, key);
            Require(found != nullptr && found->value == value.c_str());
            reached |= kIniFuzzWritten;
        }
    }
    const Model first = Snapshot(ini);
    reached |= PathsOf(first);
    CIniFile again;
    Require(again.FromString(ini.ToText()));
    Require(Snapshot(again) == Reversed(first));
    return reached;
}

#ifndef INI_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { IniFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace ini_fuzz
