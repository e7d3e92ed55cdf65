/*
 * Builds vertex formats element by element at run time and keeps the finished ones in a table
 * hashed by id. A format passes from VertexFormat_Begin through VertexFormat_AddElement to
 * VertexFormat_End, which assigns its id and files it; only one can be under construction at a
 * time. The vertex batch reads stride and usage back through BatchLookup. Everything works on one
 * shared Store without locking, and removal flushes the batch first.
 */
#include "graphics_api/vertex_format.h"

#include <array>
#include <memory>

#include "graphics_api/vertex_builder.h"

namespace {

constexpr int32_t kBuckets = 128;

struct Store {
    // Each bucket in insertion order (new formats go to its tail).
    std::array<std::vector<std::unique_ptr<VertexFormat>>, kBuckets> buckets;
    int32_t count = 0;
    // The last format found, pointing into a bucket that owns it, so code that destroys the format
    // must also clear this.
    VertexFormat* cached = nullptr;
    std::unique_ptr<VertexFormat> building;
    uint32_t nextBit = 0;
    // Source of new ids. VertexFormats_FreeAll leaves it alone, so a stale id does not match a
    // later format.
    int32_t counter = 0;
};

Store& S() {
    static Store store;
    return store;
}

GpuElementFormat DeviceFormat(uint32_t type) {
    switch (type) {
        case VERTEX_TYPE_FLOAT2:
            return GpuElementFormat::Float2;
        case VERTEX_TYPE_FLOAT3:
            return GpuElementFormat::Float3;
        case VERTEX_TYPE_FLOAT4:
            return GpuElementFormat::Float4;
        case VERTEX_TYPE_COLOUR:
            return GpuElementFormat::UByte4Norm;
        case VERTEX_TYPE_UBYTE4:
            return GpuElementFormat::UByte4;
        default:
            return GpuElementFormat::Float1;
    }
}

bool BatchLookup(int32_t id, VertexFormatInfo* out) {
    const VertexFormat* f = VertexFormat_Find(id);
    if (f == nullptr) return false;
    out->stride = static_cast<int32_t>(f->stride);
    out->usage = f->usageMask;
    return true;
}

void BuildDescs(VertexFormat& f) {
    f.descs.clear();
    for (size_t i = 0; i < f.elements.size(); ++i) {
        const VertexElement& e = f.elements[i];
        int32_t index = 0;
        // The index counts earlier elements of the same usage: two texture coordinates get 0 and
        // 1, whatever lies between them.
        for (size_t j = 0; j < i; ++j) index += f.elements[j].usage == e.usage ? 1 : 0;
        f.descs.push_back({e.usage, index, DeviceFormat(e.type), e.offset});
    }
}

}  // namespace

uint32_t VertexType_Size(uint32_t type) {
    static constexpr uint32_t kSizes[] = {0, 4, 8, 12, 16, 4, 4};
    return type <= 6 ? kSizes[type] : 0;
}

const char* VertexUsage_Name(uint32_t usage) {
    static constexpr const char* kNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                             "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                             "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
    return usage <= 14 ? kNames[usage] : "INVALID";
}

VertexFormat* VertexFormat_Find(int32_t id) {
    Store& s = S();
    if (s.cached != nullptr && s.cached->id == id) return s.cached;
    // The custom bit lies above the mask, so the low seven bits choose the bucket: 0x1000081 goes
    // to bucket 1.
    for (const auto& f : s.buckets[static_cast<uint32_t>(id) & (kBuckets - 1)]) {
        if (f->id == id) return s.cached = f.get();
    }
    s.cached = nullptr;
    return nullptr;
}

bool VertexFormat_Begin() {
    Store& s = S();
    // An unfinished format is left untouched until VertexFormat_End or VertexFormats_FreeAll ends
    // it.
    if (s.building != nullptr) return false;
    s.building = std::make_unique<VertexFormat>();
    s.nextBit = 1;
    VertexBuilder_SetFormatLookup(BatchLookup);
    return true;
}

VertexFormat* VertexFormat_Building() {
    return S().building.get();
}

uint32_t VertexFormat_NextBit() {
    return S().nextBit;
}

// Needs a format under construction. Elements are packed in call order: type 3 then type 5 gives
// offsets 0 and 12 and a stride of 16.
void VertexFormat_AddElement(uint32_t type, uint32_t usage) {
    Store& s = S();
    VertexFormat& f = *s.building;
    uint32_t offset = 0;
    for (const VertexElement& e : f.elements) offset += VertexType_Size(e.type);
    f.elements.push_back({offset, type, usage, s.nextBit});
    f.bitMask |= s.nextBit;
    f.stride = offset + VertexType_Size(type);
    // Usage 1 sets 0x2 and usage 4 sets 0x10, the masks VertexFormatInfo expects.
    f.usageMask |= 1u << usage;
    s.nextBit <<= 1;  // 0 after the 32nd element
}

int32_t VertexFormat_End() {
    Store& s = S();
    // Moving the format out empties building, which lets the next VertexFormat_Begin succeed.
    std::unique_ptr<VertexFormat> f = std::move(s.building);
    f->id = s.counter++ | VERTEX_FORMAT_CUSTOM_BIT;
    BuildDescs(*f);
    const int32_t id = f->id;
    s.buckets[static_cast<uint32_t>(id) & (kBuckets - 1)].push_back(std::move(f));
    ++s.count;
    s.nextBit = 0;
    return id;
}

void VertexFormat_Delete(int32_t id) {
    // Pending vertices may use this format, so they are drawn while it can still be looked up.
    VertexBuilder_Flush();
    Store& s = S();
    auto& bucket = s.buckets[static_cast<uint32_t>(id) & (kBuckets - 1)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if ((*it)->id != id) continue;
        if (s.cached == it->get()) s.cached = nullptr;
        bucket.erase(it);
        --s.count;
        return;
    }
}

void VertexFormats_FreeAll() {
    VertexBuilder_Flush();
    Store& s = S();
    // Destroys the formats, so pointers obtained from VertexFormat_Find become invalid.
    for (auto& bucket : s.buckets) bucket.clear();
    s.count = 0;
    s.cached = nullptr;
    s.building.reset();
    s.nextBit = 0;
}

int32_t VertexFormat_Count() {
    return S().count;
}

void VertexFormat_ResetForTests() {
    VertexFormats_FreeAll();
    S().counter = 0;
}
