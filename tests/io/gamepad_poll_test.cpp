// The gamepad poll over scripted devices: slots taken and given back (the slot freed last
// is taken first), mappings found by GUID, connection events, and vibration sent back.
#include "io/gamepad_poll.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "io/gamepad.h"

namespace gamepad_poll_test {

namespace {

// Type and slot of each posted event, in the order posted. It sits at namespace scope so that the
// poster lambda in SetUp can append to it without a capture, and SetUp empties it so that no test
// sees events of an earlier one.
std::vector<std::pair<std::string, int32_t>> g_events;

// The two bytes set here decide which mapping text matches. Product 7 gives byte 0 as 03 and byte
// 8 as 07, which in hex is the GUID 03000000000000000700000000000000. By default the device has
// two released buttons and two centred axes.
HostJoystickState Device(int32_t id, uint8_t product, std::vector<float> buttons = {0, 0}) {
    HostJoystickState state;
    state.id = id;
    state.guid[0] = 0x03;
    state.guid[8] = product;
    state.name = "Raw pad " + std::to_string(id);
    state.buttons = std::move(buttons);
    state.axes = {0.0f, 0.0f};
    return state;
}

class GamepadPollTest : public ::testing::Test {
protected:
    // The event poster goes in before the poll starts, so that events are caught from the first
    // step. The mapping database is emptied because it outlives a single test.
    void SetUp() override {
        g_events.clear();
        Gamepad_SetEventPosterForTest(
            [](const char* type, int32_t pad) { g_events.emplace_back(type, pad); });
        GamepadMapping_ClearDatabase();
        Gamepad_StartWithBackend(&pads_);
    }
    // The poll was given a pointer to pads_, so it has to stop here, while the fixture and its
    // member still exist.
    void TearDown() override {
        Gamepad_Stop();
        GamepadMapping_ClearDatabase();
        Gamepad_SetEventPosterForTest(nullptr);
    }
    HostScriptedPads pads_;
};

// Plain devices skip the four fixed slots 0 to 3, so the first of them lands in slot 4 of the 12.
TEST_F(GamepadPollTest, DevicesTakeSlotsAndReuseTheSlotFreedLast) {
    EXPECT_EQ(Gamepad_Count(), 12);
    pads_.Set(Device(10, 1));
    pads_.Set(Device(11, 2));
    pads_.Set(Device(12, 3));
    Gamepad_Update();
    EXPECT_TRUE(Gamepad_Slot(4)->Connected());
    EXPECT_TRUE(Gamepad_Slot(5)->Connected());
    EXPECT_TRUE(Gamepad_Slot(6)->Connected());
    EXPECT_FALSE(Gamepad_Slot(0)->Connected());
    EXPECT_EQ(Gamepad_Slot(5)->Description(), "Raw pad 11");

    // Both losses are noticed in one update, slot 4 first and slot 5 after it, as the expected
    // events show. That makes slot 5 the one freed last, so device 13 gets it although slot 4 is
    // the lower free number.
    pads_.Unplug(10);
    pads_.Unplug(11);
    Gamepad_Update();
    EXPECT_FALSE(Gamepad_Slot(4)->Connected());
    EXPECT_EQ(Gamepad_Slot(4)->Description(), "");
    pads_.Set(Device(13, 4));
    Gamepad_Update();
    EXPECT_TRUE(Gamepad_Slot(5)->Connected());  // freed last, taken first
    EXPECT_FALSE(Gamepad_Slot(4)->Connected());

    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"gamepad discovered", 4}, {"gamepad discovered", 5}, {"gamepad discovered", 6},
        {"gamepad lost", 4},       {"gamepad lost", 5},       {"gamepad discovered", 5},
    };
    EXPECT_EQ(g_events, expected);
    g_events.clear();
    // Posts a discovered event again for pads already connected. Devices 13 and 12 are left, in
    // slots 5 and 6, hence two events.
    Gamepad_PostDiscovered();
    EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(GamepadPollTest, MappingFoundByGuidAndVibrationSentEveryStep) {
    ASSERT_TRUE(
        GamepadMapping_AddFromString("03000000000000000700000000000000,Mapped Pad,a:b1,platform:Linux"));
    // Product 7 matches the GUID in the mapping text, and raw button 1, which the text binds to a,
    // is held down.
    pads_.Set(Device(20, 7, {0, 1}));
    Gamepad_Update();
    CGamepad& pad = *Gamepad_Slot(4);
    EXPECT_EQ(pad.Description(), "Mapped Pad");
    EXPECT_EQ(pad.ButtonCount(), 17 + 1);  // raw button 0 is not mapped
    EXPECT_TRUE(pad.ButtonPressed(Gamepad_MapButton(4, 0x8001)));

    // The right strength is above the range and is cut to 1, which is what the high motor gets
    // below.
    pad.SetVibration(0.5f, 2.0f);
    EXPECT_FLOAT_EQ(pads_.RumbleLow(20), 0.0f);  // sent with the next step
    Gamepad_Update();
    EXPECT_FLOAT_EQ(pads_.RumbleLow(20), 0.5f);
    EXPECT_FLOAT_EQ(pads_.RumbleHigh(20), 1.0f);
    // The device state has not changed since the first update, so the button is still down but no
    // longer newly pressed.
    EXPECT_TRUE(pad.ButtonDown(Gamepad_MapButton(4, 0x8001)));
    EXPECT_FALSE(pad.ButtonPressed(Gamepad_MapButton(4, 0x8001)));
}

// With no back end the count stays at the 4 fixed slots, an update must still run without a device
// source, and stopping takes the count to 0.
TEST(GamepadPollNoBackend, OnlyTheFixedSlotsExist) {
    Gamepad_StartWithBackend(nullptr);
    EXPECT_EQ(Gamepad_Count(), 4);
    Gamepad_Update();
    EXPECT_FALSE(Gamepad_Slot(0)->Connected());
    Gamepad_Stop();
    EXPECT_EQ(Gamepad_Count(), 0);
}

}  // namespace

namespace {

// An Xbox-style device: buttons a and start, the left stick, a trigger axis and a hat.
HostJoystickState XboxDevice(int32_t id, uint8_t product, float trigger) {
    // Buttons 0 and 7 are down, which kXboxMapping binds to a and start. The hat value 1 set below
    // is what its h0.1 entry reads as d-pad up.
    HostJoystickState state = Device(id, product, {1, 0, 0, 0, 0, 0, 0, 1});
    state.axes = {0.5f, 0.25f, trigger};
    state.hats = {1};
    state.xboxStyle = true;
    return state;
}

const char* const kXboxMapping =
    "03000000000000000900000000000000,Xbox Style,a:b0,b:b1,start:b7,leftx:a0,lefty:a1,lefttrigger:a2,"
    "dpup:h0.1,platform:Linux";

TEST_F(GamepadPollTest, XboxStylePadsTakeTheFixedSlotsInTheirLayout) {
    ASSERT_TRUE(GamepadMapping_AddFromString(kXboxMapping));
    // Devices 30 and 31 share the mapped product 9 and take fixed slots 0 and 1. Device 32 is not
    // Xbox-style and goes to slot 4, which leaves slot 5 for device 33.
    pads_.Set(XboxDevice(30, 9, 1.0f));
    pads_.Set(XboxDevice(31, 9, -1.0f));
    pads_.Set(Device(32, 2));
    pads_.Set(XboxDevice(33, 8, 1.0f));  // no mapping known: a mapped slot
    Gamepad_Update();
    CGamepad* first = Gamepad_Slot(0);
    ASSERT_TRUE(first->Connected());
    EXPECT_TRUE(Gamepad_Slot(1)->Connected());
    EXPECT_FALSE(Gamepad_Slot(2)->Connected());
    EXPECT_TRUE(Gamepad_Slot(4)->Connected());
    EXPECT_TRUE(Gamepad_Slot(5)->Connected());
    // A fixed slot shows this set name, not the "Xbox Style" of its mapping text.
    EXPECT_EQ(first->Description(), "XInput STANDARD GAMEPAD");
    // The standard constants read through the fixed layout.
    EXPECT_TRUE(first->ButtonDown(Gamepad_MapButton(0, 32769)));   // face 1: a
    EXPECT_FALSE(first->ButtonDown(Gamepad_MapButton(0, 32770)));  // face 2: b
    EXPECT_TRUE(first->ButtonDown(Gamepad_MapButton(0, 32778)));   // start
    EXPECT_TRUE(first->ButtonDown(Gamepad_MapButton(0, 32781)));   // d-pad up, from the hat
    EXPECT_FLOAT_EQ(first->AxisValue(Gamepad_MapAxis(0, 32785)), 0.5f);
    // On a fixed slot the code for 32786 carries the inverted flag, so the read flips the sign.
    // Getting 0.25 back means that the slot holds -0.25 for a raw 0.25.
    EXPECT_FLOAT_EQ(first->AxisValue(Gamepad_MapAxis(0, 32786)), 0.25f) << "down stays positive";
    EXPECT_FLOAT_EQ(first->ButtonValue(Gamepad_MapButton(0, 32775)), 255.0f / 256.0f) << "a trigger byte";
    // Device 31 rests its trigger axis at -1, which reads as 0, while the 1 of device 30 above
    // reads as 255/256.
    EXPECT_FLOAT_EQ(Gamepad_Slot(1)->ButtonValue(Gamepad_MapButton(1, 32775)), 0.0f);

    // The lowest free fixed slot goes to the next Xbox-style pad.
    pads_.Unplug(30);
    Gamepad_Update();
    EXPECT_FALSE(first->Connected());
    EXPECT_EQ(first->Description(), "");
    // Slots 0, 2 and 3 are free now and device 31 still holds slot 1, so the new pad has to appear
    // in slot 0.
    pads_.Set(XboxDevice(34, 9, 0.0f));
    Gamepad_Update();
    EXPECT_TRUE(first->Connected());
}

}  // namespace

}  // namespace gamepad_poll_test
