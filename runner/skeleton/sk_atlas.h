// Texture atlas descriptions of skeletal animations: the text lists pages (an image file
// and its size) and the named regions packed on each page. Regions are what attachments
// of a skeleton draw.
//
// The text is untrusted: sizes and positions are checked, a region outside its page or a
// field with a bad number refuses the whole atlas with a message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SkAtlasPage {
    std::string name;  // the image file, relative to the atlas's folder
    int32_t width = 0;
    int32_t height = 0;
    void* rendererObject = nullptr;  // set by the page hook (the owner's texture record)
};

struct SkAtlasRegion {
    std::string name;
    int32_t page = 0;                             // index into the atlas's pages
    int32_t x = 0, y = 0, width = 0, height = 0;  // packed rectangle on the page, pixels
    float offsetX = 0, offsetY = 0;               // whitespace stripped at left and bottom
    int32_t originalWidth = 0, originalHeight = 0;
    int32_t degrees = 0;  // 0, or 90 when packed turned a quarter clockwise
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// Called for each page once it is read (may replace width and height and set the
// renderer object) and for each page when the atlas is disposed.
struct SkAtlasHooks {
    void (*createPage)(SkAtlasPage* page, const std::string& path, void* user) = nullptr;
    void (*disposePage)(SkAtlasPage* page, void* user) = nullptr;
    void* user = nullptr;
};

class SkAtlas {
public:
    ~SkAtlas();
    // The region of that name, or null.
    const SkAtlasRegion* FindRegion(const std::string& name) const;

    std::vector<SkAtlasPage> pages;
    std::vector<SkAtlasRegion> regions;
    SkAtlasHooks hooks;
};

// Most pages and regions one atlas may hold, and the largest page side.
constexpr size_t kSkAtlasMaxPages = 4096;
constexpr size_t kSkAtlasMaxRegions = 1 << 20;
constexpr int32_t kSkAtlasMaxSide = 1 << 16;

// Parses an atlas text; page paths are the directory prefix followed by the page name.
// Null and a message in error when the text is refused.
std::unique_ptr<SkAtlas> SkAtlas_Parse(const char* text, size_t size, const std::string& directory,
                                       const SkAtlasHooks& hooks, std::string* error);
// Builds a one-page, one-region atlas in code (custom attachments made from sprites).
std::unique_ptr<SkAtlas> SkAtlas_MakeSingle(const std::string& pageName, int32_t pageWidth,
                                            int32_t pageHeight, const std::string& regionName, int32_t width,
                                            int32_t height, float u, float v, float u2, float v2,
                                            void* rendererObject, const SkAtlasHooks& hooks);
