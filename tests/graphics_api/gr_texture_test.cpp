// Device textures against the recording fake device: sizes, copies into the CPU copy, lazy
// device objects, refusals.
#include "graphics_api/gr_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "code/console.h"
#include "datafile/page_encoder.h"
#include "gpu_fake_support.h"
#include "run/command_line.h"

namespace gr_texture_test {

namespace {

// Counts the exact matches of one name in the fake device's list of recorded calls. A count of 0
// shows that a refusal came before the device was asked, and a count of 1 after two binds shows
// that the device object was kept.
size_t CountCalls(const GpuFakeDevice* device, const char* name) {
    return static_cast<size_t>(std::count(device->calls.begin(), device->calls.end(), name));
}

// No fake device is opened here, since creation settles only the size, the flags and the CPU copy.
// An ordinary 20000 x 20000 texture comes out as 16384 x 16384, while a render target keeps the
// size asked for. One zero side makes both sides zero: 0 x 5 becomes 0 x 0, with no CPU copy.
TEST(GrTexture, OrdinaryTexturesAreClampedAndRenderTargetsAreNot) {
    struct Case {
        int32_t w, h;
        uint32_t flags;
        int32_t expectW, expectH;
        bool cpuCopy;
    } cases[] = {
        {20000, 20000, 0, 16384, 16384, true},
        {20000, 20000, TEXTURE_CREATE_TARGET, 20000, 20000, false},
        {0, 5, 0, 0, 0, false},
        {4, 4, TEXTURE_CREATE_TARGET | TEXTURE_CREATE_DEPTH | TEXTURE_CREATE_KEEP, 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " flags " << c.flags);
        DeviceTexture* t = GR_Texture_Create(c.w, c.h, 1, c.flags, 6);
        EXPECT_EQ(t->width, c.expectW);
        EXPECT_EQ(t->height, c.expectH);
        EXPECT_EQ(t->pixels != nullptr, c.cpuCopy);
        GR_Texture_Delete(t);
    }
    DeviceTexture* target =
        GR_Texture_Create(4, 4, 3, TEXTURE_CREATE_TARGET | TEXTURE_CREATE_DEPTH | TEXTURE_CREATE_KEEP, 6);
    // An exact comparison, so each creation flag must turn into its texture flag with no other bit
    // set. The mip limit must be 0 although 3 was passed as the third argument.
    EXPECT_EQ(target->flags, DEVICE_TEXTURE_TARGET | DEVICE_TEXTURE_DEPTH | DEVICE_TEXTURE_KEEP);
    EXPECT_EQ(target->mipLimit, 0);
    GR_Texture_Delete(target);
}

// An oversized target is created without complaint because targets are not clamped, so the limit
// has to be enforced when the device texture is set up.
TEST(GrTexture, OversizedRenderTargetIsRefusedWithTheSizeMessage) {
    FakeGpuScope gpu;
    DeviceTexture* t = GR_Texture_Create(20000, 20000, 1, TEXTURE_CREATE_TARGET, 6);
    // The option is global, so the old value is put back for the tests that follow. The checks in
    // between are EXPECTs, which carry on after a failure and so still reach the restore.
    const bool headless = g_CommandLineOptions.headless;
    g_CommandLineOptions.headless = true;  // no box: the message goes to the console
    Console_BeginCapture();
    EXPECT_FALSE(SetupD3DTexture(t));
    EXPECT_EQ(
        Console_EndCapture(),
        "Attempting to create a texture of size 20000 x 20000 in SetupD3DTexture, this is bigger than the "
        "maximum allowable dimension (16384)\n");
    g_CommandLineOptions.headless = headless;
    EXPECT_EQ(t->handle, 0u);
    // The refusal has to come before the device call, not from the device failing it.
    EXPECT_EQ(CountCalls(gpu.device, "CreateTexture2D"), 0u);
    GR_Texture_Delete(t);
}

// Both refusals run on the same texture before the copy that succeeds, so its bytes are still zero
// when each case checks that nothing was copied. The 4 x 4 copy needs 4 * 4 * 4 = 64 bytes: 63 are
// refused and 64 accepted.
TEST(GrTexture, CopySurfaceRefusesAnotherFormatOrTooFewBytes) {
    DeviceTexture* t = GR_Texture_Create(4, 4, 1, 0, 6);
    const std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    struct Case {
        const char* name;
        int32_t format;
        size_t length;
        const char* message;
    } cases[] = {
        {"other format", 12, pixels.size(),
         "Graphics::CopySurface - source buffer does not match format of destination texture\n"},
        {"one byte short", 6, pixels.size() - 1,
         "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Console_BeginCapture();
        EXPECT_FALSE(Graphics_CopySurface(t, 4, 4, pixels.data(), c.length, c.format));
        EXPECT_EQ(Console_EndCapture(), c.message);
        EXPECT_EQ(t->pixels[0], 0) << "nothing copied";
    }
    EXPECT_TRUE(Graphics_CopySurface(t, 4, 4, pixels.data(), pixels.size(), 6));
    // Index 63 is the last byte of the 64, so the copy reached the end.
    EXPECT_EQ(t->pixels[63], 9);
    GR_Texture_Delete(t);
}

TEST(GrTexture, PagesAreMadeOnTheDeviceAtFirstBindOnlyAndMadeAgainAfterARelease) {
    FakeGpuScope gpu;
    const std::vector<uint32_t> px(6, 0xFF0000FFu);
    const std::vector<uint8_t> page = PageEncoder_Qoif(px.data(), 3, 2);
    TextureInfo info;
    DeviceTexture* t = TexturePage_CreateDecoder(page.data(), page.size(), &info, true);
    ASSERT_NE(t, nullptr);
    // The size is already known at registration, although the pixels are not decoded until the
    // first bind.
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(t->handle, 0u) << "nothing decoded at registration";
    GR_D3D_SetTexture(0, t);
    GR_D3D_SetTexture(0, t);
    EXPECT_NE(t->handle, 0u);
    EXPECT_EQ(CountCalls(gpu.device, "CreateTexture2D"), 1u);
    GR_Texture_ReleaseDevice(t);
    EXPECT_EQ(t->handle, 0u);
    GR_D3D_SetTexture(0, t);
    EXPECT_EQ(CountCalls(gpu.device, "CreateTexture2D"), 2u) << "the page is decoded again";
    GR_D3D_SetTexture(0, nullptr);
    GR_Texture_Delete(t);

    // An unknown signature is refused at registration with a null texture, unlike a damaged page
    // of a known kind, which registers and fails only when bound.
    const std::vector<uint8_t> junk = {'J', 'U', 'N', 'K', 1, 0, 1, 0};
    EXPECT_EQ(TexturePage_CreateDecoder(junk.data(), junk.size(), &info, true), nullptr);
}

TEST(GrTexture, DecodedPagesShareOneBudgetAndAPagePastItIsNotMade) {
    FakeGpuScope gpu;
    const std::vector<uint32_t> px(64 * 64, 0xFF00FF00u);
    const std::vector<uint8_t> page = PageEncoder_Qoif(px.data(), 64, 64);
    // One page decodes to 64 * 64 * 4 = 16384 bytes, so the budget is 32868: two pages take 32768,
    // and a third would bring the total to 49152. The 100 spare bytes also mean that pages left
    // counted by an earlier test could push out the second one.
    GR_Texture_SetPageBudgetForTest(2 * 64 * 64 * 4 + 100);  // room for two pages
    // The count is shared by all pages, so the checks below compare against this starting value.
    const size_t before = GR_Texture_PageBytes();
    TextureInfo info;
    DeviceTexture* t[3];
    for (auto*& texture : t) {
        texture = TexturePage_CreateDecoder(page.data(), page.size(), &info, false);
        ASSERT_NE(texture, nullptr);
    }
    Console_BeginCapture();
    for (auto* texture : t) GR_D3D_SetTexture(0, texture);
    GR_D3D_SetTexture(0, t[2]);  // bound again: refused again, said once
    const std::string log = Console_EndCapture();
    EXPECT_NE(t[0]->handle, 0u);
    EXPECT_NE(t[1]->handle, 0u);
    EXPECT_EQ(t[2]->handle, 0u) << "the third page passes the budget";
    EXPECT_EQ(GR_Texture_PageBytes() - before, size_t{2} * 64 * 64 * 4);
    const std::string line = "Texture page of 64 x 64 not loaded: decoded pages would pass their budget";
    // This must stop the test when the line is missing: npos + 1 wraps to 0, the search below
    // would find nothing again, and "said once" would pass for a message that was not said at all.
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "said once: " << log;
    // A page released gives its bytes back, and the refused one is made at its next bind.
    GR_D3D_SetTexture(0, nullptr);
    GR_Texture_ReleaseDevice(t[0]);
    GR_D3D_SetTexture(0, t[2]);
    EXPECT_NE(t[2]->handle, 0u);
    EXPECT_EQ(GR_Texture_PageBytes() - before, size_t{2} * 64 * 64 * 4);
    GR_D3D_SetTexture(0, nullptr);
    // The first texture was already released, so deleting it must not take its bytes off a second
    // time; the total has to return exactly to the starting value.
    for (auto* texture : t) GR_Texture_Delete(texture);
    EXPECT_EQ(GR_Texture_PageBytes(), before);
    GR_Texture_SetPageBudgetForTest(0);
}

TEST(GrTexture, PagesDecodedByAJobShareTheSameBudget) {
    // A texture group loaded ahead hands the device pixels a decoder job made: they count
    // like pages decoded at their first bind, and one past the budget is not made.
    FakeGpuScope gpu;
    const std::vector<uint32_t> px(64 * 64, 0xFF0000FFu);
    const std::vector<uint8_t> page = PageEncoder_Qoif(px.data(), 64, 64);
    GR_Texture_SetPageBudgetForTest(2 * 64 * 64 * 4 + 100);
    const size_t before = GR_Texture_PageBytes();
    EXPECT_TRUE(GR_Texture_PageBudgetHasRoom(64, 64));
    TextureInfo info;
    DeviceTexture* t[3];
    for (auto*& texture : t) {
        texture = TexturePage_CreateDecoder(page.data(), page.size(), &info, false);
        ASSERT_NE(texture, nullptr);
    }
    Console_BeginCapture();
    EXPECT_TRUE(GR_Texture_PrepareWithPixels(t[0], px.data(), 64, 64));
    EXPECT_TRUE(GR_Texture_PrepareWithPixels(t[1], px.data(), 64, 64));
    // With 32768 bytes counted, 100 are left: a 64 x 64 page needs 16384 and does not fit, while a
    // 4 x 4 page needs only 64 and does.
    EXPECT_FALSE(GR_Texture_PageBudgetHasRoom(64, 64));
    EXPECT_TRUE(GR_Texture_PageBudgetHasRoom(4, 4));
    EXPECT_FALSE(GR_Texture_PrepareWithPixels(t[2], px.data(), 64, 64));
    const std::string log = Console_EndCapture();
    EXPECT_EQ(t[2]->handle, 0u);
    EXPECT_EQ(GR_Texture_PageBytes() - before, size_t{2} * 64 * 64 * 4);
    EXPECT_NE(log.find("Texture page of 64 x 64 not loaded: decoded pages would pass their budget"),
              std::string::npos)
        << log;
    // Released, the job's page gives its bytes back.
    GR_Texture_ReleaseDevice(t[0]);
    // Only the second texture's page is still counted, which leaves room for the one refused
    // before.
    EXPECT_EQ(GR_Texture_PageBytes() - before, size_t{64} * 64 * 4);
    EXPECT_TRUE(GR_Texture_PrepareWithPixels(t[2], px.data(), 64, 64));
    for (auto* texture : t) GR_Texture_Delete(texture);
    EXPECT_EQ(GR_Texture_PageBytes(), before);
    GR_Texture_SetPageBudgetForTest(0);
}

TEST(GrTexture, DamagedPageBindsAsNoTexture) {
    FakeGpuScope gpu;
    const std::vector<uint32_t> px(6, 1);
    std::vector<uint8_t> page = PageEncoder_Raw32(px.data(), 3, 2);
    page.resize(page.size() - 4);  // one pixel short of what the header promises
    TextureInfo info;
    DeviceTexture* t = TexturePage_CreateDecoder(page.data(), page.size(), &info, true);
    // Registration succeeds because the missing pixels are noticed only on decoding. The bind then
    // leaves the handle at 0 without asking the device for a texture.
    ASSERT_NE(t, nullptr);
    GR_D3D_SetTexture(0, t);
    EXPECT_EQ(t->handle, 0u);
    EXPECT_EQ(CountCalls(gpu.device, "CreateTexture2D"), 0u);
    GR_Texture_Delete(t);
}

}  // namespace

namespace {

TEST(GrTexture, SurfaceFormatsAreThoseTheDeviceCanMake) {
    // Without a device: the formats every device offers.
    for (int32_t format = 0; format <= 16; ++format) {
        // Format 11 is left out here although the GL device test expects it to be supported, so a
        // caller asking before a device exists gets a narrower answer.
        const bool listed = format == 6 || format == 9 || format == 10 || (format >= 12 && format <= 15);
        EXPECT_EQ(GR_Texture_FormatSupported(format), listed) << format;
    }
    // With one: what it answers (the recording device makes 8-bit RGBA only).
    FakeGpuScope scope;
    EXPECT_TRUE(GR_Texture_FormatSupported(6));
    EXPECT_FALSE(GR_Texture_FormatSupported(11));
    EXPECT_FALSE(GR_Texture_FormatSupported(2)) << "block-compressed formats are never made";
}

}  // namespace

}  // namespace gr_texture_test
