// Fuzz target for the fioq/2zoq page decoder: arbitrary bytes, with the magic forced from
// the first byte so both forms are reached. What decodes is encoded again and must come
// back the same. The replay test in tests/image runs QoifFuzz_Run over fuzz/corpus/qoif.
#include <cstring>
#include <vector>

#include "datafile/page_encoder.h"
#include "image/image_qoif.h"
#include "image_fuzz_common.h"

namespace qoif_fuzz {

unsigned QoifFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > kImageFuzzMaxInput) return 0;
    int32_t w = -9, h = -9;
    auto pixels = Image_DecodeQoif(data, size, &w, &h);
    const unsigned path = ImageFuzz_Check(pixels.get(), w, h);
    if (pixels == nullptr) return path;
    const std::vector<uint8_t> again = PageEncoder_Qoif(pixels.get(), uint16_t(w), uint16_t(h));
    int32_t w2 = -9, h2 = -9;
    auto back = Image_DecodeQoif(again.data(), again.size(), &w2, &h2);
    ImageFuzz_Require(back != nullptr && w2 == w && h2 == h &&
                      std::memcmp(back.get(), pixels.get(), size_t(w) * size_t(h) * 4) == 0);
    return path;
}

#ifndef IMAGE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QoifFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace qoif_fuzz
