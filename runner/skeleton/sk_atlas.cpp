/*
 * Turns atlas text into pages and regions with texture coordinates, in two passes. SkAtlas_Parse
 * first feeds each line to a Parser, which keeps its place between lines and applies each field to
 * the page or region added last. Only once the whole text is accepted do the page hooks run, and
 * then Parser::Finish checks each region against its page's final size and computes its
 * coordinates. Any failure stops the work with a null result and a message. SkAtlas_MakeSingle
 * skips the text and takes its coordinates ready-made.
 */
#include "skeleton/sk_atlas.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Stripping '\r' as well lets texts with CRLF line ends parse like those with plain newlines.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// The comma-separated values after "key:".
std::vector<std::string> Values(const std::string& rest) {
    // There is always at least one value: an empty rest gives one empty string, so RegionField can
    // read values[0] unchecked.
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t comma = rest.find(',', start);
        out.push_back(
            Trim(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        // Stops after nine values, which bounds the work on a long line; no field reads more than
        // four.
        if (comma == std::string::npos || out.size() > 8) break;
        start = comma + 1;
    }
    return out;
}

// Accepts a whole decimal number from -kSkAtlasMaxSide to kSkAtlasMaxSide, so "12px" and an empty
// value are refused. The range also keeps sums such as x + width in Place far from int32_t
// overflow. On failure out is not written.
bool ParseInt(const std::string& s, int32_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < -kSkAtlasMaxSide || v > kSkAtlasMaxSide) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Reads n integers from the values; false when there are fewer or one is bad.
bool Ints(const std::vector<std::string>& values, size_t n, int32_t* out) {
    // Surplus values are ignored; only the first n are read.
    if (values.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!ParseInt(values[i], &out[i])) return false;
    return true;
}

// Page names stay inside the atlas's folder: no absolute paths, no parent steps.
bool SafePageName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // Compares whole path components, split at either slash: "a/../b.png" is refused while
    // "a..b.png" passes. A name ending in a slash makes start equal the size, which compare still
    // accepts as a position.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Line must have seen the whole text before Finish is called, since a region's fields may come in
// any order and its page size may still be replaced by a hook.
class Parser {
public:
    Parser(SkAtlas* atlas, std::string* error) : atlas_(atlas), error_(error) {}

    bool Line(const std::string& raw, size_t number) {
        line_ = number;
        const std::string line = Trim(raw);
        if (line.empty()) {
            // A blank line ends a page once it has regions (one after the header is spacing).
            if (inRegion_) pageNext_ = true;
            return true;
        }
        const size_t colon = line.find(':');
        // A line without a colon is a name; whether it names a page or a region depends on the
        // blank lines before it.
        if (colon == std::string::npos) return Name(line);
        const std::string key = Trim(line.substr(0, colon));
        const std::vector<std::string> values = Values(line.substr(colon + 1));
        if (atlas_->pages.empty()) return Fail("field before the first page");
        return inRegion_ ? RegionField(key, values) : PageField(key, values);
    }

    bool Finish() {
        for (SkAtlasRegion& r : atlas_->regions)
            if (!Place(r)) return false;
        return true;
    }

private:
    bool Fail(const std::string& what) {
        *error_ = "atlas line " + std::to_string(line_) + ": " + what;
        return false;
    }

    bool Name(const std::string& name) {
        // A name starts a page at the beginning of the text or after a blank line that followed a
        // region; otherwise it adds a region to the last page.
        if (pageNext_ || atlas_->pages.empty()) {
            if (!SafePageName(name)) return Fail("page name \"" + name + "\" leaves the atlas folder");
            if (atlas_->pages.size() >= kSkAtlasMaxPages) return Fail("too many pages");
            atlas_->pages.push_back(SkAtlasPage{name, 0, 0, nullptr});
            pageNext_ = false;
            inRegion_ = false;
            return true;
        }
        if (atlas_->regions.size() >= kSkAtlasMaxRegions) return Fail("too many regions");
        SkAtlasRegion region;
        region.name = name;
        region.page = static_cast<int32_t>(atlas_->pages.size() - 1);
        // A negative original width marks "not given", which Place later replaces with the packed
        // size.
        region.originalWidth = -1;
        atlas_->regions.push_back(region);
        inRegion_ = true;
        return true;
    }

    // The size is optional here, because a page hook may supply it; Place refuses a region whose
    // page still has none.
    bool PageField(const std::string& key, const std::vector<std::string>& values) {
        if (key != "size") return true;  // format, filter, repeat, pma: the engine decides these
        int32_t v[2];
        if (!Ints(values, 2, v) || v[0] <= 0 || v[1] <= 0) return Fail("bad page size");
        atlas_->pages.back().width = v[0];
        atlas_->pages.back().height = v[1];
        return true;
    }

    // The same values can come in two forms: "bounds: 2, 4, 30, 40" equals "xy: 2, 4" plus "size:
    // 30, 40", and "offsets" joins "offset" and "orig". A later field overwrites an earlier one.
    bool RegionField(const std::string& key, const std::vector<std::string>& values) {
        SkAtlasRegion& r = atlas_->regions.back();
        int32_t v[4];
        if (key == "bounds") {
            if (!Ints(values, 4, v)) return Fail("bad bounds");
            r.x = v[0], r.y = v[1], r.width = v[2], r.height = v[3];
        } else if (key == "xy") {
            if (!Ints(values, 2, v)) return Fail("bad xy");
            r.x = v[0], r.y = v[1];
        } else if (key == "size") {
            if (!Ints(values, 2, v)) return Fail("bad size");
            r.width = v[0], r.height = v[1];
        } else if (key == "offsets") {
            if (!Ints(values, 4, v)) return Fail("bad offsets");
            r.offsetX = static_cast<float>(v[0]), r.offsetY = static_cast<float>(v[1]);
            r.originalWidth = v[2], r.originalHeight = v[3];
        } else if (key == "orig") {
            if (!Ints(values, 2, v)) return Fail("bad orig");
            r.originalWidth = v[0], r.originalHeight = v[1];
        } else if (key == "offset") {
            if (!Ints(values, 2, v)) return Fail("bad offset");
            r.offsetX = static_cast<float>(v[0]), r.offsetY = static_cast<float>(v[1]);
        } else if (key == "rotate") {
            const std::string& s = values[0];
            if (s == "true")
                r.degrees = 90;
            else if (s == "false")
                r.degrees = 0;
            else if (!ParseInt(s, &r.degrees) || (r.degrees != 0 && r.degrees != 90))
                return Fail("bad rotate");
        }
        return true;  // index and other keys are not used
    }

    // Checks the region against its page and works out its texture coordinates.
    bool Place(SkAtlasRegion& r) {
        const SkAtlasPage& page = atlas_->pages[static_cast<size_t>(r.page)];
        if (page.width <= 0 || page.height <= 0) {
            *error_ = "atlas page \"" + page.name + "\" has no size";
            return false;
        }
        if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0) {
            *error_ = "atlas region \"" + r.name + "\" has a negative position or size";
            return false;
        }
        // Width and height are stored unturned, so a quarter turn swaps them on the page. With
        // bounds 10, 20, 30, 40 and 90 degrees on a 100 by 100 page, the region covers 40 by 30
        // pixels, giving u 0.1, v 0.2, u2 0.5 and v2 0.5.
        const int32_t packedW = r.degrees == 90 ? r.height : r.width;
        const int32_t packedH = r.degrees == 90 ? r.width : r.height;
        if (r.x + packedW > page.width || r.y + packedH > page.height) {
            *error_ = "atlas region \"" + r.name + "\" lies outside its page";
            return false;
        }
        if (r.originalWidth < 0) r.originalWidth = r.width, r.originalHeight = r.height;
        r.u = static_cast<float>(r.x) / page.width;
        r.v = static_cast<float>(r.y) / page.height;
        r.u2 = static_cast<float>(r.x + packedW) / page.width;
        r.v2 = static_cast<float>(r.y + packedH) / page.height;
        return true;
    }

    SkAtlas* atlas_;
    std::string* error_;
    size_t line_ = 0;
    bool pageNext_ = true;
    bool inRegion_ = false;
};

}  // namespace

// The dispose hook sees every page, including those of an atlas that Finish refused after the
// create hooks ran. A text refused earlier has no hooks set yet, so nothing is called.
SkAtlas::~SkAtlas() {
    if (hooks.disposePage == nullptr) return;
    for (SkAtlasPage& page : pages) hooks.disposePage(&page, hooks.user);
}

// A linear, case-sensitive search; with duplicate names the first region wins. The pointer refers
// into the regions vector, so it lasts only while that vector is unchanged.
const SkAtlasRegion* SkAtlas::FindRegion(const std::string& name) const {
    for (const SkAtlasRegion& r : regions)
        if (r.name == name) return &r;
    return nullptr;
}

std::unique_ptr<SkAtlas> SkAtlas_Parse(const char* text, size_t size, const std::string& directory,
                                       const SkAtlasHooks& hooks, std::string* error) {
    auto atlas = std::make_unique<SkAtlas>();
    Parser parser(atlas.get(), error);
    size_t start = 0, number = 1;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\n' && text[end] != '\0') ++end;
        if (!parser.Line(std::string(text + start, end - start), number)) return nullptr;
        // A NUL ends the text early, after the line before it has been parsed.
        if (end < size && text[end] == '\0') break;
        start = end + 1;
        ++number;
    }
    if (atlas->pages.empty()) {
        *error = "atlas has no pages";
        return nullptr;
    }
    // Hooks run after the text is accepted, so a refused atlas makes no textures; a page
    // hook may replace the page size, so regions are placed afterwards.
    atlas->hooks = hooks;
    if (hooks.createPage != nullptr)
        for (SkAtlasPage& page : atlas->pages) hooks.createPage(&page, directory + page.name, hooks.user);
    if (!parser.Finish()) return nullptr;
    return atlas;
}

// The create hook is not called, as the caller passes the renderer object itself, but the dispose
// hook still runs for the page when the atlas is destroyed. The region's page index stays at its
// default 0, the only page.
std::unique_ptr<SkAtlas> SkAtlas_MakeSingle(const std::string& pageName, int32_t pageWidth,
                                            int32_t pageHeight, const std::string& regionName, int32_t width,
                                            int32_t height, float u, float v, float u2, float v2,
                                            void* rendererObject, const SkAtlasHooks& hooks) {
    auto atlas = std::make_unique<SkAtlas>();
    atlas->pages.push_back(SkAtlasPage{pageName, pageWidth, pageHeight, rendererObject});
    SkAtlasRegion r;
    r.name = regionName;
    r.width = r.originalWidth = width;
    r.height = r.originalHeight = height;
    r.u = u, r.v = v, r.u2 = u2, r.v2 = v2;
    atlas->regions.push_back(r);
    atlas->hooks = hooks;
    return atlas;
}
