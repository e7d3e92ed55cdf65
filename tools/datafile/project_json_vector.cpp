/*
 * Turns the JSON description of a sprite's artwork into the structures that Vector_Encode packs.
 * ProjectVector_Read handles the shapes first, because each ReadShape call widens one shared
 * bounds array and the number of shapes limits what a placement may refer to. The frames come
 * next, read from the project or made up, and they receive the bounds last, once these are final.
 * Coordinates are multiplied by 20 while they are read, so limits and gradient sums work in
 * twentieths.
 */
#include "datafile/project_json_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "datafile/project_json_sprite.h"

namespace datafile {

namespace {

constexpr float kTwentieths = 20.0f;
// Counts single numbers, not points: 4096 of them make the 2048 pairs that the error message
// names.
constexpr int64_t kMostPoints = 4096;

uint32_t WithAlpha(uint32_t bgr, float alpha) {
    // Alpha outside 0..1 is clamped, and 0.5 becomes 127.5, which rounds to 128 (0x80). It
    // replaces whatever the colour had in its top byte.
    const auto a = static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    return a << 24 | (bgr & 0xFFFFFF);
}

VectorItemDef ReadShape(const Node& n, float* bounds) {
    n.ExpectObject({"polygon", "colour", "alpha", "gradient"});
    const std::vector<Node> points = n.Require("polygon").Elements();
    if (points.size() < 6 || points.size() % 2 != 0 || static_cast<int64_t>(points.size()) > kMostPoints)
        n.Require("polygon").Fail("needs 3 to 2048 x, y pairs");
    float alpha = 1.0f;
    ReadFloat(n, "alpha", &alpha);
    VectorFillDef fill;
    fill.colour = WithAlpha(ProjectSprite_ReadColour(n, "colour", 0xFFFFFF), alpha);
    VectorMeshDef mesh;
    // Index into the subshape's fills, of which there is one; the default of -1 selects none.
    mesh.fillStyle = 0;
    // The x range of this polygon alone, needed for its gradient, while bounds gathers the maxima
    // of all shapes.
    float low = 1e30f, high = -1e30f;
    for (const Node& p : points) {
        const float v = p.Float() * kTwentieths;
        // The finite test is needed for NaN, which passes a greater-than comparison. The limit of
        // 1e7 twentieths is 500,000 pixels.
        if (!std::isfinite(v) || std::fabs(v) > 1e7f) p.Fail("is not a coordinate");
        mesh.fillVertices.push_back(v);
    }
    for (size_t i = 0; i < mesh.fillVertices.size(); i += 2) {
        low = std::min(low, mesh.fillVertices[i]);
        high = std::max(high, mesh.fillVertices[i]);
        bounds[1] = std::max(bounds[1], mesh.fillVertices[i]);
        bounds[3] = std::max(bounds[3], mesh.fillVertices[i + 1]);
    }
    const auto count = static_cast<uint32_t>(mesh.fillVertices.size() / 2);
    // A fan around point 0: five points give 0 1 2, 0 2 3 and 0 3 4. This covers the outline
    // exactly only when the polygon is convex.
    for (uint32_t i = 1; i + 1 < count; ++i)
        mesh.fillTriangles.insert(mesh.fillTriangles.end(), {0, i, i + 1});
    if (auto g = n.Get("gradient")) {
        fill.type = 2;
        for (const Node& stop : g->Elements()) {
            const std::vector<Node> pair = stop.Elements();
            if (pair.size() != 2) stop.Fail("is not [ratio, colour]");
            const auto ratio = static_cast<int32_t>(pair[0].Integer(0, 255));
            const uint32_t colour =
                pair[1].IsString() ? static_cast<uint32_t>(std::strtoul(pair[1].Text().c_str(), nullptr, 0))
                                   : pair[1].UInt32();
            fill.stops.emplace_back(ratio, WithAlpha(colour, alpha));
        }
        // The shape's x range onto the gradient square -16,384..16,384.
        const float width = std::max(high - low, 1.0f);
        // Width is at least 1, so a polygon without width does not divide by zero. For x from 0 to
        // 200 the scale is 163.84 and the offset -16,384, which sends 200 to 16,384.
        fill.matrix[0] = 32768.0f / width;
        fill.matrix[2] = -16384.0f - low * fill.matrix[0];
    }
    VectorSubshapeDef sub;
    sub.fills.push_back(fill);
    sub.meshes.push_back(mesh);
    VectorItemDef item;
    item.subshapes.push_back(sub);
    return item;
}

VectorPlacementDef ReadPlacement(const Node& n, int32_t shapes) {
    n.ExpectObject({"shape", "depth", "clip_depth", "x", "y"});
    VectorPlacementDef p;
    p.item = static_cast<int32_t>(n.Require("shape").Integer(0, shapes - 1));
    ReadInt(n, "depth", &p.depth);
    ReadInt(n, "clip_depth", &p.clipDepth);
    float x = 0.0f, y = 0.0f;
    ReadFloat(n, "x", &x);
    ReadFloat(n, "y", &y);
    // Elements 2 and 5 are the translation of the 2 x 3 matrix; the rest stays the identity. An x
    // of 1.5 pixels is stored as 30.
    p.matrix[2] = x * kTwentieths;
    p.matrix[5] = y * kTwentieths;
    return p;
}

}  // namespace

VectorDataDef ProjectVector_Read(const Node& n) {
    n.ExpectObject({"shapes", "frames"});
    VectorDataDef d;
    for (const Node& s : n.Require("shapes").Elements()) d.items.push_back(ReadShape(s, d.bounds));
    const auto shapes = static_cast<int32_t>(d.items.size());
    // Checked before the frames, since without shapes ReadPlacement would have no valid index to
    // accept.
    if (shapes == 0) n.Require("shapes").Fail("needs at least one shape");
    if (auto frames = n.Get("frames")) {
        for (const Node& f : frames->Elements()) {
            VectorFrameDef frame;
            for (const Node& p : f.Elements()) frame.items.push_back(ReadPlacement(p, shapes));
            d.frames.push_back(frame);
        }
    } else {
        VectorFrameDef frame;
        for (int32_t i = 0; i < shapes; ++i) {
            VectorPlacementDef p;
            p.item = i;
            p.depth = i + 1;
            frame.items.push_back(p);
        }
        d.frames.push_back(frame);
    }
    // Only an explicit empty "frames" list gets here without a frame, as the default branch adds
    // one.
    if (d.frames.empty()) n.Require("frames").Fail("needs at least one frame");
    // Each frame gets the box of the whole artwork, whichever shapes it shows and wherever it
    // places them.
    for (VectorFrameDef& f : d.frames) std::copy(d.bounds, d.bounds + 4, f.bounds);
    return d;
}

}  // namespace datafile
