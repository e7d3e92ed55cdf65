/*
 * Keeps the process-wide table of texture groups: it parses the table from the data image, ties
 * textures to groups, and works out load status and page file names. After TextureGroups_Load,
 * TextureGroups_MapTextureIds has to turn page numbers into ids before
 * TextureGroups_AssignTextures stamps table entries, or the stamps land on the wrong textures.
 * Names and the sprite, font and tile-set lists point into the image, so its memory must outlive
 * the groups. There is no lock.
 */
#include "sprite/texture_group.h"

#include <cstdio>
#include <cstring>

#include "code/console.h"
#include "graphics_api/device_texture.h"
#include "sprite/texture_table.h"

namespace {
// Built at first use, so no static initialiser order matters. TextureGroup_Get and
// TextureGroup_Find hand out pointers into this vector; they hold only until the next load or
// clear.
std::vector<TextureGroup>& Groups() {
    static std::vector<TextureGroup> groups;
    return groups;
}

// Lists of ids hold at most this many entries (and never more than the image could hold).
constexpr uint32_t kMostListEntries = 1u << 24;

// A list starts with its 4-byte count, so entry 2 sits at byte 4 + 4 * 2 = 12. The copy by memcpy
// allows lists that are not aligned in the image. A null list or an index out of range gives -1.
int32_t ListEntry(const uint8_t* list, int32_t count, int32_t i) {
    if (list == nullptr || i < 0 || i >= count) return -1;
    int32_t value = 0;
    std::memcpy(&value, list + 4 + 4 * size_t(i), 4);
    return value;
}

// A list of the entry: its count (checked to fit) and where its entries start.
bool ReadList(ImageReader& r, ImageSpan image, uint32_t entry, uint32_t word, const char* what,
              const uint8_t** list, int32_t* count) {
    // An offset of 0 means no list: the pointer becomes null and ListEntry answers -1 for it.
    uint32_t offset = 0;
    uint32_t n = 0;
    if (!r.RecordWord(entry, word, &offset, what) || !r.List(offset, kMostListEntries, &n, what)) return false;
    *list = offset != 0 ? image.data + offset : nullptr;
    *count = static_cast<int32_t>(n);
    return true;
}

// An absent text becomes "", so later strcmp, strpbrk and [0] accesses never meet a null pointer.
bool ReadText(ImageReader& r, uint32_t entry, uint32_t word, const char* what, const char** out) {
    const char* text = nullptr;
    if (!r.RecordText(entry, word, &text, what)) return false;
    *out = text != nullptr ? text : "";
    return true;
}

// An entry is eight words: three text offsets, the load type, then four list offsets. On false the
// group may be half filled, and the caller drops it.
bool ReadGroup(ImageReader& r, ImageSpan image, uint32_t entry, TextureGroup* group) {
    uint32_t loadType = 0;
    if (!ReadText(r, entry, 0, "name", &group->name) || !ReadText(r, entry, 1, "folder", &group->folder) ||
        !ReadText(r, entry, 2, "extension", &group->extension) || !r.RecordWord(entry, 3, &loadType, "load type"))
        return false;
    group->loadType = static_cast<int32_t>(loadType);
    group->loaded = group->loadType == TEXTURE_GROUP_IN_FILE;
    // Compares only the prefix length, so any name that begins with the prefix counts.
    group->engine = std::strncmp(group->name, kEngineGroupPrefix, std::strlen(kEngineGroupPrefix)) == 0;
    const uint8_t* textures = nullptr;
    int32_t textureCount = 0;
    if (!ReadList(r, image, entry, 4, "textures", &textures, &textureCount) ||
        !ReadList(r, image, entry, 5, "sprites", &group->sprites, &group->spriteCount) ||
        !ReadList(r, image, entry, 6, "fonts", &group->fonts, &group->fontCount) ||
        !ReadList(r, image, entry, 7, "tile sets", &group->tilesets, &group->tilesetCount))
        return false;
    for (int32_t i = 0; i < textureCount; ++i) group->textures.push_back(ListEntry(textures, textureCount, i));
    return true;
}

// A folder or name part that could lead out of the bundle or the save area.
bool Escapes(const std::string& text) {
    if (text.empty()) return false;
    if (text[0] == '/' || text[0] == '\\') return true;
    if (text.size() >= 2 && text[1] == ':') return true;
    // Checks each part between slashes. Only a part that is exactly ".." is refused: "a/../b"
    // escapes, "a..b" does not.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return true;
        // After the last part this is size + 1, which ends the loop.
        start = end + 1;
    }
    return false;
}
}  // namespace

bool TextureGroups_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    // Cleared before parsing, so an unsupported or damaged chunk leaves an empty table rather than
    // the previous one.
    TextureGroups_Clear();
    ImageReader r(image, payloadOffset, payloadSize, "TGIN");
    uint32_t version = 0;
    uint32_t count = 0;
    if (r.PayloadWord(0, &version, "version") && version > 1) {
        DebugConsole_Printf("Texture group info version %u is not supported: no texture groups\n", version);
        return true;
    }
    std::vector<TextureGroup> groups;
    if (r.PayloadWord(1, &count, "count") && r.TakeEntries(count, "count")) {
        for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
            uint32_t entry = 0;
            r.SetContext("group " + std::to_string(i));
            TextureGroup group;
            // Words 0 and 1 are version and count, so the offset of group i is word i + 2. The sum
            // is 64-bit because a 32-bit one could wrap for a huge count.
            if (r.PayloadWord(uint64_t{i} + 2, &entry, "offset") && ReadGroup(r, image, entry, &group))
                groups.push_back(std::move(group));
        }
    }
    if (r.Failed()) {
        *error = "damaged data file: " + r.Error();
        return false;
    }
    // The table is filled only once every group has parsed; one damaged entry rejects them all.
    Groups() = std::move(groups);
    return true;
}

// Run once per load: a second pass would take the ids for page numbers again. With page ids {5,
// 6}, a list {1, 0, 9} becomes {6, 5, 9}.
void TextureGroups_MapTextureIds(const std::vector<int32_t>& pageTextureIds) {
    for (TextureGroup& group : Groups())
        for (int32_t& id : group.textures)
            if (id >= 0 && static_cast<size_t>(id) < pageTextureIds.size()) id = pageTextureIds[size_t(id)];
}

// A texture listed by groups 0 and 2 ends up with group 2 in its entry, while
// TextureGroup_OfTexture answers group 0.
void TextureGroups_AssignTextures() {
    std::vector<TextureGroup>& groups = Groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t i = 0; i < groups[g].textures.size(); ++i) {
            TextureEntry* entry = Texture_GetRecord(groups[g].textures[i]);
            if (entry == nullptr) continue;
            entry->group = static_cast<int32_t>(g);
            entry->indexInGroup = static_cast<int32_t>(i);
            entry->engineGroup = groups[g].engine;
        }
    }
}

void TextureGroups_Clear() {
    Groups().clear();
}

int32_t TextureGroup_Count() {
    return static_cast<int32_t>(Groups().size());
}

TextureGroup* TextureGroup_Get(int32_t index) {
    if (index < 0 || index >= TextureGroup_Count()) return nullptr;
    return &Groups()[size_t(index)];
}

// The comparison is case-sensitive, and of two equal names the lower index wins. *index is left
// untouched when nothing matches.
TextureGroup* TextureGroup_Find(const char* name, int32_t* index) {
    if (name == nullptr) return nullptr;
    for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
        if (std::strcmp(Groups()[size_t(i)].name, name) != 0) continue;
        if (index != nullptr) *index = i;
        return &Groups()[size_t(i)];
    }
    return nullptr;
}

TextureGroup* TextureGroup_OfTexture(int32_t id) {
    for (TextureGroup& group : Groups())
        for (int32_t texture : group.textures)
            if (texture == id) return &group;
    return nullptr;
}

int32_t TextureGroup_Sprite(const TextureGroup& group, int32_t i) {
    return ListEntry(group.sprites, group.spriteCount, i);
}
int32_t TextureGroup_Font(const TextureGroup& group, int32_t i) {
    return ListEntry(group.fonts, group.fontCount, i);
}
int32_t TextureGroup_Tileset(const TextureGroup& group, int32_t i) {
    return ListEntry(group.tilesets, group.tilesetCount, i);
}

// Starts with both flags true and lets each texture take them away, so a group without textures
// ends as loaded and fetched.
void TextureGroup_UpdateStatus(int32_t index) {
    TextureGroup* group = TextureGroup_Get(index);
    if (group == nullptr) return;
    group->loaded = group->fetched = true;
    group->error = false;
    for (int32_t id : group->textures) {
        const TextureEntry* entry = Texture_GetRecord(id);
        // Tested before the early return below, so the texture that stops the loop can still set
        // the error flag.
        if (entry != nullptr && entry->loadError != 0) group->error = true;
        // A borrowed device texture belongs to a fallback image and does not count as loaded. Both
        // flags are false from here on, so the scan can stop.
        if (entry == nullptr || entry->deviceTexture == nullptr || entry->borrowed) {
            group->loaded = group->fetched = false;
            return;
        }
        // A device texture without a handle costs only the fetched flag; the group can still be
        // loaded.
        if (entry->deviceTexture->handle == 0) group->fetched = false;
    }
}

std::string TextureGroup_PageFileName(int32_t group, int32_t indexInGroup, int32_t pageNumber) {
    char name[512];
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        std::snprintf(name, sizeof name, "texture_%d.qbtex", pageNumber);
        return name;
    }
    // Name and extension must be single path parts, while the folder may contain slashes:
    // "tex/ui", "main", 3 and ".qbtex" give "tex/ui/main_3.qbtex".
    if (Escapes(g->folder) || Escapes(g->name) || std::strpbrk(g->name, "/\\") != nullptr ||
        std::strpbrk(g->extension, "/\\") != nullptr)
        return {};
    const int written = g->folder[0] != '\0'
                            ? std::snprintf(name, sizeof name, "%s/%s_%d%s", g->folder, g->name, indexInGroup,
                                            g->extension)
                            : std::snprintf(name, sizeof name, "%s_%d%s", g->name, indexInGroup, g->extension);
    // snprintf returns the length before truncation, so a name cut off by the buffer is refused
    // here as well.
    if (written < 0 || written > 259) return {};
    return name;
}
