// Fuzz target for the GIF reader: arbitrary bytes must decode within the size limit or be
// refused. The replay test in tests/image runs GifFuzz_Run over fuzz/corpus/gif.
#include "code/console.h"
#include "image/image_gif.h"
#include "image_fuzz_common.h"

namespace gif_fuzz {

unsigned GifFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > kImageFuzzMaxInput) return 0;
    int32_t w = -9, h = -9;
    Console_BeginCapture();
    auto pixels = ReadGIF(data, size, &w, &h);
    Console_EndCapture();
    return ImageFuzz_Check(pixels.get(), w, h);
}

#ifndef IMAGE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GifFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace gif_fuzz
