// The runner's side of JPEG decoding: the decoder is in the JPEG module (jpeg_module.h),
// opened at the first image; without the module every image is refused, as the decoder
// refuses data it cannot read.
#include "image/image_jpeg.h"

#include "host/library.h"
#include "image/jpeg_module.h"

const RunnerJpegModuleTable* JpegModule_Table() {
    static const RunnerJpegModuleTable* const table =
        Host_LibraryOpenModuleTable<RunnerJpegModuleTable>(kJpegModuleName, "RunnerJpegModule_Table");
    return table;
}

bool JPEG_GetSize(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    *width = *height = -1;
    if (data == nullptr || size == 0) return false;
    const RunnerJpegModuleTable* jpeg = JpegModule_Table();
    return jpeg != nullptr && jpeg->getSize(data, size, width, height);
}

std::unique_ptr<uint32_t[]> ReadJPEG(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    if (data == nullptr || size == 0) return nullptr;
    const RunnerJpegModuleTable* jpeg = JpegModule_Table();
    return std::unique_ptr<uint32_t[]>(jpeg != nullptr ? jpeg->read(data, size, width, height) : nullptr);
}
