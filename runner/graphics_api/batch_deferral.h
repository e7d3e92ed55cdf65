// When a batch of the built-in shaders may be drawn later than its place. A batch ended only
// because a game's shader is selected can be set aside ("parked") while draws through that
// shader go to the device, as long as none of them can write a pixel the parked batch can
// write: blending, the depth and stencil tests and the alpha test act on each pixel alone, so
// draws whose pixels are disjoint give the same picture in either order. Later draws of the
// built-in shaders with the parked batch's exact kind join it, so a run that alternates
// between the two kinds of draw costs one draw of the built-in shaders and no switch of
// program between the game's own draws.
//
// This unit holds the rule: which pixels a run of triangles can write, which batches may be
// parked, and whether a draw may pass the parked batch or join it. The vertex batch
// (vertex_builder.cpp) gathers the facts and acts on the answers.
#pragma once

#include <cstdint>
#include <vector>

// Pixel columns x0..x1 and rows y0..y1 of a target, both ends included; empty when x1 < x0 or
// y1 < y0.
struct PixelBox {
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
};
// Whether two boxes share a pixel.
bool PixelBox_Meet(const PixelBox& a, const PixelBox& b);

struct DeferralViewport {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DeferralViewport&) const = default;
};

// How far past the corners' box a pixel centre may lie and still be counted as written, in
// pixels: rasterisers snap corners to a subpixel grid of 1/256 pixel or finer, and their
// transform rounds in single precision, both far below this.
constexpr double kDeferralSlack = 1.0 / 64;

// The pixels a run of count vertices drawn as triangles can write: the pixels whose centres
// lie in the box of the vertices' positions after the transform (the position, a float triple
// at positionOffset of each stride-byte vertex, as a row vector with w 1 times the row-major
// matrix, divided by w and mapped onto the viewport, row 0 at the top), widened by
// kDeferralSlack on each side and cut to the viewport, which is also the scissor rectangle.
// A triangle covers only pixels whose centres lie in it (or on its edge), and clipping only
// removes pixels, so none outside the box is written. False when that cannot be known: a
// vertex with w not above 0 (behind the eye, where the projection wraps) or a value that is
// not finite.
bool Deferral_TriangleBox(const uint8_t* vertices, int32_t count, int32_t stride, int32_t positionOffset,
                          const float matrix[16], const DeferralViewport& viewport, PixelBox* out);

// The pixels a parked batch can write, as a list of boxes (one for each run of vertices added).
class DeferredArea {
public:
    void Clear();
    // An empty box adds nothing.
    void Add(const PixelBox& box);
    bool Meets(const PixelBox& box) const;
    bool Empty() const { return boxes_.empty(); }

private:
    std::vector<PixelBox> boxes_;
    PixelBox hull_;  // the box around all of them
};

// What a draw writes into and through: its colour targets, its depth source and the viewport
// (any of them changed between two draws means they may not be reordered).
struct DeferralSetting {
    const void* targets[4] = {};
    const void* depth = nullptr;
    DeferralViewport viewport;
    bool operator==(const DeferralSetting&) const = default;
};

// A batch of the built-in shaders that is about to be drawn because a game's shader is being
// selected.
struct ParkRequest {
    int32_t type = 0;            // its primitive type (vertex_builder.h numbering)
    int32_t format = 0;          // its vertex format
    bool inMemory = false;       // its vertices are in CPU memory (not written into a mapped buffer)
    bool solidFill = false;      // triangles are filled (not drawn as wire frames or points)
    bool singleSampled = false;  // every target has one sample a pixel, and is a texture of ours
    bool readsTarget = false;    // its texture is a render target of the current level
    bool boundsKnown = false;    // Deferral_TriangleBox answered for its vertices
};
// Whether the batch may be parked: a triangle list of a format the built-in shaders draw without
// lights (the light table changes without ending a batch), whose pixels are known.
bool Deferral_MayPark(const ParkRequest& r);

// A batch through a game's shader, drawn while a batch is parked.
struct PassRequest {
    bool plainVertexStage = false;  // its program's vertex stage only transforms (plain_vertex_stage.h)
    bool triangles = false;         // a triangle list, strip or fan
    bool solidFill = false;
    bool boundsKnown = false;
    PixelBox box;  // the pixels it can write, when known
    DeferralSetting setting;
    // It samples a texture that is being drawn into, or the texture stage the parked batch
    // binds its own texture to (other than as its own batch's texture): either read would
    // see something else once the order changes.
    bool readsParkedOrTarget = false;
};
enum class DeferralStep { Pass, DrawParkedFirst };
// Whether the draw may go to the device before the parked batch.
DeferralStep Deferral_Step(const DeferredArea& parked, const DeferralSetting& parkedSetting,
                           const PassRequest& draw);

// The kind of vertices a batch holds.
struct BatchKind {
    int32_t type = 0;
    const void* texture = nullptr;
    int32_t format = 0;
    bool operator==(const BatchKind&) const = default;
};
// Whether a draw of the built-in shaders may join the parked batch (the batch goes on where it
// was): the same kind, the same setting, no render state changed since it was parked, and room.
bool Deferral_Joins(const BatchKind& parked, const DeferralSetting& parkedSetting, const BatchKind& draw,
                    const DeferralSetting& setting, bool statePending, bool room);
