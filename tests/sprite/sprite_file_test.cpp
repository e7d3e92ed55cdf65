// Sprites loaded from image files at run time: PNG, JPEG and GIF strips from the save area
// or the bundle split into frames, refused and damaged files giving -1 with the table as it
// was, replacement keeping the sprite's name, skeleton files by their ".json" name, and
// the completion of a download (its result map, the decoded frames, the placeholder).
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../gpu_fake_support.h"
#include "../graphics/builtin_call.h"
#include "../header_test_support.h"
#include "../image/image_fixtures.h"
#include "../largest_block_support.h"
#include "../skeleton/skeleton_fixture.h"
#include "code/console.h"
#include "datafile/vector_writer.h"
#include "function/function_registry.h"
#include "function/function_resource.h"
#include "networking/async_event.h"
#include "networking/http_request.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/sprite_download.h"
#include "sprite/sprite_file.h"
#include "sprite/texture_table.h"
#include "sprite/vector_data.h"
#include "support/load_save.h"

namespace sprite_file_test {

namespace {

namespace fs = std::filesystem;

// The result maps a completion makes, recorded as text.
std::map<int32_t, std::map<std::string, std::string>> g_maps;
int32_t MapCreate() {
    const auto id = static_cast<int32_t>(g_maps.size());
    g_maps[id];
    return id;
}
bool MapDestroy(int32_t map) {
    return g_maps.erase(map) > 0;
}
void MapAddReal(int32_t map, const char* key, double value) {
    g_maps[map][key] = std::to_string(static_cast<int64_t>(value));
}
void MapAddString(int32_t map, const char* key, const char* value) {
    g_maps[map][key] = value;
}

// A w x h strip whose column x has red = x and green = the given tag (opaque).
std::vector<uint32_t> Strip(int32_t w, int32_t h, uint32_t tag = 0) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | tag << 8 | uint32_t(x);
    return px;
}

class SpriteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("sprite_file_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "game");
        fs::create_directories(root_ / "save");
        LoadSave_SetDataFilePath((root_ / "game" / "data.win").c_str());
        LoadSave_SetSaveDirectory((root_ / "save").c_str());
        Sprite_ResetTable();
        Sprite_SetTableLength(2);  // two slots as the data file would leave them
        static AsyncMapService service{nullptr, MapCreate, MapDestroy, MapAddReal, MapAddString};
        g_maps.clear();
        AsyncEvent_SetMapService(&service);
    }
    void TearDown() override {
        Http_Shutdown();
        HttpRequest_ForgetAll();
        AsyncEvent_SetMapService(nullptr);
        Sprite_FreeAll();
        Texture_FreeAll();
        LoadSave_Reset();
        fs::remove_all(root_);
    }
    void Write(const fs::path& path, const std::vector<uint8_t>& bytes) const {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Bundle(const std::string& name, const std::vector<uint8_t>& bytes) const {
        Write(root_ / "game" / name, bytes);
    }
    void Save(const std::string& name, const std::vector<uint8_t>& bytes) const {
        Write(root_ / "save" / name, bytes);
    }
    static int32_t Add(const char* name, int32_t frames, bool removeBack = false) {
        return Sprite_AddFromFile(name, frames, false, removeBack, false, false, 3, 4, false);
    }

    fs::path root_;
    FakeGpuScope gpu_;
};

TEST_F(SpriteFileTest, EachImageKindBecomesAStripOfFramesInANewSlot) {
    Bundle("strip.png", Fixture_PngRgba(96, 32, Strip(96, 32)));
    Bundle("grey.jpg", Fixture_Jpeg(8, 4, 1, std::vector<uint8_t>(32, 200)));
    // Index 0 is transparent: the left half of the 4 x 2 GIF.
    Bundle("holes.gif", Fixture_Gif(4, 2, {{255, 0, 0}, {0, 0, 255}}, {0, 0, 1, 1, 0, 0, 1, 1}, 0));
    const struct {
        const char* file;
        int32_t frames, count, width, height;
        uint32_t firstPixelOfFrame1;
    } cases[] = {
        {"strip.png", 3, 3, 32, 32, 0xFF000000u | 32},
        {"strip.png", 5, 5, 19, 32, 0xFF000000u | 19},  // column 95 belongs to no frame
        {"grey.jpg", 2, 2, 4, 4, 0xFFC8C8C8u},
        {"holes.gif", 2, 2, 2, 2, 0xFFFF0000u},  // blue, opaque
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + std::to_string(c.frames));
        const int32_t count = Sprite_GetCount();
        const int32_t index = Add(c.file, c.frames);
        ASSERT_EQ(index, count) << "appended at the end";
        const CSprite& s = *Sprite_Get(index);
        EXPECT_EQ(s.frameCount, c.count);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.xOrigin, 3);
        EXPECT_EQ(s.yOrigin, 4);
        ASSERT_EQ(s.frameBitmaps.size(), size_t(c.count));
        const uint32_t pixel = s.frameBitmaps[1].GetPixels()[0];
        if (std::string(c.file) == "grey.jpg") {
            EXPECT_NEAR(double(pixel & 0xFF), 200.0, 2.0);  // grey: equal channels, opaque
            EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
            EXPECT_EQ(pixel >> 24, 0xFFu);
        } else {
            EXPECT_EQ(pixel, c.firstPixelOfFrame1);
        }
        EXPECT_EQ(std::string(Sprite_GetName(index)), "__newsprite" + std::to_string(index));
        EXPECT_EQ(Sprite_Find(Sprite_GetName(index)), index);
        EXPECT_EQ(s.textures.size(), size_t(c.count)) << "a texture per frame";
    }
    const CSprite& gif = *Sprite_Get(Sprite_GetCount() - 1);
    EXPECT_EQ(gif.frameBitmaps[0].GetPixels()[0] >> 24, 0u) << "the GIF's transparent index keeps alpha 0";
}

TEST_F(SpriteFileTest, TheSaveAreaIsReadBeforeTheBundle) {
    Bundle("same.png", Fixture_PngRgba(4, 4, Strip(4, 4, 0x11)));
    Save("same.png", Fixture_PngRgba(4, 4, Strip(4, 4, 0x22)));
    Bundle("only_bundle.png", Fixture_PngRgba(4, 4, Strip(4, 4, 0x33)));
    const int32_t a = Add("same.png", 1);
    const int32_t b = Add("only_bundle.png", 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ((Sprite_Get(a)->frameBitmaps[0].GetPixels()[0] >> 8) & 0xFF, 0x22u);
    EXPECT_EQ((Sprite_Get(b)->frameBitmaps[0].GetPixels()[0] >> 8) & 0xFF, 0x33u);
}

TEST_F(SpriteFileTest, RefusedAndDamagedFilesGiveMinusOneAndLeaveTheTableAsItWas) {
    std::vector<uint8_t> png = Fixture_PngRgba(16, 16, Strip(16, 16));
    Bundle("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    std::vector<uint8_t> garbled = png;
    for (size_t i = 40; i < garbled.size(); i += 7) garbled[i] ^= 0x5A;
    Bundle("garbled.png", garbled);
    Bundle("jpeg_head.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
    Bundle("notes.txt", {'h', 'e', 'l', 'l', 'o'});
    Bundle("empty.png", {});
    Bundle("shape.qbs", png);
    Bundle("broken.JSON", {'{', '"', 'x'});
    Write(root_ / "outside.png", png);
    const char* refused[] = {"missing.png", "cut.png",   "garbled.png", "jpeg_head.jpg",  "notes.txt",
                             "empty.png",   "shape.qbs", "broken.JSON", "../outside.png", ""};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        const int32_t count = Sprite_GetCount();
        const int32_t live = Sprite_CountLive();
        EXPECT_EQ(Add(name, 1), -1);
        EXPECT_EQ(Sprite_GetCount(), count);
        EXPECT_EQ(Sprite_CountLive(), live);
        EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(count)).c_str()), -1);
    }
    EXPECT_EQ(Sprite_AddFromFile(nullptr, 1, false, false, false, false, 0, 0, false), -1);
    // After the refusals the next sprite takes the next slot.
    Bundle("ok.png", png);
    EXPECT_EQ(Add("ok.png", 1), 2);
}

// The image with its header's size replaced (and, for a PNG, the header's check sum made
// right again, so only the size is a lie).
std::vector<uint8_t> ClaimSize(std::vector<uint8_t> image, uint32_t width, uint32_t height) {
    if (image.size() > 30 && image[1] == 'P') {
        for (int i = 0; i < 4; ++i) {
            image[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
            image[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
        }
        const uLong crc = crc32(0, image.data() + 12, 17);
        for (int i = 0; i < 4; ++i) image[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    } else {
        image[6] = static_cast<uint8_t>(width), image[7] = static_cast<uint8_t>(width >> 8);
        image[8] = static_cast<uint8_t>(height), image[9] = static_cast<uint8_t>(height >> 8);
    }
    return image;
}

TEST_F(SpriteFileTest, ImagesWhoseHeadersClaimTooManyPixelsAreRefusedBeforeAnyBlockIsMade) {
    // 9000 x 9000: each side is allowed, the pixels pass the cap on an outside image.
    const std::vector<uint8_t> png = Fixture_PngRgba(16, 16, Strip(16, 16));
    const std::vector<uint8_t> gif =
        Fixture_Gif(16, 16, {{0, 0, 0}, {255, 255, 255}}, std::vector<uint8_t>(256, 1));
    Bundle("huge.png", ClaimSize(png, 9000, 9000));
    Bundle("huge.gif", ClaimSize(gif, 9000, 9000));
    testsupport::LargestBlockWatch watch;
    const int32_t huge = Add("huge.png", 1), hugeGif = Add("huge.gif", 1);
    watch.Stop();
    const size_t largest = watch.LargestBlock();
    EXPECT_EQ(huge, -1);
    EXPECT_EQ(hugeGif, -1);
    if (watch.Hooked()) {
        EXPECT_LT(largest, size_t{16} << 20) << "a block for the claimed pixels was made";
    }
}

TEST_F(SpriteFileTest, AFrameCountPastTheStripWidthGivesOneColumnFrames) {
    Bundle("thin.png", Fixture_PngRgba(4, 2, Strip(4, 2)));
    const int32_t index = Add("thin.png", 1000000000);
    ASSERT_GE(index, 0);
    const CSprite& s = *Sprite_Get(index);
    EXPECT_EQ(s.frameCount, 4);
    EXPECT_EQ(s.width, 1);
    ASSERT_EQ(s.frameBitmaps.size(), 4u);
    EXPECT_EQ(s.frameBitmaps[3].GetPixels()[0] & 0xFF, 3u);
}

TEST_F(SpriteFileTest, BackgroundRemovalKeysOutTheBottomLeftColour) {
    std::vector<uint32_t> px(16, 0xFFFF00FFu);  // magenta
    px[5] = 0xFF00FF00u;                        // one green pixel at (1, 1)
    Bundle("keyed.png", Fixture_PngRgba(4, 4, px));
    const int32_t index = Add("keyed.png", 1, true);
    ASSERT_GE(index, 0);
    const CSprite& s = *Sprite_Get(index);
    EXPECT_EQ(s.frameBitmaps[0].GetPixels()[5], 0xFF00FF00u);
    EXPECT_EQ(s.frameBitmaps[0].GetPixels()[0] >> 24, 0u);
    EXPECT_TRUE(s.transparent);
    EXPECT_EQ(s.bbox.left, 1.0f) << "the box is the opaque pixel's";
    EXPECT_EQ(s.bbox.right, 1.0f);
}

TEST_F(SpriteFileTest, ReplaceLoadsIntoTheSlotAndKeepsItsName) {
    Bundle("a.png", Fixture_PngRgba(8, 8, Strip(8, 8, 1)));
    Bundle("b.png", Fixture_PngRgba(20, 10, Strip(20, 10, 2)));
    const int32_t index = Add("a.png", 1);
    ASSERT_GE(index, 0);
    const std::string name = Sprite_GetName(index);
    EXPECT_TRUE(Sprite_Replace(index, "b.png", 2, true, false, false, true, 1, 2));
    const CSprite& s = *Sprite_Get(index);
    EXPECT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ((s.frameBitmaps[0].GetPixels()[0] >> 8) & 0xFF, 2u);
    EXPECT_EQ(Sprite_GetName(index), name);
    EXPECT_EQ(Sprite_Find(name.c_str()), index);
    EXPECT_EQ(s.index, index);

    // Missing and undecodable files and indices outside the table change nothing.
    Bundle("bad.png", {0x89, 'P', 'N', 'G', 0, 0});
    EXPECT_FALSE(Sprite_Replace(index, "nothing.png", 1, true, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(index, "bad.png", 1, true, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Get(index)->frameCount, 2);
    EXPECT_EQ(Sprite_Find(name.c_str()), index);
    EXPECT_FALSE(Sprite_Replace(Sprite_GetCount(), "a.png", 1, true, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(-1, "a.png", 1, true, false, false, true, 0, 0));

    // A deleted slot is filled again.
    ASSERT_TRUE(Sprite_Delete(index));
    EXPECT_TRUE(Sprite_Replace(index, "a.png", 1, true, false, false, true, 0, 0));
    ASSERT_NE(Sprite_Get(index), nullptr);
    EXPECT_EQ(Sprite_Get(index)->width, 8);
}

TEST_F(SpriteFileTest, AJsonNameLoadsASkeletonSizedByItsAttachments) {
    const std::string atlas = SkFixture_Text("hero.atlas"), json = SkFixture_Text("hero.json");
    Bundle("chars/hero.atlas", std::vector<uint8_t>(atlas.begin(), atlas.end()));
    Bundle("chars/hero.json", std::vector<uint8_t>(json.begin(), json.end()));
    Console_BeginCapture();
    const int32_t index = Add("chars/hero.json", 1);
    Console_EndCapture();
    ASSERT_GE(index, 0);
    const CSprite& s = *Sprite_Get(index);
    EXPECT_EQ(s.kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s.frameCount, SPRITE_SKELETON_FRAME_COUNT);
    ASSERT_NE(s.skeleton, nullptr);
    EXPECT_TRUE(s.skeleton->IsValid());
    EXPECT_GT(s.width, 1);
    EXPECT_GT(s.height, 1);
    EXPECT_EQ(Sprite_GetName(index), "__newsprite" + std::to_string(index));
}

TEST_F(SpriteFileTest, AWebAddressGivesAnEmptySpriteAtOnceAndItsDownloadFillsIt) {
    const int32_t requests = HttpRequest_Count();
    const int32_t index =
        Sprite_AddFromFile("http://127.0.0.1:9/pic.png", 2, false, false, false, false, 0, 0, false);
    ASSERT_EQ(index, 2);
    EXPECT_EQ(Sprite_Get(index)->frameCount, 0);
    EXPECT_EQ(Sprite_Get(index)->width, 1);
    EXPECT_EQ(HttpRequest_Count(), requests + 1);
    EXPECT_TRUE(Http_IsInUse());

    const struct {
        int32_t status;
        std::vector<uint8_t> body;
        const char* statusKey;
        int32_t frames;
        bool decodeFails;
    } cases[] = {
        {200, Fixture_PngRgba(16, 8, Strip(16, 8)), "0", 2, false},
        {200, {'G', 'I', 'F', '8', '9', 'a'}, "0", 0, true},  // answered, not decodable
        {404, {'<', 'h', '>'}, "0", 0, false},                // status 404 with a page body
        {500, {}, "-1", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const int32_t target = Sprite_AddEmpty();
        auto* request = new SpriteAddRequest{target, 2, 0, 0, 0};
        auto* record = new HTTP_REQ_CONTEXT("http://host/x.png", int32_t(c.body.size()) + 1, Sprite_Add,
                                            Sprite_ReleaseAddRequest, request, false);
        std::copy(c.body.begin(), c.body.end(), record->data);
        record->received = int32_t(c.body.size());
        record->httpStatus = c.status;
        int32_t map = -1;
        Console_BeginCapture();
        EXPECT_EQ(Sprite_Add(record, request, &map), 60);
        const std::string log = Console_EndCapture();
        ASSERT_TRUE(g_maps.count(map));
        EXPECT_EQ(g_maps[map]["filename"], "http://host/x.png");
        EXPECT_EQ(g_maps[map]["id"], std::to_string(target));
        EXPECT_EQ(g_maps[map]["http_status"], std::to_string(c.status));
        EXPECT_EQ(g_maps[map]["status"], c.statusKey);
        EXPECT_EQ(Sprite_Get(target)->frameCount, c.frames);
        EXPECT_EQ(log.find("Failed to decode data in Sprite_Add http://host/x.png\n") != std::string::npos,
                  c.decodeFails);
        EXPECT_EQ(Sprite_Find(Sprite_GetName(target)), target);
        Sprite_ReleaseAddRequest(record);
        HttpRequest_Remove(record);
    }
}

TEST_F(SpriteFileTest, AFailedDownloadWithThePlaceholderGetsADiscAndNoMap) {
    const int32_t target = Sprite_AddEmpty();
    auto* request = new SpriteAddRequest{target, 1, 0, 0, 0};
    auto* record = new HTTP_REQ_CONTEXT("http://host/x.png", 0, Sprite_AddWithPlaceholder,
                                        Sprite_ReleaseAddRequest, request, false);
    record->httpStatus = 404;
    int32_t map = -1;
    EXPECT_EQ(Sprite_AddWithPlaceholder(record, request, &map), 60);
    EXPECT_EQ(map, -1);
    for (const auto& [id, keys] : g_maps)
        EXPECT_EQ(keys.count("filename"), 0u) << "no result map (only the record's headers)";
    const CSprite& s = *Sprite_Get(target);
    ASSERT_EQ(s.frameCount, 1);
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.height, 64);
    EXPECT_EQ(Sprite_Get(target)->index, target);
    Sprite_ReleaseAddRequest(record);
    HttpRequest_Remove(record);
}

TEST_F(SpriteFileTest, TheBuiltInsAddAndReplaceByFileName) {
    TestHeader_UseRuntime(true);
    Function_Clear();
    Resource_Register();
    Bundle("strip.png", Fixture_PngRgba(96, 32, Strip(96, 32)));
    Bundle("small.png", Fixture_PngRgba(8, 8, Strip(8, 8)));
    using builtintest::Real;
    const double index = Real("sprite_add", {"strip.png", 3.0, 0.0, 0.0, 5.0, 6.0});
    ASSERT_EQ(index, 2.0);
    EXPECT_EQ(Real("sprite_get_number", {index}), 3.0);
    EXPECT_EQ(Real("sprite_get_xoffset", {index}), 5.0);
    EXPECT_FALSE(Sprite_Get(2)->precise) << "sprite_add makes no precise masks";
    EXPECT_EQ(Real("sprite_add", {"missing.png", 1.0, 0.0, 0.0, 0.0, 0.0}), -1.0);
    EXPECT_EQ(Real("sprite_replace", {index, "small.png", 2.0, 0.0, 0.0, 0.0, 0.0}), 1.0);
    EXPECT_EQ(Real("sprite_get_width", {index}), 4.0);
    EXPECT_TRUE(Sprite_Get(2)->precise) << "sprite_replace makes precise masks";
    EXPECT_EQ(Real("sprite_replace", {index, "missing.png", 2.0, 0.0, 0.0, 0.0, 0.0}), 0.0);
    EXPECT_EQ(Real("sprite_replace", {40.0, "small.png", 1.0, 0.0, 0.0, 0.0, 0.0}), -1.0);
    Function_Clear();
    Header_Reset();
}

}  // namespace

namespace {

TEST_F(SpriteFileTest, AVectorFileIsAPreciseVectorSpriteWithItsBoundsAndTheGivenOrigin) {
    datafile::VectorDataDef d = datafile::Vector_Square(4, 0xFF0000FFu);
    d.frames.push_back(d.frames[0]);
    d.maskWidth = 4, d.maskHeight = 2;
    d.maskRuns = {{0x83, 0x03}, {0x07}};  // the first row solid; a clear mask
    Bundle("shape.QBS", datafile::Vector_Encode(d));
    const int32_t index = Add("shape.QBS", 1);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Get(index);
    EXPECT_EQ(s->kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->width, 4) << "the mask's size";
    EXPECT_EQ(s->height, 2);
    EXPECT_TRUE(s->precise) << "a file's vector sprite is always precise";
    EXPECT_FALSE(s->vectorFromFile);
    EXPECT_EQ(s->xOrigin, 3);
    EXPECT_EQ(s->yOrigin, 4);
    EXPECT_FLOAT_EQ(s->bbox.right, 4.0f);
    EXPECT_FLOAT_EQ(s->bbox.bottom, 4.0f);
    EXPECT_EQ(s->cullRadius, 5) << "origin (3, 4) to the corner (0, 0)";
    ASSERT_TRUE(s->masksAllocated);
    EXPECT_TRUE(s->MaskPixel(3, 0, s->GetMask(0)));
    EXPECT_FALSE(s->MaskPixel(0, 1, s->GetMask(0)));
    EXPECT_FALSE(s->MaskPixel(0, 0, s->GetMask(1)));
    // Replacing it with a bitmap file frees the artwork.
    Bundle("ok.png", Fixture_PngRgba(4, 4, Strip(4, 4)));
    ASSERT_TRUE(Sprite_Replace(index, "ok.png", 1, false, false, false, false, 0, 0));
    EXPECT_EQ(Sprite_Get(index)->kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(Sprite_Get(index)->vector, nullptr);
}

}  // namespace

}  // namespace sprite_file_test
