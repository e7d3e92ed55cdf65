/*
 * Packs vector artwork into one flat byte buffer, and builds a minimal square and run-length masks
 * to feed it. Vector_Encode hands a single Out down through items, subshapes, fills and meshes,
 * and later through frames and placements, so the order of the calls is the layout of the format.
 * Counts go ahead of the data they describe. The format version is passed along because it decides
 * which words exist. Indices are written as given, without a check against the lists they point
 * into.
 */
#include "datafile/vector_writer.h"

#include <cstring>

namespace datafile {

namespace {

class Out {
public:
    void U32(uint32_t v) {
        // Shifting gives little-endian order on any host: 0x11223344 is stored as 44 33 22 11.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f) {
        uint32_t v = 0;
        // Copies the bit pattern rather than converting the value: 1.0f becomes the word
        // 0x3F800000.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Floats(const float* f, size_t n) {
        for (size_t i = 0; i < n; ++i) F32(f[i]);
    }
    void Raw(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // Aligns to the start of the buffer, not of the last run. The two agree as long as a run
    // starts on a word boundary, which holds because everything else is written in whole words.
    void Pad() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

// The type word decides what follows; a type other than 1, 2 or 3 has no body at all.
void WriteFill(Out& o, int32_t format, const VectorFillDef& f) {
    o.I32(f.type);
    if (f.type == 1) {
        o.U32(f.colour);
    } else if (f.type == 2) {
        o.I32(f.gradientKind);
        if (format >= 8) o.I32(f.pageEntry);
        o.Floats(f.matrix, 6);
        // Zero words that bring the six matrix floats to nine words, as in bitmap fills and
        // placements.
        o.I32(0), o.I32(0), o.I32(0);
        o.I32(static_cast<int32_t>(f.stops.size()));
        for (const auto& [ratio, colour] : f.stops) o.I32(ratio), o.U32(colour);
    } else if (f.type == 3) {
        o.I32(f.bitmapFlags);
        o.I32(f.bitmapId);
        o.Floats(f.matrix, 6);
        o.I32(0), o.I32(0), o.I32(0);
    }
}

// Rounds down, while the arrays themselves are written in full. Lengths must therefore be
// multiples of per: seven floats would be counted as three pairs, and a reader would lose its
// place.
int32_t Count(size_t n, size_t per) {
    return static_cast<int32_t>(n / per);
}

// All counts come first, then the arrays in the same order. The version tests on the counts and on
// the arrays must stay in step, or the counts would describe data that is not there.
void WriteMesh(Out& o, int32_t format, const VectorMeshDef& m) {
    o.I32(0);
    o.I32(m.fillStyle);
    o.I32(m.lineStyle);
    // The override changes this word only; the real vertices still follow.
    o.I32(m.fillVertexCountWord ? *m.fillVertexCountWord : Count(m.fillVertices.size(), 2));
    o.I32(0);  // index pairs
    o.I32(Count(m.fillTriangles.size(), 3));
    o.I32(Count(m.lineVertices.size(), 2));
    o.I32(Count(m.lineTriangles.size(), 3));
    if (format >= 5) o.I32(Count(m.fillEdges.size(), 2)), o.I32(Count(m.fillNormals.size(), 2));
    if (format >= 6) o.I32(Count(m.lineEdges.size(), 2)), o.I32(Count(m.lineNormals.size(), 2));
    o.Floats(m.fillVertices.data(), m.fillVertices.size());
    for (uint32_t i : m.fillTriangles) o.U32(i);
    o.Floats(m.lineVertices.data(), m.lineVertices.size());
    for (uint32_t i : m.lineTriangles) o.U32(i);
    if (format >= 5) {
        for (uint32_t i : m.fillEdges) o.U32(i);
        o.Floats(m.fillNormals.data(), m.fillNormals.size());
    }
    if (format >= 6) {
        for (uint32_t i : m.lineEdges) o.U32(i);
        o.Floats(m.lineNormals.data(), m.lineNormals.size());
    }
}

void WriteItem(Out& o, int32_t format, const VectorItemDef& item) {
    o.I32(item.type);
    o.I32(item.id);
    if (item.type == 1) {
        o.F32(0), o.F32(0), o.F32(0), o.F32(0);
        o.I32(static_cast<int32_t>(item.subshapes.size()));
        for (const VectorSubshapeDef& s : item.subshapes) {
            // The three counts stand together before the three lists, so a reader knows all sizes
            // before the first fill.
            o.I32(static_cast<int32_t>(s.fills.size()));
            o.I32(static_cast<int32_t>(s.lineColours.size()));
            o.I32(static_cast<int32_t>(s.meshes.size()));
            for (const VectorFillDef& f : s.fills) WriteFill(o, format, f);
            for (uint32_t c : s.lineColours) o.U32(c);
            for (const VectorMeshDef& m : s.meshes) WriteMesh(o, format, m);
        }
    } else if (item.type == 2) {
        o.I32(item.bitmapKind);
        o.I32(item.width);
        o.I32(item.height);
        // From format 8 on a bitmap only names its page entry. Before that its blocks are embedded
        // back to back with one pad at the end: sizes 5, 2 and 0 take seven bytes and one zero.
        if (format >= 8) {
            o.I32(item.pageEntry);
        } else {
            o.U32(static_cast<uint32_t>(item.data.size()));
            o.U32(static_cast<uint32_t>(item.alpha.size()));
            o.U32(static_cast<uint32_t>(item.palette.size()));
            o.Raw(item.data);
            o.Raw(item.alpha);
            o.Raw(item.palette);
            o.Pad();
        }
    }
}

// Writes 25 words: 4 for the state and depths, 8 for the colour terms, 4 zeros and 9 for the
// matrix.
void WritePlacement(Out& o, const VectorPlacementDef& p) {
    o.I32(p.present ? 1 : 0);
    o.I32(p.item);
    o.I32(p.depth);
    o.I32(p.clipDepth);
    // Stored as third, second, first, fourth component.
    const int order[4] = {2, 1, 0, 3};
    // Multiply is held as red, green, blue, alpha, so it comes out as blue, green, red, alpha.
    for (int i : order) o.I32(p.multiply[i]);
    for (int i : order) o.I32(p.add[i]);
    o.F32(0), o.F32(0), o.F32(0), o.F32(0);
    o.Floats(p.matrix, 6);
    o.I32(0), o.I32(0), o.I32(0);
}

}  // namespace

std::vector<uint8_t> Vector_Encode(const VectorDataDef& d) {
    Out o;
    const auto tables = static_cast<uint32_t>(d.jpegTables.size());
    if (d.formatVersion == 4) {
        o.U32(tables);
    } else {
        // The top bit of the table length says that a version word follows. Ten table bytes give
        // 0x8000000A, then the version; format 4 leaves the bit clear and has no such word.
        o.U32(tables | 0x80000000u);
        o.I32(d.formatVersion);
    }
    o.Raw(d.jpegTables);
    o.Pad();
    o.I32(static_cast<int32_t>(d.items.size()));
    for (const VectorItemDef& item : d.items) WriteItem(o, d.formatVersion, item);
    o.I32(0);
    o.I32(static_cast<int32_t>(d.frames.size()));
    o.Floats(d.bounds, 4);
    // The number and size of the masks stand before the frames, but their bytes come after them.
    o.I32(static_cast<int32_t>(d.maskRuns.size()));
    o.I32(d.maskWidth);
    o.I32(d.maskHeight);
    for (const VectorFrameDef& f : d.frames) {
        o.I32(static_cast<int32_t>(f.items.size()));
        o.Floats(f.bounds, 4);
        for (const VectorPlacementDef& p : f.items) WritePlacement(o, p);
    }
    for (const auto& runs : d.maskRuns) {
        // The length leaves out the padding, so a reader has to round it up to find the next mask.
        o.U32(static_cast<uint32_t>(runs.size()));
        o.Raw(runs);
        o.Pad();
    }
    return o.bytes;
}

VectorDataDef Vector_Square(float side, uint32_t colour) {
    const float s = side * 20.0f;
    VectorDataDef d;
    VectorItemDef shape;
    VectorSubshapeDef sub;
    VectorFillDef fill;
    fill.colour = colour;
    sub.fills.push_back(fill);
    VectorMeshDef mesh;
    mesh.fillStyle = 0;
    mesh.fillVertices = {0, 0, s, 0, s, s, 0, s};
    // Both triangles share the diagonal from corner 0 to corner 2. A side of 10 pixels puts the
    // far corner at 200, 200.
    mesh.fillTriangles = {0, 1, 2, 0, 2, 3};
    sub.meshes.push_back(mesh);
    shape.subshapes.push_back(sub);
    d.items.push_back(shape);
    d.bounds[0] = 0;
    d.bounds[1] = s;
    d.bounds[2] = 0;
    d.bounds[3] = s;
    VectorFrameDef frame;
    std::memcpy(frame.bounds, d.bounds, sizeof frame.bounds);
    VectorPlacementDef p;
    // The placement's defaults do the rest: item 0, the identity matrix and unchanged colours.
    p.depth = 1;
    frame.items.push_back(p);
    d.frames.push_back(frame);
    return d;
}

std::vector<uint8_t> Vector_MaskRuns(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> runs;
    for (size_t i = 0; i < pixels.size();) {
        const bool solid = pixels[i] != 0;
        size_t n = 1;
        while (n < 128 && i + n < pixels.size() && (pixels[i + n] != 0) == solid) ++n;
        // The top bit marks solid pixels and the low seven bits hold the length less one. Three
        // solid pixels give 0x82; 130 empty ones give 0x7F and 0x01. Row ends are not looked at,
        // so a run may continue into the next row.
        runs.push_back(static_cast<uint8_t>((solid ? 0x80 : 0) | (n - 1)));
        i += n;
    }
    return runs;
}

}  // namespace datafile
