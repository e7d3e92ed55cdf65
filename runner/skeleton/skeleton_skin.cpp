/*
 * Ties the lifetime of a script-built skin to the managed object container: the first reference
 * adds the object, the last removes it, and both free paths drop the skin data before the object
 * itself.
 */
#include "skeleton/skeleton_skin.h"

#include "code/object_container.h"
#include "code/value.h"

CSkeletonSkin::CSkeletonSkin(std::unique_ptr<SkSkin> s) : QBObjectBase(0, VALUE_UNSET), skin(std::move(s)) {
    Object_Register(this, OBJECT_KIND_SKELETON_SKIN);
    className = "SkeletonSkin";
}

void CSkeletonSkin::Free(bool keepMap) {
    QBObjectBase::Free(keepMap);
    // Letting go of the pointer first makes the reset below delete nothing when the skin data is
    // not owned.
    if (!owned) (void)skin.release();
    skin.reset();
    Object_Delete(this);
}

void CSkeletonSkin::ThreadFree(bool keepMap, GCFreeBatch* batch) {
    FreeMembers(keepMap, batch);
    if (!owned) (void)skin.release();
    skin.reset();
    Object_Delete(this);
}

void SkeletonSkin_Retain(CSkeletonSkin* skin) {
    if (skin->refCount == 0) GCContainer_Add(skin);
    ++skin->refCount;
}

void SkeletonSkin_Release(CSkeletonSkin* skin) {
    if (skin->refCount <= 0) return;
    if (--skin->refCount == 0) GCContainer_Remove(skin);
}
