// Gamepad slots: threshold and dead-zone queries, the constant tables of both slot kinds,
// connection events, vibration, and raw devices turned into mapped or unmapped slots the
// way a back end feeds them.
#include "io/gamepad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace gamepad_test {

namespace {

std::vector<std::pair<std::string, int32_t>> g_events;

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        Gamepad_SetEventPosterForTest(
            [](const char* type, int32_t pad) { g_events.emplace_back(type, pad); });
        GamepadMapping_ClearDatabase();
        Gamepad_SetCount(12);
    }
    void TearDown() override {
        Gamepad_Shutdown();
        GamepadMapping_ClearDatabase();
        Gamepad_SetEventPosterForTest(nullptr);
    }
};

TEST_F(GamepadTest, ThresholdAndDeadZoneTables) {
    CGamepad& pad = *Gamepad_Slot(4);
    pad.Resize(2, 2);
    pad.Update({0.0f, 0.6f}, {0.5f, -0.7f});
    pad.Update({0.6f, 0.4f}, {0.5f, -0.7f});
    struct Case {
        float threshold, deadZone;
        int32_t code;
        bool down, pressed, released;
        float buttonValue;
    };
    const int32_t axis0 = GAMEPAD_CODE_OTHER_KIND | 0;
    const int32_t axis1Neg = GAMEPAD_CODE_OTHER_KIND | GAMEPAD_CODE_NEGATIVE | 1;
    const std::vector<Case> cases = {
        {0.5f, 0.0f, 0, true, true, false, 0.6f},
        {0.5f, 0.0f, 1, false, false, true, 0.4f},
        {0.7f, 0.0f, 0, false, false, false, 0.6f},
        {0.5f, 0.0f, 5, false, false, false, 0.0f},  // no such button
        {0.5f, 0.0f, -1, false, false, false, 0.0f},
        {0.5f, 0.0f, axis0, true, false, false, 0.5f},
        {0.5f, 0.6f, axis0, false, false, false, 0.0f},  // inside the dead zone
        {0.5f, 0.0f, axis1Neg, true, false, false, 0.7f},
        {0.8f, 0.0f, axis1Neg, false, false, false, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " t " << c.threshold << " z " << c.deadZone);
        pad.threshold = c.threshold;
        pad.deadZone = c.deadZone;
        EXPECT_EQ(pad.ButtonDown(c.code), c.down);
        EXPECT_EQ(pad.ButtonPressed(c.code), c.pressed);
        EXPECT_EQ(pad.ButtonReleased(c.code), c.released);
        EXPECT_FLOAT_EQ(pad.ButtonValue(c.code), c.buttonValue);
    }

    struct AxisCase {
        float deadZone;
        int32_t code;
        float value;
    };
    const std::vector<AxisCase> axes = {
        {0.0f, 0, 0.5f},
        {0.25f, 0, (0.5f - 0.25f) / 0.75f},
        {0.25f, 1, -(0.7f - 0.25f) / 0.75f},
        {0.6f, 0, 0.0f},
        {1.0f, 1, 0.0f},  // a dead zone of 1 leaves only a full push
        {0.0f, 1 | GAMEPAD_CODE_INVERTED, 0.7f},
        {0.0f, GAMEPAD_CODE_OTHER_KIND | 0, 0.6f},  // a button read as an axis
        {0.0f, 9, 0.0f},
        {0.0f, -3, 0.0f},
    };
    for (const AxisCase& c : axes) {
        pad.deadZone = c.deadZone;
        EXPECT_FLOAT_EQ(pad.AxisValue(c.code), c.value) << c.code << " z " << c.deadZone;
    }
}

TEST_F(GamepadTest, ConstantsMapPerSlotKind) {
    EXPECT_EQ(Gamepad_MapButton(0, 0x8001), 12);
    EXPECT_EQ(Gamepad_MapButton(0, 0x8009), 5);  // back on the fixed layout
    EXPECT_EQ(Gamepad_MapButton(4, 0x8009), 8);  // guide on a mapped slot
    EXPECT_EQ(Gamepad_MapButton(0, 0x8010), 3);
    EXPECT_EQ(Gamepad_MapButton(4, 0x8010), 15);
    EXPECT_EQ(Gamepad_MapButton(0, 0x8020), 0);
    EXPECT_EQ(Gamepad_MapButton(4, 0x8020), 0x8020);
    EXPECT_EQ(Gamepad_MapButton(3, 7), 7);
    EXPECT_EQ(Gamepad_MapAxis(0, 0x8012), 1 | GAMEPAD_CODE_INVERTED);
    EXPECT_EQ(Gamepad_MapAxis(4, 0x8012), 1);
    EXPECT_EQ(Gamepad_MapAxis(0, 0x8013), 2);
    EXPECT_EQ(Gamepad_MapAxis(0, 0x8001), 0);

    // The fixed layout's vertical stick reads up as positive: the raw axis is down-positive.
    CGamepad& pad = *Gamepad_Slot(0);
    pad.Update({}, {0.0f, -0.8f, 0.0f, 0.3f});
    EXPECT_FLOAT_EQ(pad.AxisValue(Gamepad_MapAxis(0, 0x8012)), 0.8f);
    EXPECT_FLOAT_EQ(pad.AxisValue(Gamepad_MapAxis(0, 0x8014)), -0.3f);
}

TEST_F(GamepadTest, ConnectionEventsVibrationAndDescription) {
    CGamepad& pad = *Gamepad_Slot(5);
    Gamepad_ApplyRawDevice(pad, GamepadRawDevice{{1.0f}, {0.5f}, {}});
    Gamepad_ApplyRawDevice(pad, GamepadRawDevice{{1.0f}, {0.5f}, {}});
    EXPECT_TRUE(pad.Connected());
    EXPECT_TRUE(pad.ButtonDown(0));
    pad.SetConnected(false);
    pad.SetConnected(false);
    EXPECT_FALSE(pad.ButtonDown(0));
    EXPECT_FLOAT_EQ(pad.AxisValue(0), 0.0f);
    const std::vector<std::pair<std::string, int32_t>> expected = {{"gamepad discovered", 5},
                                                                   {"gamepad lost", 5}};
    EXPECT_EQ(g_events, expected);

    pad.SetVibration(1.5f, -0.2f);
    EXPECT_FLOAT_EQ(pad.VibrationLeft(), 1.0f);
    EXPECT_FLOAT_EQ(pad.VibrationRight(), 0.0f);
    pad.SetVibration(0.25f, std::nanf(""));
    EXPECT_FLOAT_EQ(pad.VibrationLeft(), 0.25f);
    EXPECT_FLOAT_EQ(pad.VibrationRight(), 0.0f);
    pad.SetDescription(std::string(600, 'd'));
    EXPECT_EQ(pad.Description().size(), 512u);
}

TEST_F(GamepadTest, MappedDeviceShowsStandardInputsThenUnusedRawOnes) {
    ASSERT_TRUE(
        GamepadMapping_AddFromString("03000000aaaa0000bbbb000000000000,Test "
                                     "Pad,a:b1,b:b0,back:b4,dpup:h0.1,leftx:a0,lefty:a1,platform:Linux"));
    const uint8_t guid[16] = {0x03, 0, 0, 0, 0xaa, 0xaa, 0, 0, 0xbb, 0xbb, 0, 0, 0, 0, 0, 0};
    CGamepad& pad = *Gamepad_Slot(4);
    pad.SetGUID(guid);
    ASSERT_NE(pad.Mapping(), nullptr);
    EXPECT_EQ(pad.GetGUID(), "03000000aaaa0000bbbb000000000000");

    // Raw: buttons 0, 1, 4 used; 2, 3 unused. Axes 0, 1 used; 2 unused. Hat 0 up.
    Gamepad_ApplyRawDevice(pad, GamepadRawDevice{{0, 1, 0.25f, 1, 0}, {-1.0f, 0.5f, 0.75f}, {1}});
    EXPECT_EQ(pad.ButtonCount(), 17 + 2);
    EXPECT_EQ(pad.AxisCount(), 4 + 1);
    EXPECT_EQ(pad.HatCount(), 0);
    EXPECT_TRUE(pad.ButtonDown(Gamepad_MapButton(4, 0x8001)));   // a from raw button 1
    EXPECT_FALSE(pad.ButtonDown(Gamepad_MapButton(4, 0x8002)));  // b from raw button 0
    EXPECT_TRUE(pad.ButtonDown(Gamepad_MapButton(4, 0x800D)));   // d-pad up from the hat
    EXPECT_FLOAT_EQ(pad.ButtonValue(17), 0.25f);                 // first unused raw button
    EXPECT_FLOAT_EQ(pad.ButtonValue(18), 1.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(Gamepad_MapAxis(4, 0x8011)), -1.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(Gamepad_MapAxis(4, 0x8012)), 0.5f);
    EXPECT_FLOAT_EQ(pad.AxisValue(4), 0.75f);

    // A slot's own mapping replaces it; an unparsable one leaves none; removal clears it.
    EXPECT_TRUE(pad.SetMappingText("x,Own,a:b0,platform:linux"));
    EXPECT_EQ(pad.GetMappingText(), "x,Own,platform:linux,a:b0,");
    EXPECT_FALSE(pad.SetMappingText("broken"));
    EXPECT_EQ(pad.Mapping(), nullptr);
    pad.SetGUID(guid);
    pad.ClearMapping();
    EXPECT_EQ(pad.GetMappingText(), "");

    // Without a mapping the raw values stand as they are, hats included.
    Gamepad_ApplyRawDevice(pad, GamepadRawDevice{{0, 1}, {0.5f}, {8}});
    EXPECT_EQ(pad.ButtonCount(), 2);
    EXPECT_EQ(pad.HatValue(0), 8u);
    EXPECT_TRUE(pad.ButtonDown(1));
}

}  // namespace

}  // namespace gamepad_test
