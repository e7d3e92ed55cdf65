// Skins and attachments of a skeleton state: skins by name or as script objects, the
// attachment a slot shows, and custom region attachments made from sprites.
#include <cmath>

#include "code/console.h"
#include "code/script_error.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_skin.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"

namespace {

// Null names become empty strings, so they can be compared with std::string names and printed
// through %s.
const char* Text(const char* s) {
    return s != nullptr ? s : "";
}

}  // namespace

// Lets go of the custom skin held by this state. The skeleton's raw pointer is cleared before the
// reference is dropped, because after the last release the collector may free the skin while the
// skeleton still points to it.
void CSkeletonInstance::ReleaseCustomSkin() {
    if (customSkin == nullptr) return;
    if (skeleton != nullptr && skeleton->skin == customSkin->skin.get()) skeleton->skin = nullptr;
    SkeletonSkin_Release(customSkin);
    customSkin = nullptr;
}

void CSkeletonInstance::SetSkinByName(const char* name) {
    // Done before the name check below: a custom skin that happens to carry the wanted name must
    // not count as the data's skin of that name.
    ReleaseCustomSkin();
    if (skeleton == nullptr) return;
    std::string wanted;
    // A null name asks for the default skin; without one the call ends here, with the custom skin
    // already released.
    if (name != nullptr)
        wanted = name;
    else if (data->defaultSkin != nullptr)
        wanted = data->defaultSkin->name;
    else
        return;
    if (skeleton->skin != nullptr && skeleton->skin->name == wanted) return;
    // The slots go back to the setup pose only when the skin was found, so an unknown name leaves
    // them as they were.
    if (skeleton->SetSkinByName(wanted)) skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::SetSkin(CSkeletonSkin* skin) {
    // Setting the skin already shown changes nothing, and leaving early keeps its count from
    // dropping to zero and rising again.
    if (skeleton == nullptr || skin == nullptr || skeleton->skin == skin->skin.get()) return;
    ReleaseCustomSkin();
    customSkin = skin;
    SkeletonSkin_Retain(skin);
    skeleton->SetSkin(skin->skin.get());
    skeleton->SetSlotsToSetupPose();
}

// Merges the named skins, in the order given, into a new skin. Names that are not found are logged
// and skipped, so the result can be an empty skin, as it is when the state has no data.
CSkeletonSkin* CSkeletonInstance::CreateSkin(const char* name, const std::vector<std::string>& skinNames) {
    auto skin = std::make_unique<SkSkin>();
    skin->name = Text(name);
    for (const std::string& s : skinNames) {
        const SkSkin* from = data != nullptr ? data->FindSkin(s) : nullptr;
        if (from == nullptr) {
            Console_Debug().Output("Skin %s not found in skeleton\n", s.c_str());
            continue;
        }
        skin->AddSkin(*from);
    }
    // The object starts with a count of 0 and enters the managed container only when a state
    // retains it.
    return new CSkeletonSkin(std::move(skin));
}

std::string CSkeletonInstance::GetSkinName() const {
    return skeleton != nullptr && skeleton->skin != nullptr ? skeleton->skin->name : "";
}

// The result points into the vector, so it must not be kept across a push_back or erase.
SkeletonCustomAttachment* CSkeletonInstance::FindCustomAttachment(const char* name) {
    for (SkeletonCustomAttachment& c : customAttachments)
        if (c.attachment->name == Text(name)) return &c;
    return nullptr;
}

// Searches every skin of the data, not just the current one. Custom attachments belong to no slot,
// so for them only the name is compared.
bool CSkeletonInstance::FindAttachment(const char* slot, const char* name, bool customOnly) const {
    if (!customOnly && data != nullptr) {
        const int32_t index = data->FindSlot(Text(slot));
        for (const auto& skin : data->skins)
            if (skin->Get(index, Text(name)) != nullptr) return true;
    }
    for (const SkeletonCustomAttachment& c : customAttachments)
        if (c.attachment->name == Text(name)) return true;
    return false;
}

// Resolves a name in a fixed order: the current skin, then all skins of the data, then the custom
// attachments. A data attachment for the slot therefore hides a custom one of the same name. The
// caller must have checked that the skeleton exists.
SkAttachment* CSkeletonInstance::LookUpAttachment(int32_t slot, const std::string& name) const {
    if (skeleton->skin != nullptr)
        if (SkAttachment* a = skeleton->skin->Get(slot, name)) return a;
    for (const auto& skin : data->skins)
        if (SkAttachment* a = skin->Get(slot, name)) return a;
    for (const SkeletonCustomAttachment& c : customAttachments)
        if (c.attachment->name == name) return c.attachment.get();
    return nullptr;
}

void CSkeletonInstance::SetAttachment(const char* slot, const char* name) {
    if (skeleton == nullptr) {
        Console_Debug().Output(
            "Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n", Text(name),
            Text(slot));
        return;
    }
    if (skeleton->skin == nullptr) {
        Console_Debug().Output(
            "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n", Text(name),
            Text(slot));
        return;
    }
    const int32_t index = skeleton->FindSlot(Text(slot));
    if (index < 0) return;
    SkSlot& s = skeleton->slots[static_cast<size_t>(index)];
    // A null name empties the slot, while a name that cannot be resolved leaves the slot's present
    // attachment in place.
    if (name == nullptr) {
        s.SetAttachment(nullptr);
        return;
    }
    if (SkAttachment* a = LookUpAttachment(index, name)) s.SetAttachment(a);
}

// An empty result can mean no skeleton, an unknown slot or an empty slot; the caller cannot tell
// these apart.
std::string CSkeletonInstance::GetSlotAttachmentName(const char* slot) const {
    if (skeleton == nullptr) return "";
    const int32_t index = skeleton->FindSlot(Text(slot));
    if (index < 0) return "";
    const SkAttachment* a = skeleton->slots[static_cast<size_t>(index)].attachment;
    return a != nullptr ? a->name : "";
}

bool CSkeletonInstance::CreateAttachmentFromSprite(const char* name, const CSprite& sprite, int32_t frame,
                                                   float x, float y, float xscale, float yscale,
                                                   float rotation, uint32_t colour, float alpha,
                                                   bool replace) {
    const int32_t count = static_cast<int32_t>(sprite.pageEntries.size());
    const auto* entry = count > 0
                            ? reinterpret_cast<const TexturePageEntry*>(
                                  sprite.pageEntries[static_cast<size_t>(((frame % count) + count) % count)])
                            : nullptr;
    const TextureEntry* page = entry != nullptr ? Texture_GetRecord(entry->texturePage) : nullptr;
    if (entry == nullptr || page == nullptr) {
        Console_Output().Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                                Text(sprite.name));
        return false;
    }
    // Pixel positions on the page become texture coordinates: with a texelWidth of 1/256, a
    // sourceX of 64 and a sourceWidth of 32 give u = 0.25 and u2 = 0.375.
    const float u = entry->sourceX * page->texelWidth, v = entry->sourceY * page->texelHeight;
    const float u2 = (entry->sourceX + entry->sourceWidth) * page->texelWidth;
    const float v2 = (entry->sourceY + entry->sourceHeight) * page->texelHeight;
    // A cropped sprite only draws a warning; the attachment is still made, with the size of the
    // cropped part.
    if (entry->sourceWidth != entry->boundingWidth || entry->sourceHeight != entry->boundingHeight)
        Console_Debug().Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                               Text(sprite.name));
    // Red is in the lowest byte: 0x0080ff gives red 1, green about 0.5 and blue 0. Alpha comes
    // from its own argument.
    const SkColor c{(colour & 0xff) / 255.0f, ((colour >> 8) & 0xff) / 255.0f,
                    ((colour >> 16) & 0xff) / 255.0f, alpha};
    return CreateRegionAttachment(name, entry->texturePage, Text(sprite.name), entry->sourceWidth,
                                  entry->sourceHeight, u, v, u2, v2, x - entry->targetX, y - entry->targetY,
                                  xscale, yscale, rotation, c, replace);
}

// Builds a one-region atlas around an existing texture and a region attachment that points into
// it, then stores both together, since the attachment is of no use once its atlas is gone.
bool CSkeletonInstance::CreateRegionAttachment(const char* name, int32_t textureId, const char* pageName,
                                               int32_t width, int32_t height, float u, float v, float u2,
                                               float v2, float x, float y, float xscale, float yscale,
                                               float rotation, SkColor colour, bool replace) {
    SkeletonCustomAttachment* existing = FindCustomAttachment(name);
    if (existing != nullptr && !replace) {
        Runtime_Error("Custom attachment with name '%s' already exists", Text(name));
        return false;
    }
    const TextureEntry* texture = Texture_GetRecord(textureId);
    SkeletonCustomAttachment made;
    // The hook is marked shared, so disposing of this atlas deletes the hook but never frees the
    // texture. An unknown texture gives a page of size 0 by 0.
    made.atlas =
        SkAtlas_MakeSingle(Text(pageName), texture != nullptr ? texture->width : 0,
                           texture != nullptr ? texture->height : 0, Text(name), width, height, u, v, u2, v2,
                           new SkeletonPageHook{nullptr, textureId, true}, Skeleton_PageHooks());
    auto a = std::make_shared<SkAttachment>();
    a->type = SK_ATTACHMENT_REGION;
    a->name = a->path = Text(name);
    // These raw pointers lead into the separately held atlas, so they stay good when the record is
    // moved into the vector.
    a->region = &made.atlas->regions[0];
    a->atlas = made.atlas.get();
    a->x = x, a->y = y, a->scaleX = xscale, a->scaleY = yscale, a->rotation = rotation;
    a->width = static_cast<float>(width), a->height = static_cast<float>(height);
    a->color = colour;
    // Must follow the position, scale, rotation and size above, from which the corner offsets are
    // worked out.
    SkRegion_UpdateOffset(a.get());
    made.attachment = std::move(a);
    if (existing != nullptr) {
        // Slots showing the old attachment are switched to the new one before the record is
        // overwritten, or they would keep a pointer to a destroyed attachment.
        if (skeleton != nullptr)
            for (SkSlot& s : skeleton->slots)
                if (s.attachment == existing->attachment.get()) s.SetAttachment(made.attachment.get());
        *existing = std::move(made);
    } else {
        customAttachments.push_back(std::move(made));
    }
    return true;
}

bool CSkeletonInstance::DestroyAttachment(const char* name) {
    for (auto it = customAttachments.begin(); it != customAttachments.end(); ++it) {
        if (it->attachment->name != Text(name)) continue;
        // Slots hold raw pointers, so they are emptied before the erase destroys the attachment.
        if (skeleton != nullptr)
            for (SkSlot& s : skeleton->slots)
                if (s.attachment == it->attachment.get()) s.SetAttachment(nullptr);
        customAttachments.erase(it);
        return true;
    }
    return false;
}

// Rebuilds the source's state on this instance: data, animation, skin, custom attachments, shown
// attachments, mixes and finally the pose. The order matters, as the skin steps reset the slots
// and would undo attachments set earlier. A source without data changes nothing.
void CSkeletonInstance::CopyFrom(const CSkeletonInstance& source) {
    if (source.spriteData == nullptr || source.data == nullptr) return;
    Setup(source.spriteData);
    // Only the animation on track 0 is carried over.
    if (const SkTrackEntry* e = source.state->GetCurrent(0))
        SelectAnimation(e->animation->name.c_str(), true, nullptr);
    if (source.customSkin != nullptr) {
        if (skeleton->skin != source.customSkin->skin.get()) {
            ReleaseCustomSkin();
            // Both states share one skin object, each with its own reference, so either can
            // release it first.
            customSkin = source.customSkin;
            SkeletonSkin_Retain(customSkin);
            skeleton->SetSkin(customSkin->skin.get());
            skeleton->SetSlotsToSetupPose();
        }
    } else if (source.skeleton->skin != nullptr) {
        if (skeleton->skin == nullptr || skeleton->skin->name != source.skeleton->skin->name)
            SetSkinByName(source.skeleton->skin->name.c_str());
    } else {
        skeleton->SetSlotsToSetupPose();
    }
    // Custom attachments are made anew, so this instance does not depend on the source's atlases.
    // They must exist before the slot loop below, which finds them by name.
    for (const SkeletonCustomAttachment& c : source.customAttachments) {
        const SkAttachment& a = *c.attachment;
        if (a.type != SK_ATTACHMENT_REGION || a.region == nullptr) continue;
        const SkAtlasPage& page = c.atlas->pages[0];
        const auto* hook = static_cast<const SkeletonPageHook*>(page.rendererObject);
        CreateRegionAttachment(a.name.c_str(), hook != nullptr ? hook->textureId : -1, page.name.c_str(),
                               a.region->width, a.region->height, a.region->u, a.region->v, a.region->u2,
                               a.region->v2, a.x, a.y, a.scaleX, a.scaleY, a.rotation, a.color, false);
    }
    // Slots are matched by index but attachments are set by name, because the source's pointer may
    // belong to one of its own custom attachments.
    for (size_t i = 0; i < skeleton->slots.size(); ++i) {
        const SkAttachment* shown = source.skeleton->slots[i].attachment;
        if (shown == nullptr) continue;
        SetAttachment(skeleton->slots[i].data->name.c_str(), shown->name.c_str());
    }
    stateData->mixes = source.stateData->mixes;
    stateData->defaultMix = source.stateData->defaultMix;
    drawCollision = source.drawCollision;
    const SkSkeleton& s = *source.skeleton;
    skeleton->x = -s.x;
    // The root bone is the first one; a skeleton without bones counts as unscaled.
    const float rootX = s.bones.empty() ? 1 : s.bones[0].scaleX,
                rootY = s.bones.empty() ? 1 : s.bones[0].scaleY;
    Pose(source.lastFrame, s.x, s.y, rootX, rootY, source.lastAngle, nullptr, nullptr);
    // Written after Pose, so these values hold whatever Pose left in them.
    lastDirection = 0;
    dirty = false;
}
