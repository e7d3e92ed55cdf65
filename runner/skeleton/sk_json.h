// Reads the skeleton description (JSON text) into skeleton data, resolving region and
// mesh attachments against an atlas. The text is untrusted: every name, index and count
// is checked, and a text that is not a valid skeleton is refused with a message.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "skeleton/sk_data.h"

struct SkAtlas;

// Bones a skeleton may have: far above any drawn character, low enough that a text of
// hostile size cannot make the loader or each frame's posing take long.
constexpr size_t SK_MAX_BONES = 10000;

// The skeleton data of the text, or null with a message in error.
std::unique_ptr<SkSkeletonData> SkJson_ReadSkeletonData(const char* text, size_t size, const SkAtlas* atlas,
                                                        std::string* error);
