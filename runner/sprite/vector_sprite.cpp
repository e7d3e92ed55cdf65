// Loading a vector sprite: the artwork from the data file's kind block or from a vector
// data file, the textures its gradients and embedded bitmaps need, its collision masks,
// size, box and origin.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/image_gif.h"
#include "image/image_jpeg.h"
#include "image/image_png.h"
#include "sprite/sprite.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"
#include "support/load_save.h"

namespace {

constexpr int32_t kLinearWidth = 256;
constexpr int32_t kRadialSide = 64;

int32_t MakeTexture(int32_t width, int32_t height, const uint8_t* rgba) {
    return Texture_CreateFromPixels(width, height, rgba, size_t(width) * size_t(height) * 4);
}

// A linear gradient as 256 x 1 pixels, a radial one as 64 x 64 around its centre.
int32_t MakeGradientTexture(const VectorFillStyle& g) {
    std::vector<uint32_t> pixels;
    if (g.gradientKind == 0) {
        pixels.resize(kLinearWidth);
        for (int32_t i = 0; i < kLinearWidth; ++i) pixels[size_t(i)] = VectorGradient_Sample(g, i);
        return MakeTexture(kLinearWidth, 1, reinterpret_cast<const uint8_t*>(pixels.data()));
    }
    if (g.gradientKind != 1) return -1;
    pixels.resize(size_t(kRadialSide) * kRadialSide);
    for (int32_t i = -31; i <= 32; ++i)
        for (int32_t j = -31; j <= 32; ++j) {
            const auto ratio = static_cast<int32_t>(std::sqrt(float(i * i + j * j)) / 31.0f * 255.0f);
            pixels[size_t(i + 31) * kRadialSide + size_t(j + 31)] = VectorGradient_Sample(g, ratio);
        }
    return MakeTexture(kRadialSide, kRadialSide, reinterpret_cast<const uint8_t*>(pixels.data()));
}

// Decoded pixels (red in the low byte) as RGBA bytes of the item's own size; false when
// the decoder refused the bytes or the image is not the size the item says.
bool FromPixels(const uint32_t* pixels, int32_t w, int32_t h, const VectorItem& item,
                std::vector<uint8_t>* out) {
    if (pixels == nullptr || w != item.width || h != item.height) return false;
    out->resize(size_t(w) * size_t(h) * 4);
    std::memcpy(out->data(), pixels, out->size());
    return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, const VectorItem& item, std::vector<uint8_t>* out) {
    int32_t w = 0, h = 0;
    const std::unique_ptr<uint32_t[]> pixels = ReadJPEG(bytes.data(), bytes.size(), &w, &h);
    return FromPixels(pixels.get(), w, h, item, out);
}

// The alpha block: zlib data giving one byte per pixel (short data leaves the rest opaque).
void ApplyAlpha(const std::vector<uint8_t>& compressed, std::vector<uint8_t>* rgba) {
    const size_t pixels = rgba->size() / 4;
    std::vector<uint8_t> alpha(pixels, 255);
    uLongf length = static_cast<uLongf>(pixels);
    if (pixels == 0 || compressed.empty()) return;
    const int rc =
        uncompress(alpha.data(), &length, compressed.data(), static_cast<uLong>(compressed.size()));
    if (rc != Z_OK && rc != Z_BUF_ERROR) return;
    for (size_t i = 0; i < pixels; ++i) (*rgba)[i * 4 + 3] = alpha[i];
}

// The embedded pixels of a bitmap item as RGBA bytes; false when they cannot be decoded.
bool DecodeBitmap(const VectorItem& item, const std::vector<uint8_t>& tables, std::vector<uint8_t>* rgba) {
    switch (item.bitmapKind) {
        case 0: {
            std::vector<uint8_t> whole(tables);
            whole.insert(whole.end(), item.data.begin(), item.data.end());
            return DecodeJpeg(whole, item, rgba);
        }
        case 1:
            return DecodeJpeg(item.data, item, rgba);
        case 2:
            if (!DecodeJpeg(item.data, item, rgba)) return false;
            ApplyAlpha(item.alpha, rgba);
            return true;
        case 3: {
            int32_t w = 0, h = 0;
            const uint32_t* pixels = ReadPNG_Shared(item.data.data(), item.data.size(), &w, &h, false);
            const bool ok = FromPixels(pixels, w, h, item, rgba);
            if (pixels != nullptr) PNG_ReleaseShared();
            return ok;
        }
        case 4: {
            int32_t w = 0, h = 0;
            const std::unique_ptr<uint32_t[]> pixels = ReadGIF(item.data.data(), item.data.size(), &w, &h);
            return FromPixels(pixels.get(), w, h, item, rgba);
        }
        default:
            return VectorBitmap_Unpack(item, rgba);
    }
}

// The size an embedded image's own header gives (a GIF's logical screen), read without
// decoding it: the item's width and height are the artwork's word, which a hostile file
// can set to 1 x 1 over a huge image. False when the header cannot be read.
bool HeaderSize(const VectorItem& item, const std::vector<uint8_t>& tables, int32_t* w, int32_t* h) {
    switch (item.bitmapKind) {
        case 0: {
            std::vector<uint8_t> whole(tables);
            whole.insert(whole.end(), item.data.begin(), item.data.end());
            return JPEG_GetSize(whole.data(), whole.size(), w, h);
        }
        case 1:
        case 2:
            return JPEG_GetSize(item.data.data(), item.data.size(), w, h);
        case 3:
            return PNG_GetSize(item.data.data(), item.data.size(), w, h);
        case 4:
            if (item.data.size() < 10) return false;
            *w = item.data[6] | item.data[7] << 8;
            *h = item.data[8] | item.data[9] << 8;
            return true;
        default:  // raw pixels: the item's size is the data's own
            *w = item.width;
            *h = item.height;
            return true;
    }
}

// Whether pixels more texture pixels fit the artwork's budget (taken from it when they do).
bool Budget(int64_t* left, int64_t pixels) {
    if (pixels > *left) return false;
    *left -= pixels;
    return true;
}

void MakeTextures(VectorData& v) {
    int64_t left = VECTOR_MOST_TEXTURE_PIXELS;
    for (VectorItem& item : v.items) {
        // The image's real size is charged, and an image that is not the size the item
        // says is refused before it is decoded (it would be refused after anyway).
        int32_t realWidth = 0, realHeight = 0;
        if (item.type == VECTOR_ITEM_BITMAP && v.formatVersion < 8 && item.width > 0 && item.height > 0 &&
            HeaderSize(item, v.jpegTables, &realWidth, &realHeight) && realWidth == item.width &&
            realHeight == item.height && Budget(&left, int64_t{realWidth} * realHeight)) {
            std::vector<uint8_t> rgba;
            if (DecodeBitmap(item, v.jpegTables, &rgba)) {
                item.textureId = MakeTexture(item.width, item.height, rgba.data());
                item.texture = Texture_GetDeviceTexture(item.textureId);
            }
        }
        item.data.clear();
        item.alpha.clear();
        item.palette.clear();
        for (VectorSubshape& s : item.subshapes)
            for (VectorFillStyle& f : s.fillStyles)
                if (f.type == VECTOR_FILL_GRADIENT && (f.gradientKind == 0 || f.gradientKind == 1) &&
                    Budget(&left, f.gradientKind == 0 ? kLinearWidth : kRadialSide * kRadialSide)) {
                    f.textureId = MakeGradientTexture(f);
                    f.texture = Texture_GetDeviceTexture(f.textureId);
                }
    }
}

void FreeTextures(VectorData& v) {
    for (VectorItem& item : v.items) {
        if (item.textureId >= 0) Texture_Free(item.textureId);
        for (VectorSubshape& s : item.subshapes)
            for (VectorFillStyle& f : s.fillStyles)
                if (f.textureId >= 0) Texture_Free(f.textureId);
    }
}

}  // namespace

void VectorDataDeleter::operator()(VectorData* data) const {
    if (data == nullptr) return;
    FreeTextures(*data);
    delete data;
}

void CSprite::FreeVectorData() {
    vector.reset();
}

bool CSprite::LoadVectorData(const uint8_t* data, size_t size, int32_t x, int32_t y, std::string* error) {
    FreeVectorData();
    auto v = std::unique_ptr<VectorData, VectorDataDeleter>(new VectorData());
    if (!VectorData_Read(data, size, v.get(), error)) return false;
    MakeTextures(*v);
    const VectorTimeline& t = v->timeline;
    FreeMasks();
    if (!t.maskRuns.empty()) {
        width = t.maskWidth;
        height = t.maskHeight;
        if (!vectorFromFile) precise = true;
        if (precise) {
            masks.assign(t.maskRuns.size(), std::vector<uint8_t>(MaskSize()));
            for (size_t i = 0; i < masks.size(); ++i)
                VectorMask_Decode(t.maskRuns[i], width, height, masks[i].data());
            masksAllocated = true;
        }
        perFrameMasks = static_cast<int32_t>(t.maskRuns.size()) >= t.frameCount;
    } else {
        // Bounds beyond the int range (or not numbers) give an empty size.
        auto side = [](float f) {
            return std::isfinite(f) && f > 0.0f && f < 2.0e9f ? static_cast<int32_t>(f) : 0;
        };
        width = side(t.bounds[1]);
        height = side(t.bounds[3]);
        if (!vectorFromFile) precise = false;
    }
    if (!vectorFromFile || precise) {
        bbox = SpriteRect{t.bounds[0], t.bounds[2], t.bounds[1], t.bounds[3]};
        xOrigin = x;
        yOrigin = y;
        if (!vectorFromFile) {
            preload = true;
            bboxMode = BBOX_MODE_AUTOMATIC;
        }
    }
    frameCount = t.frameCount;
    transparent = true;
    float largest = 0.0f;
    for (float cx : {bbox.left, bbox.right})
        for (float cy : {bbox.top, bbox.bottom}) {
            const float dx = cx - static_cast<float>(xOrigin), dy = cy - static_cast<float>(yOrigin);
            largest = std::max(largest, std::sqrt(dx * dx + dy * dy));
        }
    cullRadius = std::isfinite(largest) && largest < 2.0e9f ? static_cast<int32_t>(largest) : 2000000000;
    vector = std::move(v);
    return true;
}

bool CSprite::LoadVectorFromFile(const char* name, int32_t x, int32_t y) {
    if (name == nullptr) return false;
    int32_t size = 0;
    LoadSaveBlock block;
    if (LoadSave_SaveFileExists(name))
        block = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_FileExists(name))
        block = LoadSave_ReadBundleFile(name, &size);
    if (block == nullptr || size < 0) return false;
    vectorFromFile = false;
    std::string error;
    if (!LoadVectorData(reinterpret_cast<const uint8_t*>(block.get()), static_cast<size_t>(size), x, y,
                        &error))
        return false;
    kind = SPRITE_KIND_VECTOR;
    return true;
}
