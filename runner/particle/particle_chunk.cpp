/*
 * Turns the PSEM and PSYS payloads into emitter templates and particle system assets, kept in two
 * tables that the lookup functions read. Both payloads hold a skipped word, a count and a list of
 * entry offsets, with each offset leading to a record elsewhere in the image. An emitter record
 * yields a newly created particle type plus a template that refers to it by index, and a system
 * record lists its emitters by index. Loading emitters replaces the template table, while loading
 * systems appends to the assets. A refused chunk has its own additions undone.
 */
#include "particle/particle_chunk.h"

#include <cstring>
#include <memory>

#include "particle/particle_system.h"
#include "particle/particle_types.h"

namespace {

// The position is the emitter index, so missing entries need a slot too.
std::vector<std::unique_ptr<CParticleEmitter>> g_templates;  // null: missing PSEM entry
// Held by value, so a later load that appends may move the elements and invalidate pointers from
// ParticleSystemAsset_Get.
std::vector<CParticleSystemAsset> g_assets;

// Words of a PSEM entry.
constexpr uint32_t kEmitterEntryWords = 44;
// The most emitters one PSYS entry may list (each must fit in the image anyway).
constexpr uint32_t kMaxAssetEmitters = 1u << 20;

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0. Copying the bytes
// avoids an aliasing violation.
float AsFloat(uint32_t w) {
    float f = 0;
    std::memcpy(&f, &w, 4);
    return f;
}

// A float truncated to an int32 (saturating; NaN gives 0).
int32_t TruncateWord(uint32_t w) {
    // The range is tested before the cast because converting an out-of-range float to an integer
    // is undefined. As a float, 2147483647 rounds up to 2147483648, so >= catches everything that
    // does not fit. In range, -2.7 becomes -2.
    const float v = AsFloat(w);
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Always returns false, so a loader can report the reader's error and leave in one statement.
bool Refused(ImageReader& r, std::string* error) {
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

// The skipped word, the entry count and the offsets: the count, refused when the table
// would not fit in the payload.
bool ReadTable(ImageReader& r, size_t payloadSize, uint32_t* count) {
    if (!r.PayloadWord(1, count, "entry count")) return false;
    // Two words precede the offsets: a 40-byte payload has 10 words and so room for 8 entries.
    // Word 1 was just read, so the subtraction cannot wrap.
    if (*count > payloadSize / 4 - 2)
        return r.Fail("is " + std::to_string(*count) + ", more entries than the chunk holds", "entry count");
    return r.TakeEntries(*count, "entries");
}

// The top byte is the alpha, scaled to 0 to 1: 0x80FFFFFF gives 128 / 255, about 0.502. The colour
// keeps all 32 bits, including that byte.
void ApplyColour(uint32_t word, int32_t* colour, float* alpha) {
    *colour = static_cast<int32_t>(word);
    *alpha = static_cast<float>(word >> 24) / 255.0f;
}

// One PSEM entry's 44 words into a new type and a template.
bool ReadEmitterEntry(ImageReader& r, uint32_t entry, CParticleEmitter* t) {
    uint32_t w[kEmitterEntryWords] = {};
    // The last word first: the whole entry must lie inside the image.
    if (!r.RecordWord(entry, kEmitterEntryWords - 1, &w[kEmitterEntryWords - 1], "entry")) return false;
    for (uint32_t i = 0; i < kEmitterEntryWords - 1; ++i)
        if (!r.RecordWord(entry, i, &w[i], "entry")) return false;
    const auto I = [&](int k) { return static_cast<int32_t>(w[k]); };
    const auto F = [&](int k) { return AsFloat(w[k]); };
    t->mode = I(1);
    t->number = I(2);
    t->distribution = I(3);
    t->regionShape = I(4);
    // The region is stored as centre and size and kept as edges: centre 100 with width 40 gives 80
    // to 120.
    t->xMin = F(5) - F(7) * 0.5f;
    t->xMax = F(5) + F(7) * 0.5f;
    t->yMin = F(6) - F(8) * 0.5f;
    t->yMax = F(6) + F(8) * 0.5f;

    // The type is created only after every word has been read, so a failing entry leaves no type
    // behind. Nothing below this line can fail.
    const int32_t index = ParticleType_Create();
    CParticleType* p = ParticleType_Get(index);
    t->streamType = index;
    p->sprite = I(10);
    p->shape = I(11);
    // Frame and lifetimes are stored as floats but kept as integers, hence the truncation.
    p->frame = TruncateWord(w[12]);
    // These settings are fixed here, not taken from the entry.
    p->colourMode = 2;
    p->animate = p->stretch = p->randomFrame = false;
    ApplyColour(w[13], &p->colour1, &p->alpha1);
    ApplyColour(w[14], &p->colour2, &p->alpha2);
    ApplyColour(w[15], &p->colour3, &p->alpha3);
    // Only the low byte counts, so a word of 0x100 reads as false.
    p->additive = (w[16] & 0xFF) != 0;
    p->lifeMin = TruncateWord(w[17]);
    p->lifeMax = TruncateWord(w[18]);
    p->xScale = F(19);
    p->yScale = F(20);
    p->sizeMin = F(21), p->sizeMax = F(22), p->sizeIncr = F(23), p->sizeWiggle = F(24);
    p->speedMin = F(25), p->speedMax = F(26), p->speedIncr = F(27), p->speedWiggle = F(28);
    p->gravAmount = F(29), p->gravDir = F(30);
    p->dirMin = F(31), p->dirMax = F(32), p->dirIncr = F(33), p->dirWiggle = F(34);
    p->angMin = F(35), p->angMax = F(36), p->angIncr = F(37), p->angWiggle = F(38);
    p->angRelative = (w[39] & 0xFF) != 0;
    p->deathType = I(40), p->deathNumber = I(41);
    p->stepType = I(42), p->stepNumber = I(43);
    return true;
}

// The record holds the name in word 0, three stored values in words 1 to 3, the emitter count in
// word 4 and the indices from word 5 on. On failure the asset may be partly filled, and the caller
// drops it.
bool ReadSystemEntry(ImageReader& r, uint32_t entry, CParticleSystemAsset* a) {
    const char* name = nullptr;
    uint32_t m = 0;
    if (!r.RecordText(entry, 0, &name, "name")) return false;
    for (uint32_t k = 0; k < 3; ++k)
        if (!r.RecordWord(entry, 1 + k, &a->storedValues[k], "stored value")) return false;
    if (!r.RecordWord(entry, 4, &m, "emitter count")) return false;
    if (m > kMaxAssetEmitters) return r.Fail("is " + std::to_string(m) + ", too many", "emitter count");
    // The list's last word must lie inside the image before anything is kept for it.
    uint32_t probe = 0;
    // The last index is in word 4 + m: three emitters occupy words 5 to 7. An empty list has no
    // word to probe.
    if (m > 0 && (!r.TakeEntries(m, "emitters") || !r.RecordWord(entry, 4 + m, &probe, "emitter list")))
        return false;
    // Recorded separately so that a missing name differs from an empty one.
    a->hasName = name != nullptr;
    if (name != nullptr) a->name = name;
    a->emitterIndices.reserve(m);
    for (uint32_t k = 0; k < m; ++k) {
        uint32_t index = 0;
        if (!r.RecordWord(entry, 5 + k, &index, "emitter index")) return false;
        // The index is not compared with the template table here; ParticleEmitterTemplate_Get
        // returns null for one outside it.
        a->emitterIndices.push_back(static_cast<int32_t>(index));
    }
    return true;
}

// The types the PSEM reader made, destroyed again when it refuses the chunk.
void DestroyTemplateTypes() {
    // The templates hold the type indices, so the types must be destroyed before the table is
    // cleared.
    for (const auto& t : g_templates)
        if (t != nullptr) ParticleType_Destroy(t->streamType);
    g_templates.clear();
}

}  // namespace

bool ParticleEmitter_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    g_templates.clear();
    ImageReader r(image, payloadOffset, payloadSize, "PSEM");
    if (payloadSize == 0 && !r.Failed()) return true;  // an empty chunk holds no emitters
    uint32_t count = 0;
    if (!ReadTable(r, payloadSize, &count)) return Refused(r, error);
    // All slots start as null, and an entry offset of 0 leaves its slot that way, which keeps
    // later indices in place.
    g_templates.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        r.SetContext("emitter " + std::to_string(i));
        uint32_t entry = 0;
        if (!r.PayloadWord(uint64_t{i} + 2, &entry, "entry offset")) break;
        if (entry == 0) continue;
        auto t = std::make_unique<CParticleEmitter>();
        if (!ReadEmitterEntry(r, entry, t.get())) break;
        // Stored only when complete, so the cleanup below sees just templates whose type exists.
        g_templates[i] = std::move(t);
    }
    // Every break above follows a reader failure, so this one test covers them all.
    if (r.Failed()) {
        DestroyTemplateTypes();
        return Refused(r, error);
    }
    return true;
}

bool ParticleSystem_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader r(image, payloadOffset, payloadSize, "PSYS");
    // Marks where this chunk's assets begin. If three were present and the load fails after adding
    // two, the table shrinks back to the first three.
    const size_t before = g_assets.size();
    if (payloadSize == 0 && !r.Failed()) return true;  // an empty chunk holds no systems
    uint32_t count = 0;
    if (!ReadTable(r, payloadSize, &count)) return Refused(r, error);
    for (uint32_t i = 0; i < count; ++i) {
        r.SetContext("particle system " + std::to_string(i));
        uint32_t entry = 0;
        if (!r.PayloadWord(uint64_t{i} + 2, &entry, "entry offset")) break;
        CParticleSystemAsset asset;
        // A missing entry keeps its position so that later indices stay in place.
        if (entry != 0 && !ReadSystemEntry(r, entry, &asset)) break;
        g_assets.push_back(std::move(asset));
    }
    if (r.Failed()) {
        g_assets.resize(before);
        return Refused(r, error);
    }
    return true;
}

const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t asset) {
    if (asset < 0 || static_cast<size_t>(asset) >= g_assets.size()) return nullptr;
    return &g_assets[static_cast<size_t>(asset)];
}

int32_t ParticleSystemAsset_Count() {
    return static_cast<int32_t>(g_assets.size());
}

// Compares names exactly, including case, and returns the first match when names repeat. Assets
// without a name are passed over, so an empty search text finds only a name stored as empty.
int32_t ParticleSystemAsset_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_assets.size(); ++i)
        if (g_assets[i].hasName && g_assets[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// Counts null slots as well, so a valid index can still give null from
// ParticleEmitterTemplate_Get.
int32_t ParticleEmitterTemplate_Count() {
    return static_cast<int32_t>(g_templates.size());
}

const CParticleEmitter* ParticleEmitterTemplate_Get(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= g_templates.size()) return nullptr;
    return g_templates[static_cast<size_t>(index)].get();
}

// Pointers obtained earlier from either getter are invalid after this.
void ParticleAssets_Clear() {
    g_templates.clear();
    g_assets.clear();
}
