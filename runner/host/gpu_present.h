// A device that can show a render target itself: the present of the frame in one copy, in
// place of drawing the target into the back buffer with a quad and then Present. Devices
// that can (the GL device, the recording fake, the frame-skipping wrapper around one that
// can) implement this beside GpuDevice; the frame finds it with a dynamic_cast.
#pragma once

#include <cstdint>

#include "host/gpu.h"

constexpr HResult HR_E_NOTIMPL = static_cast<HResult>(0x80004001u);

class GpuTexturePresenter {
public:
    virtual ~GpuTexturePresenter() = default;
    // Whether PresentTexture can show this texture now.
    virtual bool CanPresentTexture(GpuHandle texture) const = 0;
    // Shows a render target of the back buffer's size as it is, in one copy: straight into
    // the window when there is one (the back buffer is then left as it was), else into the
    // back buffer; waits for interval vertical blanks like Present. HR_E_NOTIMPL when
    // CanPresentTexture would have said no.
    virtual HResult PresentTexture(GpuHandle texture, int32_t interval) = 0;
};

// The device's presenter, or null when it has none.
inline GpuTexturePresenter* GpuDevice_Presenter(GpuDevice* device) {
    return dynamic_cast<GpuTexturePresenter*>(device);
}
