// SDL's joystick back end reads a virtual device: raw buttons, axes (down positive) and
// hats, and sees it leave.
#include "host/joystick.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace joystick_test {

namespace {

TEST(HostJoystickSdl, ReadsAVirtualDeviceUntilItIsDetached) {
    std::unique_ptr<HostJoystickBackend> backend = HostJoystick_OpenSdl();
    ASSERT_NE(backend, nullptr) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 3, 1);
    ASSERT_GE(index, 0) << SDL_GetError();

    std::vector<HostJoystickState> devices;
    backend->Poll(devices);
    ASSERT_EQ(devices.size(), 1u);
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(devices[0].id);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, 1, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_LEFTUP);

    backend->Poll(devices);
    ASSERT_EQ(devices.size(), 1u);
    const HostJoystickState& pad = devices[0];
    EXPECT_EQ(pad.buttons, (std::vector<float>{0, 0, 1}));
    ASSERT_EQ(pad.axes.size(), 2u);
    EXPECT_FLOAT_EQ(pad.axes[0], -1.0f);
    EXPECT_NEAR(pad.axes[1], 1.0f, 1e-4);
    EXPECT_EQ(pad.hats, (std::vector<uint32_t>{9}));
    backend->Rumble(pad.id, 0.5f, 0.5f);  // a virtual device without motors ignores it
    backend->Rumble(9999, 1.0f, 1.0f);

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    backend->Poll(devices);
    EXPECT_TRUE(devices.empty());
}

}  // namespace

}  // namespace joystick_test
