/*
 * Builds the skeleton data a sprite owns, from a memory block or from files, and plugs
 * per-instance skeleton states into the instance code through a table of function hooks. The hooks
 * work on track 0 only, and instance code creates, copies and frees states through them. A small
 * tally of load errors lives beside this. Skeleton_Init clears that tally, so it has to run before
 * any load whose errors should be counted.
 */
#include "skeleton/skeleton_load.h"

#include "object/instance.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_instance_hooks.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"

// CSkeletonSprite is a complete type here, which delete needs in order to run its destructor.
void SkeletonSpriteDeleter::operator()(CSkeletonSprite* data) const {
    delete data;
}

bool Skeleton_LoadSpriteBlock(CSprite* sprite, const uint8_t* block, size_t available, std::string* error) {
    auto data = std::make_unique<CSkeletonSprite>();
    // On failure the new data is freed on return and the sprite keeps the skeleton it had.
    if (!data->LoadFromBlock(block, available, *sprite, error)) return false;
    sprite->skeleton.reset(data.release());
    return true;
}

bool Skeleton_LoadSpriteFiles(CSprite* sprite, const char* path) {
    auto data = std::make_unique<CSkeletonSprite>();
    const bool ok = data->LoadFromFiles(path);
    // The sprite becomes a skeleton sprite and takes the data even when loading failed, so only
    // the return value tells the two apart.
    sprite->kind = SPRITE_KIND_SKELETON;
    sprite->frameCount = SPRITE_SKELETON_FRAME_COUNT;
    sprite->skeleton.reset(data.release());
    return ok;
}

namespace {

int32_t AnimationFrames(CSkeletonInstance* s, const CSprite* sprite) {
    return static_cast<int32_t>(s->GetAnimationFrames(sprite, 0));
}

void ScalePosition(CSkeletonInstance* s, float factor) {
    if (SkTrackEntry* e = s->state != nullptr ? s->state->GetCurrent(0) : nullptr) e->trackTime *= factor;
}

// The -1 sets an empty track apart from an animation of zero length.
float TrackDuration(CSkeletonInstance* s) {
    const SkTrackEntry* e = s->state != nullptr ? s->state->GetCurrent(0) : nullptr;
    return e != nullptr ? e->animation->duration : -1.0f;
}

CSkeletonInstance* Create(const CSprite* sprite) {
    return new CSkeletonInstance(sprite->skeleton.get());
}

CSkeletonInstance* Copy(const CSkeletonInstance* source) {
    auto* copy = new CSkeletonInstance(nullptr);
    copy->CopyFrom(*source);
    return copy;
}

void Free(CSkeletonInstance* s) {
    delete s;
}

}  // namespace

namespace {

struct LoadErrors {
    int32_t count = 0;
    std::string last;
};

LoadErrors& Errors() {
    static LoadErrors errors;
    return errors;
}

}  // namespace

void Skeleton_NoteLoadError(const std::string& message) {
    ++Errors().count;
    Errors().last = message;
}

int32_t Skeleton_LoadErrorCount() {
    return Errors().count;
}

const std::string& Skeleton_LastLoadError() {
    return Errors().last;
}

void Skeleton_Init() {
    Errors() = LoadErrors{};
    // Starts from the installed hooks so that entries set by others survive the call that writes
    // the table back.
    InstanceEngineHooks hooks = Instance_GetEngineHooks();
    hooks.skeletonAnimationFrames = AnimationFrames;
    hooks.skeletonScalePosition = ScalePosition;
    hooks.skeletonTrackDuration = TrackDuration;
    hooks.skeletonCreate = Create;
    hooks.skeletonCopy = Copy;
    hooks.skeletonFree = Free;
    Instance_SetEngineHooks(hooks);
    Skeleton_InstallCollisionHooks();
    Sk_SetYDown(true);
}
