// The texture debug messages: each level's lines when textures are unpacked onto the device
// and flushed from it, named by the group that lists them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gpu_fake_support.h"
#include "code/console.h"
#include "function/function_texture_group.h"
#include "graphics/builtin_call.h"
#include "graphics_api/gr_texture.h"
#include "sprite/texture_debug_messages.h"
#include "sprite/texture_table.h"
#include "texture_group_image.h"

namespace texture_debug_messages_test {

namespace {

class TextureDebugMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint32_t> pixels(8 * 4, 0xFF00FF00u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
        grouped_ = Texture_CreateFromPixels(8, 4, bytes, pixels.size() * 4);
        loose_ = Texture_CreateFromPixels(8, 4, bytes, pixels.size() * 4);
        image_.Group({"tg_ui", "", "", 0, {grouped_}, {}, {}, {}});
        std::string error;
        ASSERT_TRUE(image_.Load(&error)) << error;
    }
    void TearDown() override {
        TextureDebug_SetLevel(0);
        TextureGroups_Clear();
        Texture_FreeAll();
    }
    // What the output console hears while both textures are unpacked and flushed.
    std::string Cycle() const {
        Console_BeginCapture();
        for (int32_t id : {grouped_, loose_}) {
            const DeviceTexture* texture = Texture_GetRecord(id)->deviceTexture;
            GR_Texture_Prepare(texture, false, MIP_MODE_ANY);
            GR_Texture_Flush(texture);
            GR_Texture_Flush(texture);  // no device objects any more: nothing to report
        }
        return Console_EndCapture();
    }

    FakeGpuScope gpu_;
    TgroupImage image_;  // the groups' texts stay in it
    int32_t grouped_ = -1, loose_ = -1;
};

TEST_F(TextureDebugMessagesTest, EachLevelReportsUnpackingAndFlushing) {
    const std::string g = std::to_string(grouped_), l = std::to_string(loose_);
    const std::string inGroup = "Texture unpacked - Group: \"tg_ui\", Texture ID: " + g +
                                ", Width: 8, Height 4\nTexture flushed - Group: \"tg_ui\", Texture ID: " + g +
                                ", Width: 8, Height 4\n";
    const std::string inNone = "Texture unpacked - Group: None, Texture ID: " + l +
                               ", Width: 8, Height 4\nTexture flushed - Group: None, Texture ID: " + l +
                               ", Width: 8, Height 4\n";
    const struct {
        int32_t level;
        std::string lines;
    } cases[] = {{0, ""}, {1, inGroup}, {2, inGroup + inNone}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Set through the built-in, as a game sets it.
        builtintest::CallHandler(TextureFunctions_Handler("texture_debug_messages"), {double(c.level)});
        EXPECT_EQ(Texture_GetDebugLevel(), c.level);
        EXPECT_EQ(Cycle(), c.lines);
    }
}

}  // namespace

}  // namespace texture_debug_messages_test
