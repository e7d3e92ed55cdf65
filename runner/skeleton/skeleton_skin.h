// A skin built by scripts from several skins of a skeleton, as a managed script object.
// Skeleton states that show it hold a reference each; while any does, it stays in the
// managed object container, and when the last lets go the collector may free it.
#pragma once

#include <cstdint>
#include <memory>

#include "code/object.h"
#include "skeleton/sk_data.h"

class CSkeletonSkin : public QBObjectBase {
public:
    // Registered with the managed object table; owns skin.
    explicit CSkeletonSkin(std::unique_ptr<SkSkin> skin);

    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCFreeBatch* batch) override;

    std::unique_ptr<SkSkin> skin;
    bool owned = true;
    int32_t refCount = 0;  // skeleton states using it as their custom skin
};

// Takes a reference (the first puts the skin in the managed container).
void SkeletonSkin_Retain(CSkeletonSkin* skin);
// Drops a reference (the last takes it out of the container again).
void SkeletonSkin_Release(CSkeletonSkin* skin);
