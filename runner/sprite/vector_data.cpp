/*
 * Turns the packed bytes of a vector artwork into a VectorData, and holds helpers that sample its
 * gradients, expand its masks and unpack its embedded bitmaps. VectorData_Read wraps the bytes in
 * a Cursor and passes it down through the item readers and then the timeline reader. They share
 * that one position, so they must run in the order the data is laid out. A failing reader returns
 * false, its callers stop at once, and the message kept in the Cursor reaches the outside. The
 * sampling and unpacking helpers need no Cursor and work on records already read.
 */
#include "sprite/vector_data.h"

#include <algorithm>
#include <cstring>

namespace {

// Scales stored bounds from twentieths of a pixel to pixels, so 200 becomes 10. Display matrices
// are not scaled by it.
constexpr float kTwentieth = 0.05f;

// A bounds-checked reader of little-endian words; the first failure is kept.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The base of all the typed reads: on failure neither the position nor out changes. The copy
    // goes through memcpy because data_ need not be aligned for a 32-bit load.
    bool Word(uint32_t* out, const char* what) {
        if (size_ - pos_ < 4 || pos_ > size_) return Fail(what, "runs past the end of the data");
        std::memcpy(out, data_ + pos_, 4);
        pos_ += 4;
        return true;
    }
    bool I32(int32_t* out, const char* what) {
        uint32_t w = 0;
        if (!Word(&w, what)) return false;
        *out = static_cast<int32_t>(w);
        return true;
    }
    bool F32(float* out, const char* what) {
        uint32_t w = 0;
        if (!Word(&w, what)) return false;
        std::memcpy(out, &w, 4);
        return true;
    }
    bool Floats(float* out, int n, const char* what) {
        for (int i = 0; i < n; ++i)
            if (!F32(&out[i], what)) return false;
        return true;
    }
    // Compares in words by dividing the remaining bytes, since multiplying a huge word count by 4
    // could wrap and pass the test.
    bool Skip(uint64_t words, const char* what) {
        if (words > (size_ - pos_) / 4) return Fail(what, "runs past the end of the data");
        pos_ += static_cast<size_t>(words) * 4;
        return true;
    }
    // A count of records of recordSize bytes that must all lie in the rest of the data.
    bool Count(int32_t* out, uint64_t recordSize, const char* what) {
        // A recordSize of 0 tests for a negative count alone; the caller then has to bound the
        // count itself before allocating from it.
        if (!I32(out, what)) return false;
        return Fits(*out, recordSize, what);
    }
    // Consumes nothing, so it can be repeated once other data has been read. With 100 bytes left
    // and 12-byte records, a count of 8 passes and 9 is refused.
    bool Fits(int64_t count, uint64_t recordSize, const char* what) {
        if (count < 0) return Fail(what, "is negative (" + std::to_string(count) + ")");
        if (recordSize > 0 && static_cast<uint64_t>(count) > (size_ - pos_) / recordSize)
            return Fail(what, "is " + std::to_string(count) + ", more than the data holds");
        return true;
    }
    // length bytes, then padding to a multiple of 4.
    bool Bytes(uint32_t length, std::vector<uint8_t>* out, const char* what) {
        // Widened to 64 bits first, as a length near 0xFFFFFFFF would wrap to a small number when
        // 3 is added. A length of 5 takes 8 bytes, and the padding must be present even at the end
        // of the data.
        const uint64_t padded = (uint64_t{length} + 3) & ~uint64_t{3};
        if (padded > size_ - pos_) return Fail(what, "runs past the end of the data");
        out->assign(data_ + pos_, data_ + pos_ + length);
        pos_ += static_cast<size_t>(padded);
        return true;
    }
    // Returns false so that a reader can report and leave in one statement. Later messages are
    // dropped because the first one names the real cause.
    bool Fail(const char* what, const std::string& how) {
        if (error_.empty()) error_ = std::string(what) + " " + how;
        return false;
    }
    const std::string& Error() const { return error_; }

private:
    const uint8_t* data_;
    size_t size_;
    // Stays at or below size_, because each advance is checked first. The unsigned size_ - pos_ in
    // the checks relies on this and would wrap to a huge value otherwise.
    size_t pos_ = 0;
    std::string error_;
};

bool ReadMatrix(Cursor& c, VectorMatrix* m, const char* what) {
    return c.Floats(m->m, 6, what);
}

// Which words follow depends on the type, so each case must consume exactly its own. A bitmap fill
// leaves the item's id in bitmapItem; Read replaces it with a position once the items are in.
bool ReadFillStyle(Cursor& c, int32_t format, VectorFillStyle* f) {
    if (!c.I32(&f->type, "fill style type")) return false;
    switch (f->type) {
        case VECTOR_FILL_SOLID:
            return c.Word(&f->colour, "solid colour");
        case VECTOR_FILL_GRADIENT: {
            if (!c.I32(&f->gradientKind, "gradient kind")) return false;
            // Before format 8 this word is absent, and pageEntry keeps its default of -1.
            if (format >= 8 && !c.I32(&f->pageEntry, "gradient page entry")) return false;
            int32_t stops = 0;
            if (!ReadMatrix(c, &f->matrix, "gradient matrix") || !c.Skip(3, "gradient") ||
                !c.Count(&stops, 8, "gradient stop count"))
                return false;
            f->stops.resize(static_cast<size_t>(stops));
            for (auto& s : f->stops)
                if (!c.I32(&s.ratio, "gradient stop") || !c.Word(&s.colour, "gradient stop")) return false;
            return true;
        }
        case VECTOR_FILL_BITMAP:
            return c.I32(&f->bitmapFlags, "bitmap fill flags") && c.I32(&f->bitmapItem, "bitmap fill item") &&
                   ReadMatrix(c, &f->matrix, "bitmap fill matrix") && c.Skip(3, "bitmap fill");
        default:
            // No words are consumed after the type, so the next style starts right here. This is
            // also why a fill style may be as short as 4 bytes.
            f->type = VECTOR_FILL_NONE;  // an absent style
            return true;
    }
}

bool ReadPoints(Cursor& c, int32_t count, std::vector<float>* out, const char* what) {
    out->resize(static_cast<size_t>(count) * 2);
    return c.Floats(out->data(), count * 2, what);
}

// count groups of `per` indices, each kept as its low 16 bits and checked against limit.
bool ReadIndices(Cursor& c, int32_t count, int per, int32_t limit, std::vector<uint16_t>* out,
                 const char* what) {
    // Sized before reading, so count must already have been checked against the data, as ReadMesh
    // does.
    out->resize(static_cast<size_t>(count) * static_cast<size_t>(per));
    for (auto& index : *out) {
        uint32_t w = 0;
        if (!c.Word(&w, what)) return false;
        // The high half of the word is dropped before the check: 0x00010002 is taken as index 2.
        // With a limit of 0, the first index read is refused.
        index = static_cast<uint16_t>(w & 0xFFFF);
        if (index >= limit)
            return c.Fail(what, "names vertex " + std::to_string(index) + " of " + std::to_string(limit));
    }
    return true;
}

// All the counts come first and the arrays follow in the same order. The first word is read to
// keep the position right and is not stored; the index pairs are skipped the same way.
bool ReadMesh(Cursor& c, int32_t format, VectorMesh* m) {
    int32_t kept = 0, vf = 0, pairs = 0, tf = 0, vl = 0, tl = 0, ef = 0, nf = 0, el = 0, nl = 0;
    if (!c.I32(&kept, "mesh") || !c.I32(&m->fillStyle, "mesh fill style") ||
        !c.I32(&m->lineStyle, "mesh line style") || !c.Count(&vf, 8, "fill vertex count") ||
        !c.Count(&pairs, 8, "index pair count") || !c.Count(&tf, 12, "fill triangle count") ||
        !c.Count(&vl, 8, "line vertex count") || !c.Count(&tl, 12, "line triangle count"))
        return false;
    // Older formats lack these words. The counts then stay 0, and the array reads below consume
    // nothing for them.
    if (format >= 5 && (!c.Count(&ef, 8, "fill fringe edge count") || !c.Count(&nf, 8, "fill normal count")))
        return false;
    if (format >= 6 && (!c.Count(&el, 8, "line fringe edge count") || !c.Count(&nl, 8, "line normal count")))
        return false;
    // Normals are matched to vertices by position, so there must be none at all or exactly one for
    // each vertex.
    if (nf != 0 && nf != vf) return c.Fail("fill normal count", "is not one per fill vertex");
    if (nl != 0 && nl != vl) return c.Fail("line normal count", "is not one per line vertex");
    // Indices travel as 16-bit values: vertices past 65,535 could never be named.
    const int32_t fillLimit = std::min(vf, 65536), lineLimit = std::min(vl, 65536);
    return ReadPoints(c, vf, &m->fillVertices, "fill vertices") &&
           c.Skip(uint64_t(pairs) * 2, "index pairs") &&
           ReadIndices(c, tf, 3, fillLimit, &m->fillTriangles, "fill triangle") &&
           ReadPoints(c, vl, &m->lineVertices, "line vertices") &&
           ReadIndices(c, tl, 3, lineLimit, &m->lineTriangles, "line triangle") &&
           ReadIndices(c, ef, 2, fillLimit, &m->fillEdges, "fill fringe edge") &&
           ReadPoints(c, nf, &m->fillNormals, "fill normals") &&
           ReadIndices(c, el, 2, lineLimit, &m->lineEdges, "line fringe edge") &&
           ReadPoints(c, nl, &m->lineNormals, "line normals");
}

bool ReadSubshape(Cursor& c, int32_t format, VectorSubshape* s) {
    int32_t fills = 0, lines = 0, meshes = 0;
    // The smallest fill style is its type word alone, hence 4. Line and mesh counts are only
    // tested for sign here and are bounded together just below.
    if (!c.Count(&fills, 4, "fill style count") || !c.Count(&lines, 0, "line style count") ||
        !c.Count(&meshes, 0, "mesh count"))
        return false;
    // Each line colour is a word and each mesh at least eight: checked before allocating.
    if (!c.Fits(int64_t{lines} + int64_t{meshes} * 8, 4, "line style and mesh counts")) return false;
    s->fillStyles.resize(static_cast<size_t>(fills));
    for (auto& f : s->fillStyles)
        if (!ReadFillStyle(c, format, &f)) return false;
    s->lineColours.resize(static_cast<size_t>(lines));
    for (auto& colour : s->lineColours)
        if (!c.Word(&colour, "line colour")) return false;
    s->meshes.resize(static_cast<size_t>(meshes));
    for (auto& m : s->meshes)
        if (!ReadMesh(c, format, &m)) return false;
    return true;
}

bool ReadBitmap(Cursor& c, int32_t format, VectorItem* item) {
    if (!c.I32(&item->bitmapKind, "bitmap kind") || !c.I32(&item->width, "bitmap width") ||
        !c.I32(&item->height, "bitmap height"))
        return false;
    // Bounding both sides here keeps the later width x height x 4 size small enough to compute and
    // allocate.
    if (item->width < 0 || item->height < 0 || item->width > VECTOR_MOST_BITMAP_SIDE ||
        item->height > VECTOR_MOST_BITMAP_SIDE)
        return c.Fail("bitmap size", std::to_string(item->width) + " x " + std::to_string(item->height) +
                                         " is out of range");
    // From format 8 on, the pixels are not embedded: one page entry index ends the record, and
    // data, alpha and palette stay empty.
    if (format >= 8) return c.I32(&item->pageEntry, "bitmap page entry");
    uint32_t d = 0, a = 0, p = 0;
    if (!c.Word(&d, "bitmap data length") || !c.Word(&a, "bitmap alpha length") ||
        !c.Word(&p, "bitmap palette length"))
        return false;
    // The three blocks are padded together: read them as one run, then split it.
    const uint64_t total = uint64_t{d} + a + p;
    // Bytes takes a 32-bit length, so a larger sum would be cut by the cast and the split below
    // would run outside the block.
    if (total > 0xFFFFFFFFull) return c.Fail("bitmap lengths", "run past the end of the data");
    std::vector<uint8_t> all;
    if (!c.Bytes(static_cast<uint32_t>(total), &all, "bitmap data")) return false;
    // Lengths of 5, 0 and 6 make one run of 11 bytes followed by a single padding byte. Reading
    // each block with its own padding would put the later ones at the wrong offset.
    item->data.assign(all.begin(), all.begin() + d);
    item->alpha.assign(all.begin() + d, all.begin() + d + a);
    item->palette.assign(all.begin() + d + a, all.end());
    return true;
}

bool ReadItem(Cursor& c, int32_t format, VectorItem* item) {
    if (!c.I32(&item->type, "item type") || !c.I32(&item->id, "item id")) return false;
    if (item->type == VECTOR_ITEM_SHAPE) {
        int32_t subshapes = 0;
        // A subshape takes at least its three counts, which gives the 12 bytes.
        if (!c.Floats(item->bounds, 4, "shape bounds") || !c.Count(&subshapes, 12, "subshape count"))
            return false;
        item->subshapes.resize(static_cast<size_t>(subshapes));
        for (auto& s : item->subshapes)
            if (!ReadSubshape(c, format, &s)) return false;
        return true;
    }
    if (item->type == VECTOR_ITEM_BITMAP) return ReadBitmap(c, format, item);
    // Other item types end after type and id. They still take a place in the list, so the
    // positions that display items use stay correct.
    return true;
}

bool ReadBounds(Cursor& c, float* out, const char* what) {
    if (!c.Floats(out, 4, what)) return false;
    for (int i = 0; i < 4; ++i) out[i] *= kTwentieth;
    return true;
}

bool ReadDisplayItem(Cursor& c, int32_t itemCount, VectorDisplayItem* d) {
    // A record is 25 words: presence, item, depth and clip depth, then multiply at 4, add at 8,
    // bounds at 12 and the matrix at 16. The last three are read but not used; dropping them would
    // shift the next record.
    int32_t w[25] = {};
    for (int i = 0; i < 25; ++i)
        if (!c.I32(&w[i], "display item")) return false;
    d->present = w[0] != 0;
    d->item = w[1];
    // The item number is checked just for present entries, so present has to be tested before item
    // is used as an index.
    if (d->present && (d->item < 0 || d->item >= itemCount))
        return c.Fail("display item",
                      "names item " + std::to_string(d->item) + " of " + std::to_string(itemCount));
    d->depth = w[2];
    d->clipDepth = w[3];
    // Stored third, second, first, fourth component.
    const int order[4] = {2, 1, 0, 3};
    for (int i = 0; i < 4; ++i) {
        d->multiply[i] = w[4 + order[i]];
        d->add[i] = w[8 + order[i]];
        d->edgeAdd[i] = i == 0 ? 0 : d->add[i];
    }
    for (int i = 0; i < 4; ++i) {
        float f = 0.0f;
        // These words hold float bits, so they are copied bit for bit; a numeric cast from the
        // integer would give a different value.
        std::memcpy(&f, &w[12 + i], 4);
        d->bounds[i] = f * kTwentieth;
    }
    for (int i = 0; i < 6; ++i) std::memcpy(&d->matrix.m[i], &w[16 + i], 4);
    return true;
}

bool ReadTimeline(Cursor& c, int32_t itemCount, VectorTimeline* t) {
    int32_t kept = 0, masks = 0;
    // A frame takes at least 20 bytes, its item count and four bounds. The mask count is read
    // here, but the masks themselves come after all the frames.
    if (!c.I32(&kept, "timeline") || !c.Count(&t->frameCount, 20, "frame count") ||
        !ReadBounds(c, t->bounds, "timeline bounds") || !c.Count(&masks, 4, "mask count") ||
        !c.I32(&t->maskWidth, "mask width") || !c.I32(&t->maskHeight, "mask height"))
        return false;
    // Sizes are checked only when there are masks, so without any the stored width and height may
    // be zero or negative. The pixel limit is tighter than the side limit: 8192 x 8192 just
    // passes, 16384 x 16384 does not.
    if (masks > 0 && (t->maskWidth <= 0 || t->maskHeight <= 0 || t->maskWidth > VECTOR_MOST_MASK_SIDE ||
                      t->maskHeight > VECTOR_MOST_MASK_SIDE ||
                      int64_t{t->maskWidth} * t->maskHeight > VECTOR_MOST_MASK_PIXELS))
        return c.Fail("mask size", std::to_string(t->maskWidth) + " x " + std::to_string(t->maskHeight) +
                                       " is out of range");
    // Counts decoded bytes, with each row rounded up: 10 pixels take 2 bytes. A short run can
    // expand to many pixels, so the size of the packed data does not bound this.
    if (masks > 0 && int64_t{masks} * ((t->maskWidth + 7) / 8) * t->maskHeight > VECTOR_MOST_MASK_BYTES)
        return c.Fail("mask count", "is " + std::to_string(masks) + ", more mask bytes than allowed");
    t->frames.resize(static_cast<size_t>(t->frameCount));
    for (auto& f : t->frames) {
        int32_t k = 0;
        // Each display item is 25 words, hence 100 bytes.
        if (!c.Count(&k, 100, "display item count") || !ReadBounds(c, f.bounds, "frame bounds")) return false;
        f.items.resize(static_cast<size_t>(k));
        for (auto& d : f.items)
            if (!ReadDisplayItem(c, itemCount, &d)) return false;
    }
    // Checked again because the frames have used up data since the count was read; each mask needs
    // at least its length word.
    if (!c.Fits(masks, 4, "mask count")) return false;
    t->maskRuns.resize(static_cast<size_t>(masks));
    for (auto& runs : t->maskRuns) {
        uint32_t length = 0;
        if (!c.Word(&length, "mask length") || !c.Bytes(length, &runs, "mask")) return false;
    }
    return true;
}

bool Read(Cursor& c, VectorData* out) {
    uint32_t h = 0;
    if (!c.Word(&h, "header")) return false;
    // The top bit of the header says that a format version word follows; the other 31 bits are the
    // length of the JPEG tables. 0x80000010 means a version and then 16 bytes of tables. With the
    // bit clear, the version stays at the default of 4.
    uint32_t tables = h;
    if ((h & 0x80000000u) != 0) {
        tables = h & 0x7FFFFFFFu;
        if (!c.I32(&out->formatVersion, "format version")) return false;
    }
    int32_t items = 0;
    if (!c.Bytes(tables, &out->jpegTables, "JPEG tables") || !c.Count(&items, 8, "item count")) return false;
    out->items.resize(static_cast<size_t>(items));
    for (auto& item : out->items)
        if (!ReadItem(c, out->formatVersion, &item)) return false;
    // A bitmap fill names its item by id: the first item with that id.
    for (auto& item : out->items)
        for (auto& s : item.subshapes)
            for (auto& f : s.fillStyles) {
                if (f.type != VECTOR_FILL_BITMAP) continue;
                const int32_t id = f.bitmapItem;
                // Set before the search, so an id that no item carries leaves -1. The search runs
                // after all items are read because a fill may name an item later in the list. It
                // matches on id alone, whatever the item's type.
                f.bitmapItem = -1;
                for (size_t i = 0; i < out->items.size(); ++i)
                    if (out->items[i].id == id) {
                        f.bitmapItem = static_cast<int32_t>(i);
                        break;
                    }
            }
    return ReadTimeline(c, items, &out->timeline);
}

uint8_t Channel(uint32_t colour, int shift) {
    return static_cast<uint8_t>((colour >> shift) & 0xFF);
}

}  // namespace

// Success means the timeline was read to its end; bytes left over after it are ignored. Whatever
// out held before is discarded, even on failure.
bool VectorData_Read(const uint8_t* data, size_t size, VectorData* out, std::string* error) {
    *out = VectorData{};
    if (data == nullptr) {
        if (error != nullptr) *error = "vector data missing";
        return false;
    }
    Cursor c(data, size);
    if (Read(c, out)) return true;
    if (error != nullptr) *error = "vector data: " + c.Error();
    *out = VectorData{};
    return false;
}

// Stops are expected in rising order of ratio. Values at or below the first stop take its colour,
// and those past the last take the last one's.
uint32_t VectorGradient_Sample(const VectorFillStyle& g, int32_t ratio) {
    if (g.stops.empty()) return 0;
    const int32_t r = std::clamp(ratio, 0, 255);
    if (r <= g.stops.front().ratio) return g.stops.front().colour;
    for (size_t i = 1; i < g.stops.size(); ++i) {
        const VectorGradientStop& a = g.stops[i - 1];
        const VectorGradientStop& b = g.stops[i];
        // Finds the first stop not below r, so from here r lies beyond a and at or before b.
        if (r > b.ratio) continue;
        const int64_t span = int64_t{b.ratio} - a.ratio;
        // Stops out of order would give a weight outside 0..256: held at the ends.
        const int64_t e = span == 0 ? 0 : std::clamp<int64_t>(((int64_t{r} - a.ratio) * 256) / span, 0, 256);
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Both products are truncated separately, so the sum can fall one short: 255 blended
            // with 255 at weight 128 gives 127 + 127 = 254.
            const int64_t v = Channel(b.colour, shift) * e / 256 + Channel(a.colour, shift) * (256 - e) / 256;
            out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << shift;
        }
        return out;
    }
    return g.stops.back().colour;
}

// out must have room for rowBytes x height bytes. It is cleared first because the loop only sets
// bits, and clear runs merely move the position on.
void VectorMask_Decode(const std::vector<uint8_t>& runs, int32_t width, int32_t height, uint8_t* out) {
    const size_t rowBytes = static_cast<size_t>(width + 7) / 8;
    std::memset(out, 0, rowBytes * static_cast<size_t>(height));
    const int64_t total = int64_t{width} * height;
    int64_t p = 0;
    for (uint8_t run : runs) {
        if (p >= total) break;
        // The low seven bits hold the length less one and the top bit the value: 0x83 is four set
        // pixels, 0x7F is 128 clear ones.
        const int64_t n = std::min<int64_t>((run & 0x7F) + 1, total - p);
        if ((run & 0x80) != 0) {
            for (int64_t k = p; k < p + n; ++k) {
                // Runs carry on across row ends. With a width of 10, pixel 13 is x 3 of row 1,
                // which is bit 0x10 of byte 2. A zero width never reaches this division, as total
                // is then 0.
                const int64_t x = k % width, y = k / width;
                out[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] |=
                    static_cast<uint8_t>(0x80u >> (x % 8));
            }
        }
        p += n;
    }
}

bool VectorBitmap_Unpack(const VectorItem& item, std::vector<uint8_t>* rgba) {
    const auto w = static_cast<size_t>(std::max(item.width, 0));
    const auto h = static_cast<size_t>(std::max(item.height, 0));
    // Starts as clear pixels, which is what indices past the palette keep. When false is returned
    // below, rgba still has its full size, filled with zeros.
    rgba->assign(w * h * 4, 0);
    // Source pixels are B, G, R, A: output bytes are source bytes 2, 1, 0, 3.
    auto put = [&](size_t i, const uint8_t* s) {
        uint8_t* d = rgba->data() + i * 4;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
    };
    switch (item.bitmapKind) {
        case 5:
        case 8: {
            // Palette rows are padded to 4 bytes, so a width of 5 has a stride of 8. The last row
            // may lack its padding: 5 x 3 pixels need 8 * 2 + 5 = 21 bytes.
            const size_t stride = (w + 3) & ~size_t{3};
            if (h > 0 && item.data.size() < stride * (h - 1) + w) return false;
            const size_t entries = item.palette.size() / 4;
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) {
                    const uint8_t index = item.data[y * stride + x];
                    // An index past the palette reads as a clear pixel.
                    if (index < entries) put(y * w + x, item.palette.data() + size_t{index} * 4);
                }
            return true;
        }
        case 6:
        case 7:
        case 9:
            // Raw rows need no padding, since four bytes a pixel already end on a multiple of 4.
            if (item.data.size() < w * h * 4) return false;
            for (size_t i = 0; i < w * h; ++i) put(i, item.data.data() + i * 4);
            return true;
        default:
            return false;
    }
}
