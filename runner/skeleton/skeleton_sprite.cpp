/*
 * Turns an atlas text and a skeleton text into the shared data of a skeleton sprite. The atlas is
 * always parsed first, because the skeleton reader takes it as input. During that parse a page
 * hook gives each page its texture, either from a queue filled beforehand or from an image file.
 * The queue and the destroying flag are file-wide state that the hooks read, so the queue must be
 * set right before each parse. The listing methods then read the finished data and append to
 * script lists.
 */
#include "skeleton/skeleton_sprite.h"

#include <cstring>

#include "code/console.h"
#include "code/value.h"
#include "skeleton/sk_json.h"
#include "skeleton/skeleton_load.h"
#include "skeleton/skeleton_scramble.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/load_save.h"

namespace {

// The pending-page queue: entries for the pages of the next atlas parse.
struct PendingPages {
    // May be longer than count; only the first count entries belong to the current queue.
    std::vector<SkeletonPageHook> entries;
    std::vector<int32_t> sizes;  // width, height per entry
    size_t count = 0;
    size_t position = 0;
};
PendingPages g_pending;
// Page textures are freed only while sprite data is being destroyed.
bool g_destroying = false;

// Reads a file from the save area when it is there, else from the bundle.
LoadSaveBlock ReadGameFile(const std::string& name, int32_t* size) {
    if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), size);
    return LoadSave_ReadBundleFile(name.c_str(), size);
}

// Called for each page of an atlas being parsed. A queue with entries takes precedence over the
// page's file, and using it up does not empty it: it stays in force until Skeleton_SetPendingPages
// is called again.
void CreatePage(SkAtlasPage* page, const std::string& path, void*) {
    if (g_pending.count > 0) {
        const size_t i = g_pending.position;
        // Each page gets its own copy of the entry, since DisposePage deletes the hook page by
        // page.
        page->rendererObject = new SkeletonPageHook(g_pending.entries[i]);
        page->width = g_pending.sizes[2 * i];
        page->height = g_pending.sizes[2 * i + 1];
        // The position stops at the last entry, so surplus pages reuse it: 2 entries and 3 pages
        // give entries 0, 1, 1.
        if (g_pending.position + 1 < g_pending.count) ++g_pending.position;
        return;
    }
    int32_t size = 0;
    LoadSaveBlock file = ReadGameFile(path, &size);
    // A missing or unreadable image does not stop the parse; the page just gets no hook and no
    // size from here.
    if (file == nullptr) return;
    const int32_t id = Texture_CreateFromPixels(0, 0, reinterpret_cast<const uint8_t*>(file.get()),
                                                static_cast<size_t>(size));
    const TextureEntry* texture = id >= 0 ? Texture_GetRecord(id) : nullptr;
    if (texture == nullptr) return;
    page->rendererObject = new SkeletonPageHook{nullptr, id, false};
    page->width = texture->width;
    page->height = texture->height;
}

void DisposePage(SkAtlasPage* page, void*) {
    auto* hook = static_cast<SkeletonPageHook*>(page->rendererObject);
    if (hook == nullptr) return;
    // Shared textures belong to someone else and -1 means there is none. The hook itself is
    // deleted in every case.
    if (g_destroying && hook->textureId != -1 && !hook->shared) Texture_Free(hook->textureId);
    delete hook;
    page->rendererObject = nullptr;
}

// Copies the bytes because p may not be aligned for a 32-bit read; the value is taken in the
// machine's byte order.
uint32_t Word(const uint8_t* p) {
    uint32_t w = 0;
    std::memcpy(&w, p, 4);
    return w;
}

void AppendString(int32_t list, const std::string& text) {
    // The list is looked up by id for each append, and an id that names no list makes the call do
    // nothing.
    CDS_List* l = DsList_Find(list);
    if (l == nullptr) return;
    RValue v{};
    Value_MakeString(&v, text.c_str());
    l->AddTaken(&v);
}

void AppendReal(int32_t list, double real) {
    CDS_List* l = DsList_Find(list);
    if (l == nullptr) return;
    RValue v{};
    Value_InitReal(&v, real);
    l->AddTaken(&v);
}

}  // namespace

int32_t SkeletonPage_TextureId(const SkAtlasPage& page) {
    const auto* hook = static_cast<const SkeletonPageHook*>(page.rendererObject);
    if (hook == nullptr) return -1;
    // The page is read through the entry on each call, not stored in the hook, so a later change
    // to the entry is picked up.
    if (hook->entry != nullptr) return hook->entry->texturePage;
    return hook->textureId;
}

const SkAtlasHooks& Skeleton_PageHooks() {
    static const SkAtlasHooks hooks{CreatePage, DisposePage, nullptr};
    return hooks;
}

void Skeleton_SetPendingPages(std::vector<SkeletonPageHook> entries, std::vector<int32_t> sizes) {
    g_pending.count = entries.size();
    // Rewinds the queue; with no entries, the next parse reads image files instead.
    g_pending.position = 0;
    // The arrays keep the largest size seen.
    if (g_pending.entries.size() < entries.size()) g_pending.entries.resize(entries.size());
    if (g_pending.sizes.size() < sizes.size()) g_pending.sizes.resize(sizes.size());
    std::copy(entries.begin(), entries.end(), g_pending.entries.begin());
    std::copy(sizes.begin(), sizes.end(), g_pending.sizes.begin());
}

CSkeletonSprite::~CSkeletonSprite() {
    // The skeleton data goes first because its attachments can point into the atlas. The flag is
    // raised only around the atlas, whose disposal frees the page textures that are not shared.
    data.reset();
    g_destroying = true;
    atlas.reset();
    g_destroying = false;
}

// Reads the header, checks every length against the bytes available, queues the pages and then
// parses the two texts. The return value speaks only for the block's layout: refused texts still
// return true, and IsValid tells whether data was built.
bool CSkeletonSprite::LoadFromBlock(const uint8_t* block, size_t available, const CSprite& sprite,
                                    std::string* failure) {
    if (available < 16) {
        *failure = "skeleton block runs past the end of the file";
        return false;
    }
    const uint32_t version = Word(block);
    if (version > 3) return true;  // builds no skeleton data
    // Held in 64 bits so that the sum of two 32-bit lengths cannot wrap round and pass the check
    // below.
    const uint64_t jsonLength = Word(block + 8), atlasLength = Word(block + 12);
    // Texts start after a 20-byte header from version 2 on; older blocks have 28 bytes, with the
    // image size, width and height in the last 12.
    const uint64_t start = version >= 2 ? 20 : 28;
    // The first test keeps the subtraction from going below zero. With 100 bytes and a start of
    // 20, texts of 50 and 31 bytes are refused because 81 > 80.
    if (available < start || jsonLength + atlasLength > available - start) {
        *failure = "skeleton texts run past the end of the file";
        return false;
    }
    std::vector<SkeletonPageHook> pages;
    std::vector<int32_t> sizes;
    if (version >= 2) {
        const uint64_t count = Word(block + 16);
        const uint64_t records = start + jsonLength + atlasLength;
        // Dividing the remaining bytes by the 12-byte record size rounds down, so 30 bytes left
        // allow 2 records.
        if (count > (available - records) / 12) {
            *failure = "skeleton page records run past the end of the file";
            return false;
        }
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* r = block + records + 12 * i;
            // Records are paired with the sprite's frames by index; one beyond the last frame gets
            // a null entry and so texture id -1.
            const auto* entry = i < sprite.pageEntries.size()
                                    ? reinterpret_cast<const TexturePageEntry*>(sprite.pageEntries[i])
                                    : nullptr;
            pages.push_back(SkeletonPageHook{entry, -1, false});
            // Only the low 16 bits of each size word count.
            sizes.push_back(static_cast<int32_t>(Word(r) & 0xffff));
            sizes.push_back(static_cast<int32_t>(Word(r + 4) & 0xffff));
        }
    } else {
        const uint64_t imageSize = Word(block + 16);
        // The text check above guarantees that this subtraction does not go below zero.
        if (imageSize > available - start - jsonLength - atlasLength) {
            *failure = "skeleton page image runs past the end of the file";
            return false;
        }
        // The one embedded page: its image becomes the page's texture (freed with the data).
        const uint8_t* image = block + start + jsonLength + atlasLength;
        const int32_t id = imageSize > 0 ? Texture_CreateFromPixels(0, 0, image, imageSize) : -1;
        pages.push_back(SkeletonPageHook{nullptr, id, false});
        sizes.push_back(static_cast<int32_t>(Word(block + 20) & 0xffff));
        sizes.push_back(static_cast<int32_t>(Word(block + 24) & 0xffff));
    }
    // The texts are unscrambled in copies: the data image stays as it was loaded.
    std::string json(reinterpret_cast<const char*>(block + start), jsonLength);
    std::string atlasText(reinterpret_cast<const char*>(block + start + jsonLength), atlasLength);
    // Each text was scrambled from the seed on its own, so the key restarts for the second. It
    // runs 0x5b, then 0x5b * 0x5c = 8372, of which the low byte 0xb4 is kept.
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    Skeleton_Unscramble(reinterpret_cast<uint8_t*>(atlasText.data()), atlasText.size());
    // Must come before the parse, which takes its pages from this queue.
    Skeleton_SetPendingPages(std::move(pages), std::move(sizes));
    if (!LoadFromTexts(json, atlasText, "")) {
        // The sprite stays without skeleton data; the start-up reports every such refusal.
        error = "Spine Error Detected: " + std::string(sprite.name != nullptr ? sprite.name : "") + " - " + error +
                "\n";
        const std::string bar(77, '!');
        OutputConsole_Printf("%s\n%s\n%s%s\n%s\n", bar.c_str(), bar.c_str(), error.c_str(), bar.c_str(),
                             bar.c_str());
        Skeleton_NoteLoadError(error);
    }
    return true;
}

// Stops at the first refusal with the reader's message in error. If only the skeleton text is
// refused, the atlas stays but IsValid is false.
bool CSkeletonSprite::LoadFromTexts(const std::string& json, const std::string& atlasText,
                                    const std::string& directory) {
    atlas = SkAtlas_Parse(atlasText.data(), atlasText.size(), directory, Skeleton_PageHooks(), &error);
    if (atlas == nullptr) return false;
    data = SkJson_ReadSkeletonData(json.data(), json.size(), atlas.get(), &error);
    return data != nullptr;
}

bool CSkeletonSprite::LoadFromFiles(const char* path) {
    std::string p = path != nullptr ? path : "";
    const size_t slash = p.find_last_of("/\\");
    const size_t dot = p.find_last_of('.');
    // A dot counts as an extension only after the last slash: "a/boy.json" becomes "a/boy", while
    // "a.b/boy" is left whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
    const size_t cut = p.find_last_of("/\\");
    // The directory keeps its slash, so names can be appended directly: "a/boy" splits into "a/"
    // and "boy", and a bare name has an empty directory.
    const std::string directory = cut == std::string::npos ? "" : p.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    // Clears pages left from an earlier block load, which would otherwise be used in place of this
    // atlas's image files.
    Skeleton_SetPendingPages({}, {});
    int32_t atlasSize = 0, jsonSize = 0;
    LoadSaveBlock atlasFile = ReadGameFile(directory + name + ".atlas", &atlasSize);
    LoadSaveBlock jsonFile = ReadGameFile(directory + name + ".json", &jsonSize);
    // Both files are needed, so nothing is parsed when either is missing.
    if (atlasFile == nullptr || jsonFile == nullptr) return false;
    atlas = SkAtlas_Parse(atlasFile.get(), static_cast<size_t>(atlasSize), directory, Skeleton_PageHooks(),
                          &error);
    if (atlas == nullptr) {
        Console_Debug().Output("Error: %s\n", error.c_str());
        return false;
    }
    if (!atlas->regions.empty()) {
        const SkAtlasRegion& r = atlas->regions[0];
        Console_Debug().Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
    }
    const SkAtlasPage& page = atlas->pages[0];
    Console_Debug().Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
    data = SkJson_ReadSkeletonData(jsonFile.get(), static_cast<size_t>(jsonSize), atlas.get(), &error);
    if (data == nullptr) {
        Console_Debug().Output("Error: %s\n", error.c_str());
        return false;
    }
    Console_Debug().Output("Default skin name: %s\n",
                           data->defaultSkin != nullptr ? data->defaultSkin->name.c_str() : "");
    return true;
}

int32_t CSkeletonSprite::GetPageTexture(int32_t n) const {
    if (atlas == nullptr || atlas->pages.empty()) return -1;
    // Out-of-range numbers fall back to the first page: with 3 pages, 2 gives page 2, while 3 and
    // -1 give page 0.
    const size_t i = n <= 0 || static_cast<size_t>(n) >= atlas->pages.size() ? 0 : static_cast<size_t>(n);
    return SkeletonPage_TextureId(atlas->pages[i]);
}

void CSkeletonSprite::ListAnimations(int32_t list) const {
    if (data == nullptr) return;
    for (const auto& a : data->animations) AppendString(list, a->name);
}

void CSkeletonSprite::ListBones(int32_t list) const {
    if (data == nullptr) return;
    for (const auto& b : data->bones) AppendString(list, b.name);
}

void CSkeletonSprite::ListSkins(int32_t list) const {
    if (data == nullptr) return;
    for (const auto& s : data->skins) AppendString(list, s->name);
}

void CSkeletonSprite::ListSlots(int32_t list) const {
    if (data == nullptr) return;
    for (const auto& s : data->slots) AppendString(list, s.name);
}

void CSkeletonSprite::ListSlotData(int32_t list) const {
    if (data == nullptr) return;
    for (const SkSlotData& s : data->slots) {
        const int32_t map = DsMap_Create(0);
        DsMap_AddStringChecked(map, "name", s.name.c_str());
        // The slot stores its bone as an index into the data's bone array, turned into a name
        // here.
        DsMap_AddStringChecked(map, "bone", data->bones[static_cast<size_t>(s.bone)].name.c_str());
        DsMap_AddStringChecked(map, "attachment",
                               s.attachmentName.empty() ? "(none)" : s.attachmentName.c_str());
        // The list receives the map's id as a number. Nothing here keeps that id or destroys the
        // map.
        AppendReal(list, map);
    }
}
