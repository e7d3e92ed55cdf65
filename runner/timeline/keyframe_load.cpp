/*
 * Decodes the words of keyframe sections from an image cursor into key objects and small header
 * values. The readers share only the cursor, whose position moves with each field, so a caller
 * takes the keyframe count first, then for each keyframe its header, and for each channel the
 * channel word followed by the overload for the key class. A false result means the position no
 * longer matches a record boundary, and Keyframes_Read gives up the section there, keeping the
 * keyframes already stored.
 */
#include "timeline/keyframe_load.h"

#include "timeline/anim_curve.h"
#include "timeline/anim_curve_chunk.h"

namespace {

// Bytes of a keyframe header.
constexpr uint64_t kHeaderSize = 20;

bool ReadIndex(ImageCursor& c, int32_t* field, const char* what) {
    return c.I32(field, what);
}

// A copy of the referenced text, or none for 0.
bool ReadText(ImageCursor& c, std::optional<std::string>* out, const char* what) {
    const char* text = nullptr;
    if (!c.Text(&text, what)) return false;
    // The assignment makes an own string, so the key does not point into the image. A null text
    // leaves the optional as it was.
    if (text != nullptr) *out = text;
    return true;
}

// The embedded-curve flag, the curve id and, for a non-zero flag, the curve record after them.
bool ReadCurveFields(ImageCursor& c, CCurveTrackKey& key) {
    // Both words are present whatever the flag says, so the id is read before the flag is tested;
    // returning earlier would leave the cursor one word short.
    if (!c.I32(&key.embeddedCurveFlag, "embedded curve flag") || !c.I32(&key.curve, "curve id")) return false;
    if (key.embeddedCurveFlag == 0) return true;
    CAnimCurve* curve = AnimCurve_ReadRecord(c, false);
    if (curve == nullptr) return false;
    key.SetEmbeddedCurve(curve);
    return true;
}

}  // namespace

bool KeyChannel_Read(ImageCursor& c, CGraphicTrackKey& key) {
    return ReadIndex(c, &key.spriteIndex, "sprite index");
}

bool KeyChannel_Read(ImageCursor& c, CAudioTrackKey& key) {
    // The && chain runs left to right, which makes its order the order of the words in the record.
    return ReadIndex(c, &key.soundIndex, "sound index") && ReadIndex(c, &key.emitterIndex, "emitter index") &&
           ReadIndex(c, &key.playbackMode, "playback mode");
}

bool KeyChannel_Read(ImageCursor& c, CRealTrackKey& key) {
    return c.F32(&key.value, "value") && ReadCurveFields(c, key);
}

bool KeyChannel_Read(ImageCursor& c, CColorTrackKey& key) {
    return ReadIndex(c, &key.colour, "colour") && ReadCurveFields(c, key);
}

bool KeyChannel_Read(ImageCursor& c, CBoolTrackKey& key) {
    uint32_t word = 0;
    if (!c.Word(&word, "value")) return false;
    // Only the low byte decides: 0x100 reads as false, 0x101 as true.
    key.value = (word & 0xFFu) != 0;
    return true;
}

bool KeyChannel_Read(ImageCursor& c, CStringTrackKey& key) {
    return ReadText(c, &key.value, "value");
}

bool KeyChannel_Read(ImageCursor& c, CSequenceTrackKey& key) {
    return ReadIndex(c, &key.sequence, "sequence index");
}

bool KeyChannel_Read(ImageCursor& c, CSpriteFramesTrackKey& key) {
    return ReadIndex(c, &key.imageIndex, "image index");
}

bool KeyChannel_Read(ImageCursor& c, CInstanceTrackKey& key) {
    return ReadIndex(c, &key.objectIndex, "object index");
}

bool KeyChannel_Read(ImageCursor& c, CTextTrackKey& key) {
    int32_t wrap = 0;
    if (!ReadText(c, &key.text, "text") || !c.I32(&wrap, "wrap") || !c.I32(&key.alignment, "alignment") ||
        !c.I32(&key.fontIndex, "font index"))
        return false;
    // Exactly 1 turns wrapping on; a 2 would read as false, unlike the non-zero tests used for
    // stretch and disabled.
    key.wrap = wrap == 1;
    return true;
}

bool KeyChannel_Read(ImageCursor& c, CParticleTrackKey& key) {
    return ReadIndex(c, &key.particleSystemIndex, "particle system index");
}

bool KeyChannel_Read(ImageCursor& c, CMessageEventKey& key) {
    int32_t count = 0;
    if (!c.Count(&count, 4, "message count")) return false;
    key.events.resize(static_cast<size_t>(count));
    // A message reference of 0 leaves an empty optional in its place, so later messages keep their
    // positions.
    for (auto& event : key.events)
        if (!ReadText(c, &event, "message")) return false;
    return true;
}

bool KeyChannel_Read(ImageCursor& c, CMomentEventKey& key) {
    int32_t count = 0;
    if (!c.I32(&count, "moment function count")) return false;
    // A text word follows only a positive count, and one is read however large the count is.
    // Otherwise eventName keeps its default.
    return count <= 0 || ReadText(c, &key.eventName, "moment function");
}

bool KeyframeHeader_Read(ImageCursor& c, KeyframeHeader* header) {
    if (!c.F32(&header->frame, "keyframe frame") || !c.F32(&header->length, "keyframe length") ||
        !c.I32(&header->stretch, "stretch") || !c.I32(&header->disabled, "disabled") ||
        !c.I32(&header->channelCount, "channel count"))
        return false;
    // The range test comes before the cast below, where -1 would become a huge unsigned number.
    // Zero passes and gives a keyframe without channels.
    if (header->channelCount < 0 || header->channelCount > kMaxChannelsPerKeyframe)
        return c.Reader().Fail("is " + std::to_string(header->channelCount) + ", outside 0 to " +
                                   std::to_string(kMaxChannelsPerKeyframe),
                               "channel count");
    // Each channel record holds at least its channel word and one more.
    return c.Fits(static_cast<uint64_t>(header->channelCount), 8, "channel count");
}

bool KeyframeCount_Read(ImageCursor& c, int32_t* count) {
    if (!c.I32(count, "keyframe count")) return false;
    if (*count < 0 || *count > kMaxKeyframesPerStore)
        return c.Reader().Fail(
            "is " + std::to_string(*count) + ", outside 0 to " + std::to_string(kMaxKeyframesPerStore),
            "keyframe count");
    // A count of 3 asks for room for 3 headers of 20 bytes, 60 in all, before a single keyframe is
    // allocated.
    return c.Fits(static_cast<uint64_t>(*count), kHeaderSize, "keyframe count");
}
