// The runner's side of GIF reading: the decoder is in the GIF module (gif_module.h), opened
// at the first GIF; without the module every GIF is refused, as data giflib cannot open is.
#include "image/image_gif.h"

#include "code/console.h"
#include "image/gif_module.h"

std::unique_ptr<uint32_t[]> ReadGIF(const uint8_t* data, size_t size, int32_t* width, int32_t* height) {
    if (data == nullptr || size == 0) return nullptr;
    const RunnerGifModuleTable* gif = GifModule_Table();
    if (gif == nullptr) return nullptr;
    uint32_t* pixels = nullptr;
    switch (gif->read(data, size, &pixels, width, height)) {
        case GifModuleRead::Decoded:
            return std::unique_ptr<uint32_t[]>(pixels);
        case GifModuleRead::NotOpened:
            return nullptr;
        case GifModuleRead::Refused:
            break;
    }
    DebugConsole_Printf("ReadGIF :: a GIF error occured\n");
    return nullptr;
}
