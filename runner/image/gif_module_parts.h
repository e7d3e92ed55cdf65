// The GIF module's two halves, which its table (gif_module_entry.cpp) joins.
#pragma once

#include "image/gif_module.h"

GifModuleRead GifModule_Read(const uint8_t* data, size_t size, uint32_t** pixels, int32_t* width,
                             int32_t* height);
bool GifModule_Write(const GifModuleImage* image, GifModuleOutput output, void* target, bool* started,
                     const char** reason);
