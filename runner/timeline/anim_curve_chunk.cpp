/*
 * Builds curves, channels and points from the image, one nested reader per level, all moving the
 * same cursor forward. A failed read returns false up through the levels while the reader keeps
 * the message. AnimCurve_Load answers a failure by emptying the whole curve table, whereas
 * AnimCurve_ReadRecord takes out only the curve it was making. Each object is attached to its
 * holder before its contents are read, so a failure can leave partly filled objects for the
 * collector.
 */
#include "timeline/anim_curve_chunk.h"

#include <string>

#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"

namespace {

// Bytes of a point record (six floats) and the least bytes of a channel record.
constexpr uint64_t kPointRecordSize = 24;
// Four 4-byte words: name reference, type, iterations and point count. A channel without points
// has nothing more.
constexpr uint64_t kChannelRecordSize = 16;

// The samples a channel of this type, iteration count and point count makes.
uint64_t SampleCount(int32_t type, int32_t iterations, uint64_t points) {
    // Has to agree with the samplers in CAnimCurveChannel: 3 points at 16 iterations make 33
    // samples for catmull-rom and 65 for bezier. Both factors come from 32-bit signed values, so
    // the products fit in 64 bits.
    if (points < 2 || iterations <= 0) return points;
    const uint64_t segments = points - 1;
    if (type == ANIMCURVE_CATMULL_ROM) return segments * static_cast<uint64_t>(iterations) + 1;
    if (type == ANIMCURVE_BEZIER) return segments * 2 * static_cast<uint64_t>(iterations) + 1;
    return points;
}

bool ReadPoint(ImageCursor& c, CAnimCurveChannel& channel) {
    auto* point = new CCurvePoint();
    channel.AppendPoint(point);
    // The order here is the order of the floats in the record.
    float* fields[] = {&point->posx,      &point->value,      &point->handleInX,
                       &point->handleInY, &point->handleOutX, &point->handleOutY};
    for (float* field : fields)
        if (!c.F32(field, "point")) return false;
    point->MarkChanged();
    return true;
}

bool ReadChannel(ImageCursor& c, CAnimCurve& curve) {
    const char* name = nullptr;
    int32_t type = 0, iterations = 0, count = 0;
    if (!c.Text(&name, "channel name") || !c.I32(&type, "channel type") ||
        !c.I32(&iterations, "channel iterations") || !c.Count(&count, kPointRecordSize, "point count"))
        return false;
    const uint64_t samples = SampleCount(type, iterations, static_cast<uint64_t>(count));
    // Tested before the channel is made or room for points is reserved. A bezier channel of 2
    // points at 2,097,152 iterations would make 4,194,305 samples, one above the limit.
    if (samples > kMaxCurveSamples)
        return c.Reader().Fail("would make " + std::to_string(samples) + " samples, above the limit of " +
                                   std::to_string(kMaxCurveSamples),
                               "channel");
    auto* channel = new CAnimCurveChannel();
    curve.AppendChannel(channel);
    if (name != nullptr) channel->name = name;
    channel->type = type;
    channel->iterations = iterations;
    channel->points.reserve(static_cast<size_t>(count));
    channel->MarkChanged();
    for (int32_t i = 0; i < count; ++i)
        if (!ReadPoint(c, *channel)) return false;
    return true;
}

bool ReadChannels(ImageCursor& c, CAnimCurve& curve) {
    uint32_t unused = 0;
    int32_t count = 0;
    if (!c.Word(&unused, "curve record") || !c.Count(&count, kChannelRecordSize, "channel count"))
        return false;
    curve.channels.reserve(static_cast<size_t>(count));
    curve.MarkChanged();
    for (int32_t i = 0; i < count; ++i)
        if (!ReadChannel(c, curve)) return false;
    return true;
}

bool Refused(ImageReader& r, std::string* error) {
    // Curves already read from earlier entries go as well, so no partly loaded table remains.
    AnimCurve_ResetTable();
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

}  // namespace

CAnimCurve* AnimCurve_ReadRecord(ImageCursor& cursor, bool registerCurve) {
    CAnimCurve* curve = registerCurve ? AnimCurveManager::CreateCurve() : new CAnimCurve();
    if (ReadChannels(cursor, *curve)) return curve;
    // The collector frees what was made.
    AnimCurveManager::RemoveCurve(curve);
    return nullptr;
}

bool AnimCurve_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader r(image, payloadOffset, payloadSize, "ACRV");
    uint32_t count = 0;
    // An empty payload inside the image holds no curves.
    if (payloadSize == 0 && !r.Failed()) return true;
    if (!ChunkEntries_Count(r, payloadSize, &count, "curve count")) return Refused(r, error);
    for (uint32_t i = 0; i < count; ++i) {
        r.SetContext("curve " + std::to_string(i));
        uint32_t entry = 0;
        if (!ChunkEntries_Offset(r, i, &entry)) return Refused(r, error);
        // An index without a curve is skipped but still counted, so later curves keep their place.
        if (entry == 0) continue;
        ImageCursor c(r, entry);
        const char* name = nullptr;
        if (!c.Text(&name, "name")) return Refused(r, error);
        CAnimCurve* curve = AnimCurveManager::CreateCurve();
        if (name != nullptr) curve->name = name;
        if (!ReadChannels(c, *curve)) return Refused(r, error);
        // The chunk index replaces the id from CreateCurve: with entry offsets {0, 200} the only
        // curve made gets id 1.
        curve->id = static_cast<int32_t>(i);
        curve->fromDataFile = true;
    }
    return true;
}
