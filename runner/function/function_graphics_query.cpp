// The sprite, font and texture queries: texture references and texture-coordinate
// rectangles for scripts that draw with sprites, fonts and pages themselves, sprites and
// fonts described as structs, signed-distance-field font switches and texture loading.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "code/array.h"
#include "code/console.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "font/font.h"
#include "font/font_table.h"
#include "function/function_graphics.h"
#include "function/function_graphics_handlers.h"
#include "function/function_value_array.h"
#include "graphics/texture_ref.h"
#include "object/collision_query.h"
#include "object/instance.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "support/utf8.h"
#include "timeline/sequence.h"
#include "timeline/track_keys.h"

namespace {

// Carried by each member these functions add, so scripts can list, overwrite and reconfigure what
// they get back.
constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// The first four numbers span a whole texture, from 0,0 to 1,1. It stands in when there is no page
// entry to compute a rectangle from.
constexpr double kDefaultUVs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
// Both ends are allowed. The range test and the console message in F_FontSdfSpread read the same
// two constants, so they cannot drift apart.
constexpr int32_t kSdfSpreadMin = 2, kSdfSpreadMax = 32;

// A new plain struct in value; its object (null when none could be made).
QBObjectBase* NewStruct(RValue* value) {
    Struct_Create(value);
    Object_InitPlainStruct(value);
    // The kind is checked before obj is read, since obj only has meaning for an object value.
    // Callers test for null before they add members.
    return Value_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

// A negative sub-image is the calling instance's frame, rounded down.
int32_t QueryFrame(QBObjectBase* self, int32_t subImage) {
    // A sub-image of 0 or more passes through unchecked, even past the last frame, because
    // FrameEntry wraps it later.
    if (subImage >= 0) return subImage;
    CInstance* instance = Collision_SelfInstance(self);
    // Rounding down differs from a plain cast below zero: an image index of -0.5 becomes -1, which
    // FrameEntry wraps to the last frame, where a cast would give 0. An index of 2.7 gives 2.
    // Without a calling instance the first frame is used.
    return instance != nullptr ? static_cast<int32_t>(std::floor(instance->GetImageIndex())) : 0;
}

const CSprite* QuerySprite(int32_t index) {
    const CSprite* sprite = Sprite_Get(index);
    // The script error is raised here, so callers only have to return when they get null.
    if (sprite == nullptr) Runtime_Error("Trying to get texture from non-existing sprite.");
    return sprite;
}

// The page entry a frame index (wrapped, made non-negative) selects, or null.
const uint8_t* FrameEntry(const CSprite& sprite, int32_t frame) {
    const auto count = static_cast<int32_t>(sprite.pageEntries.size());
    // Without this test an empty sprite would lead to a remainder by zero below.
    if (count <= 0) return nullptr;
    // In C++ the remainder takes the sign of the dividend, hence the second step. With 4 entries,
    // frame -1 gives -1, then 3, then 3; frame 9 gives 1, then 5, then 1.
    const int32_t wrapped = ((frame % count) + count) % count;
    return sprite.pageEntries[static_cast<size_t>(wrapped)];
}

// The UV array of an entry given by address (default without one).
void EntryUVArray(RValue* result, const void* entry) {
    double uvs[8];
    if (entry == nullptr) {
        Value_MakeRealArray(result, 8, kDefaultUVs);
        return;
    }
    TexturePageEntry e;
    // The entry is reached through an untyped address, so its bytes are copied into a real
    // TexturePageEntry instead of being read through a cast pointer, which could break alignment
    // or aliasing rules.
    std::memcpy(&e, entry, sizeof e);
    TextureRef_EntryUVs(e, uvs);
    Value_MakeRealArray(result, 8, uvs);
}

// The font of argument 0, or null after message.
CFontKW* QueryFont(int argc, const RValue* args, const char* message) {
    // The index is taken from argument 0 for every caller, so a built-in using this helper must
    // have its font there.
    CFontKW* font = Font_ByIndex(Builtin_Int32(argc, args, 0));
    if (font == nullptr) Runtime_ErrorText(message);
    return font;
}

// An array in value of count elements, each made by fill(element, i); filled from the last
// element to the first.
template <class Fill>
void FillArray(RValue* value, int32_t count, Fill fill) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(value);
    // The array gets its full length before the first write, because filling starts at the highest
    // index. A count of 0 or less skips this and the loop, and leaves an empty array.
    if (count > 0) Array_Grow(array, count);
    for (int32_t i = count - 1; i >= 0; --i) {
        // Each pass has its own value, so a fill that returns early leaves its element as far as
        // it got, with nothing carried over from the element before.
        LocalValue element;
        fill(&element.value, i);
        Value_Set(Array_GetElementPtr(array, i), &element.value);
    }
}

void AddSpriteFrames(QBObjectBase* info, const CSprite& sprite) {
    LocalValue frames;
    // The array's length follows frameCount, not the number of page entries. With 5 frames and 3
    // entries, elements 3 and 4 stay structs without members, so an index into the array still
    // matches the frame number.
    FillArray(&frames.value, std::max(sprite.frameCount, 0), [&](RValue* element, int32_t i) {
        QBObjectBase* f = NewStruct(element);
        const uint8_t* raw = i < static_cast<int32_t>(sprite.pageEntries.size()) ? sprite.pageEntries[i] : nullptr;
        // This leaves the lambda only; FillArray still stores the element and goes on with the
        // next frame.
        if (f == nullptr || raw == nullptr) return;
        TexturePageEntry e;
        std::memcpy(&e, raw, sizeof e);
        f->AddInt("x", e.sourceX, kMemberFlags);
        f->AddInt("y", e.sourceY, kMemberFlags);
        f->AddInt("w", e.sourceWidth, kMemberFlags);
        f->AddInt("h", e.sourceHeight, kMemberFlags);
        f->AddInt("x_offset", e.targetX, kMemberFlags);
        f->AddInt("y_offset", e.targetY, kMemberFlags);
        f->AddInt("crop_width", e.targetWidth, kMemberFlags);
        f->AddInt("crop_height", e.targetHeight, kMemberFlags);
        f->AddInt("original_width", e.boundingWidth, kMemberFlags);
        f->AddInt("original_height", e.boundingHeight, kMemberFlags);
        f->AddInt("texture", e.texturePage, kMemberFlags);
    });
    info->AddValue("frames", &frames.value, kMemberFlags);
}

// An array of strings from names (filled from the last to the first).
template <class Items, class Name>
void AddNames(QBObjectBase* info, const char* key, const Items& items, Name name) {
    LocalValue names;
    // The name callback hands out a C string that belongs to the item, so the items must stay in
    // place until the array is filled.
    FillArray(&names.value, static_cast<int32_t>(items.size()),
              [&](RValue* element, int32_t i) { Value_SetString(element, name(items[static_cast<size_t>(i)])); });
    info->AddValue(key, &names.value, kMemberFlags);
}

void AddSkeletonBones(QBObjectBase* info, const SkSkeletonData& data) {
    LocalValue bones;
    FillArray(&bones.value, static_cast<int32_t>(data.bones.size()), [&](RValue* element, int32_t i) {
        QBObjectBase* b = NewStruct(element);
        if (b == nullptr) return;
        const SkBoneData& bone = data.bones[static_cast<size_t>(i)];
        LocalValue parent;
        // A negative parent index marks a bone without a parent. Its "parent" member is still
        // added, as undefined, so scripts find the same members on every bone.
        Value_SetUndefined(&parent.value);
        if (bone.parent >= 0) Value_SetString(&parent.value, data.bones[static_cast<size_t>(bone.parent)].name.c_str());
        b->AddValue("parent", &parent.value, kMemberFlags);
        b->AddString("name", bone.name.c_str(), kMemberFlags);
        b->AddInt("index", bone.index, kMemberFlags);
        b->AddReal("length", bone.length, kMemberFlags);
        b->AddReal("x", bone.x, kMemberFlags);
        b->AddReal("y", bone.y, kMemberFlags);
        b->AddReal("rotation", bone.rotation, kMemberFlags);
        b->AddReal("scale_x", bone.scaleX, kMemberFlags);
        b->AddReal("scale_y", bone.scaleY, kMemberFlags);
        b->AddReal("shear_x", bone.shearX, kMemberFlags);
        b->AddReal("shear_y", bone.shearY, kMemberFlags);
        b->AddInt("transform_mode", bone.transformMode, kMemberFlags);
    });
    info->AddValue("bones", &bones.value, kMemberFlags);
}

void AddSkeletonSlots(QBObjectBase* info, const SkSkeletonData& data) {
    LocalValue slots;
    FillArray(&slots.value, static_cast<int32_t>(data.slots.size()), [&](RValue* element, int32_t i) {
        QBObjectBase* s = NewStruct(element);
        if (s == nullptr) return;
        const SkSlotData& slot = data.slots[static_cast<size_t>(i)];
        // The index is tested at both ends before it is used on the bone list; a slot that fails
        // the test reports "(none)" as its bone.
        const bool hasBone = slot.bone >= 0 && static_cast<size_t>(slot.bone) < data.bones.size();
        s->AddString("name", slot.name.c_str(), kMemberFlags);
        s->AddInt("index", slot.index, kMemberFlags);
        s->AddString("bone", hasBone ? data.bones[static_cast<size_t>(slot.bone)].name.c_str() : "(none)", kMemberFlags);
        s->AddString("attachment", slot.attachmentName.empty() ? "(none)" : slot.attachmentName.c_str(), kMemberFlags);
        s->AddReal("red", slot.color.r, kMemberFlags);
        s->AddReal("green", slot.color.g, kMemberFlags);
        s->AddReal("blue", slot.color.b, kMemberFlags);
        s->AddReal("alpha", slot.color.a, kMemberFlags);
        s->AddInt("blend_mode", slot.blendMode, kMemberFlags);
        // The dark colour members exist only on slots that have one, so a script has to test for
        // them before reading. The return ends this slot alone.
        if (!slot.hasDark) return;
        s->AddReal("dark_red", slot.dark.r, kMemberFlags);
        s->AddReal("dark_green", slot.dark.g, kMemberFlags);
        s->AddReal("dark_blue", slot.dark.b, kMemberFlags);
        s->AddReal("dark_alpha", slot.dark.a, kMemberFlags);
    });
    info->AddValue("slots", &slots.value, kMemberFlags);
}

// The atlas pages' textures and, once the skeleton data is read, its names, bones and slots.
void AddSkeletonInfo(QBObjectBase* info, const CSkeletonSprite& skeleton) {
    const int32_t pages = skeleton.PageCount();
    info->AddInt("num_atlas", pages, kMemberFlags);
    LocalValue textures;
    FillArray(&textures.value, pages, [&](RValue* element, int32_t i) {
        // PageCount bounds the index into the atlas pages. With 0 pages the lambda does not run,
        // so the atlas pointer is not followed.
        Value_SetReal(element, SkeletonPage_TextureId(skeleton.atlas->pages[static_cast<size_t>(i)]));
    });
    info->AddValue("atlas_textures", &textures.value, kMemberFlags);
    info->AddBool("premultiplied", skeleton.premultiplied, kMemberFlags);
    // The atlas members are added before this test. A sprite whose skeleton data is null therefore
    // has those, but no names, bones or slots.
    if (skeleton.data == nullptr) return;
    const SkSkeletonData& data = *skeleton.data;
    AddNames(info, "animation_names", data.animations, [](const auto& a) { return a->name.c_str(); });
    AddNames(info, "skin_names", data.skins, [](const auto& s) { return s->name.c_str(); });
    AddSkeletonBones(info, data);
    AddSkeletonSlots(info, data);
}

// "messages": one {"frame", "message"} per message text of each message key, in key order
// (undefined without message keys).
void AddSequenceMessages(QBObjectBase* info, const CSequence& sequence) {
    LocalValue messages;
    Value_SetUndefined(&messages.value);
    const CKeyFrameStore<CMessageEventKey>* store = sequence.messageEventKeyframes;
    // Holds a pointer to the text inside the key's data rather than a copy, so the keys must not
    // change until the array below is filled.
    struct Message {
        float frame;
        const std::optional<std::string>* text;
    };
    // The keys are flattened into a list first, because FillArray needs the final count up front
    // and fills backwards. A key at frame 3 with two texts becomes two entries, both with frame 3,
    // in the order of its texts.
    std::vector<Message> list;
    for (int32_t k = 0; store != nullptr && k < store->GetKeyCount(); ++k) {
        const CKeyframeBase* key = store->Key(k);
        const auto* data = key != nullptr ? static_cast<const CMessageEventKey*>(key->FirstData()) : nullptr;
        // A key without data adds nothing to the list but still counts as a key in the test below.
        if (data == nullptr) continue;
        for (const auto& text : data->events) list.push_back({key->frame, &text});
    }
    // The test is on the number of keys, not of messages: keys without any text give an empty
    // array, while a store without keys leaves the member undefined.
    if (store != nullptr && store->GetKeyCount() > 0) {
        FillArray(&messages.value, static_cast<int32_t>(list.size()), [&](RValue* element, int32_t i) {
            QBObjectBase* m = NewStruct(element);
            if (m == nullptr) return;
            m->AddReal("frame", list[static_cast<size_t>(i)].frame, kMemberFlags);
            const auto& text = *list[static_cast<size_t>(i)].text;
            // A text without a value is reported as an empty string, so the entry and its frame
            // are not lost.
            m->AddString("message", text.has_value() ? text->c_str() : "", kMemberFlags);
        });
    }
    info->AddValue("messages", &messages.value, kMemberFlags);
}

// "frame_info": one {"frame", "duration", "image_index"} per key of the sequence's frames
// track (undefined without one).
void AddSequenceFrames(QBObjectBase* info, const CSequence& sequence) {
    LocalValue frames;
    Value_SetUndefined(&frames.value);
    const CSequenceSpriteFramesTrack* track = nullptr;
    // The walk stops at the first sprite frames track; later ones are ignored. The type is
    // compared before the cast because the list mixes track kinds.
    for (const CSequenceBaseTrack* t = sequence.firstTrack; t != nullptr && track == nullptr; t = t->next)
        if (t->type == TRACK_SPRITE_FRAMES) track = static_cast<const CSequenceSpriteFramesTrack*>(t);
    const CKeyFrameStore<CSpriteFramesTrackKey>* store = track != nullptr ? track->keyframeStore : nullptr;
    // Here a store without keys gives an empty array, unlike the messages, which stay undefined in
    // that case.
    if (store != nullptr) {
        FillArray(&frames.value, store->GetKeyCount(), [&](RValue* element, int32_t i) {
            const CKeyframeBase* key = store->Key(i);
            QBObjectBase* f = NewStruct(element);
            // A missing key leaves its element as an empty struct, so the other elements keep the
            // index of their key.
            if (f == nullptr || key == nullptr) return;
            const auto* data = static_cast<const CSpriteFramesTrackKey*>(key->FirstData());
            f->AddReal("frame", key->frame, kMemberFlags);
            f->AddReal("duration", key->length, kMemberFlags);
            // A key without data still reports its frame and duration, with image 0.
            f->AddInt("image_index", data != nullptr ? data->imageIndex : 0, kMemberFlags);
        });
    }
    info->AddValue("frame_info", &frames.value, kMemberFlags);
}

}  // namespace

FUNCTION_HANDLER(F_SpriteGetUVs) {
    const ArgList a{argc, args};
    const int32_t frame = QueryFrame(self, a.I(1));
    const CSprite* sprite = QuerySprite(a.I(0));
    if (sprite == nullptr) return;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        Runtime_ErrorText("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    // A bitmap sprite without page entries is no error here: FrameEntry returns null and the
    // script gets the default rectangle.
    EntryUVArray(result, FrameEntry(*sprite, frame));
}

// The frame's page entry as a pointer value; a sprite without entries has no frame texture
// of its own here, so the result is the texture id -1.
FUNCTION_HANDLER(F_SpriteGetTexture) {
    const ArgList a{argc, args};
    const int32_t frame = QueryFrame(self, a.I(1));
    const CSprite* sprite = QuerySprite(a.I(0));
    if (sprite == nullptr) return;
    // Set before the kind is examined, so the vector and skeleton branches leave -1 behind. A
    // sprite that does not exist returns earlier and leaves the result untouched.
    Value_SetReal(result, -1.0);
    if (sprite->kind == SPRITE_KIND_VECTOR) {
        Runtime_ErrorText("sprite_get_texture: not supported for vector sprites");
        return;
    }
    if (sprite->kind == SPRITE_KIND_SKELETON) {
        Runtime_ErrorText("sprite_get_texture: not supported for skeleton based sprites");
        return;
    }
    const uint8_t* entry = FrameEntry(*sprite, frame);
    // The frame is wrapped, so being out of range does not give -1; only a sprite without entries,
    // or a null one in the list, does.
    TextureRef_SetResult(result, entry != nullptr ? TextureRef_FromEntry(entry) : -1);
}

FUNCTION_HANDLER(F_SpriteGetInfo) {
    const CSprite* sprite = Sprite_Get(Builtin_Int32(argc, args, 0));
    // Unlike the texture queries, an unknown sprite raises no error here; the result is just left
    // as it was.
    if (sprite == nullptr) return;
    QBObjectBase* info = NewStruct(result);
    if (info == nullptr) return;
    info->AddInt("width", sprite->width, kMemberFlags);
    info->AddInt("height", sprite->height, kMemberFlags);
    info->AddInt("xoffset", sprite->xOrigin, kMemberFlags);
    info->AddInt("yoffset", sprite->yOrigin, kMemberFlags);
    info->AddBool("transparent", sprite->transparent, kMemberFlags);
    info->AddBool("smooth", sprite->smooth, kMemberFlags);
    info->AddBool("preload", sprite->preload, kMemberFlags);
    info->AddInt("type", sprite->kind, kMemberFlags);
    info->AddReal("bbox_left", sprite->bbox.left, kMemberFlags);
    info->AddReal("bbox_top", sprite->bbox.top, kMemberFlags);
    info->AddReal("bbox_right", sprite->bbox.right, kMemberFlags);
    info->AddReal("bbox_bottom", sprite->bbox.bottom, kMemberFlags);
    info->AddString("name", sprite->name != nullptr ? sprite->name : "", kMemberFlags);
    info->AddInt("num_subimages", sprite->frameCount, kMemberFlags);
    // Speed and speed type belong to the sequence. A sprite without one reports 1.0 and the type
    // -1.
    info->AddReal("frame_speed", sprite->sequence != nullptr ? sprite->sequence->playbackSpeed : 1.0, kMemberFlags);
    info->AddInt("frame_type", sprite->sequence != nullptr ? sprite->sequence->playbackSpeedType : -1, kMemberFlags);
    info->AddBool("use_mask", sprite->precise, kMemberFlags);
    // Until the masks have been allocated their list cannot give the number, so the count kept
    // from the file is reported.
    info->AddInt("num_masks", sprite->masksAllocated ? static_cast<int32_t>(sprite->masks.size()) : sprite->fileMaskCount,
                 kMemberFlags);
    // The kind decides which further members follow: page rectangles for bitmap sprites, atlas and
    // skeleton details for skeleton sprites, and neither for other kinds.
    if (sprite->kind == SPRITE_KIND_BITMAP) AddSpriteFrames(info, *sprite);
    if (sprite->kind == SPRITE_KIND_SKELETON && sprite->skeleton != nullptr) AddSkeletonInfo(info, *sprite->skeleton);
    // Stands in for the nine-slice and sequence members when the sprite has none, so these names
    // are present on every sprite's struct.
    LocalValue undefined;
    Value_SetUndefined(&undefined.value);
    if (sprite->nineSlice != nullptr) {
        info->AddObject("nineslice", sprite->nineSlice, kMemberFlags);
    } else {
        info->AddValue("nineslice", &undefined.value, kMemberFlags);
    }
    if (sprite->sequence == nullptr) {
        info->AddValue("frame_info", &undefined.value, kMemberFlags);
        info->AddValue("messages", &undefined.value, kMemberFlags);
        return;
    }
    AddSequenceMessages(info, *sprite->sequence);
    AddSequenceFrames(info, *sprite->sequence);
}

// The font's page entry as a pointer value, else its own texture id.
FUNCTION_HANDLER(F_FontGetTexture) {
    CFontKW* font = QueryFont(argc, args, "trying to get texture from non-existing font");
    if (font == nullptr) return;
    // The address passed on is that of the entry held inside the font object itself, not of the
    // local optional's copy.
    TextureRef_SetResult(result, font->page.has_value() ? TextureRef_FromEntry(&*font->page) : font->textureId);
}

FUNCTION_HANDLER(F_FontGetUVs) {
    CFontKW* font = QueryFont(argc, args, "trying to get texture from non-existing font");
    if (font == nullptr) return;
    // Starts as the whole texture and is overwritten only when the font has a page entry. It needs
    // all eight places because TextureRef_EntryUVs fills eight, although the script receives just
    // the first four.
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    if (font->page.has_value()) {
        TexturePageEntry e;
        std::memcpy(&e, &*font->page, sizeof e);
        TextureRef_EntryUVs(e, uvs);
    }
    Value_MakeRealArray(result, 4, uvs);
}

FUNCTION_HANDLER(F_FontCacheGlyph) {
    CFontKW* font = QueryFont(argc, args, "trying to get texture from non-existing font");
    if (font == nullptr) return;
    const FontGlyph* glyph = font->GetGlyph(static_cast<uint32_t>(Builtin_Int32(argc, args, 1)));
    // A character the font has no glyph for leaves the result as it was.
    if (glyph == nullptr) return;
    // Glyph positions count from the corner of the font's own area, so the area's place on the
    // page is added. With the area at 128 and the glyph at 10, the script gets 138. A font without
    // a page entry adds 0.
    const int32_t px = font->page.has_value() ? font->page->sourceX : 0;
    const int32_t py = font->page.has_value() ? font->page->sourceY : 0;
    QBObjectBase* position = NewStruct(result);
    if (position == nullptr) return;
    position->AddInt("x", glyph->x + px, kMemberFlags);
    position->AddInt("y", glyph->y + py, kMemberFlags);
}

FUNCTION_HANDLER(F_FontGetInfo) {
    CFontKW* font = Font_ByIndex(Builtin_Int32(argc, args, 0));
    if (font == nullptr) return;
    QBObjectBase* info = NewStruct(result);
    if (info == nullptr) return;
    info->AddInt("ascenderOffset", font->ascenderOffset, kMemberFlags);
    info->AddInt("ascender", font->ascender, kMemberFlags);
    info->AddReal("size", font->size, kMemberFlags);
    info->AddInt("spriteIndex", font->sprite, kMemberFlags);
    // Follows the same choice as F_FontGetTexture, but gives a plain number in both cases instead
    // of a pointer value.
    info->AddInt("texture", font->page.has_value() ? font->page->texture : font->textureId, kMemberFlags);
    info->AddString("name", font->name.c_str(), kMemberFlags);
    info->AddBool("bold", font->bold, kMemberFlags);
    info->AddBool("italic", font->italic, kMemberFlags);
    const int32_t px = font->page.has_value() ? font->page->sourceX : 0;
    const int32_t py = font->page.has_value() ? font->page->sourceY : 0;
    const bool spriteFont = font->sprite >= 0;
    LocalValue glyphs;
    QBObjectBase* table = NewStruct(&glyphs.value);
    // Must come before the loop, which reads the glyph list directly instead of asking GetGlyph
    // for one character at a time.
    font->ReadAllMetrics();
    for (const FontGlyph& g : font->glyphs) {
        if (table == nullptr) break;
        // The glyph's character, written as UTF-8, becomes its member name. The zeroed buffer ends
        // the string: U+00E9 takes two bytes and the rest stay 0. Valid characters need at most
        // four bytes, so a terminator remains.
        char name[8] = {};
        char* cursor = name;
        UTF8_PutChar(&cursor, g.character);
        LocalValue member;
        QBObjectBase* m = NewStruct(&member.value);
        if (m == nullptr) continue;
        // For a sprite font this member is taken from the glyph's width field, and the rectangle,
        // shift, offset and kerning are left out. The key in the table is the character for both
        // sorts of font.
        m->AddInt("char", spriteFont ? g.width : g.character, kMemberFlags);
        if (!spriteFont) {
            m->AddInt("x", g.x + px, kMemberFlags);
            m->AddInt("y", g.y + py, kMemberFlags);
            m->AddInt("w", g.width, kMemberFlags);
            m->AddInt("h", g.height, kMemberFlags);
            m->AddInt("shift", g.shift, kMemberFlags);
            m->AddInt("offset", g.offset, kMemberFlags);
            // The member exists only on glyphs that have kerning. The pairs are laid out flat,
            // character then amount: (65, -1) and (86, -2) become [65, -1, 86, -2].
            if (!g.kerning.empty()) {
                std::vector<double> pairs;
                for (const FontKerning& k : g.kerning) {
                    pairs.push_back(k.character);
                    pairs.push_back(k.amount);
                }
                LocalValue kerning;
                Value_MakeRealArray(&kerning.value, static_cast<int32_t>(pairs.size()), pairs.data());
                m->AddValue("kerning", &kerning.value, kMemberFlags);
            }
        }
        table->AddValue(name, &member.value, kMemberFlags);
    }
    info->AddValue("glyphs", &glyphs.value, kMemberFlags);
}

FUNCTION_HANDLER(F_FontEnableSdf) {
    CFontKW* font = QueryFont(argc, args, "font_enable_sdf() - font not found");
    if (font == nullptr) return;
    // Only a font with a glyph cache gets as far as the switch, whether it is being turned on or
    // off.
    if (!font->HasGlyphCache()) {
        Runtime_ErrorText("font_enable_sdf() - SDF rendering can only be enabled for freetype fonts");
        return;
    }
    font->EnableSDF(Builtin_Bool(argc, args, 1));
}

FUNCTION_HANDLER(F_FontGetSdfEnabled) {
    CFontKW* font = QueryFont(argc, args, "font_get_sdf_enabled() - font not found");
    if (font == nullptr) return;
    // Works for every font, with or without a glyph cache, since it only reads the flag.
    Value_SetReal(result, font->sdf ? 1.0 : 0.0);
}

// A spread outside 2..32 is only reported on the debug console.
FUNCTION_HANDLER(F_FontSdfSpread) {
    CFontKW* font = QueryFont(argc, args, "font_sdf_spread() - font not found");
    if (font == nullptr) return;
    if (!font->HasGlyphCache()) {
        Runtime_ErrorText("font_sdf_spread() - SDF spread value can only be changed for freetype fonts");
        return;
    }
    const int32_t spread = Builtin_Int32(argc, args, 1);
    // 2 and 32 are accepted; 1 or 33 prints the message and leaves the font's spread unchanged,
    // without a script error.
    if (spread < kSdfSpreadMin || spread > kSdfSpreadMax) {
        DebugConsole_Printf("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                            spread, kSdfSpreadMin, kSdfSpreadMax);
        return;
    }
    font->SetSDFSpread(spread);
}

FUNCTION_HANDLER(F_FontGetSdfSpread) {
    CFontKW* font = QueryFont(argc, args, "font_get_sdf_spread() - font not found");
    if (font == nullptr) return;
    // The stored spread is reported even while SDF rendering is off.
    Value_SetReal(result, font->sdfSpread);
}

namespace {

// The texture id an argument names under the texture rule (a page entry names its page),
// or -1.
int32_t TextureIdArg(int argc, const RValue* args, int i) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, i);
    // The argument may be a number or a pointer value; resolving it gives one form for both.
    // F_TextureGetUVs resolves its argument itself because it needs the entry, which this helper
    // drops.
    const TextureRef t = TextureRef_Resolve(Arg_GetPtrOrNumber(ref.list, ref.index));
    return t.kind == TextureRefKind::Texture || t.kind == TextureRefKind::PageEntry ? t.texture : -1;
}

}  // namespace

FUNCTION_HANDLER(F_TextureGetWidth) {
    const int32_t id = TextureIdArg(argc, args, 0);
    // An argument that names no texture gives 1.0, which matches the far edge of the default
    // rectangle.
    Value_SetReal(result, id >= 0 ? Texture_GetUVWidth(id) : 1.0);
}

FUNCTION_HANDLER(F_TextureGetHeight) {
    const int32_t id = TextureIdArg(argc, args, 0);
    Value_SetReal(result, id >= 0 ? Texture_GetUVHeight(id) : 1.0);
}

FUNCTION_HANDLER(F_TextureGetUVs) {
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, 0);
    const TextureRef t = TextureRef_Resolve(Arg_GetPtrOrNumber(ref.list, ref.index));
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    // Only a page entry carries a rectangle of its own. Anything else, a plain texture id
    // included, keeps the whole-texture default and raises no error.
    if (t.kind == TextureRefKind::PageEntry) TextureRef_EntryUVs(t.entry, uvs);
    Value_MakeRealArray(result, 8, uvs);
}

FUNCTION_HANDLER(F_TexturePreload) {
    const int32_t id = TextureIdArg(argc, args, 0);
    // An argument that names no texture is ignored without an error.
    if (id >= 0) Texture_Prefetch(id);
}

FUNCTION_HANDLER(F_TextureSetPriority) {
    const int32_t id = TextureIdArg(argc, args, 0);
    const int32_t priority = Builtin_Int32(argc, args, 1);
    if (id >= 0) Texture_SetPriority(id, priority);
}

FUNCTION_HANDLER(F_TextureGlobalScale) {
    const int32_t scale = Builtin_Int32(argc, args, 0);
    // A power of two has a single bit set, so taking away 1 leaves no bit in common: 8 & 7 is 0,
    // but 6 & 5 is 4. The sign test is needed as well, since 0 would pass the bit test.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        Runtime_ErrorText("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    Graphics_SetTextureGlobalScale(scale);
}
