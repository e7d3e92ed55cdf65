// Drawing against the recording fake device: a scope installs it as the graphics device
// (through GR_D3D_Init, so the default view exists and the built-in shaders are made at their
// first draw, as in the runner) and reads the draws that reached it back as batches.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics_api/gr_device.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "host/gpu_fake.h"

struct RecordedBatch {
    int32_t type = -1;      // the primitive type drawn (fans arrive as lists)
    GpuHandle texture = 0;  // 0: none
    int32_t format = 0;     // the stride of the built-in format
    int32_t count = 0;
    std::vector<uint8_t> bytes;
};

class FakeGpuScope {
public:
    explicit FakeGpuScope(int32_t width = 64, int32_t height = 48) {
        auto owned = std::make_unique<GpuFakeDevice>(width, height);
        device = owned.get();
        GR_D3D_Init(std::move(owned), width, height, 0);
        Clear();
    }
    ~FakeGpuScope() { GR_D3D_Shutdown(); }
    FakeGpuScope(const FakeGpuScope&) = delete;
    FakeGpuScope& operator=(const FakeGpuScope&) = delete;

    // Draws the pending batch and returns every batch drawn since the last Clear.
    std::vector<RecordedBatch> Batches() const {
        VertexBuilder_Flush();
        std::vector<RecordedBatch> out;
        for (const auto& d : device->draws) {
            out.push_back({TypeOf(d.topology), d.texture, static_cast<int32_t>(d.stride),
                           static_cast<int32_t>(d.count), d.bytes});
        }
        return out;
    }
    // Empties the batch and forgets what was recorded.
    void Clear() const {
        VertexBuilder_EndFrame();
        device->calls.clear();
        device->draws.clear();
        device->maps.clear();
    }

    GpuFakeDevice* device = nullptr;

private:
    static int32_t TypeOf(GpuTopology t) {
        switch (t) {
            case GpuTopology::LineList:
                return PRIMITIVE_LINE_LIST;
            case GpuTopology::LineStrip:
                return PRIMITIVE_LINE_STRIP;
            case GpuTopology::TriangleList:
                return PRIMITIVE_TRIANGLE_LIST;
            case GpuTopology::TriangleStrip:
                return PRIMITIVE_TRIANGLE_STRIP;
            default:
                return PRIMITIVE_POINT_LIST;
        }
    }
};
