// Bounding box, sprite, image and mask variables.
#include <cstdint>

#include "sprite/sprite.h"
#include "variable/builtin_variable.h"
#include "variable/instance_variables.h"
#include "variable/instance_variables_internal.h"

// A side of the bounding box, recomputed first when it is stale.
template <float InstanceBBox::*Side>
static bool GV_BBox(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    // Reading a side can therefore update the instance. Without this step, a read after a change
    // that only marked the box stale would return the old edge.
    if ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) instance->ComputeBoundingBox();
    Variable_ReturnFloat(out, instance->bbox.*Side);
    return true;
}

static bool GV_SpriteIndex(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    // The stored index is returned as it is, with no check that such a sprite exists.
    Variable_ReturnNumber(out, instance->spriteIndex);
    return true;
}

static bool SV_SpriteIndex(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    int32_t index = 0;
    // The instance test comes first, so a value assigned to a struct is never converted and cannot
    // raise a conversion error.
    if (instance == nullptr || !InstVar_Int32(value, &index)) return false;
    instance->SetSprite(index);
    return true;
}

// image_index, rescaled when the sprite's frame count changed since the last read; 0 for
// anything that is not an instance.
static bool GV_ImageIndex(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    // Unlike the other getters here, this one reports success without an instance, so the caller
    // receives a real 0 and not a missing value.
    Variable_ReturnFloat(out, instance != nullptr ? instance->GetImageIndex() : 0.0f);
    return true;
}

// The image shown while the animation stands still, -1 while it runs.
static bool GV_ImageSingle(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    // The comparison is exact: a speed of 0 with image 3 gives 3, while 0.01 or a negative speed
    // gives -1.
    if (instance->imageSpeed == 0.0f)
        Variable_ReturnFloat(out, instance->GetImageIndex());
    else
        Variable_ReturnNumber(out, -1.0);
    return true;
}

// A negative number restarts the animation; any other shows that image and stops it.
static bool SV_ImageSingle(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    double d = 0.0;
    if (instance == nullptr || !InstVar_Number(value, &d)) return false;
    // Minus zero and NaN are not below zero, so both take the branch that stops the animation.
    if (d < 0.0) {
        // The speed from before the stop is not remembered: an instance that ran at 0.25 resumes
        // at 1. The current image is kept.
        instance->imageSpeed = 1.0f;
    } else {
        // The fraction is kept, so 2.5 is stored as 2.5. The speed must be zeroed as well, or
        // GV_ImageSingle would go on answering -1.
        instance->imageIndex = Variable_NarrowToFloat(d);
        instance->imageSpeed = 0.0f;
    }
    return true;
}

static bool GV_ImageNumber(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnFloat(out, instance->GetImageNumber());
    return true;
}

// The sprite's frame size scaled by the image scale (single precision); 0 without sprite.
template <bool Width>
static bool GV_SpriteSize(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    // Looked up on each read, so the size follows the current sprite and scale with nothing
    // cached. The result keeps the scale's sign: a width of 32 at scale -1.5 gives -48.
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    float size = 0.0f;
    if (sprite != nullptr)
        size = Width ? static_cast<float>(sprite->width) * instance->imageXScale
                     : static_cast<float>(sprite->height) * instance->imageYScale;
    Variable_ReturnFloat(out, size);
    return true;
}

// The sprite's origin scaled by the image scale; 0 without sprite.
template <bool X>
static bool GV_SpriteOffset(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    double offset = 0.0;
    // The scale is widened before the multiplication, so the product is not rounded to single
    // precision as it is in GV_SpriteSize. An origin of 16 at scale -2 gives -32.
    if (sprite != nullptr)
        offset = X ? sprite->xOrigin * static_cast<double>(instance->imageXScale)
                   : sprite->yOrigin * static_cast<double>(instance->imageYScale);
    Variable_ReturnNumber(out, offset);
    return true;
}

static bool GV_ImageBlend(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    // Returned as a number and not through Variable_ReturnFloat, since a float cannot hold every
    // 32-bit colour: 16777217 would come back as 16777216.
    Variable_ReturnNumber(out, instance->imageBlend);
    return true;
}

static bool SV_ImageBlend(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    uint32_t colour = 0;
    // The unsigned conversion covers the full 32-bit range, which a signed one would cut at
    // 2147483647.
    if (instance == nullptr || !InstVar_UInt32Arg(value, &colour)) return false;
    instance->SetImageBlend(colour);
    return true;
}

static bool GV_MaskIndex(CInstance* self, int32_t, RValue* out) {
    CInstance* instance = InstVar_Self(self);
    if (instance == nullptr) return false;
    Variable_ReturnNumber(out, instance->maskIndex);
    return true;
}

static bool SV_MaskIndex(CInstance* self, int32_t, RValue* value) {
    CInstance* instance = InstVar_Self(self);
    int32_t index = 0;
    // The mask goes through single precision and rounding, whereas sprite_index uses
    // Value_GetInt32, so the same fractional value need not select the same index in both.
    if (instance == nullptr || !InstVar_FloatRounded(value, &index)) return false;
    instance->SetMask(index);
    return true;
}

// The Variable_Standard functions below compare registered accessors with the ones named in their
// own code. Changing an accessor here for one of those variables, without the same change there,
// makes the matching function return -1 and so turns the direct path off for it.
static const InstanceVariableDef kImage[] = {
    {"bbox_left", GV_BBox<&InstanceBBox::left>, nullptr},
    {"bbox_right", GV_BBox<&InstanceBBox::right>, nullptr},
    {"bbox_top", GV_BBox<&InstanceBBox::top>, nullptr},
    {"bbox_bottom", GV_BBox<&InstanceBBox::bottom>, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, InstVar_SetFloat<&CInstance::imageIndex>},
    {"image_single", GV_ImageSingle, SV_ImageSingle},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GV_SpriteSize<true>, nullptr},
    {"sprite_height", GV_SpriteSize<false>, nullptr},
    {"sprite_xoffset", GV_SpriteOffset<true>, nullptr},
    {"sprite_yoffset", GV_SpriteOffset<false>, nullptr},
    {"image_xscale", InstVar_GetFloat<&CInstance::imageXScale>,
     InstVar_SetThrough<&CInstance::SetImageXScale>},
    {"image_yscale", InstVar_GetFloat<&CInstance::imageYScale>,
     InstVar_SetThrough<&CInstance::SetImageYScale>},
    {"image_angle", InstVar_GetFloat<&CInstance::imageAngle>, InstVar_SetThrough<&CInstance::SetImageAngle>},
    {"image_alpha", InstVar_GetFloat<&CInstance::imageAlpha>, InstVar_SetThrough<&CInstance::SetImageAlpha>},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    {"image_speed", InstVar_GetFloat<&CInstance::imageSpeed>, InstVar_SetFloat<&CInstance::imageSpeed>},
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
};

std::span<const InstanceVariableDef> InstanceVariables_Image() {
    // The span views a static array, so it stays valid for the whole run.
    return kImage;
}

// The id of name when its entry, in the instance group, has exactly these accessors.
static int32_t IdWithAccessors(const char* name, BuiltinGetter getter, BuiltinSetter setter) {
    // Needs the variables to be registered first. The entry is tested for null before its
    // accessors are read, which covers a name that was not found. Comparing function addresses
    // also detects an entry of the same name that was registered with other accessors.
    const int32_t id = Variable_FindBuiltinId(name);
    const BuiltinVariable* entry = Variable_GetBuiltinEntry(id);
    return entry != nullptr && Variable_IsInstanceBuiltin(id) && entry->getter == getter && entry->setter == setter
               ? id
               : -1;
}

int32_t Variable_StandardImageAlphaId() {
    return IdWithAccessors("image_alpha", InstVar_GetFloat<&CInstance::imageAlpha>,
                           InstVar_SetThrough<&CInstance::SetImageAlpha>);
}

int32_t Variable_StandardImageXScaleId() {
    const int32_t id = IdWithAccessors("image_xscale", InstVar_GetFloat<&CInstance::imageXScale>,
                                       InstVar_SetThrough<&CInstance::SetImageXScale>);
    // If image_xscale has id 34, image_yscale must be 35 and image_angle 36, each with the
    // expected accessors; one mismatch rejects all three. A caller can then reach the other two by
    // offset from the returned id. The test on id skips both lookups when image_xscale itself
    // failed.
    const bool followed = id >= 0 &&
                          IdWithAccessors("image_yscale", InstVar_GetFloat<&CInstance::imageYScale>,
                                          InstVar_SetThrough<&CInstance::SetImageYScale>) == id + 1 &&
                          IdWithAccessors("image_angle", InstVar_GetFloat<&CInstance::imageAngle>,
                                          InstVar_SetThrough<&CInstance::SetImageAngle>) == id + 2;
    return followed ? id : -1;
}

// With the image ids: the direct path's ids are all checked here, against one rule.
int32_t Variable_StandardDepthId() {
    // The depth entry is defined with the motion variables, yet the comparison works from here:
    // these accessors are templates with external linkage, so each instantiation has one address
    // across the program.
    return IdWithAccessors("depth", InstVar_GetFloat<&CInstance::depth>,
                           InstVar_SetThrough<&CInstance::SetDepth>);
}

int32_t Variable_StandardSpriteIndexId() {
    // Both accessors are static to this source file, so the comparison has to be made here.
    return IdWithAccessors("sprite_index", GV_SpriteIndex, SV_SpriteIndex);
}

int32_t Variable_StandardImageIndexId() {
    // The pair is uneven: the getter may rescale the index, while the setter is a plain store.
    // Code that takes the direct path has to keep both behaviours.
    return IdWithAccessors("image_index", GV_ImageIndex, InstVar_SetFloat<&CInstance::imageIndex>);
}

int32_t Variable_StandardImageBlendId() {
    return IdWithAccessors("image_blend", GV_ImageBlend, SV_ImageBlend);
}
