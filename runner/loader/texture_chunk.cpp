#include "loader/texture_chunk.h"

#include <algorithm>
#include <functional>

#include "loader/data_file.h"
#include "script/image_reader.h"
#include "sprite/texture_table.h"

namespace {
struct PageRecord {
    uint32_t words[7] = {};
};
}  // namespace

// Reads and checks every record of the list; false (reader failed) on the first bad one.
static bool ReadPages(ImageReader& reader, ImageSpan image, std::vector<PageRecord>* pages) {
    uint32_t count = 0;
    if (!reader.PayloadWord(0, &count, "count")) return false;
    if (!reader.TakeEntries(count, "count")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        PageRecord page;
        reader.SetContext("page " + std::to_string(i));
        if (!reader.PayloadWord(uint64_t{i} + 1, &offset, "offset")) return false;
        for (uint32_t w = 0; w < 7; ++w)
            if (!reader.RecordWord(offset, w, &page.words[w], "record")) return false;
        const uint32_t size = page.words[2];
        const uint32_t data = page.words[6];
        if (data != 0 && (data >= image.size || size > image.size - data))
            return reader.Fail("of " + std::to_string(size) + " bytes at offset " + std::to_string(data) +
                                   " lies outside the data file",
                               "page image");
        pages->push_back(page);
    }
    return true;
}

// The texture of one page, its entry filled from the record.
static int32_t MakeTexture(const uint8_t* image, const PageRecord& page, int32_t pageNumber) {
    const uint32_t size = page.words[2];
    const uint32_t data = page.words[6];
    const int32_t id = Texture_CreateFromPage(data != 0 ? image + data : nullptr, data != 0 ? size : 0,
                                              (page.words[0] & 1u) != 0);
    TextureEntry* entry = Texture_GetRecord(id);
    entry->pageNumber = pageNumber;
    entry->group = static_cast<int32_t>(page.words[5]);
    entry->mipLevels = static_cast<int32_t>(page.words[1]);
    if (entry->deviceTexture == nullptr) {
        const auto width = static_cast<int16_t>(page.words[3] & 0xFFFF);
        const auto height = static_cast<int16_t>(page.words[4] & 0xFFFF);
        entry->width = entry->deviceWidth = width;
        entry->height = entry->deviceHeight = height;
        // A zero size has no reciprocal: 0 until the drawing code repairs the entry.
        entry->texelWidth = width != 0 ? 1.0f / static_cast<float>(width) : 0.0f;
        entry->texelHeight = height != 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    }
    return id;
}

static int16_t PageField(const uint8_t* image, uint32_t entry) {
    const uint8_t* field = image + entry + 20;
    return static_cast<int16_t>(static_cast<uint16_t>(field[0] | field[1] << 8));
}

// Every TPAG entry must name one of the pages: an entry drawn from a page that does not
// exist would show another page's pixels, so the file is refused as damaged.
static bool CheckEntries(const uint8_t* image, const std::vector<uint32_t>& entries, size_t pageCount,
                         std::string* error) {
    for (uint32_t offset : entries) {
        const int16_t page = PageField(image, offset);
        if (page >= 0 && static_cast<size_t>(page) < pageCount) continue;
        *error = "damaged data file: TXTR: the texture page entry at offset " + std::to_string(offset) +
                 " names page " + std::to_string(page) + " of " + std::to_string(pageCount);
        return false;
    }
    return true;
}

// Rewrites the page field of each TPAG entry (once per entry, however often listed: a
// second rewrite would map the new id again). Files list each entry once in ascending
// order, which needs no copy; any other list is sorted and its repeats dropped first.
static void RewritePages(std::span<uint8_t> image, const std::vector<uint32_t>& entries,
                         const std::vector<int32_t>& ids) {
    std::vector<uint32_t> distinct;
    const std::vector<uint32_t>* list = &entries;
    if (std::adjacent_find(entries.begin(), entries.end(), std::greater_equal<uint32_t>()) != entries.end()) {
        distinct = entries;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        list = &distinct;
    }
    for (uint32_t offset : *list) {
        const int16_t page = PageField(image.data(), offset);
        const auto id = static_cast<uint16_t>(ids[static_cast<size_t>(page)]);
        uint8_t* field = image.data() + offset + 20;
        field[0] = static_cast<uint8_t>(id & 0xFF);
        field[1] = static_cast<uint8_t>(id >> 8);
    }
}

bool TXTR_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize,
               const std::vector<uint32_t>& texturePageEntries, std::vector<int32_t>* textureIds,
               std::string* error) {
    textureIds->clear();
    const ImageSpan span{image.data(), image.size()};
    ImageReader reader(span, payloadOffset, payloadSize, "TXTR");
    std::vector<PageRecord> pages;
    if (reader.Failed() || !ReadPages(reader, span, &pages)) {
        *error = "damaged data file: " + reader.Error();
        return false;
    }
    if (!CheckEntries(image.data(), texturePageEntries, pages.size(), error)) return false;
    for (size_t i = 0; i < pages.size(); ++i)
        textureIds->push_back(MakeTexture(image.data(), pages[i], static_cast<int32_t>(i)));
    RewritePages(image, texturePageEntries, *textureIds);
    return true;
}
