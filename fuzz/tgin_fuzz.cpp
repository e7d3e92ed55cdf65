// Fuzz target for the texture-group chunk reader. The input is the chunk's payload, placed
// after an 8-byte chunk header so that its offsets are file offsets of the image. A refused
// payload must leave no groups and a message; a read one must give groups whose texts end
// inside the image, whose in-place lists lie inside it, and whose page file names never
// leave the game's folders. Any broken invariant ends the run (abort). The replay test in
// tests/sprite runs the seeds in fuzz/corpus/tgin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sprite/texture_group.h"

namespace tgin_fuzz {

// Paths of TginFuzz_Run that an input reached.
enum TginFuzzPath : unsigned {
    kTginFuzzLoaded = 1,   // the payload was read
    kTginFuzzRefused = 2,  // the payload was refused, no groups kept
    kTginFuzzGroups = 4,   // groups with entries in their lists were read
    kTginFuzzNamed = 8,    // a group's page file name was made
    kTginFuzzNewer = 16,   // a newer version was skipped
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;
constexpr size_t kHeaderSize = 8;

void Require(bool condition) {
    if (!condition) std::abort();
}

bool TextInside(const std::vector<uint8_t>& image, const char* text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (std::strcmp(text, "") == 0 && (p < image.data() || p >= image.data() + image.size())) return true;
    if (p < image.data() || p >= image.data() + image.size()) return false;
    return std::memchr(p, 0, image.size() - size_t(p - image.data())) != nullptr;
}

bool ListInside(const std::vector<uint8_t>& image, const uint8_t* list, int32_t count) {
    if (list == nullptr) return count == 0;
    return list >= image.data() && count >= 0 &&
           size_t(list - image.data()) + 4 + 4 * size_t(count) <= image.size();
}

// Whether a page file name could lead out of the game's folders: absolute, a drive, or a
// ".." part (a ".." inside a part, or a colon after the drive place, names a plain file).
bool Escapes(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':')) return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

unsigned TginFuzz_Run(const uint8_t* data, size_t size) {
    if (size > kFuzzMaxInput) return 0;
    std::vector<uint8_t> image(kHeaderSize + size);
    std::memcpy(image.data(), "TGIN", 4);
    if (size > 0) std::memcpy(image.data() + kHeaderSize, data, size);
    std::string error;
    unsigned reached = 0;
    if (!TextureGroups_Load(ImageSpan{image.data(), image.size()}, kHeaderSize, size, &error)) {
        Require(TextureGroup_Count() == 0 && error.rfind("damaged data file: TGIN: ", 0) == 0);
        return kTginFuzzRefused;
    }
    reached = kTginFuzzLoaded;
    uint32_t version = 0;
    if (size >= 4) std::memcpy(&version, data, 4);
    if (version > 1) {
        Require(TextureGroup_Count() == 0);
        reached |= kTginFuzzNewer;
    }
    for (int32_t g = 0; g < TextureGroup_Count(); ++g) {
        const TextureGroup& group = *TextureGroup_Get(g);
        Require(TextInside(image, group.name) && TextInside(image, group.folder) &&
                TextInside(image, group.extension));
        Require(ListInside(image, group.sprites, group.spriteCount) &&
                ListInside(image, group.fonts, group.fontCount) &&
                ListInside(image, group.tilesets, group.tilesetCount));
        if (!group.textures.empty() || group.spriteCount > 0) reached |= kTginFuzzGroups;
        const std::string name = TextureGroup_PageFileName(g, 0, 0);
        Require(!Escapes(name) && name.size() <= 259);
        if (!name.empty()) reached |= kTginFuzzNamed;
    }
    TextureGroups_Clear();
    return reached;
}

#ifndef TGIN_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { TginFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace tgin_fuzz
