/*
 * Reads a table of named texture-page entries from the loaded data file and answers lookups by
 * name. Loading first empties the list and the fallback, then checks the records through
 * ImageReader and installs the new list only if the whole table passes. Entries point into the
 * file image, which must outlive them. The fallback points into the list, so it has to be chosen
 * again after a load.
 */
#include "sprite/embedded_images.h"

#include <cstring>
#include <vector>

#include "script/image_reader.h"

namespace {
std::vector<EmbeddedImage>& Images() {
    static std::vector<EmbeddedImage> images;
    return images;
}
const EmbeddedImage* g_fallback = nullptr;
}  // namespace

bool EmbeddedImages_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize,
                         std::string* error) {
    EmbeddedImages_Clear();
    const ImageSpan span{image.data(), image.size()};
    ImageReader reader(span, payloadOffset, payloadSize, "EMBI");
    uint32_t version = 0, count = 0;
    if (reader.PayloadWord(0, &version, "version") && version != 1)
        reader.Fail("is " + std::to_string(version) + ", not 1", "version");
    if (reader.PayloadWord(1, &count, "count")) reader.TakeEntries(count, "count");
    std::vector<EmbeddedImage> images;
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i) {
        reader.SetContext("image " + std::to_string(i));
        uint32_t nameOffset = 0, entryOffset = 0;
        EmbeddedImage record;
        // Words 0 and 1 are the version and count, so image 3 has its name offset in word 8 and
        // its entry offset in word 9. The 64-bit index keeps the doubling from wrapping for a
        // large count.
        if (!reader.PayloadWord(2 + uint64_t{i} * 2, &nameOffset, "name") ||
            !reader.PayloadWord(3 + uint64_t{i} * 2, &entryOffset, "entry") ||
            !reader.Text(nameOffset, &record.name, "name"))
            break;
        if (entryOffset != 0) {
            // The first test keeps the subtraction from wrapping below zero, and subtracting
            // instead of adding keeps a large offset from overflowing.
            if (entryOffset >= image.size() || image.size() - entryOffset < sizeof(TexturePageEntry)) {
                reader.Fail("at offset " + std::to_string(entryOffset) + " lies outside the data file",
                            "entry");
                break;
            }
            record.entry = reinterpret_cast<TexturePageEntry*>(image.data() + entryOffset);
        }
        images.push_back(record);
    }
    if (reader.Failed()) {
        *error = "damaged data file: " + reader.Error();
        return false;
    }
    Images() = std::move(images);
    return true;
}

const EmbeddedImage* EmbeddedImages_Find(const char* name, bool substring) {
    if (name == nullptr) return nullptr;
    for (const EmbeddedImage& image : Images()) {
        if (image.name == nullptr) continue;
        if (substring ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0)
            return &image;
    }
    return nullptr;
}

void EmbeddedImages_FindFallback() {
    g_fallback = EmbeddedImages_Find("fallbacktexture", true);
}

const EmbeddedImage* EmbeddedImages_GetFallback() {
    return g_fallback;
}

void EmbeddedImages_Clear() {
    Images().clear();
    g_fallback = nullptr;
}
