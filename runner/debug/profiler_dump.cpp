// The profiler's two reports: the text dump and the remote debugger's packet.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "buffer/buffer.h"
#include "code/code.h"
#include "code/console.h"
#include "code/value.h"
#include "debug/profiler.h"
#include "debug/profiler_internal.h"
#include "function/function_registry.h"
#include "run/command_line.h"
#include "support/load_save.h"

namespace {

// The platform query's answer for this runner, named on the dump's first line.
constexpr int32_t kThisPlatform = 0;
// Characters of one dump line before its line feed.
constexpr size_t kDumpLineChars = 1021;

// One line of the dump: all nodes of one key, wherever they stand in the tree.
struct MergedEntry {
    uint32_t key = 0;
    int64_t callCount = 0;
    int64_t totalTime = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using DumpFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Writes one printf-style line (cut at kDumpLineChars) and its line feed.
[[gnu::format(printf, 2, 3)]] static void WriteLine(std::FILE* file, const char* format, ...) {
    char line[kDumpLineChars + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputc('\n', file);
}

// Names of the code records by code index, taken once at the first dump from the list
// of all records.
static void BuildCodeNames(ProfilerRecord& p) {
    const int32_t count = std::max(Code_GetCount(), 0);
    p.codeNames.assign(static_cast<size_t>(count), std::string());
    for (const CCode* code = Code_GetListHead(); code != nullptr; code = code->next) {
        if (code->name != nullptr && code->index >= 0 && code->index < count)
            p.codeNames[code->index] = code->name;
    }
    p.codeNamesBuilt = true;
}

// The dump's name of a key: "[region]", a code record's name, a built-in's name or "<?>".
static std::string NameOf(const ProfilerRecord& p, uint32_t key) {
    const auto kind = static_cast<int32_t>(key >> 28);
    const auto index = static_cast<int32_t>(key & 0x0FFFFFFFu);
    if (kind == PROFILER_KIND_REGION) {
        const char* region = Profiler_RegionName(index);
        return std::string("[") + (region != nullptr ? region : "<?>") + "]";
    }
    if (kind == PROFILER_KIND_CODE) {
        if (index < static_cast<int32_t>(p.codeNames.size()) && !p.codeNames[index].empty()) {
            return p.codeNames[index];
        }
        return "<?>";
    }
    if (kind == PROFILER_KIND_BUILTIN) {
        const BuiltinFunction* entry = Function_GetEntry(index);
        if (entry != nullptr) return entry->name;
    }
    return "<?>";
}

// The tree without its root, merged by key in order of first appearance and sorted by
// total time, largest first.
static std::vector<MergedEntry> MergeNodes(const ProfilerRecord& p) {
    std::vector<MergedEntry> merged;
    std::unordered_map<uint32_t, size_t> position;
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const ProfilerNode& node = p.nodes[i];
        auto [it, added] = position.try_emplace(node.key, merged.size());
        if (added) merged.push_back(MergedEntry{node.key, 0, 0});
        merged[it->second].callCount += node.callCount;
        merged[it->second].totalTime += node.totalTime;
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MergedEntry& a, const MergedEntry& b) { return a.totalTime > b.totalTime; });
    return merged;
}

// a / b in single precision; 0 when b is 0 (no frame measured, a sample never popped),
// so the dump never prints "nan" or "inf".
static float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// The five header lines and the column titles.
static void WriteHeader(std::FILE* file, const ProfilerRecord& p) {
    const std::string gamePath = g_CommandLineOptions.gamePath.value_or("");
    const auto frames = static_cast<float>(p.frameCount);
    WriteLine(file, "%s (%s)", gamePath.c_str(), Profiler_PlatformName(kThisPlatform));
    WriteLine(file, "%-30s %d", "Frame Count:", p.frameCount);
    WriteLine(file, "%-30s %d", "Frame total ms:", static_cast<int32_t>(p.busyTotal / 1000));
    WriteLine(file, "%-30s %.2f", "Average frame time(ms):",
              static_cast<double>(Ratio(static_cast<float>(p.busyTotal) / 1000.0f, frames)));
    WriteLine(file, "%-30s %.2f", "Average step time(ms):",
              static_cast<double>(Ratio(static_cast<float>(p.stepTotal) / 1000.0f, frames)));
    WriteLine(file, "%s", "");
    WriteLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
}

void Profiler::Dump() {
    ProfilerRecord& p = Profiler_State();
    if (!p.created) return;
    DebugConsole_Printf("Dumping profile data to %s\n", p.dumpPath.c_str());
    // Opened through the save area's file layer: a dump inside the save area or the bundle
    // is opened beneath that folder, so a symbolic link there cannot send it elsewhere.
    DumpFile file(p.dumpPath.empty() ? nullptr : LoadSave_OpenFile(p.dumpPath.c_str(), "w"));
    if (!file) {
        DebugConsole_Printf("...FAILED to open file\n");
        return;
    }
    if (!p.codeNamesBuilt) BuildCodeNames(p);
    WriteHeader(file.get(), p);
    const auto frames = static_cast<float>(p.frameCount);
    for (const MergedEntry& entry : MergeNodes(p)) {
        const auto total = static_cast<float>(entry.totalTime);
        const auto calls = static_cast<float>(entry.callCount);
        WriteLine(file.get(), "%-50s %-12.3f %-12.3f %.3f", NameOf(p, entry.key).c_str(),
                  static_cast<double>(Ratio(total, frames) * 0.001f),
                  static_cast<double>(Ratio(total, calls) * 0.001f),
                  static_cast<double>(Ratio(calls, frames)));
    }
}

namespace {

// Typed little-endian writes through the buffer's own Write (so its alignment holds);
// remembers whether every one fitted.
class PacketWriter {
public:
    explicit PacketWriter(IBuffer* buffer) : buffer_(buffer) {}
    void S32(int32_t value) { Put(BUFFER_S32, static_cast<double>(value)); }
    void U32(uint32_t value) { Put(BUFFER_U32, static_cast<double>(value)); }
    void F32(double value) { Put(BUFFER_F32, value); }
    // The integers as raw little-endian bytes at the position.
    void Raw(const std::vector<int32_t>& values) {
        std::vector<unsigned char> bytes;
        bytes.reserve(values.size() * 4);
        for (const int32_t value : values) {
            const auto bits = static_cast<uint32_t>(value);
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<unsigned char>(bits >> shift));
        }
        if (bytes.empty()) return;
        const auto count = static_cast<int32_t>(bytes.size());
        if (buffer_->WriteBytes(bytes.data(), 1, count) != count) ok_ = false;
    }
    bool ok() const { return ok_; }

private:
    void Put(int32_t type, double value) {
        if (!ok_) return;
        RValue v;
        Value_InitReal(&v, value);
        if (buffer_->Write(type, &v) != BUFFER_OK) ok_ = false;
    }
    IBuffer* buffer_;
    bool ok_ = true;
};

}  // namespace

// The tree in table order: number, calls, time and links of every node.
static void WriteNodes(PacketWriter& out, const ProfilerRecord& p) {
    for (const ProfilerNode& node : p.nodes) {
        const auto kind = static_cast<uint32_t>(node.key >> 28);
        out.U32(kind * 100000 + (node.key & 0x0FFFFFFFu));
        out.U32(static_cast<uint32_t>(node.callCount));
        out.U32(static_cast<uint32_t>(node.totalTime));
        out.S32(node.firstChild);
        out.S32(node.nextSibling);
    }
}

bool Profiler::WriteToBuffer(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    ProfilerRecord& p = Profiler_State();
    const int32_t start = buffer->position;
    PacketWriter out(buffer);
    if (p.frameActive || p.frameCount == 0) {
        out.S32(0);
        return out.ok();
    }
    const auto nodeCount = static_cast<int32_t>(p.nodes.size());
    out.S32(p.frameCount);
    out.F32(static_cast<double>(p.busyTotal) / 1000.0);
    out.F32(static_cast<double>(p.stepTotal) / 1000.0);
    out.F32(static_cast<double>(p.wallTotal) / 1000.0);
    out.S32(nodeCount);
    if (nodeCount > 1) WriteNodes(out, p);
    out.U32(p.recordFrames ? 1 : 0);
    if (p.recordFrames) out.Raw(p.frameRecords);
    if (!out.ok()) {
        // A partial packet would be read as a whole one; keep the statistics for the
        // next request instead of losing them.
        buffer->position = start;
        return false;
    }
    p.frameRecords.clear();
    Profiler_RestartStatistics();
    return true;
}
