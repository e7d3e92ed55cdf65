// Fuzz target for the PNG reader: arbitrary bytes through the decoder, its header-only
// size query and the shared decoder, which must agree. The replay test in tests/image runs
// PngFuzz_Run over fuzz/corpus/png.
#include "code/console.h"
#include "image/image_png.h"
#include "image_fuzz_common.h"

namespace png_fuzz {

unsigned PngFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > kImageFuzzMaxInput) return 0;
    Console_BeginCapture();
    PngDecoder decoder(data, size);
    const bool ok = ReadPNG(&decoder);
    int32_t w = -9, h = -9;
    const uint32_t* shared = ReadPNG_Shared(data, size, &w, &h, false);
    int32_t headerW = 0, headerH = 0;
    const bool header = PNG_GetSize(data, size, &headerW, &headerH);
    Console_EndCapture();
    ImageFuzz_Require(ok == (shared != nullptr));
    if (shared == nullptr) {
        PNG_ReleaseShared();
        return ImageFuzz_Check(nullptr, -9, -9);
    }
    ImageFuzz_Require(header && headerW == w && headerH == h && decoder.width == w && decoder.height == h);
    const unsigned path = ImageFuzz_Check(shared, w, h);
    PNG_ReleaseShared();
    return path;
}

#ifndef IMAGE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PngFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace png_fuzz
