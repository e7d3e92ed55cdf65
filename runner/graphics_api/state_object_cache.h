// Device state objects (blend, depth-stencil, rasteriser, sampler) kept by their
// description, so that a description met again gets the object already made for it
// instead of a new one. The render state changes many times a frame between a handful of
// descriptions; making and releasing an object each time costs the device far more than
// a look-up here.
//
// A set holds at most kStateObjectCacheLimit objects. Adding one more first releases
// every kept object the caller does not name as in use, so a game that walks through
// many descriptions keeps the device's object count bounded.
//
// Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "host/gpu.h"

constexpr size_t kStateObjectCacheLimit = 64;

// Field by field; floats by their bits, so a NaN level of detail still finds its object.
bool StateDesc_Equal(const GpuBlendDesc& a, const GpuBlendDesc& b);
bool StateDesc_Equal(const GpuDepthStencilDesc& a, const GpuDepthStencilDesc& b);
bool StateDesc_Equal(const GpuRasterizerDesc& a, const GpuRasterizerDesc& b);
bool StateDesc_Equal(const GpuSamplerDesc& a, const GpuSamplerDesc& b);

template <typename Desc>
class StateObjectSet {
public:
    // The object kept for an equal description, or 0.
    GpuHandle Find(const Desc& desc) const {
        for (const Entry& e : entries_)
            if (StateDesc_Equal(e.desc, desc)) return e.object;
        return 0;
    }
    // Keeps a new object made for desc. When the set is full, every kept object not in
    // inUse is released on the device first.
    void Add(GpuDevice* device, const Desc& desc, GpuHandle object, std::span<const GpuHandle> inUse) {
        if (entries_.size() >= kStateObjectCacheLimit) Evict(device, inUse);
        entries_.push_back({desc, object});
    }
    // Releases every kept object (device loss, shutdown). A null device only forgets them.
    void ReleaseAll(GpuDevice* device) {
        if (device != nullptr)
            for (const Entry& e : entries_) device->Release(e.object);
        entries_.clear();
    }
    size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        Desc desc;
        GpuHandle object;
    };

    void Evict(GpuDevice* device, std::span<const GpuHandle> inUse) {
        std::erase_if(entries_, [&](const Entry& e) {
            if (std::ranges::find(inUse, e.object) != inUse.end()) return false;
            if (device != nullptr) device->Release(e.object);
            return true;
        });
    }

    std::vector<Entry> entries_;
};

struct StateObjectCache {
    StateObjectSet<GpuBlendDesc> blend;
    StateObjectSet<GpuDepthStencilDesc> depthStencil;
    StateObjectSet<GpuRasterizerDesc> rasterizer;
    StateObjectSet<GpuSamplerDesc> sampler;

    void ReleaseAll(GpuDevice* device) {
        blend.ReleaseAll(device);
        depthStencil.ReleaseAll(device);
        rasterizer.ReleaseAll(device);
        sampler.ReleaseAll(device);
    }
};
