// The drawing entry points of a skeleton sprite: an instance's own draw, draw_skeleton,
// draw_skeleton_time, draw_skeleton_instance, draw_skeleton_collision, and the slot query
// under a point. Each poses a state (the instance's or a temporary) and renders it.
#include <cmath>
#include <memory>

#include "code/value.h"
#include "graphics/draw_sprite.h"
#include "object/instance.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

namespace {

// Null and "" both mean that no name was given, which the callers turn into a default or into
// leaving the state alone.
bool Named(const char* s) {
    return s != nullptr && *s != '\0';
}

// The instance's own state for this sprite data, or null.
CSkeletonInstance* OwnState(CInstance* instance, const CSkeletonSprite* data) {
    if (instance == nullptr) return nullptr;
    CSkeletonInstance* s = instance->GetSkeletonInstance();
    // An instance may hold a state built for different sprite data, whose bones, slots and
    // animations do not belong to this sprite; callers then use a temporary state or a default
    // draw.
    return s != nullptr && s->spriteData == data ? s : nullptr;
}

// Selects the named animation (or the first) unless track 0 already plays it.
void SelectNamed(CSkeletonInstance& s, const char* animation) {
    const SkAnimation* wanted = Named(animation)             ? s.data->FindAnimation(animation)
                                : s.data->animations.empty() ? nullptr
                                                             : s.data->animations[0].get();
    // An unknown name keeps the current animation. Selecting the one already on track 0 again
    // would replace its track entry, so it is left to play on.
    if (wanted == nullptr || s.GetAnimationName(0) == wanted->name) return;
    s.SelectAnimation(wanted->name.c_str(), true, nullptr);
}

// A named skin is set only when it differs from the current one. Without a name the state goes
// back to the skin chosen by a null name, the same call Setup makes.
void SelectSkin(CSkeletonInstance& s, const char* skin) {
    if (Named(skin)) {
        if (s.GetSkinName() != skin) s.SetSkinByName(skin);
    } else {
        s.SetSkinByName(nullptr);
    }
}

// Sets the owner instance for the length of a pose, so its animation events reach it.
class OwnerScope {
public:
    // The previous owner is put back rather than cleared, so scopes can nest when an event handler
    // draws another skeleton. Copying is disabled because a second destructor would restore the
    // owner again at the wrong time.
    explicit OwnerScope(CInstance* owner) : previous_(Skeleton_GetOwner()) { Skeleton_SetOwner(owner); }
    ~OwnerScope() { Skeleton_SetOwner(previous_); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    CInstance* previous_;
};

// E of the point against the edge from (ax, ay) to (bx, by).
float Edge(float ax, float ay, float bx, float by, float px, float py) {
    // The sign tells which side of the edge the point is on, and zero means on its line. For the
    // edge (0, 0) to (10, 0), the point (5, 3) gives 0 * 5 - 10 * 3 = -30; with y down that point
    // is below the edge.
    return (by - ay) * (px - ax) - (bx - ax) * (py - ay);
}

// A hit needs the point strictly on the negative side of all four edges, so a point on an edge
// misses. Corners that run clockwise on the screen have their inside there, as bottom-left,
// top-left, top-right, bottom-right do in an unmirrored region.
bool HitsQuad(const float* c, float px, float py) {
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        if (!(Edge(c[2 * i], c[2 * i + 1], c[2 * j], c[2 * j + 1], px, py) < 0)) return false;
    }
    return true;
}

// Uses the opposite sign to HitsQuad: the inside is the positive side, as for points running
// anticlockwise on the screen. One edge on the wrong side is enough to miss, so this suits convex
// outlines.
bool HitsPolygon(const std::vector<float>& p, float px, float py) {
    const size_t n = p.size() / 2;
    // Without this an empty polygon would run no edge test and count as hit.
    if (n < 2) return false;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        if (!(Edge(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1], px, py) > 0)) return false;
    }
    return true;
}

// Each three indices name a triangle, and the point must be strictly on the negative side of its
// three edges, as in HitsQuad. The loop bound drops an incomplete last triple.
bool HitsMesh(const std::vector<float>& p, const std::vector<uint16_t>& triangles, float px, float py) {
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const size_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (Edge(p[2 * i0], p[2 * i0 + 1], p[2 * i1], p[2 * i1 + 1], px, py) < 0 &&
            Edge(p[2 * i1], p[2 * i1 + 1], p[2 * i2], p[2 * i2 + 1], px, py) < 0 &&
            Edge(p[2 * i2], p[2 * i2 + 1], p[2 * i0], p[2 * i0 + 1], px, py) < 0)
            return true;
    }
    return false;
}

}  // namespace

// Draws with the state of the instance now being drawn, so its tracks, skin and script changes
// show. Without a usable state it falls back to a temporary one with the first animation and the
// default skin selection.
void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha) const {
    // The y direction is a process-wide switch that world transforms depend on, so each drawing
    // entry point sets it before posing.
    Sk_SetYDown(true);
    CInstance* owner = GR_Drawing_Instance();
    CSkeletonInstance* s = OwnState(owner, this);
    if (s == nullptr || !s->HasSkeleton()) {
        DrawWithState(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    {
        // The braces end the owner's scope before rendering: animation events raised while posing
        // reach this instance, and the previous owner is back afterwards. Passing owner to Pose
        // also sends its Animation Update event, even when nothing else changed.
        OwnerScope scope(owner);
        s->Pose(frame, x, y, xscale, yscale, angle, owner, nullptr);
    }
    RenderSkeleton(*s->skeleton, colour, alpha);
    if (s->drawCollision) DrawBounds(*s->bounds);
}

// Poses the instance's own state when it fits this sprite, so the animation, skin and pose chosen
// here remain on the instance after the draw. Otherwise a temporary state is built and dropped on
// return.
void CSkeletonSprite::DrawWithState(const char* animation, const char* skin, float frame, float x, float y,
                                    float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                    CInstance* instance) const {
    Sk_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance* s = OwnState(instance, this);
    if (s == nullptr) {
        temporary = std::make_unique<CSkeletonInstance>(this);
        s = temporary.get();
    }
    if (!s->HasSkeleton()) return;
    const SkAnimation* before = s->currentAnimation;
    SelectNamed(*s, animation);
    SelectSkin(*s, skin);
    // A change that starts with a mix does not set dirty in SelectAnimation. Setting it here makes
    // Pose apply the new animation even if frame, position, scale and angle all match the last
    // call.
    if (s->currentAnimation != before) s->dirty = true;
    s->Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    RenderSkeleton(*s->skeleton, colour, alpha);
}

// Poses a fresh state at a time in seconds, so it neither reads nor changes an instance's state.
void CSkeletonSprite::DrawAtTime(const char* animation, const char* skin, float time, float x, float y,
                                 float xscale, float yscale, float angle, uint32_t colour,
                                 float alpha) const {
    Sk_SetYDown(true);
    CSkeletonInstance s(this);
    if (!s.HasSkeleton()) return;
    s.SelectAnimation(Named(animation) ? animation : nullptr, true, nullptr);
    SelectSkin(s, skin);
    float frame = 0;
    if (s.currentAnimation != nullptr && s.currentAnimation->duration > 0) {
        // Pose works in frames, so the time is converted at the rate Pose will use without a
        // sprite and rounded to the nearest frame. At 30 frames a second, time 0.5 of a 2 second
        // animation is 0.5 / 2 * 60 = 15. With no animation or a zero duration the frame stays 0,
        // avoiding the division.
        const float frames = Skeleton_FrameRate(nullptr, false) * s.currentAnimation->duration;
        frame = std::floor(time / s.currentAnimation->duration * frames + 0.5f);
    }
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    RenderSkeleton(*s.skeleton, colour, alpha);
}

// Draws another instance's skeleton with its own frame and placement, working on a copy so the
// source keeps its animation and pose.
void CSkeletonSprite::DrawInstanceCopy(const CSkeletonInstance& source, const char* animation,
                                       const char* skin, float frame, float x, float y, float xscale,
                                       float yscale, float angle, uint32_t colour, float alpha) const {
    Sk_SetYDown(true);
    // A null sprite skips Setup and leaves an empty state for CopyFrom to fill.
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(source);
    if (!copy.HasSkeleton()) return;
    if (Named(animation)) copy.SelectAnimation(animation, true, nullptr);
    SelectSkin(copy, skin);
    copy.Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    // Runs after Pose, since selecting a skin or applying an animation can change what the slots
    // show. Slots hidden in the source are hidden here, and custom attachments are looked up by
    // name in the copy, so its slots point at attachments the copy holds. Slots with other
    // attachments keep what the pose gave them.
    for (const SkSlot& from : source.skeleton->slots) {
        const char* slot = from.data->name.c_str();
        if (from.attachment == nullptr) {
            copy.SetAttachment(slot, nullptr);
            continue;
        }
        const int32_t index = copy.skeleton->FindSlot(slot);
        SkeletonCustomAttachment* custom = copy.FindCustomAttachment(from.attachment->name.c_str());
        if (index >= 0 && custom != nullptr)
            copy.skeleton->slots[static_cast<size_t>(index)].SetAttachment(custom->attachment.get());
    }
    RenderSkeleton(*copy.skeleton, colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale,
                                    float yscale, float angle, const CSprite* sprite) const {
    Sk_SetYDown(true);
    CSkeletonInstance s(this);
    if (!s.HasSkeleton()) return;
    s.SelectAnimation(Named(animation) ? animation : nullptr, true, nullptr);
    // Pose refreshes the bounds only when something changed or an instance is passed. A new state
    // could already match the arguments, so this forces the update that DrawBounds needs.
    s.dirty = true;
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr, sprite);
    DrawBounds(*s.bounds);
}

// Writes the names of the slots under (px, py) into the list, topmost first. The list is cleared
// at the start, so it ends up empty when nothing is hit or there is no skeleton.
void CSkeletonSprite::FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin,
                                       float frame, float x, float y, float xscale, float yscale, float angle,
                                       float px, float py, int32_t list) const {
    CDS_List* out = DsList_Find(list);
    if (out == nullptr) return;
    out->Clear();
    Sk_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance* s = OwnState(instance, this);
    // On the instance's own state a missing name keeps the current animation or skin, and a given
    // one stays selected afterwards. The temporary state takes the defaults for missing names.
    if (s != nullptr) {
        if (Named(animation)) s->SelectAnimation(animation, true, nullptr);
        if (Named(skin)) s->SetSkinByName(skin);
    } else {
        temporary = std::make_unique<CSkeletonInstance>(this);
        s = temporary.get();
        if (!s->HasSkeleton()) return;
        s->SelectAnimation(Named(animation) ? animation : nullptr, true, nullptr);
        s->SetSkinByName(Named(skin) ? skin : nullptr);
    }
    if (!s->HasSkeleton()) return;
    // Passing the instance sends its Animation Update event first, so bones moved by that event
    // are tested where they end up.
    s->Pose(frame, x, y, xscale, yscale, angle, instance, nullptr);
    std::vector<const char*> hits;
    std::vector<float> world;
    float corners[8];
    for (const SkSlot* slot : s->skeleton->drawOrder) {
        const SkAttachment* a = slot->attachment;
        if (a == nullptr) continue;
        bool hit = false;
        if (a->type == SK_ATTACHMENT_REGION) {
            SkRegion_ComputeWorldVertices(*a, s->skeleton->bones[static_cast<size_t>(slot->data->bone)],
                                          corners);
            hit = HitsQuad(corners, px, py);
        } else if (a->type == SK_ATTACHMENT_BOUNDING_BOX || a->type == SK_ATTACHMENT_MESH) {
            // The buffer is reused between slots and resized for each; its length counts floats,
            // two for each vertex.
            world.assign(static_cast<size_t>(a->worldVerticesLength), 0);
            SkVertices_ComputeWorldVertices(*a, *s->skeleton, *slot, world.data());
            hit = a->type == SK_ATTACHMENT_MESH ? HitsMesh(world, a->triangles, px, py)
                                                : HitsPolygon(world, px, py);
        }
        if (hit) hits.push_back(slot->data->name.c_str());
    }
    // The draw order runs from back to front, so adding the hits in reverse puts the topmost
    // first: body, arm, hand with hits on body and hand gives hand, body. The lock starts here,
    // after the pose and its event have run.
    DsMutexGuard lock;
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        RValue v{};
        Value_MakeString(&v, *it);
        out->AddTaken(&v);
    }
}
